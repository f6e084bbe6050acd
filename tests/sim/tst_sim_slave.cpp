// The slave logic of tarvik-sim, in-process: frames in, replies out.
#include "measurements.h"
#include "registermap.h"
#include "simcrc.h"
#include "simdevice.h"
#include "slave.h"

#include <QTest>
#include <bit>
#include <cmath>

using namespace tarvik::sim;
using namespace tarvik::sim::test;

namespace {

// Rebuilds a big-endian IEEE float from the four reply bytes at offset, most significant byte
// first, so 42 C8 80 00 becomes the bits 0x42C88000 and reads back as 100.25.
float floatAt(const QByteArray& reply, int offset) {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits = bits << 8 | static_cast<std::uint8_t>(reply[offset + i]);
    return std::bit_cast<float>(bits);
}

// The reply a slave gives to one request, after the line went idle if it waited for that.
QByteArray replyTo(Slave& slave, const QByteArray& request, bool* waitedForIdle = nullptr) {
    // A frame whose length the slave can tell from its header is answered inside receive;
    // otherwise its bytes stay buffered and only lineIdle decides, which is what waitedForIdle
    // reports.
    std::vector<Exchange> out = slave.receive(request);
    // Read before lineIdle, which is expected to empty the buffer; requests() checks afterwards
    // that no bytes are left over.
    if (waitedForIdle) *waitedForIdle = slave.hasPendingBytes();
    if (out.empty()) out = slave.lineIdle();
    // Only the first exchange's reply is returned, and an empty array stands for silence when
    // neither call produced an exchange.
    return out.empty() ? QByteArray() : out.front().reply;
}

} // namespace

// Each *_data slot fills the rows that QTest runs through the slot of the same name without the
// suffix.
class TestSimSlave : public QObject {
    Q_OBJECT

private slots:
    void crc_data();
    void crc();
    void requests_data();
    void requests();
    void fullBlockCarriesTheMeasurements_data();
    void fullBlockCarriesTheMeasurements();
    void lineAssembly_data();
    void lineAssembly();
    void faultsFollowTheRequestNumber_data();
    void faultsFollowTheRequestNumber();
    void repliesThatAreNotTheAnswer_data();
    void repliesThatAreNotTheAnswer();
    void noiseIsTheSameForTheSameRequest();
    void writesPersistInSettingsBlocks_data();
    void writesPersistInSettingsBlocks();
};

// Each row is a whole frame whose last two bytes are the CRC, low byte first as Modbus RTU sends
// it.
void TestSimSlave::crc_data() {
    QTest::addColumn<QString>("frame");
    // Frames with the CRC bytes the program's own link must produce for them.
    QTest::newRow("read 10") << "01 03 00 00 00 0A C5 CD";
    QTest::newRow("read block") << "01 03 00 00 00 3E C4 1A";
    QTest::newRow("write 06") << "01 06 02 04 00 03 89 B2";
    QTest::newRow("write float") << "01 10 08 00 00 02 04 41 20 00 00 81 99";
    QTest::newRow("function 20") << "01 14 0C 00 00 00 05 00 50 DB A2";
    QTest::newRow("exception") << "01 83 02 C0 F1";
}

void TestSimSlave::crc() {
    QFETCH(QString, frame);
    const QByteArray full = bytes(frame);
    // Strips the two CRC bytes so that appendCrc has to produce them again from the body alone.
    QByteArray body = full.first(full.size() - 2);
    appendCrc(body);
    QCOMPARE(body.toHex(' '), full.toHex(' '));
    QVERIFY(crcIsValid(full));
    QByteArray damaged = full;
    // Flipping one bit of the third byte leaves the stored CRC unchanged, so the damaged frame
    // must fail validation.
    damaged[2] = static_cast<char>(damaged[2] ^ 0x01);
    QVERIFY(!crcIsValid(damaged));
}

// Measurement pairs occupy registers 0 to 0x3D, 62 registers in all; a read past them gives
// exception 2, and a count outside 1 to 125 gives exception 3 before the address is checked.
void TestSimSlave::requests_data() {
    QTest::addColumn<int>("address");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("expected"); // without the CRC; empty for silence
    QTest::addColumn<bool>("waitsForIdle");

    // Pair k holds 100 + k + 0.25: 100.25 = 42 C8 80 00, 101.25 = 42 CA 80 00, 130.25 = 43 02 40
    // 00.
    const auto row = [](const char* name, int address, const QString& request,
                        const QString& expected, bool idle = false) {
        // The request gets its CRC here, while the expected reply gets its CRC only in requests(),
        // so an empty expected string can stand for silence.
        QTest::newRow(name) << address << withCrc(request) << expected << idle;
    };
    row("first pair", 1, "01 03 00 00 00 02", "01 03 04 42 C8 80 00");
    row("two pairs", 1, "01 03 00 00 00 04", "01 03 08 42 C8 80 00 42 CA 80 00");
    // Registers 1 and 2 straddle two pairs: the low half of pair 0 (80 00) and the high half of
    // pair 1 (42 CA).
    row("odd start", 1, "01 03 00 01 00 02", "01 03 04 80 00 42 CA");
    row("last pair", 1, "01 03 00 3C 00 02", "01 03 04 43 02 40 00");
    row("last register", 1, "01 03 00 3D 00 01", "01 03 02 40 00");
    // 17 is 0x11, so the reply carries 11 as its address byte.
    row("another slave address", 17, "11 03 00 3C 00 02", "11 03 04 43 02 40 00");
    row("start past the block", 1, "01 03 00 3E 00 01", "01 83 02");
    row("end past the block", 1, "01 03 00 3C 00 03", "01 83 02");
    // 125 (0x7D) is an allowed count, but 0 + 125 runs past register 0x3D, so this is an address
    // error rather than a count error.
    row("125 registers from 0", 1, "01 03 00 00 00 7D", "01 83 02");
    row("missing register", 1, "01 03 01 00 00 01", "01 83 02");
    row("highest address", 1, "01 03 FF FF 00 01", "01 83 02");
    row("count 0", 1, "01 03 00 00 00 00", "01 83 03");
    // 126 (0x7E) is one more than the largest count a read allows, so the count error wins even
    // though the start is valid.
    row("count 126", 1, "01 03 00 00 00 7E", "01 83 03");
    row("count 65535", 1, "01 03 00 00 FF FF", "01 83 03");
    row("write to a measurement", 1, "01 06 00 00 00 01", "01 86 02");
    row("write two to measurements", 1, "01 10 00 00 00 01 02 00 01", "01 90 02");
    // Two registers need four data bytes, but the frame declares and carries only two.
    row("byte count disagrees", 1, "01 10 00 00 00 02 02 00 01", "01 90 03");
    // An unknown function has no known length, so the slave can only reply once the line is idle;
    // the reply is exception 1.
    row("unknown function 04", 1, "01 04 00 00 00 02", "01 84 01", true);
    row("report slave id", 1, "01 11", "01 91 01", true);
    // Another slave's read is recognised from its header and dropped at once, without waiting for
    // idle.
    row("read for another slave", 1, "02 03 00 00 00 02", "");
    row("broadcast read", 1, "00 03 00 00 00 02", "");
    // Frames shaped like the slave's own replies are not answered, and they are held until idle
    // before being dropped.
    row("our own exception reply", 1, "01 83 02", "", true);
    row("our own read reply", 1, "01 03 04 42 C8 80 00", "", true);

    // Built outside row() because the CRC must not be recomputed; byte 7 is the second CRC byte of
    // this eight-byte frame.
    QByteArray badCrc = withCrc("01 03 00 00 00 02");
    badCrc[7] = static_cast<char>(badCrc[7] ^ 0x40);
    QTest::newRow("bad CRC") << 1 << badCrc << QString() << true;
}

void TestSimSlave::requests() {
    QFETCH(int, address);
    QFETCH(QByteArray, request);
    QFETCH(QString, expected);
    QFETCH(bool, waitsForIdle);

    // A fresh device for each row, so the request counters and buffers start empty.
    SimDevice d({.address = static_cast<std::uint8_t>(address)});
    Slave& slave = d.slave;
    bool waited = false;
    const QByteArray reply = replyTo(slave, request, &waited);
    // The expected hex gets its CRC here; an empty expected string means no reply at all.
    QCOMPARE(reply.toHex(' '), expected.isEmpty() ? QByteArray() : withCrc(expected).toHex(' '));
    QCOMPARE(waited, waitsForIdle);
    // Each case, answered or not, must leave no bytes buffered for the next frame.
    QVERIFY(!slave.hasPendingBytes());
}

void TestSimSlave::fullBlockCarriesTheMeasurements_data() {
    QTest::addColumn<double>("seconds");
    for (const double t : {0.0, 12.5, 95.0, 3600.0, 86400.0 * 3})
        QTest::addRow("%g s", t) << t;
}

// The device takes measurementsAt as its clock-driven source, so the reply must match exactly what
// m holds for the same second.
void TestSimSlave::fullBlockCarriesTheMeasurements() {
    QFETCH(double, seconds);
    const Measurements m = measurementsAt(seconds);
    SimDevice d({}, {}, measurementsAt);
    d.seconds = seconds;
    // Reads 0x3E = 62 registers, the whole block: 3 header bytes, 124 data bytes (0x7C) and 2 CRC
    // bytes, 129 bytes in all.
    const QByteArray reply = replyTo(d.slave, withCrc("01 03 00 00 00 3E"));
    QCOMPARE(reply.size(), 129);
    QCOMPARE(reply.first(3).toHex(' '), QByteArray("01 03 7c"));
    QVERIFY(crcIsValid(reply));
    // Quantity k sits as a float at byte 3 + 4k, two registers per quantity in register order.
    for (int k = 0; k < QuantityCount; ++k)
        QCOMPARE(floatAt(reply, 3 + 4 * k), m[k]);

    // The values are those of a plausible, self-consistent network.
    const auto near = [](double a, double b, double tolerance) {
        return std::abs(a - b) <= tolerance;
    };
    // For each phase p, next is the following phase, wrapping from c back to a by taking (p + 1) %
    // 3.
    for (int p = 0; p < 3; ++p) {
        const double u = m[Ua + p], i = m[Ia + p], next = m[Ua + (p + 1) % 3];
        QVERIFY2(u > 55 && u < 60.5, qPrintable(QString::number(u)));
        QVERIFY2(i > 4.5 && i < 5.5, qPrintable(QString::number(i)));
        // Phasors 120 degrees apart: |Ua - Ub|^2 = Ua^2 + Ub^2 + Ua Ub.
        QVERIFY(near(m[Uab + p], std::sqrt(u * u + next * next + u * next), 1e-3));
        QVERIFY(m[Uab + p] > 95 && m[Uab + p] < 105);
        QVERIFY(near(m[Sa + p], u * i, 1e-3));
        // Active and reactive power are the two legs of the apparent power, with a looser
        // tolerance because the three floats are rounded separately.
        QVERIFY(near(std::hypot(m[Pa + p], m[Qa + p]), m[Sa + p], 1e-2));
        QVERIFY(near(m[PFa + p], m[Pa + p] / m[Sa + p], 1e-5));
        QVERIFY(m[PFa + p] > 0.8 && m[PFa + p] < 0.97);
    }
    // The sum is taken in double so that float rounding in the additions stays below the
    // tolerance.
    QVERIFY(near(m[P], double(m[Pa]) + m[Pb] + m[Pc], 1e-3));
    QVERIFY(near(m[Q], double(m[Qa]) + m[Qb] + m[Qc], 1e-3));
    QVERIFY(near(m[S], double(m[Sa]) + m[Sb] + m[Sc], 1e-3));
    QVERIFY(near(m[PF], m[P] / m[S], 1e-5));
    QVERIFY(m[F] > 49.8 && m[F] < 50.2);
    QVERIFY(near(m[UMean], (double(m[Ua]) + m[Ub] + m[Uc]) / 3, 1e-4));
    QVERIFY(near(m[IMean], (double(m[Ia]) + m[Ib] + m[Ic]) / 3, 1e-5));
    QVERIFY(near(m[ULMean], (double(m[Uab]) + m[Ubc] + m[Uca]) / 3, 1e-4));
    QVERIFY(m[U0] >= 0 && m[U0] < 2);
    QVERIFY(m[I0] >= 0 && m[I0] < 1);

    // Drift: slow (about 1 % in a second at most; the small zero-sequence values may move
    // by some hundredths) but present (nothing frozen over a minute).
    const Measurements second = measurementsAt(seconds + 1);
    const Measurements minute = measurementsAt(seconds + 60);
    int changed = 0;
    for (int k = 0; k < QuantityCount; ++k) {
        QVERIFY2(std::abs(second[k] - m[k]) <= 0.01 * std::abs(m[k]) + 0.05,
                 qPrintable(QString::number(k)));
        // Counts the quantities that differ a minute later; the comparison after the loop requires
        // that every one of them has changed.
        changed += minute[k] != m[k];
    }
    QCOMPARE(changed, int(QuantityCount));
}

void TestSimSlave::lineAssembly_data() {
    // Steps: "+HEX" a request (CRC appended), several joined by '|' arrive in one read;
    // "*HEX" a request arriving one byte per read; "=HEX" raw bytes; "idle" the line goes quiet.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("replies"); // without CRC, in order

    const QString pair0 = "01 03 04 42 C8 80 00";
    const QString pair30 = "01 03 04 43 02 40 00";
    QTest::newRow("byte by byte") << QStringList{"*01 03 00 00 00 02"} << QStringList{pair0};
    QTest::newRow("two requests in one read")
        << QStringList{"+01 03 00 00 00 02|01 03 00 3C 00 02"} << QStringList{pair0, pair30};
    QTest::newRow("another slave's request, then ours")
        << QStringList{"+02 03 00 00 00 02|01 03 00 3C 00 02"} << QStringList{pair30};
    // The two garbage bytes spoil the frame they arrive with, so everything up to the idle is
    // thrown away and only the request after the idle is answered.
    QTest::newRow("garbage before a request is dropped with it")
        << QStringList{"=DE AD", "+01 03 00 00 00 02", "idle", "+01 03 00 3C 00 02"}
        << QStringList{pair30};
    // Four bytes of a read are incomplete, and the idle drops them without a reply.
    QTest::newRow("truncated request is dropped at idle")
        << QStringList{"=01 03 00 00", "idle", "+01 03 00 3C 00 02"} << QStringList{pair30};
    QTest::newRow("unknown function is answered at idle")
        << QStringList{"+01 04 00 00 00 02", "idle"} << QStringList{"01 84 01"};
    // An idle with nothing buffered produces nothing and must not disturb the request that
    // follows.
    QTest::newRow("idle without bytes")
        << QStringList{"idle", "+01 03 00 00 00 02", "idle"} << QStringList{pair0};
    // The program's function 16 frame for 200 registers carries the byte count 144 (400 kept
    // to 8 bits): its length cannot be told from the header, the whole frame is taken at idle.
    QTest::newRow("write of 200 registers")
        << QStringList{"+01 10 08 00 00 C8 90" + QString(" 00").repeated(400), "idle"}
        << QStringList{"01 90 03"};
}

void TestSimSlave::lineAssembly() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, replies);

    SimDevice d;
    Slave& slave = d.slave;
    QStringList got;
    // Strips the CRC and upper-cases the hex so that replies compare with the expected strings;
    // exchanges without a reply are skipped.
    const auto collect = [&](const std::vector<Exchange>& out) {
        for (const Exchange& e : out)
            if (!e.reply.isEmpty())
                got << QString::fromLatin1(e.reply.first(e.reply.size() - 2).toHex(' ').toUpper());
    };
    for (const QString& step : steps) {
        // The step without its leading marker; it is unused for "idle".
        const QString body = step.mid(1);
        if (step == "idle") {
            collect(slave.lineIdle());
        } else if (step.startsWith('=')) {
            collect(slave.receive(bytes(body)));
        } else if (step.startsWith('*')) {
            const QByteArray request = withCrc(body);
            // One receive call per byte, so the slave has to assemble the frame across calls.
            for (const char c : request)
                collect(slave.receive(QByteArray(1, c)));
        } else {
            QByteArray burst;
            // Every request of a "+" step goes out in one buffer, so the slave has to split frames
            // that arrive together.
            for (const QString& request : body.split('|'))
                burst += withCrc(request);
            collect(slave.receive(burst));
        }
    }
    QCOMPARE(got, replies);
}

void TestSimSlave::faultsFollowTheRequestNumber_data() {
    QTest::addColumn<int>("dropEvery");
    QTest::addColumn<int>("corruptEvery");
    QTest::addColumn<int>("garbageEvery");
    QTest::addColumn<bool>("garbageAfter");
    QTest::addColumn<int>("busyEvery");
    // What happens to the reply of requests 1 to 8: '.' good, 'd' dropped, 'c' CRC inverted,
    // 'g' garbage added, 'b' exception 6 (busy) instead of the answer.
    QTest::addColumn<QStringList>("fate");

    QTest::newRow("none") << 0 << 0 << 0 << false << 0
                          << QStringList{".", ".", ".", ".", ".", ".", ".", "."};
    QTest::newRow("drop every 3") << 3 << 0 << 0 << false << 0
                                  << QStringList{".", ".", "d", ".", ".", "d", ".", "."};
    QTest::newRow("corrupt every 2")
        << 0 << 2 << 0 << false << 0 << QStringList{".", "c", ".", "c", ".", "c", ".", "c"};
    // Drop every 2 and corrupt every 3 both hit request 6, where the drop wins; request 3 is only
    // corrupted.
    QTest::newRow("drop wins over corrupt")
        << 2 << 3 << 0 << false << 0 << QStringList{".", "d", "c", "d", ".", "d", ".", "d"};
    QTest::newRow("garbage before")
        << 0 << 0 << 3 << false << 0 << QStringList{".", ".", "g", ".", ".", "g", ".", "."};
    // Garbage every 2 and corrupt every 4 meet at requests 4 and 8, which carry both faults.
    QTest::newRow("garbage after, with corruption")
        << 0 << 4 << 2 << true << 0 << QStringList{".", "g", ".", "cg", ".", "g", ".", "cg"};
    // Busy hits 3 and 6; request 6 is also a multiple of 2, so the busy reply is corrupted, while
    // 4 and 8 are dropped even though they are multiples of 2 as well.
    QTest::newRow("busy every 3, dropped and corrupted as any reply")
        << 4 << 2 << 0 << false << 3 << QStringList{".", "c", "b", "d", ".", "bc", ".", "d"};
}

void TestSimSlave::faultsFollowTheRequestNumber() {
    QFETCH(int, dropEvery);
    QFETCH(int, corruptEvery);
    QFETCH(int, garbageEvery);
    QFETCH(bool, garbageAfter);
    QFETCH(int, busyEvery);
    QFETCH(QStringList, fate);

    // The second argument holds the slave options; the fault counters follow the number of each
    // counted request.
    SimDevice d({}, {.address = 1,
                     .dropEvery = dropEvery,
                     .corruptEvery = corruptEvery,
                     .garbageEvery = garbageEvery,
                     .garbageAfter = garbageAfter,
                     .busyEvery = busyEvery});
    Slave& slave = d.slave;
    // Requests 1 to 8 alternate reads and an exception; frames for another slave and frames
    // with a bad CRC come in between and are not counted.
    QByteArray badCrc = withCrc("01 03 00 00 00 02");
    // Inverting the whole first CRC byte makes the frame fail its CRC check, so it must not count
    // as a request.
    badCrc[6] = static_cast<char>(badCrc[6] ^ 0xFF);
    const QByteArray garbage(GarbageBytes, GarbageLength);
    for (int n = 1; n <= 8; ++n) {
        // Neither a frame for slave 5 nor a bad-CRC frame, nor the idle after them, may produce an
        // exchange or advance the request number.
        QVERIFY(slave.receive(withCrc("05 03 00 00 00 02")).empty());
        QVERIFY(slave.receive(badCrc).empty());
        QVERIFY(slave.lineIdle().empty());
        const QByteArray request =
            withCrc(n % 2 ? "01 03 00 00 00 3E" : "01 03 00 40 00 01"); // the latter: exception 2
        const std::vector<Exchange> out = slave.receive(request);
        QCOMPARE(out.size(), size_t(1));
        const Exchange& e = out.front();
        // Both the exchange and the slave report n, so only the eight valid requests were counted.
        QCOMPARE(e.number, n);
        QCOMPARE(slave.requestCount(), n);

        const QString expected = fate[n - 1];
        // A busy reply is exception 6 on function 3; any other reply is compared with the slave's
        // clean answer for the same request.
        const QByteArray good =
            expected.contains('b') ? withCrc("01 83 06") : slave.answer(request);
        QVERIFY(!good.isEmpty());
        QCOMPARE(e.busy, expected.contains('b'));
        QCOMPARE(e.dropped, expected.contains('d'));
        QCOMPARE(e.corrupted, expected.contains('c'));
        QCOMPARE(e.garbage, expected.contains('g'));
        if (e.dropped) {
            QVERIFY(e.reply.isEmpty());
            continue;
        }
        QByteArray frame = e.reply;
        if (e.garbage) {
            // Garbage takes up four bytes at the end or at the start, depending on garbageAfter,
            // and is removed before the frame itself is compared.
            QCOMPARE(garbageAfter ? frame.last(4) : frame.first(4), garbage);
            frame = garbageAfter ? frame.first(frame.size() - 4) : frame.sliced(4);
        }
        QCOMPARE(frame.size(), good.size());
        QCOMPARE(frame.first(frame.size() - 2), good.first(good.size() - 2));
        if (e.corrupted) {
            QVERIFY(!crcIsValid(frame));
            // Corruption inverts both CRC bytes and leaves the rest of the frame as it was.
            QCOMPARE(static_cast<char>(~frame[frame.size() - 1]), good[good.size() - 1]);
            QCOMPARE(static_cast<char>(~frame[frame.size() - 2]), good[good.size() - 2]);
        } else {
            QCOMPARE(frame, good);
        }
    }
}

// Intact frames that a master must not take for the answer, and the answer behind damage.
void TestSimSlave::repliesThatAreNotTheAnswer_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QByteArray>("reply");

    // The clean reply to a two-register read from 0; its CRC is at bytes 7 and 8.
    const QByteArray answer = withCrc("01 03 04 42 C8 80 00"); // Ua, 100.25
    QByteArray damaged = answer;
    damaged[7] = static_cast<char>(~damaged[7]);
    damaged[8] = static_cast<char>(~damaged[8]);
    const QString read = QStringLiteral("01 03 00 00 00 02");
    QTest::newRow("another address") << "address" << read << withCrc("02 03 04 42 C8 80 00");
    QTest::newRow("another function") << "function" << read << withCrc("01 04 04 42 C8 80 00");
    // The good reply here is exception 2 to function 3; the fault turns it into 84 02.
    QTest::newRow("another function refused") << "function"
                                              << "01 03 00 40 00 01" << withCrc("01 84 02");
    QTest::newRow("a short read gets a register more")
        << "count" << read << withCrc("01 03 06 42 C8 80 00 00 00");
    QTest::newRow("a long read gets 5 registers")
        << "count"
        << "01 03 00 00 00 06" << withCrc("01 03 0A 42 C8 80 00 42 CA 80 00 42 CC");
    QTest::newRow("a write has no count") << "count"
                                          << "01 06 02 06 00 01" << withCrc("01 06 02 06 00 01");
    // An intact answer follows the copy whose CRC bytes were inverted.
    QTest::newRow("damaged copy first") << "damaged" << read << damaged + answer;
    QTest::newRow("garbage of one's own") << "garbage" << read << bytes("0103FF") + answer;
}

void TestSimSlave::repliesThatAreNotTheAnswer() {
    QFETCH(QString, fault);
    QFETCH(QString, request);
    QFETCH(QByteArray, reply);
    SlaveOptions o;
    // Setting a fault's period to 1 makes the first request, the only one sent, carry it.
    if (fault == "address") o.wrongAddressEvery = 1;
    if (fault == "function") o.wrongFunctionEvery = 1;
    if (fault == "count") o.wrongCountEvery = 1;
    if (fault == "damaged") o.damagedFirstEvery = 1;
    if (fault == "garbage") {
        o.garbageEvery = 1;
        o.garbage = bytes("0103FF");
    }
    SimDevice d({}, o);
    const std::vector<Exchange> out = d.slave.receive(withCrc(request));
    QCOMPARE(out.size(), size_t(1));
    QCOMPARE(hexOf(out.front().reply), hexOf(reply));
    QCOMPARE(out.front().wrongAddress, fault == "address");
    QCOMPARE(out.front().wrongFunction, fault == "function");
    // The count fault is expected to be flagged only for the read requests, which start with 01
    // 03.
    QCOMPARE(out.front().wrongCount, fault == "count" && request.startsWith("01 03"));
    QCOMPARE(out.front().damagedFirst, fault == "damaged");
}

// Noise in front of the reply: 1 to 16 bytes, the same ones again for the same request number,
// so that a test run by run sees the same line.
void TestSimSlave::noiseIsTheSameForTheSameRequest() {
    // Two separate devices get the same five requests, and the second run must see the same bytes
    // as the first at each request number.
    const QByteArray request = withCrc("01 03 00 00 00 02");
    QList<QByteArray> first;
    for (int run = 0; run < 2; ++run) {
        SimDevice d({}, {.address = 1, .noiseEvery = 1});
        for (int n = 1; n <= 5; ++n) {
            const std::vector<Exchange> out = d.slave.receive(request);
            QCOMPARE(out.size(), size_t(1));
            const QByteArray& reply = out.front().reply;
            QVERIFY(out.front().noise);
            QVERIFY(reply.endsWith(d.slave.answer(request)));
            // The noise length is whatever precedes the clean answer, which the check above
            // requires to end the reply.
            const qsizetype noise = reply.size() - d.slave.answer(request).size();
            QVERIFY(noise >= 1 && noise <= 16);
            if (run == 0)
                first << reply;
            else
                QCOMPARE(reply, first[n - 1]);
        }
    }
}

void TestSimSlave::writesPersistInSettingsBlocks_data() {
    // A settings-like block: 4 registers at 512, 514, 516, 518 (two address units each),
    // holding 11, 12, 13, 14; a block of two floats at 2048 and 2052.
    QTest::addColumn<QStringList>("requests"); // sent in order, CRC appended
    QTest::addColumn<QStringList>("replies");  // without CRC
    QTest::addColumn<int>("refusedWrite");     // --refuse-write, -1 for none
    QTest::newRow("read with step 2")
        << QStringList{"01 03 02 00 00 04"} << QStringList{"01 03 08 00 0B 00 0C 00 0D 00 0E"} << -1;
    QTest::newRow("read from the middle")
        << QStringList{"01 03 02 04 00 02"} << QStringList{"01 03 04 00 0D 00 0E"} << -1;
    QTest::newRow("odd address between registers")
        << QStringList{"01 03 02 01 00 01", "01 06 02 05 00 01"}
        << QStringList{"01 83 02", "01 86 02"} << -1;
    QTest::newRow("read past the last register")
        << QStringList{"01 03 02 06 00 02"} << QStringList{"01 83 02"} << -1;
    QTest::newRow("single write persists")
        << QStringList{"01 06 02 04 00 03", "01 03 02 00 00 04"}
        << QStringList{"01 06 02 04 00 03", "01 03 08 00 0B 00 0C 00 03 00 0E"} << -1;
    QTest::newRow("float write persists")
        << QStringList{"01 10 08 00 00 02 04 41 20 00 00", "01 03 08 00 00 04"}
        << QStringList{"01 10 08 00 00 02", "01 03 08 41 20 00 00 00 00 00 00"} << -1;
    QTest::newRow("write may not leave the block")
        << QStringList{"01 10 02 06 00 02 04 00 01 00 02", "01 03 02 06 00 01"}
        << QStringList{"01 90 02", "01 03 02 00 0E"} << -1;
    QTest::newRow("a refused single write is not carried out")
        << QStringList{"01 06 02 04 00 03", "01 03 02 00 00 04"}
        << QStringList{"01 86 04", "01 03 08 00 0B 00 0C 00 0D 00 0E"} << 516;
    QTest::newRow("a refused float write is not carried out")
        << QStringList{"01 10 08 00 00 02 04 41 20 00 00", "01 03 08 00 00 04"}
        << QStringList{"01 90 04", "01 03 08 00 00 00 00 00 00 00 00"} << 2048;
}

void TestSimSlave::writesPersistInSettingsBlocks() {
    QFETCH(QStringList, requests);
    QFETCH(QStringList, replies);
    QFETCH(int, refusedWrite);

    // A bare map: the mechanism alone, without the transducer's own blocks.
    RegisterMap registers;
    RegisterBlock parameters;
    parameters.name = "parameters";
    parameters.first = 512;
    parameters.count = 4;
    parameters.step = 2;
    parameters.writable = true;
    parameters.words = {11, 12, 13, 14};
    registers.add(parameters);
    RegisterBlock ratios;
    ratios.name = "ratios";
    ratios.first = 2048;
    ratios.count = 4;
    ratios.step = 2;
    ratios.writable = true;
    registers.add(ratios);

    // A bare Slave over this map, without a SimDevice; only the refused address is set among its
    // options.
    Slave slave({.refusedWrite = refusedWrite}, registers);
    QStringList got;
    for (const QString& request : requests) {
        const QByteArray reply = replyTo(slave, withCrc(request));
        // Silence is recorded as a word of its own, so that a missing reply shows up in the list
        // comparison.
        got << (reply.isEmpty()
                    ? QStringLiteral("(silence)")
                    : QString::fromLatin1(reply.first(reply.size() - 2).toHex(' ').toUpper()));
    }
    QCOMPARE(got, replies);
}

QTEST_GUILESS_MAIN(TestSimSlave)
#include "tst_sim_slave.moc"
