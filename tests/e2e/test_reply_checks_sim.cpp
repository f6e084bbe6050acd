// The reply check on the real serial port against tarvik-sim: for each way the line can bring
// something that is not the answer, what the reply handler receives, what the counters say and
// what the traffic monitor is told, on a line paced as a real one (pieces every 4 ms).
#include "linkprobe.h"
#include "modbuslink.h"
#include "qtserialport.h"
#include "simprocess.h"

#include <QElapsedTimer>
#include <QTest>

using namespace tarvik;

namespace {

// The link on the simulator's terminal, keeping the measurement replies handled and the
// verdict on every frame read.
struct CheckedLink {
    QString device;
    QtSerialPort port{[this](int) { return device; }};
    RecordingMessages messages;
    ModbusLink link{port, messages};
    LinkProbe probe{link};
    QList<QByteArray> measurements;
    QStringList verdicts; // "" for the frame taken

    explicit CheckedLink(const QString& path) : device(path) {
        link.setHandler(Request::Measurement,
                        [this](const Reply& r) { measurements << r.data().toByteArray(); });
        QObject::connect(&link, &ModbusLink::frameReceived,
                         [this](const QDateTime&, const QByteArray&, const ReplyVerdict& v) {
                             verdicts << v.text();
                         });
        port.setPortNumber(1);
        // A missing answer is given up after a second, not three.
        link.setDefaultReplyTimeout(1000);
    }
    bool readMeasurements() {
        link.SendInquiry(Read03Inquiry(1, 0, 62, Request::Measurement));
        QElapsedTimer t;
        t.start();
        while (link.awaitingReply() && t.elapsed() < 5000)
            QTest::qWait(5);
        return !link.awaitingReply();
    }
};

} // namespace

class ReplyChecksSimTest : public QObject {
    Q_OBJECT

private slots:
    void whatIsNotTheAnswer_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("answered"); // the handler got the measurement block
        QTest::addColumn<int>("damaged");   // the CRC error counter
        QTest::addColumn<QStringList>("verdicts");

        const QString taken;
        QTest::newRow("another address") << QStringList{"--wrong-address-every", "1"} << false << 1
                                         << QStringList{"чужой адрес 2"};
        QTest::newRow("another function") << QStringList{"--wrong-function-every", "1"} << false
                                          << 1 << QStringList{"не та функция 04"};
        QTest::newRow("a wrong byte count") << QStringList{"--wrong-count-every", "1"} << false << 1
                                            << QStringList{"неверное число байт 10"};
        QTest::newRow("damaged, then intact") << QStringList{"--damaged-first-every", "1"} << true
                                              << 1 << QStringList{"ошибка CRC", taken};
        QTest::newRow("damaged, then intact, split")
            << QStringList{"--damaged-first-every", "1", "--split", "30"} << true << 1
            << QStringList{"ошибка CRC", taken};
        QTest::newRow("garbage in front") << QStringList{"--garbage-every", "1"} << true << 1
                                          << QStringList{"лишние байты", taken};
        QTest::newRow("noise announcing a long reply in front")
            << QStringList{"--garbage-every", "1", "--garbage", "01 03 FF"} << true << 1
            << QStringList{"лишние байты", taken};
        QTest::newRow("random noise in front")
            << QStringList{"--noise-every", "1"} << true << 1 << QStringList{"лишние байты", taken};
        QTest::newRow("another address, refused")
            << QStringList{"--wrong-address-every", "1", "--busy-every", "1"} << false << 1
            << QStringList{"чужой адрес 2"};
    }
    void whatIsNotTheAnswer() {
        QFETCH(QStringList, options);
        QFETCH(bool, answered);
        QFETCH(int, damaged);
        QFETCH(QStringList, verdicts);
        SimProcess sim;
        QVERIFY2(
            sim.start(TARVIK_SIM_PATH, QStringList{"--no-drift", "--wire-baud", "19200"} + options),
            qPrintable(sim.error()));
        CheckedLink live(sim.modbusPath());
        QVERIFY(live.readMeasurements());
        QCOMPARE(live.measurements.size(), answered ? 1 : 0);
        if (answered) QCOMPARE(live.measurements.first().size(), 124);
        QCOMPARE(int(live.link.crcErrorCount()), damaged);
        QCOMPARE(int(live.link.noAnswerCount()), answered ? 0 : 1);
        QCOMPARE(live.verdicts, verdicts);
        QVERIFY(live.messages.entries.isEmpty());
    }

    // The external indicator's settings frame behind noise or a damaged copy of itself: its
    // own layout is checked, and the frame is found all the same.
    void indicatorBehindWhatIsNotIt_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("before");
        QTest::newRow("garbage") << QStringList{"--garbage-every", "1"} << "лишние байты";
        QTest::newRow("damaged copy") << QStringList{"--damaged-first-every", "1"} << "ошибка CRC";
    }
    void indicatorBehindWhatIsNotIt() {
        QFETCH(QStringList, options);
        QFETCH(QString, before);
        SimProcess sim;
        QVERIFY2(
            sim.start(TARVIK_SIM_PATH, QStringList{"--indicator", "--wire-baud", "9600"} + options),
            qPrintable(sim.error()));
        CheckedLink live(sim.modbusPath());
        QList<QByteArray> settings;
        live.link.setHandler(Request::IndicatorRead,
                             [&](const Reply& r) { settings << r.frame.toByteArray(); });
        live.link.SetInquiryKind(Request::IndicatorRead);
        live.link.SendRawFrame(QByteArray::fromHex("0300F08184"), 65);
        QElapsedTimer t;
        t.start();
        while (live.link.awaitingReply() && t.elapsed() < 5000)
            QTest::qWait(5);
        QCOMPARE(settings.size(), 1);
        QCOMPARE(settings.first().size(), 65);
        QCOMPARE(settings.first().first(3), QByteArray::fromHex("0300F0"));
        QCOMPARE(live.verdicts, (QStringList{before, QString()}));
        QCOMPARE(live.link.crcErrorCount(), quint16(1));
        QCOMPARE(live.link.noAnswerCount(), quint16(0));
    }

    // Garbage right behind the answer: the answer is taken; the garbage, whether it comes with
    // it or after the wait, is no damaged reply.
    void garbageBehindTheAnswer() {
        SimProcess sim;
        QVERIFY2(sim.start(TARVIK_SIM_PATH,
                           {"--wire-baud", "19200", "--garbage-every", "1", "--garbage-after"}),
                 qPrintable(sim.error()));
        CheckedLink live(sim.modbusPath());
        for (int i = 0; i < 5; ++i)
            QVERIFY(live.readMeasurements());
        QCOMPARE(live.measurements.size(), 5);
        QCOMPARE(live.link.crcErrorCount(), quint16(0));
        QCOMPARE(live.link.noAnswerCount(), quint16(0));
        QCOMPARE(live.verdicts.count(QString()), 5);
    }
};

QTEST_GUILESS_MAIN(ReplyChecksSimTest)
#include "test_reply_checks_sim.moc"
