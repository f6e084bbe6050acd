// Reception, time-out, statistics and dispatch of the link core on the in-memory port.
#include "fakeserialport.h"
#include "frames.h"
#include "linkprobe.h"
#include "modbuslink.h"

#include <QTest>

using namespace tarvik;

namespace {

// Status texts the probe is expected to show. The leading spaces are part of the compared text, so
// they must match what the link writes character for character.
const QString Done = QStringLiteral("  Операция завершена успешно");
const QString CrcError = QStringLiteral("  Ошибка контрольной суммы !");
const QString NoAnswer = QStringLiteral("  Нет ответа от устройства !");
// The box text expected when the port cannot be used at its default number 1. portThatCannotBeUsed
// builds the same text for port 7 inline.
const QString PortMessage =
    QStringLiteral("Ошибка при чтении номера порта: COM 1 (/dev/fake1) — устройство не найдено");

// Message boxes that also go into the probe's log, so the order of events and boxes shows.
struct LoggedMessages : RecordingMessages {
    // Bench points this at the probe's log. While it is null, boxes are only recorded by the base
    // class and never logged.
    QStringList* log = nullptr;
    std::function<void()> whileOpen; // runs "while the box is open"
    void plain(const QString& text) override {
        RecordingMessages::plain(text);
        if (log) *log << "box " + text;
        // Runs after the box is recorded and logged, so anything it triggers lands after the box
        // entry in the log, as events handled inside an open modal box would.
        if (whileOpen) whileOpen();
    }
    void information(const QString& text) override {
        RecordingMessages::information(text);
        if (log) *log << "info " + text;
        if (whileOpen) whileOpen();
    }
};

// A link on a fake port with a controllable clock. The link listens to the port itself.
struct Bench {
    FakeSerialPort port;
    LoggedMessages messages;
    // Declared after port and messages because members are initialised in declaration order and
    // the link is handed both. Moving this field above them would pass it objects not yet
    // constructed. The probe below depends on the link in the same way.
    ModbusLink link{port, messages};
    LinkProbe probe{link};
    // The only time the link sees, through setClock. Tests move it by hand between sending and
    // feeding, so a response time is exact: addMSecs(47) is expected to show as "0c 47mc".
    QDateTime clock{QDate(2026, 12, 11), QTime(12, 0)};
    QList<QByteArray> handled; // replies seen by the kind-0 handler

    // Wires the log before any request, so every entry from the first "sent" on is captured. The
    // address text "1" matches address 1 in every request the tests send.
    Bench() {
        messages.log = &probe.log;
        link.setClock([this] { return clock; });
        link.setAddressText([] { return QStringLiteral("1"); });
        // Only Request::Measurement gets a handler here, so any other kind runs the reception path
        // with no handler attached.
        link.setHandler(Request::Measurement,
                        [this](const Reply& r) { handled << r.data().toByteArray(); });
    }

    // A read of 62 registers from device 1. The expected 129 bytes are 3 header bytes, 62 x 2 =
    // 124 data bytes and 2 CRC bytes, the size replyInTwoPieces checks.
    void readMeasurements() {
        InquiryRecord r;
        r.Address = 1;
        r.RegisterCount = 62;
        r.ExpectedLength = 129;
        r.Kind = Request::Measurement;
        link.SendInquiry(r);
    }
    void feedInPieces(const QByteArray& bytes, int piece) {
        for (int at = 0; at < bytes.size(); at += piece)
            port.feed(bytes.mid(at, piece));
    }
};

// 31 repeats of a 4-byte group give 124 bytes, exactly the data of the 62 registers the
// measurement read asks for.
QByteArray MeasurementData() {
    QByteArray data;
    for (int i = 0; i < 31; ++i)
        data += Hex("43 5C 80 00");
    return data;
}

} // namespace

class ReceptionTest : public QObject {
    Q_OBJECT

private slots:
    // The first 60 bytes are fewer than the 129 expected, so the link leaves them unread in the
    // port and keeps waiting. The second feed completes the frame, which is checked, handled once
    // and ends the wait. The clock moves 47 ms between the feeds and not before, so 47 ms is the
    // whole time from sending to the full reply.
    void replyInTwoPieces() {
        Bench b;
        b.readMeasurements();
        const QByteArray reply = Read03Reply(1, MeasurementData());
        QCOMPARE(reply.size(), 129);

        b.port.feed(reply.left(60));
        QVERIFY(b.handled.isEmpty());
        QCOMPARE(b.port.bytesAvailable(), 60); // left for the next event
        QVERIFY(b.link.awaitingReply());

        b.clock = b.clock.addMSecs(47);
        b.port.feed(reply.mid(60));
        QCOMPARE(b.handled, QList<QByteArray>{MeasurementData()});
        QVERIFY(!b.link.awaitingReply());
        QVERIFY(!b.link.TimerWaitAnsw().enabled());
        QCOMPARE(b.probe.status, Done);
        QCOMPARE(b.probe.responseTime, QStringLiteral("0c 47mc"));
        QCOMPARE(b.probe.maxResponse, QStringLiteral("47mc"));
        // Expected order: sent, arrived, checked, status set, and only then the handler.
        QCOMPARE(b.probe.log,
                 (QStringList{"sent 0", "arrived", "valid", "status=" + Done, "handled 0"}));
        QVERIFY(b.messages.entries.isEmpty());
    }

    // Although 129 bytes are expected, a five-byte refusal (address, 0x83, code, CRC) is taken as
    // complete. The wait ends, the port is emptied, and the refusal reaches the log before its
    // box. No status is set and no handler is called.
    void exceptionReplyReadAtFiveBytes() {
        Bench b;
        b.readMeasurements();
        b.port.feed(Hex("01 83 02 C0 F1"));
        QVERIFY(b.handled.isEmpty());
        QVERIFY(!b.link.awaitingReply());
        // The pages hear of the refusal before its box opens; no "done" after a refusal.
        QCOMPARE(b.probe.log, (QStringList{"sent 0", "arrived", "valid", "exception 2",
                                           "box Адрес данных указанный в запросе недоступен"}));
        QCOMPARE(b.probe.status, QString());
        QCOMPARE(b.port.bytesAvailable(), 0);
    }

    // A code with no text opens no box, but it is still logged. The last two rows are above 127,
    // so exceptionCodes expects them logged as signed bytes.
    void exceptionCodes_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "MB_EX_NONE";
        QTest::newRow("1") << 1 << "Код запроса не поддерживается";
        QTest::newRow("8") << 8 << "Ошибка паритета";
        QTest::newRow("9 has no text") << 9 << "";
        QTest::newRow("11") << 11 << "MB_EX_GATEWAY_TGT_FAILED";
        QTest::newRow("63 has no text") << 63 << "";
        QTest::newRow("68") << 68 << "недопустимый сетевой адрес";
        QTest::newRow("71") << 71 << "Передан неверный пароль";
        QTest::newRow("72 has no text") << 72 << "";
        QTest::newRow("0x8B is negative") << 0x8B << "";
        QTest::newRow("0xC7 is negative") << 0xC7 << "";
    }
    void exceptionCodes() {
        QFETCH(int, code);
        QFETCH(QString, text);
        Bench b;
        b.readMeasurements();
        // WithCrc appends the CRC to address 1, function 0x83 and the code byte. char(code) keeps
        // only the low 8 bits of the code.
        QByteArray reply = WithCrc(QByteArray("\x01\x83", 2) + char(code));
        b.port.feed(reply);
        QCOMPARE(b.messages.texts(), text.isEmpty() ? QStringList() : QStringList{text});
        // qint8(code) turns 0x8B into -117 and 0xC7 into -57. These are the numbers the single
        // "exception" entry is expected to carry.
        QCOMPARE(b.probe.count(QStringLiteral("exception %1").arg(qint8(code))), 1);
        QCOMPARE(b.port.bytesAvailable(), 0); // flushed in every case
    }

    // A function byte of 0x80 is neither a read's answer nor its refusal (that is 0x83).
    void functionByte0x80IsNoAnswerToARead() {
        // The test expects this frame to be treated like a damaged one: one CRC error, the CRC
        // status, no box, no handler, and the wait going on.
        Bench b;
        b.readMeasurements();
        b.port.feed(WithCrc(Hex("01 80 02")));
        QVERIFY(b.handled.isEmpty());
        QVERIFY(b.messages.entries.isEmpty());
        QCOMPARE(b.probe.status, CrcError);
        QCOMPARE(b.link.crcErrorCount(), quint16(1));
        QVERIFY(b.link.awaitingReply());
    }

    void kindsWithoutHandlerRunTheCommonTailOnly_data() {
        QTest::addColumn<int>("kind");
        for (int kind : {1, 4, 16, 17, 25, 41, 255})
            QTest::addRow("kind %d", kind) << kind;
    }
    // A one-register reply is 3 + 2 + 2 = 7 bytes, matching ExpectedLength. The bench has no
    // handler for these kinds, yet one "handled" entry with the kind's number is still expected,
    // so the shared tail runs for every kind.
    void kindsWithoutHandlerRunTheCommonTailOnly() {
        QFETCH(int, kind);
        Bench b;
        InquiryRecord r;
        r.Address = 1;
        r.RegisterCount = 1;
        r.ExpectedLength = 7;
        r.Kind = Request(kind);
        b.link.SendInquiry(r);
        b.port.feed(Read03Reply(1, Hex("00 01")));
        QVERIFY(b.handled.isEmpty());
        QVERIFY(b.messages.entries.isEmpty());
        QCOMPARE(b.probe.status, Done);
        QCOMPARE(b.probe.count(QStringLiteral("handled %1").arg(kind)), 1);
    }

    // The pages address another device while a request is awaited: its answer ends the wait as
    // any answer does, but reaches no handler. A request sent afterwards is handled again.
    void answerOfTheDeviceAddressedBeforeReachesNoHandler() {
        // The address is changed to 2 after the request to device 1 has gone. The reply from 1
        // still ends the wait and logs "handled 0", but the handler list stays empty. After
        // followAddress, the same reply from 1 is handled, so the list grows to one.
        Bench b;
        b.link.device().setAddress(1);
        b.readMeasurements();
        b.link.device().setAddress(2);
        b.port.feed(Read03Reply(1, MeasurementData()));
        QVERIFY(!b.link.awaitingReply());
        QVERIFY(b.handled.isEmpty());
        QCOMPARE(b.probe.count(QStringLiteral("handled 0")), 1);

        b.readMeasurements();
        b.link.device().followAddress(5); // the same device under its new number
        b.port.feed(Read03Reply(1, MeasurementData()));
        QCOMPARE(b.handled.size(), 1);
    }

    void damagedReplyCountsCrcThenTimeOut() {
        Bench b;
        b.readMeasurements();
        QByteArray reply = Read03Reply(1, MeasurementData());
        // Flipping the lowest bit of a data byte keeps the length at 129, so the frame is complete
        // but fails its CRC.
        reply[40] = char(reply[40] ^ 0x01);
        b.port.feed(reply);
        QVERIFY(b.handled.isEmpty());
        QCOMPARE(b.link.crcErrorCount(), quint16(1));
        QCOMPARE(b.probe.counterText(ModbusLink::Counter::CrcErrors), QStringLiteral("1"));
        QCOMPARE(b.probe.status, CrcError);
        QCOMPARE(b.probe.log.mid(0, 3), (QStringList{"sent 0", "arrived", "damaged"}));
        QCOMPARE(b.port.bytesAvailable(), 0);
        QVERIFY(b.link.awaitingReply()); // the wait goes on until the time-out
        QVERIFY(b.link.TimerWaitAnsw().enabled());
        QCOMPARE(b.link.noAnswerCount(), quint16(0));

        // Firing the timer by hand stands in for the time-out. It adds one no-answer and leaves
        // the CRC count at 1, so the two counters stay apart.
        b.link.TimerWaitAnsw().fire();
        QCOMPARE(b.link.noAnswerCount(), quint16(1));
        QCOMPARE(b.link.crcErrorCount(), quint16(1));
        QCOMPARE(b.probe.count("timed out"), 1);
    }

    // A reply that comes after its time-out is not read with the reply to the next request.
    void lateReplyDoesNotSpoilTheNext_data() {
        QTest::addColumn<bool>("beforeTheNextRequest");
        QTest::newRow("arrives while idle") << false;
        QTest::newRow("still unread when the next request goes") << true;
    }
    void lateReplyDoesNotSpoilTheNext() {
        QFETCH(bool, beforeTheNextRequest);
        Bench b;
        b.readMeasurements();
        b.link.TimerWaitAnsw().fire();
        const QByteArray late = Read03Reply(1, MeasurementData());
        // feedQuietly puts the bytes in the port without a data event, so they are still unread
        // when the next request goes out. No CRC error is expected, so they must be dropped rather
        // than joined to the next reply.
        if (beforeTheNextRequest)
            b.port.feedQuietly(late); // its data event has not been handled yet
        else
            b.port.feed(late);
        // Only the reply fed after this request is handled, and the no-answer count stays at the
        // one time-out.
        b.readMeasurements();
        b.port.feed(Read03Reply(1, MeasurementData()));
        QCOMPARE(b.handled.size(), 1);
        QCOMPARE(b.link.crcErrorCount(), quint16(0));
        QCOMPARE(b.link.noAnswerCount(), quint16(1));
    }

    // 100 feeds of 1000 bytes with no request outstanding. Each feed is expected to be read and
    // dropped, so nothing piles up in the port and no box opens.
    void bytesWhileIdleAreDiscarded() {
        Bench b;
        for (int i = 0; i < 100; ++i)
            b.port.feed(QByteArray(1000, '\x55'));
        QCOMPARE(b.port.bytesAvailable(), 0);
        QVERIFY(b.handled.isEmpty());
        QVERIFY(b.messages.entries.isEmpty());
    }

    void noReply() {
        Bench b;
        b.readMeasurements();
        // Raised before the time-out. After it fires, the interval is expected back at 3000 ms for
        // the next request.
        b.link.setReplyTimeout(10000); // a long operation raised it
        b.link.TimerWaitAnsw().fire();
        QVERIFY(!b.link.awaitingReply());
        QVERIFY(!b.link.TimerWaitAnsw().enabled());
        QCOMPARE(b.link.TimerWaitAnsw().interval(), 3000);
        QCOMPARE(b.link.noAnswerCount(), quint16(1));
        QCOMPARE(b.probe.counterText(ModbusLink::Counter::NoAnswer), QStringLiteral("1"));
        QCOMPARE(b.probe.status, NoAnswer);
        QCOMPARE(b.probe.log.last(), QStringLiteral("timed out"));

        // The status line clears itself.
        b.link.TimerMess().fire();
        QCOMPARE(b.probe.status, QString());
        QVERIFY(!b.link.TimerMess().enabled());
    }

    // With the port unusable, nothing is written, no wait starts and the request count stays 0.
    // The box names port 7, the number set just before.
    void portThatCannotBeUsed() {
        Bench b;
        b.port.unusable = true;
        b.port.setPortNumber(7);
        b.readMeasurements();
        // The pages hear of it before the box: a polling timer must be off before the box
        // lets it tick again.
        QCOMPARE(b.probe.log, (QStringList{"refused", "box Ошибка при чтении номера порта: COM 7 "
                                                      "(/dev/fake7) — устройство не найдено"}));
        QVERIFY(b.port.written.isEmpty());
        QVERIFY(!b.link.awaitingReply());
        QVERIFY(!b.link.TimerWaitAnsw().enabled()); // so no time-out follows
        QCOMPARE(b.link.requestCount(), quint16(0));
    }

    // While the port's box is open, the event loop runs: another failure of the port in that
    // time does not stack a second box on the first.
    void portMessageNeverStacks() {
        // The first request opens the box, and whileOpen then sends one more request from inside
        // it. That one is refused without a box, so whileOpen is not called again. The result is
        // one box and two "refused" entries, not four.
        Bench b;
        b.port.unusable = true;
        int nested = 0;
        b.messages.whileOpen = [&] {
            if (nested++ < 3) b.readMeasurements();
        };
        b.readMeasurements();
        QCOMPARE(b.messages.texts(), QStringList{PortMessage});
        QCOMPARE(b.probe.count("refused"), 2);
    }

    // Times show as seconds "c" and milliseconds "mc", and the maximum is shown in milliseconds.
    // In the last row, 65000 ms shows as "5c 0mc", so whole minutes are not shown. The maximum of
    // 70000 is held at 65535, the top of 16 bits.
    void responseTimes_data() {
        QTest::addColumn<QList<int>>("delays");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("max");
        QTest::newRow("47 ms") << QList<int>{47} << "0c 47mc"
                               << "47mc";
        // The maximum is the whole time: a second and 20 ms are more than 500 ms.
        QTest::newRow("1 s 20 ms raises a max of 500") << QList<int>{500, 1020} << "1c 20mc"
                                                       << "1020mc";
        QTest::newRow("a larger time raises it") << QList<int>{500, 730} << "0c 730mc"
                                                 << "730mc";
        QTest::newRow("a smaller one after keeps it") << QList<int>{1020, 730} << "0c 730mc"
                                                      << "1020mc";
        QTest::newRow("beyond 16 bits it stays at the top") << QList<int>{70000, 65000} << "5c 0mc"
                                                            << "65535mc";
    }
    // Each delay is one request and reply, with the clock moved between sending and feeding.
    void responseTimes() {
        QFETCH(QList<int>, delays);
        QFETCH(QString, last);
        QFETCH(QString, max);
        Bench b;
        for (int ms : delays) {
            b.readMeasurements();
            b.clock = b.clock.addMSecs(ms);
            b.port.feed(Read03Reply(1, MeasurementData()));
        }
        QCOMPARE(b.probe.responseTime, last);
        QCOMPARE(b.probe.maxResponse, max);
    }

    // After one answered and one timed-out request, the request counter reads 2. Clearing empties
    // all three counter texts and zeroes the maximum. The next request counts from 1, and the
    // maximum restarts at 20 ms instead of keeping the earlier 300.
    void statisticsClear() {
        Bench b;
        b.readMeasurements();
        b.clock = b.clock.addMSecs(300);
        b.port.feed(Read03Reply(1, MeasurementData()));
        b.readMeasurements();
        b.link.TimerWaitAnsw().fire();
        QCOMPARE(b.link.requestCount(), quint16(2));

        b.link.ButtonStatClearClick();
        QCOMPARE(b.probe.counterText(ModbusLink::Counter::Requests), QString());
        QCOMPARE(b.probe.counterText(ModbusLink::Counter::NoAnswer), QString());
        QCOMPARE(b.probe.counterText(ModbusLink::Counter::CrcErrors), QString());
        QCOMPARE(b.link.maxResponseMs(), quint16(0));

        b.readMeasurements();
        QCOMPARE(b.probe.counterText(ModbusLink::Counter::Requests), QStringLiteral("1"));
        b.clock = b.clock.addMSecs(20);
        b.port.feed(Read03Reply(1, MeasurementData()));
        QCOMPARE(b.probe.maxResponse, QStringLiteral("20mc"));
    }

    // The burst is far longer than the 129 bytes expected. All of it is expected to be read out,
    // counted as a single CRC error and never handled.
    void burstLargerThanTheReceiveBuffer() {
        Bench b;
        b.readMeasurements();
        b.port.feed(QByteArray(5000, '\x01'));
        QVERIFY(b.handled.isEmpty());
        QCOMPARE(b.link.crcErrorCount(), quint16(1));
        QCOMPARE(b.port.bytesAvailable(), 0); // read and passed over, not kept
    }

    // The first reply is handled normally. With readFails set, the second read fails: a
    // reception-error box opens, the handler is not called a second time although the earlier good
    // frame is still held, and one CRC error is counted.
    void readFailureIsNeverAValidReply() {
        Bench b;
        b.readMeasurements();
        b.port.feed(Read03Reply(1, MeasurementData())); // a first good reply fills RxFrame
        b.readMeasurements();
        b.port.readFails = true;
        b.port.feed(Read03Reply(1, MeasurementData()));
        QCOMPARE(b.messages.texts(), QStringList{QStringLiteral(" Ошибка приема информации !")});
        QCOMPARE(b.handled.size(), 1);
        QCOMPARE(b.link.crcErrorCount(), quint16(1));
    }

    // Reply::data is bounded by the frame. A byte count of 0x7C (124) with only two data bytes
    // present yields 2. A count of 2 with four bytes present yields 2. A four-byte frame with a
    // count of 0 yields none.
    void replyDataNeverPastTheFrame_data() {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("size");
        QTest::newRow("count as received") << Read03Reply(1, Hex("00 01 00 02")) << 4;
        QTest::newRow("count larger than the frame") << WithCrc(Hex("01 03 7C 00 01")) << 2;
        QTest::newRow("count smaller than the frame") << WithCrc(Hex("01 03 02 00 01 00 02")) << 2;
        QTest::newRow("too short for data") << Hex("01 03 00 00") << 0;
    }
    void replyDataNeverPastTheFrame() {
        QFETCH(QByteArray, frame);
        QFETCH(int, size);
        QCOMPARE(Reply{frame}.data().size(), size);
    }

    // frameSent and frameReceived carry the exact bytes on the wire. The request is the 8-byte
    // read of 0x3E = 62 registers from register 0, address 1, with its CRC.
    void everyFrameIsReportedForTheTrafficMonitor() {
        Bench b;
        QList<QByteArray> sent, received;
        QObject::connect(&b.link, &ModbusLink::frameSent,
                         [&](const QDateTime&, const QByteArray& f) { sent << f; });
        QObject::connect(
            &b.link, &ModbusLink::frameReceived,
            [&](const QDateTime&, const QByteArray& f, const ReplyVerdict&) { received << f; });
        b.readMeasurements();
        const QByteArray reply = Read03Reply(1, MeasurementData());
        b.port.feed(reply);
        QCOMPARE(sent, QList<QByteArray>{Hex("01 03 00 00 00 3E C4 1A")});
        QCOMPARE(received, QList<QByteArray>{reply});
    }

    // The port becomes unusable while a reply is awaited. Handling the time-out then reaches the
    // port, and its failure is expected to reach the probe before the port's box opens.
    void flushFailureReportsThePort() {
        Bench b;
        b.readMeasurements();
        b.port.unusable = true;
        b.link.TimerWaitAnsw().fire();
        QCOMPARE(b.messages.texts(), QStringList{PortMessage});
        QCOMPARE(b.probe.portFailures, 1);
        QVERIFY(b.probe.log.indexOf("port failed") < b.probe.log.indexOf("box " + PortMessage));
    }

    // A handler that sends the next request at once (the profile readings do): the tail must
    // neither throw away the reply to it nor report it missing.
    void requestSentByAHandlerSurvivesTheTail() {
        // The ClockRead handler sends a Measurement request and quietly puts its first 20 reply
        // bytes in the port. After the tail, the wait must still be on and those 20 bytes still
        // unread, so the rest completes the second reply. Two frames are written in all.
        Bench b;
        InquiryRecord next;
        next.Address = 1;
        next.RegisterCount = 62;
        next.ExpectedLength = 129;
        next.Kind = Request::Measurement;
        b.link.setHandler(Request::ClockRead, [&](const Reply&) {
            b.link.SendInquiry(next);
            // The first bytes of its reply are in before the tail runs.
            b.port.feedQuietly(Read03Reply(1, MeasurementData()).left(20));
        });
        InquiryRecord first = next;
        first.RegisterCount = 1;
        first.ExpectedLength = 7;
        first.Kind = Request::ClockRead;
        b.link.SendInquiry(first);
        b.port.feed(Read03Reply(1, Hex("00 01")));
        QVERIFY(b.link.awaitingReply());
        QCOMPARE(b.port.bytesAvailable(), 20);
        b.port.feed(Read03Reply(1, MeasurementData()).mid(20));
        QCOMPARE(b.handled, QList<QByteArray>{MeasurementData()});
        QCOMPARE(b.port.written.size(), 2);
    }

    // A handler that replaces its own kind's handler runs to its end on a copy of itself.
    void handlerThatReplacesItself() {
        // The request's Kind is left at its default. Because the Measurement handler is expected
        // to run and set seen, that default must select it. The handler clears itself before using
        // its captured references.
        Bench b;
        QString seen;
        b.link.clearHandler(Request::Measurement); // the bench's
        b.link.setHandler(Request::Measurement, [&](const Reply& r) {
            const QByteArray data = r.data().toByteArray();
            b.link.clearHandler(Request::Measurement);
            seen = QString::fromLatin1(data.toHex()); // its captures must still be alive
        });
        InquiryRecord r;
        r.Address = 1;
        r.RegisterCount = 1;
        r.ExpectedLength = 7;
        b.link.SendInquiry(r);
        b.port.feed(Read03Reply(1, Hex("00 2A")));
        QCOMPARE(seen, QStringLiteral("002a"));
    }

    // After disconnectPort, fed bytes reach no handler and neither timer is left running.
    void aDisconnectedPortIsNotListenedTo() {
        Bench b;
        b.readMeasurements();
        b.link.disconnectPort();
        b.port.feed(Read03Reply(1, MeasurementData()));
        QVERIFY(b.handled.isEmpty());
        QVERIFY(!b.link.TimerWaitAnsw().enabled());
        QVERIFY(!b.link.TimerMess().enabled());
    }

    // In information-channel mode, the 129 fed bytes are reported only by count through
    // infoChannelData. They reach no handler, and the Modbus wait stays on.
    void informationChannelBytesBypassTheModbusPath() {
        Bench b;
        int seen = 0;
        QObject::connect(&b.link, &ModbusLink::infoChannelData, [&](int count) { seen = count; });
        b.link.setInfoChanMode(true);
        b.readMeasurements();
        b.port.feed(Read03Reply(1, MeasurementData()));
        QCOMPARE(seen, 129);
        QVERIFY(b.handled.isEmpty());
        QVERIFY(b.link.awaitingReply());
    }
};

// Returns a new test object; the caller owns it and must delete it.
QObject* MakeReceptionTest() {
    return new ReceptionTest;
}

#include "test_reception.moc"
