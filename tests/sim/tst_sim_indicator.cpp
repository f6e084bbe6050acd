// The external indicator on the transducer's line: its own frames byte for byte, and a line
// shared with the Modbus slave where neither takes the other's frames.
#include "indicator.h"
#include "simdevice.h"

#include <QTest>

using namespace tarvik::sim;
using namespace tarvik::sim::test;

namespace {

// The settings of a fresh four-wire indicator as its frames carry them (bytes 3..62).
const QString DefaultSettings = "00 0000803F 000080BF 6666A63F 00000000 "
                                "03 0000803F 000080BF 9A99993F 00000000 "
                                "09 0000803F 000080BF 9A99993F 9A9999BF "
                                "0000803F 0000803F 01";

// The program's write for Ia 120/0, P 120/-120, F 100/0, four-wire, CRC included.
const QString ProgramWrite =
    "03 00 E0 03 00 00 80 3F 00 00 80 BF 9A 99 99 3F 00 00 00 00 15 00 00 80 3F 00 00 80 BF "
    "9A 99 99 3F 9A 99 99 BF 19 00 00 80 3F 00 00 80 BF 00 00 80 3F 00 00 00 00 00 00 80 3F "
    "00 00 80 3F 01 B3 56";

} // namespace

class TestSimIndicator : public QObject {
    Q_OBJECT

private slots:
    void framesOfItsOwn();
    void sharedLine_data();
    void sharedLine();
    void faultsActOnItsRepliesToo();
};

void TestSimIndicator::framesOfItsOwn() {
    Indicator indicator(false);
    // The read: 03 00 F0 81 84, answered by the header and the settings.
    QByteArray reply = indicator.answer(bytes("03 00 F0 81 84"));
    QCOMPARE(reply.size(), IndicatorFrameLength);
    QVERIFY(crcIsValid(reply));
    QCOMPARE(hexOf(reply.first(63)), hexOf(bytes("03 00 F0 " + DefaultSettings)));

    // The program's write: acknowledged with 6 bytes, then read back byte for byte.
    const QByteArray write = bytes(ProgramWrite);
    QVERIFY(crcIsValid(write)); // the CRC the program computes is the simulator's too
    reply = indicator.answer(write);
    QCOMPARE(reply.size(), IndicatorAckLength);
    QVERIFY(crcIsValid(reply));
    QVERIFY(static_cast<std::uint8_t>(reply[1]) < 0x80);
    reply = indicator.answer(bytes("03 00 F0 81 84"));
    QCOMPARE(hexOf(reply.sliced(3, 60)), hexOf(write.sliced(3, 60)));
    QCOMPARE(indicator.line(1).parameter, std::uint8_t(21));
    QCOMPARE(indicator.line(1).upper, 1.2f);
    QCOMPARE(indicator.line(1).lower, -1.2f);
    QCOMPARE(indicator.scheme(), std::uint8_t(1));

    // A bad CRC, a frame cut short, a disconnected indicator: no answer.
    QVERIFY(indicator.answer(bytes("03 00 F0 81 85")).isEmpty());
    QVERIFY(indicator.answer(write.first(64)).isEmpty());
    indicator.setConnected(false);
    QVERIFY(indicator.answer(bytes("03 00 F0 81 84")).isEmpty());

    // A three-wire indicator says so in byte 62.
    QCOMPARE(int(Indicator(true).answer(bytes("03 00 F0 81 84"))[62]), 0);
}

void TestSimIndicator::sharedLine_data() {
    // Steps: "+HEX" frames joined by '|' arriving in one read (CRC appended unless the frame
    // starts with '!'), "*HEX" a frame arriving one byte per read, "idle" the line goes quiet.
    QTest::addColumn<int>("address");
    QTest::addColumn<bool>("indicator"); // attached and connected
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("replies"); // "I" the indicator's settings, "A" its ack

    const QString block0 = "03 03 04 42 C8 80 00";
    QTest::newRow("indicator read, then Modbus read of slave 3, in one burst")
        << 3 << true << QStringList{"+03 00 F0|03 03 00 00 00 02"} << QStringList{"I", block0};
    QTest::newRow("Modbus read of slave 3, then the indicator's read")
        << 3 << true << QStringList{"+03 03 00 00 00 02|03 00 F0"} << QStringList{block0, "I"};
    QTest::newRow("indicator read byte by byte, answered at its fifth byte")
        << 3 << true << QStringList{"*03 00 F0"} << QStringList{"I"};
    QTest::newRow("indicator write, then read")
        << 1 << true << QStringList{"+!" + ProgramWrite, "+03 00 F0"} << QStringList{"A", "I"};
    QTest::newRow("bad CRC: no answer, the next frame after the pause is")
        << 3 << true << QStringList{"+!03 00 F0 81 85", "idle", "+03 03 00 00 00 02"}
        << QStringList{block0};
    QTest::newRow("without the indicator its read goes unanswered")
        << 3 << false << QStringList{"+03 00 F0", "idle", "+03 03 00 00 00 02"}
        << QStringList{block0};
    QTest::newRow("Modbus slave 1 and the indicator")
        << 1 << true << QStringList{"+01 03 00 00 00 02|03 00 F0|03 03 00 00 00 02"}
        << QStringList{"01 03 04 42 C8 80 00", "I"};
}

void TestSimIndicator::sharedLine() {
    QFETCH(int, address);
    QFETCH(bool, indicator);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, replies);

    SimDevice d({.address = static_cast<std::uint8_t>(address)});
    Indicator peer(false);
    if (indicator) d.slave.attach(&peer);
    QStringList got;
    const auto collect = [&](const std::vector<Exchange>& out) {
        for (const Exchange& e : out) {
            QVERIFY(crcIsValid(e.reply));
            if (e.reply.size() == IndicatorFrameLength &&
                e.reply.startsWith(QByteArray("\x03\x00\xF0", 3)))
                got << "I";
            else if (e.reply.size() == IndicatorAckLength && e.reply[1] == 0)
                got << "A";
            else
                got << hexOf(e.reply.first(e.reply.size() - 2));
        }
    };
    for (const QString& step : steps) {
        if (step == "idle") {
            collect(d.slave.lineIdle());
            continue;
        }
        QByteArray burst;
        for (const QString& frame : step.mid(1).split('|'))
            burst += frame.startsWith('!') ? bytes(frame.mid(1)) : withCrc(frame);
        if (step.startsWith('*'))
            for (const char c : burst)
                collect(d.slave.receive(QByteArray(1, c)));
        else
            collect(d.slave.receive(burst));
    }
    QCOMPARE(got, replies);
    QVERIFY(!d.slave.hasPendingBytes() || !indicator);
}

void TestSimIndicator::faultsActOnItsRepliesToo() {
    SimDevice d({}, {.corruptEvery = 2});
    Indicator peer(false);
    d.slave.attach(&peer);
    const std::vector<Exchange> out =
        d.slave.receive(withCrc("03 00 F0") + withCrc("03 00 F0") + withCrc("01 03 00 00 00 02"));
    QCOMPARE(out.size(), size_t(3));
    QVERIFY(crcIsValid(out[0].reply));
    QVERIFY(out[1].corrupted && !crcIsValid(out[1].reply));
    QCOMPARE(out[2].number, 3);

    // A disconnected indicator is not on the line: its frames are not numbered.
    peer.setConnected(false);
    QVERIFY(d.slave.receive(withCrc("03 00 F0")).empty());
    QCOMPARE(d.slave.requestCount(), 3);
}

QTEST_GUILESS_MAIN(TestSimIndicator)
#include "tst_sim_indicator.moc"
