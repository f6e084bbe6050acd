// The clock, pulse output, energy counters and profiles of the virtual transducer. Runs in
// the time zone Europe/Berlin, so that summer time can be told.
#include "simdevice.h"

#include <QTest>
#include <bit>
#include <cmath>
#include <ctime>

using namespace tarvik::sim;
using namespace tarvik::sim::test;

Q_DECLARE_METATYPE(TransducerOptions)

namespace {

float floatAt(const QByteArray& b, qsizetype at) {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits = bits << 8 | static_cast<std::uint8_t>(b[at + i]);
    return std::bit_cast<float>(bits);
}

// The network's total powers: numbered() gives P = 121.25 W, Q = 122.25 var.
constexpr double NetP = 121.25, NetQ = 122.25;

struct Record {
    std::array<float, 4> power;
    std::uint16_t note;
};

// The records of a function 20 reply, checked for its layout on the way.
std::vector<Record> records(const QByteArray& reply, int count) {
    std::vector<Record> out;
    if (reply.size() != 18 * count + 7 || !crcIsValid(reply) || reply[1] != 0x14 ||
        static_cast<std::uint8_t>(reply[3]) / 16 != count)
        return out;
    for (int i = 0; i < count; ++i) {
        const qsizetype at = 5 + 18 * i;
        Record r{{floatAt(reply, at), floatAt(reply, at + 4), floatAt(reply, at + 8),
                  floatAt(reply, at + 12)},
                 std::uint16_t(static_cast<std::uint8_t>(reply[at + 16]) << 8 |
                               static_cast<std::uint8_t>(reply[at + 17]))};
        out.push_back(r);
    }
    return out;
}

QByteArray profileRequest(int file, int first, int count) {
    return withCrc(QStringLiteral("01 14 0C %1 %2 %3")
                       .arg(file, 4, 16, QChar('0'))
                       .arg(first, 4, 16, QChar('0'))
                       .arg(8 * count, 4, 16, QChar('0')));
}

std::array<float, 4> counters(SimDevice& d) {
    const QByteArray reply = d.slave.answer(withCrc("01 03 0A 00 00 08"));
    return {floatAt(reply, 3), floatAt(reply, 7), floatAt(reply, 11), floatAt(reply, 15)};
}

bool near(double a, double b, double tolerance = 1e-4) {
    return std::abs(a - b) <= tolerance * std::max(1.0, std::abs(b));
}

} // namespace

class TestSimEnergy : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Also when run by hand: the zone with summer time the expectations are written for.
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }
    void registers_data();
    void registers();
    void clockRuns();
    void countersGrowWithThePower();
    void threeMinuteProfile();
    void thirtyMinuteProfileReachesTheClearing();
    void summerTime();
    void clockSetForwardLeavesAGap();
    void profileRequestsRefused_data();
    void profileRequestsRefused();
};

void TestSimEnergy::registers_data() {
    QTest::addColumn<TransducerOptions>("options");
    QTest::addColumn<QStringList>("steps");
    // Start: Tuesday 10 March 2026, 10:07:40, energy cleared 3 hours before.
    QTest::newRow("clock and clearing time")
        << TransducerOptions{}
        << QStringList{
               "01 03 09 00 00 07 > 01 03 0E 0028 0007 000A 000A 0003 07EA 0002",
               "01 03 09 0E 00 07 > 01 03 0E 0028 0007 0007 000A 0003 07EA 0002",
           };
    QTest::newRow("clock offset") << TransducerOptions{.clockOffset = -86400 - 3600}
                                  << QStringList{
                                         "01 03 09 00 00 03 > 01 03 06 0028 0007 0009",
                                         "01 03 09 06 00 04 > 01 03 08 0009 0003 07EA 0001",
                                     };
    QTest::newRow("clock written as the program writes it")
        << TransducerOptions{}
        << QStringList{
               "01 10 09 00 00 06 0C 0007 0003 0009 0005 000A 07E0 > 01 10 09 00 00 06",
               "01 03 09 00 00 07 > 01 03 0E 0007 0003 0009 0005 000A 07E0 0003",
               "01 06 09 02 00 3B > 01 06 09 02 00 3B", // minutes alone
               "01 03 09 02 00 01 > 01 03 02 00 3B",
           };
    QTest::newRow("impossible clocks refused")
        << TransducerOptions{}
        << QStringList{
               "01 10 09 00 00 06 0C 0000 0000 0000 0001 000D 07EA > 01 90 03", // month 13
               "01 10 09 00 00 06 0C 0000 0000 0000 001E 0002 07EA > 01 90 03", // 30 February
               "01 10 09 00 00 06 0C 0000 0000 0018 0001 0001 07EA > 01 90 03", // 24 h
               "01 10 09 00 00 06 0C 003C 0000 0000 0001 0001 07EA > 01 90 03", // 60 s
               "01 10 09 00 00 06 0C 0000 0000 0000 0001 0001 07CF > 01 90 03", // 1999
               "01 10 09 00 00 07 0E 0000 0000 0000 0001 0001 07EA 0004 > 01 90 02",
               "01 06 09 0C 00 01 > 01 86 02", // the day of the week follows
               "01 06 09 0E 00 01 > 01 86 02", // the clearing time is read only
               "01 03 09 00 00 06 > 01 03 0C 0028 0007 000A 000A 0003 07EA",
           };
    QTest::newRow("pulse mode and clearing command")
        << TransducerOptions{}
        << QStringList{
               "01 06 02 18 00 03 > 01 06 02 18 00 03",
               "01 03 02 18 00 01 > 01 03 02 00 03",
               "01 06 02 18 00 05 > 01 86 03",
               "01 06 02 1A 00 01 > 01 86 03",
               "01 06 02 1A 00 00 > 01 06 02 1A 00 00",
               "01 03 09 0E 00 07 > 01 03 0E 0028 0007 000A 000A 0003 07EA 0002",
               "01 03 0A 00 00 08 > 01 03 10 00000000 00000000 00000000 00000000",
               "01 06 0A 00 00 00 > 01 86 02",
           };
}

void TestSimEnergy::registers() {
    QFETCH(TransducerOptions, options);
    QFETCH(QStringList, steps);
    SimDevice d(options);
    QCOMPARE(d.run(steps), SimDevice::expected(steps));
}

void TestSimEnergy::clockRuns() {
    SimDevice d;
    QCOMPARE(d.ask("01 10 09 00 00 06 0C 0037 003B 0017 001F 000C 07EA"),
             QString("01 10 09 00 00 06"));
    d.seconds += 65; // 31 December 2026, 23:59:55 + 65 s: Friday, 1 January 2027, 00:01:00
    const QStringList read = {"01 03 09 00 00 07 > 01 03 0E 0000 0001 0000 0001 0001 07EB 0005"};
    QCOMPARE(d.run(read), SimDevice::expected(read));
}

void TestSimEnergy::countersGrowWithThePower() {
    SimDevice d;
    std::array<float, 4> c = counters(d);
    QVERIFY2(near(c[0], NetP * 3) && near(c[2], NetQ * 3), qPrintable(QString::number(c[0])));
    QCOMPARE(c[1], 0.0f);
    QCOMPARE(c[3], 0.0f);
    d.seconds += 3600;
    c = counters(d);
    QVERIFY(near(c[0], NetP * 4) && near(c[2], NetQ * 4));

    // After the clearing only what follows counts; the clearing time is the device's now.
    d.seconds += 0.5;
    QCOMPARE(d.ask("01 06 02 1A 00 00"), QString("01 06 02 1A 00 00"));
    QCOMPARE(d.ask("01 03 09 0E 00 03"), QString("01 03 06 00 28 00 07 00 0B"));
    d.seconds += 60;
    c = counters(d);
    QVERIFY(near(c[0], NetP / 60) && near(c[2], NetQ / 60));

    // Transformer values scale the power and so the energy; a fresh device starts at zero.
    SimDevice e({.currentPrimary = 100, .historyHours = 0});
    QCOMPARE(counters(e)[0], 0.0f);
    e.seconds += 36;
    QVERIFY(near(counters(e)[0], NetP * 20 / 100));
}

void TestSimEnergy::threeMinuteProfile() {
    // The program's first request at 10:07:40: file 0, records 0 to 9.
    SimDevice d;
    const QByteArray reply = d.slave.answer(profileRequest(0, 0, 10));
    QCOMPARE(hexOf(reply.first(5)), QString("01 14 A2 A1 06"));
    const std::vector<Record> r = records(reply, 10);
    QCOMPARE(r.size(), size_t(10));
    // Record 0 is 10:06..10:09, measured for 100 s so far: marked incomplete; number 2 in the
    // hour. Record 1 (10:03) is whole: number 1, flag "complete".
    QCOMPARE(r[0].note, std::uint16_t(0x0002));
    QCOMPARE(r[1].note, std::uint16_t(0x0201));
    QCOMPARE(r[9].note, std::uint16_t(0x0200 | 13));
    for (const Record& x : r) {
        QVERIFY(near(x.power[0], NetP) && near(x.power[2], NetQ));
        QCOMPARE(x.power[1], 0.0f);
        QCOMPARE(x.power[3], 0.0f);
    }
    // The second batch, records 10 to 19, as the program asks for it next.
    QCOMPARE(records(d.slave.answer(profileRequest(0, 10, 10)), 10).size(), size_t(10));
}

void TestSimEnergy::thirtyMinuteProfileReachesTheClearing() {
    // Cleared at 07:07:40: intervals 10:00 (partial), 9:30 .. 7:30 (whole), 7:00 (partial),
    // and before it nothing.
    SimDevice d;
    std::vector<Record> all;
    for (int k = 0; k <= 8; ++k) {
        const std::vector<Record> r = records(d.slave.answer(profileRequest(0x0A, k, 1)), 1);
        QCOMPARE(r.size(), size_t(1));
        all.push_back(r[0]);
    }
    QCOMPARE(all[0].note, std::uint16_t(0x0012)); // 10:00 local is 09:00 UTC: number 18
    for (int k = 1; k <= 5; ++k)
        QCOMPARE(all[k].note, std::uint16_t(0x0200 | (18 - k)));
    QCOMPARE(all[6].note, std::uint16_t(0x000C)); // 7:00, partial
    QCOMPARE(all[7].note, std::uint16_t(0x00FF)); // "отключен"
    QCOMPARE(all[8].note, std::uint16_t(0x00FF));
    QCOMPARE(all[7].power, (std::array<float, 4>{}));

    // The records agree with the counters: mean power x seconds measured, summed.
    double energy = 0;
    for (int k = 0; k <= 8; ++k)
        energy += all[k].power[0] * d.device.energy().measuredSeconds(1, d.device.deviceTime(), k);
    QVERIFY(near(energy / 3600, counters(d)[0]));
}

void TestSimEnergy::summerTime() {
    SimDevice d({}, {}, numbered, QDateTime(QDate(2026, 7, 1), QTime(12, 40, 0)));
    const std::vector<Record> r = records(d.slave.answer(profileRequest(0x0A, 0, 2)), 2);
    QCOMPARE(r.size(), size_t(2));
    // 12:30 summer time is 10:30 UTC: number 21, summer flag; 12:00 whole.
    QCOMPARE(r[0].note, std::uint16_t(0x0100 | 21));
    QCOMPARE(r[1].note, std::uint16_t(0x0300 | 20));
}

void TestSimEnergy::clockSetForwardLeavesAGap() {
    SimDevice d;
    // 10:07:40 -> 11:07:40: the hour in between was never measured.
    QCOMPARE(d.ask("01 06 09 04 00 0B"), QString("01 06 09 04 00 0B"));
    d.seconds += 10;
    const std::vector<Record> r = records(d.slave.answer(profileRequest(0x0A, 0, 3)), 3);
    QCOMPARE(r.size(), size_t(3));
    QCOMPARE(r[0].note & 0xFF, 20);             // 11:00, 10 s measured
    QCOMPARE(r[1].note, std::uint16_t(0x00FF)); // 10:30
    QCOMPARE(r[2].note & 0xFF, 18);             // 10:00, measured before the clock moved

    // Back again: what lay ahead is forgotten, and the hour is measured anew.
    QCOMPARE(d.ask("01 06 09 04 00 0A"), QString("01 06 09 04 00 0A"));
    QCOMPARE(d.device.energy().measuredSeconds(1, d.device.deviceTime() + 3600, 0), 0);
}

void TestSimEnergy::profileRequestsRefused_data() {
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("reply");
    QTest::newRow("no records") << "01 14 0C 00 00 00 00 00 00"
                                << "01 94 03";
    QTest::newRow("length not 8 a record") << "01 14 0C 00 00 00 00 00 07"
                                           << "01 94 03";
    QTest::newRow("15 records") << "01 14 0C 00 00 00 00 00 78"
                                << "01 94 03";
    QTest::newRow("14 records") << "01 14 0C 00 00 00 00 00 70"
                                << "01 14 E2 E1 06";
    QTest::newRow("no such file") << "01 14 0C 00 01 00 00 00 08"
                                  << "01 94 02";
    QTest::newRow("standard layout") << "01 14 07 06 00 00 00 00 00 08"
                                     << "01 94 03";
}

void TestSimEnergy::profileRequestsRefused() {
    QFETCH(QString, request);
    QFETCH(QString, reply);
    SimDevice d;
    QCOMPARE(d.ask(request).left(reply.size()), reply);
}

QTEST_GUILESS_MAIN(TestSimEnergy)
#include "tst_sim_energy.moc"
