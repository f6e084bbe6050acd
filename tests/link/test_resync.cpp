// The reception on a line that carries more than the answer: a damaged frame, noise, another
// device's frames in front of the answer, bytes behind it, a frame whose end never comes, a
// talker that does not stop. Each thing that is not the answer counts once, the answer behind
// it completes the request, and the traffic monitor hears of every byte with its verdict.
#include "fakeserialport.h"
#include "frames.h"
#include "linkprobe.h"
#include "modbuslink.h"

#include <QTest>

using namespace tarvik;

namespace {

const QString Done = QStringLiteral("  Операция завершена успешно");

QByteArray MeasurementData() {
    QByteArray data;
    for (int i = 0; i < 31; ++i)
        data += Hex("43 5C 80 00");
    return data;
}

QByteArray Answer() {
    return Read03Reply(1, MeasurementData());
}

QByteArray WithCrcInverted(QByteArray frame) {
    frame[frame.size() - 2] = char(~frame[frame.size() - 2]);
    frame[frame.size() - 1] = char(~frame[frame.size() - 1]);
    return frame;
}

// A link on a fake port that keeps what the kind-0 handler and the traffic monitor get.
struct Bench {
    FakeSerialPort port;
    RecordingMessages messages;
    ModbusLink link{port, messages};
    LinkProbe probe{link};
    QList<QByteArray> handled;
    QStringList verdicts; // of every frame read, in order; "" for the one taken
    QList<QByteArray> frames;

    Bench() {
        link.setAddressText([] { return QStringLiteral("1"); });
        link.setHandler(Request::Measurement,
                        [this](const Reply& r) { handled << r.frame.toByteArray(); });
        QObject::connect(&link, &ModbusLink::frameReceived,
                         [this](const QDateTime&, const QByteArray& f, const ReplyVerdict& v) {
                             frames << f;
                             verdicts << v.text();
                         });
    }
    void readMeasurements() { link.SendInquiry(Read03Inquiry(1, 0, 62, Request::Measurement)); }
    void feed(const QByteArray& bytes, int piece) {
        for (qsizetype at = 0; at < bytes.size(); at += piece)
            port.feed(bytes.mid(at, piece));
    }
};

} // namespace

class ResyncTest : public QObject {
    Q_OBJECT

private slots:
    // Something that is not the answer, then the answer, within one wait: the answer is taken,
    // what came before it counts once as a damaged reply, whatever pieces the line brings.
    void answerBehindWhatIsNotIt_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<int>("piece");

        QByteArray dataByte = Answer();
        dataByte[40] = char(dataByte[40] ^ 0x01);
        const struct {
            const char* name;
            QByteArray before;
            const char* verdict;
        } rows[] = {
            {"its CRC inverted", WithCrcInverted(Answer()), "ошибка CRC"},
            {"a data byte changed", dataByte, "ошибка CRC"},
            {"garbage", Hex("DE AD BE EF"), "лишние байты"},
            {"garbage without a high bit", Hex("11 22 33 44"), "лишние байты"},
            // Noise that begins like a long reply of this device: the answer is found behind
            // it long before the 260 bytes it announces are in.
            {"noise announcing a long reply", Hex("01 03 FF"), "лишние байты"},
            {"one byte", Hex("00"), "лишние байты"},
            {"garbage and a damaged reply", Hex("DE AD BE EF") + WithCrcInverted(Answer()),
             "ошибка CRC"},
            {"another device's reply", Read03Reply(2, MeasurementData()), "чужой адрес 2"},
            {"another function", WithCrc(Hex("01 04 7C") + MeasurementData()), "не та функция 04"},
            {"a reply of 5 registers", Read03Reply(1, QByteArray(10, '\x01')),
             "неверное число байт 10"},
            {"another master's request", WithCrc(Hex("02 03 00 00 00 0A")), "чужой адрес 2"},
            {"a refusal of another function", WithCrc(Hex("01 84 02")), "отказ по функции 04"},
        };
        for (const auto& row : rows)
            for (const int piece : {9, 1000})
                QTest::addRow("%s, %d at a time", row.name, piece)
                    << row.before << QString::fromUtf8(row.verdict) << piece;
    }
    void answerBehindWhatIsNotIt() {
        QFETCH(QByteArray, before);
        QFETCH(QString, verdict);
        QFETCH(int, piece);
        Bench b;
        b.readMeasurements();
        b.feed(before + Answer(), piece);
        QCOMPARE(b.handled, QList<QByteArray>{Answer()});
        QCOMPARE(b.verdicts, (QStringList{verdict, QString()}));
        QCOMPARE(b.frames.first(), before);
        QCOMPARE(b.link.crcErrorCount(), quint16(1));
        QCOMPARE(b.probe.count("damaged"), 1);
        QCOMPARE(b.link.noAnswerCount(), quint16(0));
        QVERIFY(!b.link.awaitingReply());
        QCOMPARE(b.probe.status, Done);
        QCOMPARE(b.port.bytesAvailable(), 0);
    }

    // Without the answer the wait ends at the time-out; what came is shown with its verdict.
    void nothingButWhatIsNotTheAnswer_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<int>("damaged");
        QTest::newRow("another device's reply")
            << Read03Reply(7, MeasurementData()) << "чужой адрес 7" << 1;
        QTest::newRow("damaged reply") << WithCrcInverted(Answer()) << "ошибка CRC" << 1;
        // A reply cut short is no damaged reply: only the time-out counts it.
        QTest::newRow("the answer cut short") << Answer().first(60) << "неполный кадр" << 0;
    }
    void nothingButWhatIsNotTheAnswer() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, verdict);
        QFETCH(int, damaged);
        Bench b;
        b.readMeasurements();
        b.feed(bytes, 9);
        QVERIFY(b.handled.isEmpty());
        QVERIFY(b.link.awaitingReply());
        QCOMPARE(int(b.link.crcErrorCount()), damaged);
        b.link.TimerWaitAnsw().fire();
        QCOMPARE(b.verdicts, QStringList{verdict});
        QCOMPARE(b.frames, QList<QByteArray>{bytes});
        QCOMPARE(int(b.link.crcErrorCount()), damaged);
        QCOMPARE(b.link.noAnswerCount(), quint16(1));
    }

    // Bytes right behind the answer, in the same piece: the answer is taken all the same.
    void bytesBehindTheAnswer() {
        Bench b;
        b.readMeasurements();
        b.port.feed(Answer() + Hex("DE AD BE EF"));
        QCOMPARE(b.handled.size(), 1);
        QCOMPARE(b.verdicts, (QStringList{QString(), QStringLiteral("лишние байты")}));
        QCOMPARE(b.link.crcErrorCount(), quint16(0));
    }

    // A talker that never stops: one damaged reply, the memory bounded, the answer still
    // found behind it.
    void talkerOnTheLine() {
        Bench b;
        b.readMeasurements();
        for (int i = 0; i < 50; ++i) {
            b.port.feed(QByteArray(1000, '\x01'));
            QCOMPARE(b.port.bytesAvailable(), 0);
        }
        QCOMPARE(b.link.crcErrorCount(), quint16(1));
        b.port.feed(Answer());
        QCOMPARE(b.handled.size(), 1);
        QCOMPARE(b.verdicts.size(), 2);
        QCOMPARE(b.frames.first().size(), ReplyReception::Capacity); // shown cut short
    }

    void receptionHoldsNoMoreThanItsCapacity() {
        ReplyReception r;
        r.start(ReplyExpectation::Modbus(Hex("01 03 00 00 00 3E C4 1A")));
        int damaged = 0;
        const QByteArray noise(3000, '\x01');
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(r.room(), ReplyReception::Capacity - r.buffered());
            r.append(noise);
            QVERIFY(r.buffered() <= ReplyReception::Capacity);
            while (const auto e = r.next())
                damaged += e->type == ReplyReception::Event::DamageBegins;
        }
        QCOMPARE(damaged, 1);
        QVERIFY(r.buffered() < 260); // at most a head waiting for the frame it announces
    }

    // The external indicator's frames, whose length alone tells where they end: its settings
    // are found behind what came before them (here an acknowledgement of a write, then noise),
    // which counts once.
    void indicatorFrames() {
        Bench b;
        QList<QByteArray> settings;
        b.link.setHandler(Request::IndicatorRead,
                          [&](const Reply& r) { settings << r.frame.toByteArray(); });
        const QByteArray reply = WithCrc(Hex("03 00 F0") + QByteArray(60, '\x01'));
        const QByteArray before = WithCrc(Hex("03 00 E0 00")) + Hex("DE AD BE EF");

        b.link.SetInquiryKind(Request::IndicatorRead);
        b.link.SendRawFrame(Hex("03 00 F0 81 84"), 65);
        b.feed(before + reply, 9);
        QCOMPARE(settings, QList<QByteArray>{reply});
        QCOMPARE(b.verdicts, (QStringList{QStringLiteral("ошибка CRC"), QString()}));
        QCOMPARE(b.frames.first(), before);
        QCOMPARE(b.link.crcErrorCount(), quint16(1));
    }

    // A request whose statistics are its sender's (the bus scan): a late reply of the address
    // asked before is not its answer, and neither it nor the time-out goes into the counters.
    void statisticsApart() {
        Bench b;
        const QByteArray request = FrameRead03(2, Read03Inquiry(2, 512, 1, Request::BusScan));
        b.link.SetInquiryKind(Request::BusScan);
        b.link.SendRawFrame(request, ReplyExpectation::Modbus(request),
                            ModbusLink::Statistics::Apart);
        b.port.feed(Read03Reply(1, Hex("00 11")));
        QCOMPARE(b.verdicts, QStringList{QStringLiteral("чужой адрес 1")});
        QCOMPARE(b.probe.count("damaged"), 1);
        b.link.TimerWaitAnsw().fire();
        QCOMPARE(b.probe.count("timed out"), 1);
        QCOMPARE(b.link.crcErrorCount(), quint16(0));
        QCOMPARE(b.link.noAnswerCount(), quint16(0));
        QVERIFY(b.probe.counters.isEmpty());

        // The next request of the program's own counts again.
        b.readMeasurements();
        b.link.TimerWaitAnsw().fire();
        QCOMPARE(b.link.noAnswerCount(), quint16(1));
    }
};

QObject* MakeResyncTest() {
    return new ResyncTest;
}

#include "test_resync.moc"
