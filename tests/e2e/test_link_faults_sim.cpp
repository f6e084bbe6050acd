// The link core on the real serial port against tarvik-sim, where the fake port cannot show
// the fault: a request sent from inside a reply handler, replies that arrive while a message box
// is open, and a soak of polls with dropped, damaged, split and noisy replies whose counters must
// equal the faults injected (noise in front of an intact reply is passed over, and the reply
// taken).
//
// The soak's length and line speed can be raised for a long run:
//   TARVIK_SOAK_POLLS=10000 TARVIK_SOAK_BAUD=9600 build/tests/e2e/test_link_faults_sim soak
#include "decode.h"
#include "linkprobe.h"
#include "modbuslink.h"
#include "qtserialport.h"
#include "simprocess.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

using namespace tarvik;

namespace {

// A message box as the user meets it: modal, the event loop running underneath until it is
// closed `holdMs` later.
struct ModalMessages : RecordingMessages {
    int holdMs = 0;
    void hold() {
        QEventLoop loop;
        QTimer::singleShot(holdMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    void plain(const QString& text) override {
        RecordingMessages::plain(text);
        hold();
    }
    void information(const QString& text) override {
        RecordingMessages::information(text);
        hold();
    }
};

InquiryRecord MeasurementRequest() {
    InquiryRecord r;
    r.Address = 1;
    r.RegisterCount = 62;
    r.ExpectedLength = 129;
    return r;
}

// The link, its port on the simulator's terminal, and the replies of each kind it hands on.
struct LiveLink {
    QString device;
    QtSerialPort port{[this](int) { return device; }};
    ModalMessages messages;
    ModbusLink link{port, messages};
    LinkProbe probe{link};
    QList<QByteArray> measurements; // kind 0

    explicit LiveLink(const QString& path) : device(path) {
        link.setAddressText([] { return QStringLiteral("1"); });
        link.setHandler(Request::Measurement,
                        [this](const Reply& r) { measurements << r.data().toByteArray(); });
        port.setPortNumber(1);
    }

    template <typename F> bool waitFor(F done, int timeoutMs = 5000) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < timeoutMs)
            QTest::qWait(5);
        return done();
    }
    bool settle(int timeoutMs = 5000) {
        return waitFor([this] { return !link.awaitingReply(); }, timeoutMs);
    }
};

int envOr(const char* name, int fallback) {
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

} // namespace

class LinkFaultsSimTest : public QObject {
    Q_OBJECT

private slots:
    // A handler that sends the next request at once (the profile readings, the stop of the
    // current outputs): the frame must reach the line although it is written inside the
    // handling of a reply and the tail runs after it.
    void requestSentFromAHandlerReachesTheLine() {
        SimProcess sim;
        QVERIFY2(sim.start(TARVIK_SIM_PATH, {"--wire-baud", "9600"}), qPrintable(sim.error()));
        LiveLink live(sim.modbusPath());
        int chained = 0;
        live.link.setHandler(Request::ClockRead, [&](const Reply&) {
            if (chained++ < 3) {
                InquiryRecord next = MeasurementRequest();
                next.RegisterCount = 1;
                next.ExpectedLength = 7;
                next.Kind = Request::ClockRead;
                live.link.SendInquiry(next);
            } else {
                live.link.SendInquiry(MeasurementRequest());
            }
        });
        InquiryRecord first = MeasurementRequest();
        first.RegisterCount = 1;
        first.ExpectedLength = 7;
        first.Kind = Request::ClockRead;
        live.link.SendInquiry(first);
        QVERIFY(live.waitFor([&] { return live.measurements.size() == 1; }));
        QCOMPARE(chained, 4);
        QCOMPARE(live.link.noAnswerCount(), quint16(0));
        QCOMPARE(live.link.crcErrorCount(), quint16(0));
    }

    // Replies keep coming while a box is open (a polling timer ticks underneath it): they are
    // handled there, and closing the box loses none of them.
    void repliesWhileABoxIsOpenAreNotLost() {
        SimProcess sim;
        QVERIFY2(sim.start(TARVIK_SIM_PATH, {"--wire-baud", "19200"}), qPrintable(sim.error()));
        LiveLink live(sim.modbusPath());
        live.messages.holdMs = 1500;
        // A poll every 50 ms that skips while a reply is awaited, as the measurement page does.
        QTimer poll;
        poll.setInterval(50);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!live.link.awaitingReply()) live.link.SendInquiry(MeasurementRequest());
        });
        // A request for a register the device does not have: its refusal opens the box.
        InquiryRecord refused = MeasurementRequest();
        refused.StartRegister = 20000;
        refused.Kind = Request::Profile30Start;
        live.link.SendInquiry(refused);
        poll.start();
        QVERIFY(live.waitFor([&] { return live.messages.entries.size() == 1; }));
        // By now the box has been open and closed; polls went on underneath it.
        QVERIFY(live.waitFor([&] { return live.measurements.size() >= 15; }, 5000));
        poll.stop();
        QVERIFY(live.settle());
        QCOMPARE(live.messages.texts(),
                 QStringList{QStringLiteral("Адрес данных указанный в запросе недоступен")});
        QCOMPARE(live.link.noAnswerCount(), quint16(0));
        QCOMPARE(live.link.crcErrorCount(), quint16(0));
        QCOMPARE(live.measurements.size() + 1, int(live.link.requestCount()));
    }

    // Many polls with every kind of fault the line produces: each counter equals the faults
    // injected, and every good reply is decoded to the values the device holds.
    void soak() {
        const int polls = envOr("TARVIK_SOAK_POLLS", 300);
        const int baud = envOr("TARVIK_SOAK_BAUD", 115200);
        const int dropEvery = 23, corruptEvery = 19, garbageEvery = 17;
        SimProcess sim;
        QVERIFY2(
            sim.start(TARVIK_SIM_PATH, {"--no-drift", "--wire-baud", QString::number(baud),
                                        "--split", "2", "--drop-every", QString::number(dropEvery),
                                        "--corrupt-every", QString::number(corruptEvery),
                                        "--garbage-every", QString::number(garbageEvery)}),
            qPrintable(sim.error()));
        LiveLink live(sim.modbusPath());
        // The wait for a missing reply: far shorter than the program's 3 s, still long enough for
        // a whole reply at this speed on a loaded machine.
        const int replyMs = 129 * 10 * 1000 / baud;
        live.link.setDefaultReplyTimeout(std::max(1000, 4 * replyMs + 500));

        int expectedNoAnswer = 0, expectedCrc = 0;
        for (int n = 1; n <= polls; ++n) {
            const bool dropped = n % dropEvery == 0;
            const bool corrupted = !dropped && n % corruptEvery == 0;
            const bool garbage = !dropped && n % garbageEvery == 0;
            // Garbage in front of an intact reply is passed over and the reply behind it
            // completes the request; the garbage counts once as a damaged reply. In front of a
            // corrupted reply the two are one damaged stretch, counted once, and the request
            // times out.
            expectedNoAnswer += dropped || corrupted;
            expectedCrc += corrupted || garbage;
            live.link.SendInquiry(MeasurementRequest());
            QVERIFY2(live.settle(10000), qPrintable(QStringLiteral("poll %1").arg(n)));
        }
        QCOMPARE(int(live.link.requestCount()), polls);
        QCOMPARE(int(live.link.noAnswerCount()), expectedNoAnswer);
        QCOMPARE(int(live.link.crcErrorCount()), expectedCrc);
        QCOMPARE(live.measurements.size(), polls - expectedNoAnswer);

        // The values do not drift: every good reply carries the same plausible block.
        const QByteArray block = live.measurements.first();
        QCOMPARE(block.size(), 124);
        for (const QByteArray& m : std::as_const(live.measurements))
            QCOMPARE(m, block);
        RegisterDecoder d;
        QVERIFY(qAbs(d.GetRegisterFloat(block, 0) - 57.7) < 5);
        QVERIFY(qAbs(d.GetRegisterFloat(block, 25) - 50) < 1);
        QVERIFY(live.messages.entries.isEmpty());
    }
};

QTEST_GUILESS_MAIN(LinkFaultsSimTest)
#include "test_link_faults_sim.moc"
