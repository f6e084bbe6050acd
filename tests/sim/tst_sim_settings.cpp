// The settings area of the virtual transducer: the blocks the settings pages read, the writes
// they make, and the refusals of a device that checks what it is given.
#include "simdevice.h"

#include <QSet>
#include <QTest>
#include <bit>
#include <cmath>

using namespace tarvik::sim;
using namespace tarvik::sim::test;

// Lets TransducerOptions travel as row data through QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(TransducerOptions)

class TestSimSettings : public QObject {
    Q_OBJECT

private slots:
    void conversations_data();
    void conversations();
    void newAddressAfterTheAcknowledgement_data();
    void newAddressAfterTheAcknowledgement();
    void packetsFollowTheDevice();
    void measurementsFollowSchemeAndRatios_data();
    void measurementsFollowSchemeAndRatios();
    void sevenStepSave();
};

// Requests use Modbus function 03 (read), 06 (write one register) and 10 (write several). A
// refusal answers with the function code plus 0x80 and an exception code: 02 for an address the
// device does not serve, 03 for a value it rejects. The codes 40 and 43 further down are the
// device's own. Register addresses step by two, so a count of n reads n values at address,
// address+2, and so on.
void TestSimSettings::conversations_data() {
    QTest::addColumn<TransducerOptions>("options");
    // "REQUEST > REPLY", both without CRC, sent and checked in order.
    QTest::addColumn<QStringList>("steps");

    // A fresh device reads 0011 (17) as its program version. The transformer floats read 130, 100,
    // 6.5 and 5, because the primaries 100 and 5 are kept as 1.3 times their value. A read of 0x12
    // values from 0x200 still fits the block, while 0x13 runs past it and is refused with 02.
    QTest::newRow("read-out of a fresh device")
        << TransducerOptions{}
        << QStringList{
               "01 03 02 00 00 01 > 01 03 02 00 11",
               "01 03 02 00 00 11 > 01 03 22 0011 001F 0001 0000 0001 0000 2580 0000 0000 0000 "
               "0000 0000 0000 0000 0000 2580 0000",
               "01 03 04 00 00 06 > 01 03 0C 0000 0003 0015 0000 0000 0000",
               "01 03 0B 00 00 06 > 01 03 0C 0082 0000 0078 0000 0078 FF88",
               "01 03 08 00 00 08 > 01 03 10 43020000 42C80000 40D00000 40A00000",
               "01 03 02 10 00 01 > 01 03 02 0000",
               "01 03 02 22 00 01 > 01 03 02 0000",
               "01 03 02 00 00 12 > 01 03 24 0011 001F 0001 0000 0001 0000 2580 0000 0000 0000 "
               "0000 0000 0000 0000 0000 2580 0000 0000",
               "01 03 02 00 00 13 > 01 83 02",
           };
    // Program version 21 reads as 0015 and address 7 as 0007. The primaries 10000 and 150.5 read
    // as 464B2000 and 4343A666, that is 13000 and 195.65, 1.3 times each. The secondaries 100 and
    // 1 read as given.
    QTest::newRow("read-out with the command line's settings")
        << TransducerOptions{.address = 7,
                             .threeWire = true,
                             .programVersion = 21,
                             .deviceNumber = 123456,
                             .outputsVariant = 1,
                             .voltagePrimary = 10000,
                             .voltageSecondary = 100,
                             .currentPrimary = 150.5,
                             .currentSecondary = 1}
        << QStringList{
               "07 03 02 00 00 11 > 07 03 22 0015 001F 0007 0000 0D80 000C 2580 0000 0001 0001 "
               "0000 0001 0000 0000 0000 2580 0000",
               "07 03 08 00 00 08 > 07 03 10 464B2000 42C80000 4343A666 3F800000",
           };
    // Index 7 is the highest speed index accepted and 8 is refused. Index 0 reads back 04B0, which
    // is 1200.
    QTest::newRow("speeds written as index, read as rate")
        << TransducerOptions{}
        << QStringList{
               "01 06 02 0C 00 07 > 01 06 02 0C 00 07", "01 03 02 0C 00 01 > 01 03 02 C2 00",
               "01 06 02 1E 00 04 > 01 06 02 1E 00 04", "01 03 02 1E 00 01 > 01 03 02 4B 00",
               "01 06 02 0C 00 00 > 01 06 02 0C 00 00", "01 03 02 0C 00 01 > 01 03 02 04 B0",
               "01 06 02 0C 00 08 > 01 86 03",
               "01 06 02 1E 25 80 > 01 86 03", // a rate is not an index
           };
    // Each setting takes values up to a limit: mode up to 1, brightness up to 2, current-B method
    // up to 1, outputs variant up to 1. One past the limit is refused with 03.
    QTest::newRow("mode, brightness, current-B method, outputs variant")
        << TransducerOptions{}
        << QStringList{
               "01 06 02 1C 00 01 > 01 06 02 1C 00 01",
               "01 06 02 1C 00 02 > 01 86 03",
               "01 06 02 06 00 02 > 01 06 02 06 00 02",
               "01 06 02 06 00 03 > 01 86 03",
               "01 06 02 22 00 01 > 01 06 02 22 00 01",
               "01 06 02 22 00 02 > 01 86 03",
               "01 06 02 12 00 01 > 01 06 02 12 00 01",
               "01 06 02 12 00 02 > 01 86 03",
               "01 03 02 06 00 01 > 01 03 02 00 02",
               // 534 shows the variant written to 530.
               "01 03 02 12 00 03 > 01 03 06 0001 0000 0001",
           };
    // 2710 (10000) in the first half of a function-16 write is refused. 270F (9999) written alone
    // to 522 is accepted.
    QTest::newRow("device number as the program writes it")
        << TransducerOptions{}
        << QStringList{
               // 123456: 520 := 12, 522 := 3456; the read-out composes 3456 x 10000 + 12.
               "01 10 02 08 00 02 04 00 0C 0D 80 > 01 10 02 08 00 02",
               "01 03 02 08 00 02 > 01 03 04 00 0C 0D 80",
               "01 10 02 08 00 02 04 27 10 00 00 > 01 90 03",
               "01 06 02 0A 27 0F > 01 06 02 0A 27 0F",
           };
    // The value read back is the other one of the two: writing 0 reads 1, and writing 1 reads 0.
    // Any index beyond the two is refused.
    QTest::newRow("scheme written as the program's list index")
        << TransducerOptions{}
        << QStringList{
               "01 06 02 10 00 00 > 01 06 02 10 00 00", "01 03 02 10 00 01 > 01 03 02 00 01",
               "01 06 02 10 00 01 > 01 06 02 10 00 01", "01 03 02 10 00 01 > 01 03 02 00 00",
               "01 06 02 10 00 02 > 01 86 03",
           };
    // Writes to read-only and reserved registers are refused with 02, as are an odd address and
    // 0x406, past the three displayed parameters. A read at the odd address 0x201 is refused the
    // same way.
    QTest::newRow("read-only, reserved and missing registers")
        << TransducerOptions{}
        << QStringList{
               "01 06 02 00 00 01 > 01 86 02", "01 06 02 02 00 1F > 01 86 02",
               "01 06 02 0E 00 00 > 01 86 02", "01 06 02 14 00 00 > 01 86 02",
               "01 06 02 16 00 00 > 01 86 02", "01 06 02 20 00 00 > 01 86 02",
               "01 06 02 01 00 00 > 01 86 02", "01 06 04 06 00 01 > 01 86 02",
               "01 03 02 01 00 01 > 01 83 02",
           };
    // The refused write carries a valid address, 7, with brightness 3, and leaves both registers
    // untouched. The accepted one changes the address, but its acknowledgement still comes from
    // address 1. The device answers at 7 only afterwards.
    QTest::newRow("a refused write changes nothing")
        << TransducerOptions{}
        << QStringList{
               "01 10 02 04 00 02 04 00 07 00 03 > 01 90 03",
               "01 03 02 04 00 02 > 01 03 04 00 01 00 00",
               "01 10 02 04 00 02 04 00 07 00 02 > 01 10 02 04 00 02",
               "07 03 02 04 00 02 > 07 03 04 00 07 00 02",
           };
    // The logical number must lie in 1..247 (0xF7). Both 0 and 248 (F8) are refused.
    QTest::newRow("logical number out of range") << TransducerOptions{}
                                                 << QStringList{
                                                        "01 06 02 04 00 00 > 01 86 03",
                                                        "01 06 02 04 00 F8 > 01 86 03",
                                                        "01 06 02 04 00 F7 > 01 06 02 04 00 F7",
                                                        "F7 03 02 04 00 01 > F7 03 02 00 F7",
                                                    };
    // Three values sit at 0x400..0x404. A six-value read fills the rest with zeros. 0x1F, a write
    // at 0x404, and a write of FFFF are all refused.
    QTest::newRow("displayed parameters")
        << TransducerOptions{}
        << QStringList{
               "01 10 04 00 00 03 06 00 19 00 1D 00 1E > 01 10 04 00 00 03",
               "01 03 04 00 00 06 > 01 03 0C 0019 001D 001E 0000 0000 0000",
               "01 10 04 04 00 01 02 00 1F > 01 90 03",
               "01 10 04 00 00 03 06 00 00 00 03 FF FF > 01 90 03", // no selection
               "01 03 04 00 00 03 > 01 03 06 0019 001D 001E",
           };
    // Each setpoint stays within -150..150. 0x97 (151) and FF69 (-151) are refused, while FF6A
    // (-150) and 0x96 (150) are accepted.
    QTest::newRow("setpoints")
        << TransducerOptions{}
        << QStringList{
               "01 10 0B 00 00 06 0C 0078 0000 0082 0000 0064 FF9C > 01 10 0B 00 00 06",
               "01 03 0B 00 00 06 > 01 03 0C 0078 0000 0082 0000 0064 FF9C",
               "01 06 0B 00 00 97 > 01 86 03",
               "01 06 0B 02 FF 69 > 01 86 03",
               "01 06 0B 02 FF 6A > 01 06 0B 02 FF 6A",
               "01 06 0B 0A 00 96 > 01 06 0B 0A 00 96",
           };
    // 461C4000 (10000) reads back as 464B2000 (13000), and 43168000 (150.5) as 4343A666 (195.65).
    // The upper bound 49371B00 (750000) is accepted and reads back as 496E0980 (975000).
    QTest::newRow("transformer values")
        << TransducerOptions{}
        << QStringList{
               // A primary value is kept as 1.3 x the value written, a secondary one as written.
               "01 10 08 00 00 02 04 46 1C 40 00 > 01 10 08 00 00 02",
               "01 10 08 04 00 02 04 42 C8 00 00 > 01 10 08 04 00 02",
               "01 10 08 08 00 02 04 43 16 80 00 > 01 10 08 08 00 02",
               "01 10 08 0C 00 02 04 3F 80 00 00 > 01 10 08 0C 00 02",
               "01 03 08 00 00 08 > 01 03 10 464B2000 42C80000 4343A666 3F800000",
               "01 10 08 00 00 02 04 49 37 1B 00 > 01 10 08 00 00 02",
               "01 03 08 00 00 02 > 01 03 04 496E0980",
           };
    // A float write must start and end on a float boundary and cannot use function 06. Zero, -1,
    // NaN and the next float above 750000 are refused. One bad float, the zero in the
    // four-register write, refuses the whole request. The final read shows the defaults untouched.
    QTest::newRow("transformer values refused")
        << TransducerOptions{}
        << QStringList{
               "01 10 08 02 00 02 04 46 1C 40 00 > 01 90 40", // starts inside a float
               "01 10 08 00 00 01 02 46 1C > 01 90 43",       // ends inside a float
               "01 06 08 00 46 1C > 01 86 43",
               "01 10 08 00 00 02 04 00 00 00 00 > 01 90 03",
               "01 10 08 00 00 02 04 BF 80 00 00 > 01 90 03",
               "01 10 08 00 00 02 04 7F C0 00 00 > 01 90 03",
               "01 10 08 00 00 02 04 49 37 1B 01 > 01 90 03", // above 750000
               "01 10 08 00 00 04 08 46 1C 40 00 00 00 00 00 > 01 90 03",
               "01 03 08 00 00 08 > 01 03 10 43020000 42C80000 40D00000 40A00000",
           };
    // The store command register accepts only 0.
    QTest::newRow("store command")
        << TransducerOptions{}
        << QStringList{"01 06 02 FF 00 00 > 01 06 02 FF 00 00", "01 06 02 FF 00 01 > 01 86 03"};
}

// run sends each request and collects the replies. expected takes the right side of each step.
// Comparing the two whole lists shows every step of a failing row at once.
void TestSimSettings::conversations() {
    QFETCH(TransducerOptions, options);
    QFETCH(QStringList, steps);
    SimDevice d(options);
    QCOMPARE(d.run(steps), SimDevice::expected(steps));
}

void TestSimSettings::newAddressAfterTheAcknowledgement_data() {
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("acknowledgement");
    QTest::newRow("function 06") << "01 06 02 04 00 05"
                                 << "01 06 02 04 00 05";
    QTest::newRow("function 16") << "01 10 02 04 00 01 02 00 05"
                                 << "01 10 02 04 00 01";
}

// The three frames arrive in one buffer, so the address changes between frames handled in a single
// pass. Only two replies come out: the acknowledgement from address 1, then the reply at 5. The
// read to address 1 goes unanswered.
void TestSimSettings::newAddressAfterTheAcknowledgement() {
    QFETCH(QString, write);
    QFETCH(QString, acknowledgement);
    SimDevice d;
    QStringList notes;
    // Collects each report the device makes. Exactly one report is expected, naming the new
    // logical number.
    d.device.note = [&](const QString& text) { notes << text; };
    // The write and two reads in one burst: the read for the old address goes unanswered.
    const std::vector<Exchange> out = d.slave.receive(
        withCrc(write) + withCrc("01 03 02 04 00 01") + withCrc("05 03 02 04 00 01"));
    QCOMPARE(out.size(), size_t(2));
    QCOMPARE(out[0].reply, withCrc(acknowledgement));
    QCOMPARE(out[1].reply, withCrc("05 03 02 00 05"));
    QCOMPARE(d.slave.address(), std::uint8_t(5));
    QCOMPARE(notes, QStringList{"logical number 5"});
    // Writing the address it already has changes nothing.
    QCOMPARE(d.ask("05 06 02 04 00 05"), QString("05 06 02 04 00 05"));
    QCOMPARE(notes.size(), 1);
}

// streamSettings takes the status from base and the address, version and scheme from the device.
// It takes the limits from the written primary values, not the stored 1.3 times, unless a limit is
// given as an argument.
void TestSimSettings::packetsFollowTheDevice() {
    SimDevice d;
    InfoPacketSettings base;
    base.status = 3;
    InfoPacketSettings s = d.device.streamSettings(base, std::nullopt, std::nullopt);
    QCOMPARE(s.address, std::uint8_t(1));
    QCOMPARE(s.version, std::uint8_t(17));
    QVERIFY(!s.threeWire);
    QCOMPARE(s.voltageLimit, 100.0f);
    QCOMPARE(s.currentLimit, 5.0f);
    QCOMPARE(s.status, std::uint8_t(3));

    // Address, scheme and transformer values written by a master reach the packets; limits
    // given on the command line stay.
    d.ask("01 06 02 04 00 09");
    // The previous write moved the device to address 9, so every later request goes to 09. Writing
    // 0 selects three-wire.
    d.ask("09 06 02 10 00 00");
    d.ask("09 10 08 00 00 02 04 46 1C 40 00");
    d.ask("09 10 08 08 00 02 04 43 16 80 00");
    s = d.device.streamSettings(base, std::nullopt, std::nullopt);
    QCOMPARE(s.address, std::uint8_t(9));
    QVERIFY(s.threeWire);
    QCOMPARE(s.voltageLimit, 10000.0f);
    QCOMPARE(s.currentLimit, 150.5f);
    s = d.device.streamSettings(base, 400.0f, 1.0f);
    QCOMPARE(s.voltageLimit, 400.0f);
    QCOMPARE(s.currentLimit, 1.0f);
}

namespace {

// The value of quantity k in a reply of the whole measurement block; NaN for the marker.
double blockValue(const QByteArray& reply, int k) {
    // The reply bytes are read big-endian, after the three header bytes (address, function, byte
    // count), four bytes per quantity.
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits = bits << 8 | static_cast<std::uint8_t>(reply[3 + 4 * k + i]);
    return bits == 0xFFFFFFFF ? std::nan("") : double(std::bit_cast<float>(bits));
}

} // namespace

void TestSimSettings::measurementsFollowSchemeAndRatios_data() {
    QTest::addColumn<QStringList>("writes"); // requests to address 1 before the read
    QTest::addColumn<bool>("threeWire");
    QTest::addColumn<bool>("calculatedB");
    QTest::addColumn<double>("kU"); // voltage ratio, nominal primary / secondary
    QTest::addColumn<double>("kI");

    // kU is primary over secondary voltage, and kI the same for current. With the defaults 100/100
    // and 5/5 both are 1.
    QTest::newRow("four-wire, ratios 1") << QStringList{} << false << false << 1.0 << 1.0;
    // The current-B method is written while the scheme is still four-wire, and it changes nothing.
    QTest::newRow("four-wire ignores the current-B method")
        << QStringList{"01 06 02 22 00 01"} << false << false << 1.0 << 1.0;
    QTest::newRow("three-wire, B measured")
        << QStringList{"01 06 02 10 00 00"} << true << false << 1.0 << 1.0;
    QTest::newRow("three-wire, B calculated")
        << QStringList{"01 06 02 10 00 00", "01 06 02 22 00 01"} << true << true << 1.0 << 1.0;
    // 461C4000 is 10000 over a secondary of 100, so kU is 100. 42C80000 is 100 over a secondary of
    // 5, so kI is 20.
    QTest::newRow("10 kV / 100 V, 100 A / 5 A")
        << QStringList{"01 10 08 00 00 02 04 46 1C 40 00", "01 10 08 08 00 02 04 42 C8 00 00"}
        << false << false << 100.0 << 20.0;
    // A secondary current of 1 under the default primary of 5 gives kI 5.
    QTest::newRow("secondary 1 A")
        << QStringList{"01 10 08 0C 00 02 04 3F 80 00 00"} << false << false << 1.0 << 5.0;
    QTest::newRow("back to four-wire")
        << QStringList{"01 06 02 10 00 00", "01 06 02 10 00 01"} << false << false << 1.0 << 1.0;
}

void TestSimSettings::measurementsFollowSchemeAndRatios() {
    QFETCH(QStringList, writes);
    QFETCH(bool, threeWire);
    QFETCH(bool, calculatedB);
    QFETCH(double, kU);
    QFETCH(double, kI);
    SimDevice d;
    for (const QString& w : writes) {
        const QString reply = d.ask(w);
        // In the hex reply, the fourth character is the first digit of the function code. 8 or 9
        // there means an exception (83, 86 or 90).
        QVERIFY2(reply.mid(3, 1) != "8" && reply.mid(3, 1) != "9", qPrintable(reply));
    }
    // 0x3E is 62 registers: 3 header bytes, 124 value bytes (31 four-byte values) and 2 CRC bytes
    // make 129.
    const QByteArray reply = d.slave.answer(withCrc("01 03 00 00 00 3E"));
    QCOMPARE(reply.size(), 129);

    const Measurements n = numbered();
    const QSet<int> absent = {Ua, Ub, Uc, Pa, Pb, Pc, Qa, Qb, Qc, UMean, U0};
    Measurements expected = n;
    // With B calculated, Ib is built from Ia and Ic as sqrt(Ia² + Ic² − Ia·Ic). IMean is then
    // recomputed from it.
    if (calculatedB) {
        expected[Ib] = std::sqrt(n[Ia] * n[Ia] + n[Ic] * n[Ic] - n[Ia] * n[Ic]);
        expected[IMean] = (n[Ia] + expected[Ib] + n[Ic]) / 3;
    }
    const QSet<int> volts = {Ua, Ub, Uc, Uab, Ubc, Uca, UMean, ULMean, U0};
    const QSet<int> amps = {Ia, Ib, Ic, IMean, I0};
    const QSet<int> unscaled = {PFa, PFb, PFc, PF, F};
    for (int k = 0; k < QuantityCount; ++k) {
        const double got = blockValue(reply, k);
        if (threeWire && absent.contains(k)) {
            QVERIFY2(std::isnan(got), qPrintable(QString::number(k)));
            continue;
        }
        // Voltages scale by kU and currents by kI. Power factors and frequency are unscaled, and
        // every other quantity scales by kU·kI. For example, 10 kV / 100 A gives powers 100 × 20 =
        // 2000 times the base.
        const double scale = volts.contains(k)      ? kU
                             : amps.contains(k)     ? kI
                             : unscaled.contains(k) ? 1.0
                                                    : kU * kI;
        const double want = expected[k] * scale;
        // The relative tolerance absorbs the float rounding of the block values.
        QVERIFY2(std::abs(got - want) <= 1e-6 * std::abs(want),
                 qPrintable(QStringLiteral("value %1: %2, not %3").arg(k).arg(got).arg(want)));
    }

    // The packets carry the same: absent values as "no value", the rest scaled back by the
    // receiver with the packet's limits to the values of the block.
    const InfoPacketSettings s = d.device.streamSettings({}, std::nullopt, std::nullopt);
    QCOMPARE(s.threeWire, threeWire);
    const QByteArray packet = buildInfoPacket(s, d.device.measurements());
    for (int k = 0; k < QuantityCount; ++k) {
        // Packet values start at byte 16, four bytes each. A value that is absent in three-wire is
        // four FF bytes.
        const QByteArray v = packet.sliced(16 + 4 * k, 4);
        QCOMPARE(v == QByteArray(4, '\xFF'), threeWire && absent.contains(k));
    }
}

void TestSimSettings::sevenStepSave() {
    // The save of scheme and ratios as the program sends it (three-wire, B calculated,
    // 10000 / 100 V, 150 / 5 A), then its link-up reading the values back.
    SimDevice d;
    const QStringList save = {
        "01 06 02 10 00 00 > 01 06 02 10 00 00",
        "01 06 02 22 00 01 > 01 06 02 22 00 01",
        "01 10 08 00 00 02 04 46 1C 40 00 > 01 10 08 00 00 02",
        "01 10 08 04 00 02 04 42 C8 00 00 > 01 10 08 04 00 02",
        "01 10 08 08 00 02 04 43 16 00 00 > 01 10 08 08 00 02",
        "01 10 08 0C 00 02 04 40 A0 00 00 > 01 10 08 0C 00 02",
        "01 06 02 FF 00 00 > 01 06 02 FF 00 00",
        "01 03 02 10 00 01 > 01 03 02 00 01",
        "01 03 02 22 00 01 > 01 03 02 00 01",
        // 13000 and 195: shown as 10000 and 150 after the link-up's division by 1.3.
        "01 03 08 00 00 08 > 01 03 10 464B2000 42C80000 43430000 40A00000",
    };
    // Current 150 (43160000) is stored as 195 (43430000), and the store command comes before the
    // read-back. The scheme reads 1 after 0 was written, just as in the scheme row.
    QCOMPARE(d.run(save), SimDevice::expected(save));
    const Measurements m = d.device.measurements();
    // The ratios come from the written values: 10000/100 gives 100 for voltages, and 150/5 gives
    // 30 for currents. Frequency is unscaled.
    QCOMPARE(m[Uab], numbered()[Uab] * 100);
    QCOMPARE(m[Ia], numbered()[Ia] * 30);
    QCOMPARE(m[F], numbered()[F]);
}

// Builds main around a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestSimSettings)
#include "tst_sim_settings.moc"
