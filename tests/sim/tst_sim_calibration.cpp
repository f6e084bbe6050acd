// Calibration of the virtual transducer: channel values from 1792, power trims 640/641, the
// current outputs (530/532/534, 642/643, 766, 1920..) and the store command.
#include "simdevice.h"

#include <QTest>
#include <bit>
#include <cmath>
#include <cstring>

using namespace tarvik::sim;
using namespace tarvik::sim::test;

namespace {

QString floatHex(float v) {
    const auto bits = std::bit_cast<std::uint32_t>(v);
    return QStringLiteral("%1").arg(bits, 8, 16, QChar('0')).toUpper();
}

// A float of a read reply: pair k of the data.
float replyFloat(const QString& reply, int k) {
    const QByteArray b = bytes(reply);
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits = bits << 8 | static_cast<std::uint8_t>(b[3 + 4 * k + i]);
    return std::bit_cast<float>(bits);
}

bool near(double a, double b, double relative = 1e-6) {
    return std::abs(a - b) <= relative * std::abs(b) + 1e-9;
}

} // namespace

class TestSimCalibration : public QObject {
    Q_OBJECT

private slots:
    void channels_data();
    void channels();
    void powerTrims();
    void currentOutputs();
};

void TestSimCalibration::channels_data() {
    QTest::addColumn<int>("channel");
    QTest::addColumn<QStringList>("setup"); // requests before the calibration value
    QTest::addColumn<double>("factor");     // the value written, relative to the reading
    QTest::addColumn<bool>("accepted");

    const QString three = "01 06 02 10 00 00", calculated = "01 06 02 22 00 01";
    QTest::newRow("Ua 2 % up") << 0 << QStringList{} << 1.02 << true;
    QTest::newRow("Ub 5 % down") << 1 << QStringList{} << 0.95 << true;
    QTest::newRow("Ua 20 % up is no calibration") << 0 << QStringList{} << 1.2 << false;
    QTest::newRow("Uab 1 % up") << 3 << QStringList{} << 1.01 << true;
    QTest::newRow("Ic 1 % down") << 8 << QStringList{} << 0.99 << true;
    QTest::newRow("Ia 15 % down is no calibration") << 6 << QStringList{} << 0.85 << false;
    QTest::newRow("three-wire has no Ua") << 0 << QStringList{three} << 1.0 << false;
    QTest::newRow("three-wire Ubc") << 4 << QStringList{three} << 1.003 << true;
    QTest::newRow("three-wire Ib measured") << 7 << QStringList{three} << 1.01 << true;
    QTest::newRow("three-wire Ib calculated")
        << 7 << QStringList{three, calculated} << 1.0 << false;
}

void TestSimCalibration::channels() {
    QFETCH(int, channel);
    QFETCH(QStringList, setup);
    QFETCH(double, factor);
    QFETCH(bool, accepted);
    SimDevice d({}, {}, measurementsAt);
    for (const QString& request : setup)
        QCOMPARE(d.ask(request), request);
    const Quantity q = CalibrationChannel[channel];
    const Measurements before = d.device.measurements();
    const float value = static_cast<float>(std::isnan(before[q]) ? 50.0 : before[q] * factor);
    const QString address = QStringLiteral("%1").arg(1792 + 4 * channel, 4, 16, QChar('0'));
    const QString write = "01 10 " + address + " 00 02 04 " + floatHex(value);
    QCOMPARE(d.ask(write),
             accepted ? "01 10 " + hexOf(bytes(address)) + " 00 02" : QStringLiteral("01 90 03"));

    const Measurements after = d.device.measurements();
    if (!accepted) {
        QCOMPARE(std::memcmp(&after, &before, sizeof after), 0);
        return;
    }
    // The channel reads the value written, at once; what is built on it follows.
    QVERIFY2(near(after[q], value), qPrintable(QString::number(after[q])));
    QVERIFY(d.ask("01 03 " + address + " 00 02").endsWith(hexOf(bytes(floatHex(value)))));
    if (channel < 3) {
        QVERIFY(near(after[Pa + channel], before[Pa + channel] * factor, 1e-5));
        QVERIFY(near(after[P] - before[P], after[Pa + channel] - before[Pa + channel], 1e-4));
        QVERIFY(near(after[UMean] - before[UMean], (after[q] - before[q]) / 3, 1e-4));
    }
    if (channel >= 6 && !setup.contains("01 06 02 10 00 00"))
        QVERIFY(near(after[Sa + channel - 6], before[Sa + channel - 6] * factor, 1e-5));
}

void TestSimCalibration::powerTrims() {
    SimDevice d({}, {}, measurementsAt);
    const Measurements before = d.device.measurements();
    // The program's frames: up arrow of UpDownPa1 (code 3), down of UpDownPsc1 (code 5), up
    // of UpDownPa0 (code 0).
    const QStringList steps = {
        "01 06 02 80 00 03 > 01 06 02 80 00 03",
        "01 06 02 81 00 05 > 01 06 02 81 00 05",
        "01 06 02 80 00 00 > 01 06 02 80 00 00",
        "01 06 02 80 00 06 > 01 86 03",
        "01 03 02 80 00 04 > 01 03 08 0000 0000 0000 0000", // commands read 0
    };
    QCOMPARE(d.run(steps), SimDevice::expected(steps));
    const Measurements after = d.device.measurements();
    QVERIFY(near(after[Pa], before[Pa] * 1.002 * 1.0002, 1e-6));
    QVERIFY(near(after[Pb], before[Pb], 1e-7));
    QVERIFY(near(after[Pc], before[Pc] / 1.002, 1e-6));
    QVERIFY(near(after[P] - before[P],
                 (double(after[Pa]) - before[Pa]) + (double(after[Pc]) - before[Pc]), 1e-3));
    QCOMPARE(after[Qa], before[Qa]);
    QCOMPARE(after[Ua], before[Ua]);
    QVERIFY(near(after[PFa], before[PFa] * 1.002 * 1.0002, 1e-6));
}

void TestSimCalibration::currentOutputs() {
    SimDevice d({.outputsVariant = 1});
    const auto outputs = [&] {
        const QString reply = d.ask("01 03 07 80 00 12");
        std::array<float, 9> a{};
        for (int k = 0; k < 9; ++k)
            a[k] = replyFloat(reply, k);
        return a; // [3 x point + output]
    };
    // Start of a calibration as the program runs it: the variant, the middle point.
    QCOMPARE(d.ask("01 03 02 16 00 01"), QString("01 03 02 00 01"));
    QCOMPARE(d.ask("01 06 02 FE 00 02"), QString("01 06 02 FE 00 02"));
    QCOMPARE(d.ask("01 03 02 14 00 01"), QString("01 03 02 00 02")); // 532 tells the mode
    const auto start = outputs();
    for (int k = 0; k < 9; ++k)
        QVERIFY2(std::abs(start[k] - CurrentOutputs::reference(1, k / 3)) < 0.05,
                 qPrintable(QString::number(start[k])));

    // Trims at the middle point: x1 up on output 1, x100 down on output 1, x10 up on output 3.
    const QStringList middle = {
        "01 06 02 82 00 00 > 01 06 02 82 00 00", "01 06 02 83 00 14 > 01 06 02 83 00 14",
        "01 06 02 82 00 0C > 01 06 02 82 00 0C", "01 06 02 82 00 06 > 01 86 03",
        "01 06 02 FE 00 04 > 01 86 03",
    };
    QCOMPARE(d.run(middle), SimDevice::expected(middle));
    auto now = outputs();
    QVERIFY(near(now[3 + 0], start[3 + 0] + 0.001 - 0.1, 1e-5));
    QVERIFY(near(now[3 + 2], start[3 + 2] + 0.01, 1e-5));
    QCOMPARE(now[3 + 1], start[3 + 1]);

    // The upper point: x1 up on output 3 (code 5), then the current measured on output 2
    // entered (19.985 mA to 1924): the output corrects itself by the difference.
    QCOMPARE(d.ask("01 06 02 FE 00 01"), QString("01 06 02 FE 00 01"));
    QCOMPARE(d.ask("01 06 02 82 00 05"), QString("01 06 02 82 00 05"));
    now = outputs();
    QVERIFY(near(now[2], start[2] + 0.001, 1e-5));
    const float measured = 19.985f;
    QCOMPARE(d.ask("01 10 07 84 00 02 04 " + floatHex(measured)), QString("01 10 07 84 00 02"));
    const auto corrected = outputs();
    QVERIFY(near(corrected[1], 20 + (now[1] - measured), 1e-5));
    // Measuring what the output really gives brings it to the nominal current.
    QCOMPARE(d.ask("01 10 07 80 00 02 04 " + floatHex(corrected[0])), QString("01 10 07 80 00 02"));
    QVERIFY(near(outputs()[0], 20, 1e-6));
    // A current that cannot belong to the upper point is refused.
    QCOMPARE(d.ask("01 10 07 88 00 02 04 " + floatHex(12.0f)), QString("01 90 03"));

    // Store, leave calibration mode, change the variant: the points become -5..+5 mA.
    const QStringList end = {
        "01 06 02 FF 00 00 > 01 06 02 FF 00 00",
        "01 06 02 FE 00 00 > 01 06 02 FE 00 00",
        "01 06 02 12 00 00 > 01 06 02 12 00 00",
        "01 03 02 12 00 03 > 01 03 06 0000 0000 0000",
    };
    QCOMPARE(d.run(end), SimDevice::expected(end));
    now = outputs();
    QVERIFY(std::abs(now[0] - 5) < 0.05 && std::abs(now[4]) < 0.05 && std::abs(now[8] + 5) < 0.05);
}

QTEST_GUILESS_MAIN(TestSimCalibration)
#include "tst_sim_calibration.moc"
