// What the metrology calibration reports for its records: an adjustment counts once the device
// acknowledged it, with the reading shown when it was made and the first reading after it; one
// the device refused, or one replaced before it left, is not reported as made.
#include "calibrationbench.h"
#include "decimalspinedit.h"
#include "linkup.h"
#include "outputsbench.h"
#include "spinbutton.h"

#include <QSignalSpy>
#include <QTest>

namespace tarvik {
QObject* MakeCalibrationStepsTest();
}

using namespace tarvik;

namespace {

using Steps = QList<CalibrationStep>;

struct StepsBench : CalibrationBench {
    Steps steps;
    StepsBench() {
        QObject::connect(&calibration(), &CalibrationPages::calibrationStep,
                         [this](const CalibrationStep& s) { steps << s; });
    }
};

} // namespace

class CalibrationStepsTest : public QObject {
    Q_OBJECT

private slots:
    // Each adjustment, acknowledged and followed by a poll: its channel, the value given, the
    // reading before (the poll before it) and after (the poll after the acknowledgement).
    void acknowledgedAdjustment_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("pair");
        QTest::addColumn<float>("before");
        QTest::addColumn<float>("after");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<std::optional<double>>("reference");
        using O = std::optional<double>;
        QTest::newRow("Ub nominal")
            << "Button3Ubn" << 1 << 57.3f << 57.74f << "Ub, В" << O(57.73502);
        QTest::newRow("Ic nominal") << "Button3Icn" << 5 << 4.8f << 5.01f << "Ic, А" << O(5.0);
        QTest::newRow("Pb trim") << "UpDownPb0" << 10 << 300.0f << 301.5f << "Pb, Вт" << O();
    }
    void acknowledgedAdjustment() {
        QFETCH(QString, control);
        QFETCH(int, pair);
        QFETCH(float, before);
        QFETCH(float, after);
        QFETCH(QString, channel);
        QFETCH(std::optional<double>, reference);
        StepsBench b;
        b.startPolling();
        QVERIFY((b.poll({{pair, before - 1}})));
        QVERIFY((b.poll({{pair, before}}))); // shown when the adjustment is made
        b.adjust(control);
        QVERIFY(b.tick());
        const bool trim = quint8(b.last()[1]) == 0x06;
        trim ? b.acknowledge06() : b.acknowledge16();
        QVERIFY(b.steps.isEmpty()); // the reading after is not in yet
        QVERIFY((b.poll({{pair, after}})));
        QVERIFY((b.poll({{pair, after + 1}})));
        QCOMPARE(b.steps.size(), 1);
        const CalibrationStep& s = b.steps.first();
        QCOMPARE(s.channel, channel);
        QCOMPARE(s.reference, reference);
        QCOMPARE(s.before, std::optional<double>(FromSingle(before)));
        QCOMPARE(s.after, std::optional<double>(FromSingle(after)));
    }

    // A value typed into the value-entry window: the reading shown when it is entered.
    void enteredValue() {
        StepsBench b;
        b.startPolling();
        QVERIFY((b.poll({{6, 99.5f}})));
        b.doubleClick("StaticTextIa3");
        QVERIFY((b.poll({{3, 4.9f}}))); // the displays go on changing under the window
        b.calibration().ApplyEnteredValue(5.01f);
        QVERIFY(b.tick());
        QCOMPARE(b.last(), FloatWrite(1816, 5.01f));
        b.acknowledge16();
        QVERIFY((b.poll({{3, 5.008f}})));
        QCOMPARE(b.steps.size(), 1);
        QCOMPARE(b.steps[0].channel, QStringLiteral("Ia, А"));
        QCOMPARE(b.steps[0].action, QStringLiteral("введённое значение"));
        QCOMPARE(b.steps[0].reference, std::optional<double>(5.01));
        QCOMPARE(b.steps[0].before, std::optional<double>(4.9));
        QCOMPARE(b.steps[0].after, std::optional<double>(5.008));
    }

    // Refused by the device: nothing happened in it, nothing is reported.
    void refusedAdjustmentIsNotReported_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QByteArray>("refusal");
        QTest::newRow("calibration value") << "Button3Uan" << WithCrc(Hex("01 90 03"));
        QTest::newRow("power trim") << "UpDownPa0" << WithCrc(Hex("01 86 03"));
    }
    void refusedAdjustmentIsNotReported() {
        QFETCH(QString, control);
        QFETCH(QByteArray, refusal);
        StepsBench b;
        b.startPolling();
        QVERIFY((b.poll({{0, 57.7f}, {9, 300}})));
        b.adjust(control);
        QVERIFY(b.tick());
        b.port.feed(refusal);
        for (int i = 0; i < 2; ++i)
            QVERIFY((b.poll({{0, 57.7f}, {9, 300}})));
        b.click("BitBtnSetNet"); // stop
        QVERIFY(b.steps.isEmpty());
    }

    // Two adjustments before the tick: only the later one goes out, and only it is reported,
    // with its own channel's reading.
    void replacedAdjustmentIsNotReported() {
        StepsBench b;
        b.startPolling();
        QVERIFY((b.poll({{0, 57.1f}, {2, 57.3f}})));
        b.doubleClick("StaticTextUcn");
        b.click("Button3Uan");
        // The value-entry window is not locked: its value replaces the nominal of Ua.
        b.calibration().ApplyEnteredValue(57.6f);
        QVERIFY(b.tick());
        QCOMPARE(b.last(), FloatWrite(1800, 57.6f));
        b.acknowledge16();
        QVERIFY((b.poll({{0, 57.1f}, {2, 57.62f}})));
        QCOMPARE(b.steps.size(), 1);
        QCOMPARE(b.steps[0].channel, QStringLiteral("Uc, В"));
        QCOMPARE(b.steps[0].reference, std::optional<double>(57.6));
        QCOMPARE(b.steps[0].before, std::optional<double>(57.3));
        QCOMPARE(b.steps[0].after, std::optional<double>(57.62));
    }

    // The link-up stopped between the acknowledgement and the next poll: the step is reported
    // without a reading after it; the store command is not a step.
    void stopBeforeTheReadingAfter() {
        StepsBench b;
        QSignalSpy stored(b.page().metrologyPage()->linkUp(), &LinkUpPanel::settingsStored);
        b.startPolling();
        QVERIFY((b.poll({{4, 4.5f}})));
        b.click("Button3Ibn");
        QVERIFY(b.tick());
        b.acknowledge16();
        b.click("BitBtnSeveSetInfo");
        QVERIFY(b.tick());
        QCOMPARE(b.last(), Write06(767, 0));
        b.acknowledge06();
        QCOMPARE(stored.size(), 1);
        b.click("BitBtnSetNet"); // stop
        QCOMPARE(b.steps.size(), 1);
        QCOMPARE(b.steps[0].channel, QStringLiteral("Ib, А"));
        QCOMPARE(b.steps[0].before, std::optional<double>(4.5));
        QVERIFY(!b.steps[0].after);
    }

    // The current outputs: a trim and a measured current count once the device acknowledged
    // them, with the output and the point it was at; a refused one does not; the store is
    // said apart.
    void currentOutputSteps() {
        OutputsBench b;
        Steps steps;
        QObject::connect(&b.outputs(), &CurrentOutputsPage::calibrationStep,
                         [&](const CalibrationStep& s) { steps << s; });
        QSignalSpy stored(&b.outputs(), &CurrentOutputsPage::settingsStored);
        b.calibrating();
        b.find<SpinButton>("sUpDownFast3")->downButton()->click();
        QVERIFY(b.tick());
        QCOMPARE(b.last(), Write06(643, 12));
        QVERIFY(steps.isEmpty());
        b.acknowledge06();
        b.settle();
        b.find<SpinButton>("sUpDownCurr1")->upButton()->click();
        QVERIFY(b.tick());
        b.port.feed(Busy06); // refused: not a step
        b.choosePoint(0);    // upper
        b.find<DecimalSpinEdit>("sDecimalSpinEditCurr2")->setText(QStringLiteral("19.985"));
        b.click("sBitBtnEnterCurr2");
        QVERIFY(b.tick());
        QCOMPARE(b.last(), FloatWrite(1924, 19.985f));
        b.acknowledge16();
        b.click("BitBtnSeveHwCurrInfo");
        b.writeAcknowledged();
        QCOMPARE(stored.size(), 1);

        QCOMPARE(steps.size(), 2);
        QCOMPARE(steps[0].channel, QStringLiteral("Токовый выход 3 (средний предел), мА"));
        QCOMPARE(steps[0].action, QStringLiteral("подстройка вниз × 10"));
        QVERIFY(!steps[0].reference && !steps[0].before && !steps[0].after);
        QCOMPARE(steps[1].channel, QStringLiteral("Токовый выход 2 (верхний предел), мА"));
        QCOMPARE(steps[1].action, QStringLiteral("измеренное значение"));
        QCOMPARE(steps[1].reference, std::optional<double>(19.985));
        QVERIFY(!steps[1].before && !steps[1].after);
    }
};

QObject* tarvik::MakeCalibrationStepsTest() {
    return new CalibrationStepsTest;
}

#include "test_calibrationsteps.moc"
