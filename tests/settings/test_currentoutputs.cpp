// The current-output calibration on the in-memory port: the start against a device, the points,
// the trims and measured currents with their registers, the store command, the second the device
// takes after each write, one write at a time with the point group on the device's point, and
// every way back to idle writing 0 to 766.
#include "calibrationbench.h"
#include "currentoutputspage.h"
#include "decimalspinedit.h"
#include "radiogroupbox.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QTest>

namespace tarvik {

namespace {

const QString Start = QStringLiteral("   Старт");
const QString Stop = QStringLiteral("   Стоп");
const QByteArray VariantRead = WithCrc(Hex("01 03 02 16 00 01"));
const QByteArray OutputsPoll = WithCrc(Hex("01 03 02 14 00 01"));
const QByteArray Busy06 = WithCrc(Hex("01 86 06")); // a write refused: the device is busy

// The controls a click of which writes to the device.
const char* const Calibration[] = {"sRadioGroupHwCurr", "sUpDownCurr1",        "sUpDownCurr2",
                                   "sUpDownCurr3",      "sUpDownFast1",        "sUpDownFast2",
                                   "sUpDownFast3",      "sUpDownSFast1",       "sUpDownSFast2",
                                   "sUpDownSFast3",     "sBitBtnEnterCurr1",   "sBitBtnEnterCurr2",
                                   "sBitBtnEnterCurr3", "BitBtnSeveHwCurrInfo"};

struct OutputsBench : SettingsBench {
    OutputsBench() { showSubPage("TSSetCurrent"); }
    CurrentOutputsPage& outputs() const { return *page().currentOutputsPage(); }
    QString field(int output) const {
        return find<QAbstractSpinBox>(
                   qPrintable(QStringLiteral("sDecimalSpinEditCurr%1").arg(output)))
            ->text();
    }
    bool enabled(const QString& name) const { return find(qPrintable(name))->isEnabled(); }
    // The device's second after a write of the mode, a trim or the store is over.
    void settle() { outputs().settlePause().fire(); }
    // Started against a device of this variant, the mode written and acknowledged.
    void calibrating(int variant = 1) {
        click("sBitBtnSetCurr");
        answer(Words({variant}));
        tick();
        acknowledge06();
        settle();
    }
    void clickPoint(int point) const {
        find<QGroupBox>("sRadioGroupHwCurr")->findChildren<QRadioButton*>().at(point)->click();
    }
    int shownPoint() const { return find<RadioGroupBox>("sRadioGroupHwCurr")->itemIndex(); }
    // The calibration controls that can be clicked now.
    QStringList usable() const {
        QStringList on;
        for (const char* name : Calibration)
            if (enabled(QLatin1String(name))) on << QLatin1String(name);
        return on;
    }
    // What the middle point offers: every trim, no "Ввод".
    static QStringList atMiddle() {
        QStringList on;
        for (const char* name : Calibration)
            if (!QByteArray(name).startsWith("sBitBtnEnterCurr")) on << QLatin1String(name);
        return on;
    }
    // The point chosen and written to the device.
    void choosePoint(int point) {
        clickPoint(point);
        tick();
        acknowledge06();
    }
    // One request of the sequencer, acknowledged; the pause after it is over.
    void writeAcknowledged() {
        tick();
        acknowledge06();
        settle();
    }
};

} // namespace

class CurrentOutputsTest : public QObject {
    Q_OBJECT

private slots:
    // "   Старт" against a 4…20 mA device: the variant read, the middle point's 12 mA shown,
    // the middle point's controls, and the device put into mode 2.
    void startAgainstA4To20Device() {
        OutputsBench b;
        b.click("sBitBtnSetCurr");
        QCOMPARE(b.last(), VariantRead);
        QVERIFY(!b.form->BitBtnExit->isEnabled());
        QCOMPARE(b.find<QPushButton>("sBitBtnSetCurr")->text(), Start);
        b.answer(Words({1}));
        QCOMPARE(b.find<QPushButton>("sBitBtnSetCurr")->text(), Stop);
        QVERIFY(b.sequencer().currentOutputsRunning());
        QCOMPARE(b.find<QComboBox>("sComboBoxSelHwCurr")->currentText(),
                 QStringLiteral(" 4mA   12mA   +20mA"));
        for (int output = 1; output <= 3; ++output)
            QCOMPARE(b.field(output), QStringLiteral("12.0"));
        QVERIFY(!b.enabled("sComboBoxSelHwCurr"));
        QVERIFY(!b.enabled("sBitBtnSaveSelHwCurr"));
        // Locked until the device is at the point and its second after the write is over.
        QCOMPARE(b.usable(), QStringList());
        QVERIFY(b.tick());
        QCOMPARE(b.last(), Write06(766, 2));
        b.acknowledge06();
        QCOMPARE(b.usable(), QStringList());
        b.settle();
        QCOMPARE(b.usable(), OutputsBench::atMiddle());
    }

    // The device takes a second after a write of the mode: nothing is sent in it, "   Стоп"
    // waits for its end, then the poll of 532 follows two seconds later, and a point chosen then
    // goes at the next tick.
    void secondAfterAWrite() {
        OutputsBench b;
        b.click("sBitBtnSetCurr");
        b.answer(Words({0}));
        b.tick();
        b.acknowledge06();
        Timer& ticks = b.sequencer().TimerSetAuto();
        QVERIFY(b.outputs().settlePause().enabled());
        QVERIFY(!ticks.enabled());
        const qsizetype sent = b.port.written.size();
        QVERIFY(!b.tick());
        QCOMPARE(b.port.written.size(), sent);
        b.settle();
        QVERIFY(ticks.enabled());
        QCOMPARE(ticks.interval(), CurrentOutputsPage::AfterSettleMs);
        QCOMPARE(b.link().TimerWaitAnsw().interval(), CurrentOutputsPage::WriteReplyTimeoutMs);
        QVERIFY(b.tick());
        QCOMPARE(b.last(), OutputsPoll);
        QCOMPARE(ticks.interval(), 1000);
        b.answer(Words({2}));
        b.clickPoint(0);
        QVERIFY(b.tick());
        QCOMPARE(b.last(), Write06(766, 1));
        b.acknowledge06();
        for (int output = 1; output <= 3; ++output)
            QCOMPARE(b.field(output), QStringLiteral("5.0"));
        QVERIFY(b.tick());
        QCOMPARE(b.last(), OutputsPoll);

        // "   Стоп" in the device's second after a trim waits for its end.
        b.find<SpinButton>("sUpDownCurr1")->upButton()->click();
        b.writeAcknowledged();
        b.tick();
        b.answer(Words({1}));
        b.find<SpinButton>("sUpDownCurr1")->upButton()->click();
        QVERIFY(b.tick());
        b.acknowledge06();
        b.click("sBitBtnSetCurr");
        QCOMPARE(b.find<QPushButton>("sBitBtnSetCurr")->text(), Stop);
        b.settle();
        QCOMPARE(b.last(), Write06(766, 0));
        QCOMPARE(b.find<QPushButton>("sBitBtnSetCurr")->text(), Start);
    }

    // While a write of the page is on its way, from the click that prepared it until its reply
    // (and after the mode, a trim or the store, until the device's second is over), the
    // calibration controls are locked and the point group shows the device's point: a click
    // then would replace the write, or the write's reply would replace the click's request. The
    // write goes as it was prepared, then the polling, and the controls are back.
    void oneWriteAtATime_data() {
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("stage");    // waiting for the tick, sent, or the second after
        QTest::addColumn<int>("point");        // the point the device has or is being told
        QTest::addColumn<QByteArray>("frame"); // the write
        QTest::newRow("mode at the start, before the tick") << "mode"
                                                            << "queued" << 1 << Write06(766, 2);
        QTest::newRow("mode at the start, sent") << "mode"
                                                 << "sent" << 1 << Write06(766, 2);
        QTest::newRow("mode at the start, the second after") << "mode"
                                                             << "second" << 1 << Write06(766, 2);
        QTest::newRow("a point, before the tick") << "point"
                                                  << "queued" << 0 << Write06(766, 1);
        QTest::newRow("a point, sent") << "point"
                                       << "sent" << 0 << Write06(766, 1);
        QTest::newRow("a trim, before the tick") << "trim"
                                                 << "queued" << 1 << Write06(642, 0);
        QTest::newRow("a trim, sent") << "trim"
                                      << "sent" << 1 << Write06(642, 0);
        QTest::newRow("a trim, the second after") << "trim"
                                                  << "second" << 1 << Write06(642, 0);
        QTest::newRow("a measured current, before the tick")
            << "measured"
            << "queued" << 0 << FloatWrite(1920, 20.0f);
        QTest::newRow("a measured current, sent") << "measured"
                                                  << "sent" << 0 << FloatWrite(1920, 20.0f);
        QTest::newRow("the store, before the tick") << "store"
                                                    << "queued" << 1 << Write06(767, 0);
    }
    void oneWriteAtATime() {
        QFETCH(QString, write);
        QFETCH(QString, stage);
        QFETCH(int, point);
        QFETCH(QByteArray, frame);
        OutputsBench b;
        if (write == "mode") {
            b.click("sBitBtnSetCurr");
            b.answer(Words({1}));
        } else {
            b.calibrating();
            if (write == "measured") b.choosePoint(0);
            if (write == "point") b.clickPoint(0);
            if (write == "trim") b.find<SpinButton>("sUpDownCurr1")->upButton()->click();
            if (write == "measured") b.click("sBitBtnEnterCurr1");
            if (write == "store") b.click("BitBtnSeveHwCurrInfo");
        }
        const bool float16 = write == "measured";
        if (stage != "queued") {
            QVERIFY(b.tick());
            QCOMPARE(b.last(), frame);
        }
        if (stage == "second") b.acknowledge06();
        QVERIFY(b.outputs().writePending());
        QCOMPARE(b.usable(), QStringList());
        QCOMPARE(b.shownPoint(), point);

        // Clicks that reach the page all the same are refused, the point group keeps its point.
        auto* group = b.find<RadioGroupBox>("sRadioGroupHwCurr");
        for (int other = 0; other < 3; ++other) {
            group->setItemIndex(other);
            QCOMPARE(b.shownPoint(), point);
        }
        InquiryRecord* next = b.sequencer().nextStep();
        const StepRecords before = b.sequencer().steps();
        b.outputs().sUpDownCurr1Click(b.find<SpinButton>("sUpDownCurr2"), false);
        b.outputs().sUpDownFast2Click(b.find<SpinButton>("sUpDownFast3"), true);
        b.outputs().sUpDownSFast2Click(b.find<SpinButton>("sUpDownSFast1"), true);
        b.outputs().sBitBtnEnterCurr1Click(b.find<QPushButton>("sBitBtnEnterCurr3"));
        b.outputs().BitBtnSeveHwCurrInfoClick();
        QCOMPARE(b.sequencer().nextStep(), next);
        const StepRecords& after = b.sequencer().steps();
        for (auto step : {&StepRecords::CurrentTrimStep, &StepRecords::CurrentRangeStep,
                          &StepRecords::MeasuredCurrentStep}) {
            QCOMPARE((after.*step).StartRegister, (before.*step).StartRegister);
            QCOMPARE((after.*step).Value16, (before.*step).Value16);
            QCOMPARE((after.*step).Value32, (before.*step).Value32);
        }

        // The write goes as it was prepared, and is answered.
        if (stage == "queued") {
            QVERIFY(b.tick());
            QCOMPARE(b.last(), frame);
        }
        if (stage != "second") float16 ? b.acknowledge16() : b.acknowledge06();
        if (write != "point" && !float16) {
            QCOMPARE(b.usable(), QStringList());
            b.settle();
        }
        QVERIFY(b.tick());
        QCOMPARE(b.last(), OutputsPoll);
        QVERIFY(!b.outputs().writePending());
        QCOMPARE(b.shownPoint(), point);
        QCOMPARE(b.outputs().devicePoint(), point);
        QVERIFY(!b.usable().isEmpty());
        QVERIFY(b.enabled("sRadioGroupHwCurr"));
        QCOMPARE(b.port.written.count(frame), 1);
    }

    // A point the device does not take, unanswered or refused, goes back on the group, and the
    // device is told the point it had: whatever it did with the request, it ends on the point
    // shown, and "Ввод" writes into that point's register. A refusal switches to the metrology
    // polling; the point told again follows it.
    void pointNotTaken_data() {
        QTest::addColumn<bool>("refused");
        QTest::newRow("no reply") << false;
        QTest::newRow("refused") << true;
    }
    void pointNotTaken() {
        QFETCH(bool, refused);
        OutputsBench b;
        b.calibrating();
        b.choosePoint(0);
        b.clickPoint(1);
        QVERIFY(b.tick());
        QCOMPARE(b.last(), Write06(766, 2));
        if (refused) {
            b.port.feed(Busy06);
            QCOMPARE(b.messages.entries.size(), 1);
        } else {
            b.timeOut();
        }
        QCOMPARE(b.shownPoint(), 0);
        QCOMPARE(b.usable(), QStringList());
        if (refused) {
            QVERIFY(b.tick());
            QCOMPARE(b.last(), MetrologyPoll);
            b.answer(MeasurementBlock({}));
        }
        QVERIFY(b.tick());
        QCOMPARE(b.last(), Write06(766, 1));
        b.acknowledge06();
        QCOMPARE(b.shownPoint(), 0);
        QCOMPARE(b.field(1), QStringLiteral("20.0"));
        QVERIFY(b.enabled("sBitBtnEnterCurr1"));
        QVERIFY(b.tick());
        QCOMPARE(b.last(), OutputsPoll);
        b.find<DecimalSpinEdit>("sDecimalSpinEditCurr1")->setText(QStringLiteral("20.004"));
        b.click("sBitBtnEnterCurr1");
        b.answer(Words({1}));
        QVERIFY(b.tick());
        QCOMPARE(b.last(), FloatWrite(1920, 20.004f));
    }

    // The point told again and refused as well is not told a third time: the controls are back
    // on the point the device had, and the polling goes on without a box a second.
    void pointRefusedTwice() {
        OutputsBench b;
        b.calibrating();
        b.clickPoint(2);
        QVERIFY(b.tick());
        b.port.feed(Busy06);
        QVERIFY(b.tick());
        b.answer(MeasurementBlock({}));
        QVERIFY(b.tick());
        QCOMPARE(b.last(), Write06(766, 2));
        b.port.feed(Busy06);
        QCOMPARE(b.messages.entries.size(), 2);
        QCOMPARE(b.shownPoint(), 1);
        QCOMPARE(b.usable(), OutputsBench::atMiddle());
        for (int i = 0; i < 3; ++i) {
            QVERIFY(b.tick());
            QCOMPARE(b.last(), MetrologyPoll);
            b.answer(MeasurementBlock({}));
        }
    }

    // A trim clicked while the poll is out waits for the tick; when the device refuses the poll,
    // the metrology polling that follows does not take its place: it goes after one poll.
    void trimAfterARefusedPoll() {
        OutputsBench b;
        b.calibrating();
        QVERIFY(b.tick());
        QCOMPARE(b.last(), OutputsPoll);
        b.find<SpinButton>("sUpDownSFast2")->downButton()->click();
        QCOMPARE(b.usable(), QStringList());
        b.port.feed(WithCrc(Hex("01 83 06")));
        QVERIFY(b.tick());
        QCOMPARE(b.last(), MetrologyPoll);
        b.answer(MeasurementBlock({}));
        QVERIFY(b.tick());
        QCOMPARE(b.last(), Write06(643, 21));
        b.acknowledge06();
        b.settle();
        QCOMPARE(b.usable(), OutputsBench::atMiddle());
    }

    // The trims: one step writes the output (+ 3 off the middle point), ten and a hundred steps
    // + 10 and + 20 at the middle point only; up to 642, down to 643.
    void trims_data() {
        QTest::addColumn<int>("point");
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QByteArray>("frame"); // empty: nothing is prepared
        QTest::newRow("x 1 of output 3, upper, up")
            << 0 << "sUpDownCurr3" << true << Write06(642, 5);
        QTest::newRow("x 1 of output 1, middle, down")
            << 1 << "sUpDownCurr1" << false << Write06(643, 0);
        QTest::newRow("x 10 of output 2, middle, up")
            << 1 << "sUpDownFast2" << true << Write06(642, 11);
        QTest::newRow("x 100 of output 1, middle, down")
            << 1 << "sUpDownSFast1" << false << Write06(643, 20);
        QTest::newRow("x 10 at the upper point") << 0 << "sUpDownFast1" << true << QByteArray();
    }
    void trims() {
        QFETCH(int, point);
        QFETCH(QString, control);
        QFETCH(bool, up);
        QFETCH(QByteArray, frame);
        OutputsBench b;
        b.calibrating();
        if (point != 1) b.choosePoint(point);
        auto* spin = b.find<SpinButton>(qPrintable(control));
        InquiryRecord* before = b.sequencer().nextStep();
        // Called as a click would call it: at the upper point the ten-step control is locked.
        const int output = control.back().digitValue() - 1;
        QCOMPARE(spin->property("Tag").toInt(), output);
        QCOMPARE(spin->isEnabled(), !frame.isEmpty());
        if (control.startsWith("sUpDownCurr"))
            b.outputs().sUpDownCurr1Click(spin, up);
        else if (control.startsWith("sUpDownFast"))
            b.outputs().sUpDownFast2Click(spin, up);
        else
            b.outputs().sUpDownSFast2Click(spin, up);
        if (frame.isEmpty()) {
            QCOMPARE(b.sequencer().nextStep(), before);
            return;
        }
        QCOMPARE(spin->position(), 50);
        QVERIFY(b.tick());
        QCOMPARE(b.last(), frame);
    }

    // The arrows of the controls reach the trims.
    void arrowsTrim() {
        OutputsBench b;
        b.calibrating();
        b.find<SpinButton>("sUpDownSFast3")->upButton()->click();
        QVERIFY(b.tick());
        QCOMPARE(b.last(), Write06(642, 22));
    }

    // "Ввод" at the upper point writes the measured current of the output as a float to
    // 1920 + 12 x point + 4 x output; the polling follows.
    void measuredCurrent() {
        OutputsBench b;
        b.calibrating();
        b.choosePoint(0);
        QCOMPARE(b.field(2), QStringLiteral("20.0"));
        b.find<DecimalSpinEdit>("sDecimalSpinEditCurr2")->setText(QStringLiteral("19.985"));
        b.click("sBitBtnEnterCurr2");
        QVERIFY(b.tick());
        QCOMPARE(b.last(), FloatWrite(1924, 19.985f));
        b.acknowledge16();
        QVERIFY(b.tick());
        QCOMPARE(b.last(), OutputsPoll);
        b.answer(Words({1}));

        // An empty field is no measurement: the conversion error, nothing written.
        b.find<DecimalSpinEdit>("sDecimalSpinEditCurr3")->setText(QString());
        b.click("sBitBtnEnterCurr3");
        QCOMPARE(b.messages.entries.size(), 1);
        QCOMPARE(b.messages.entries[0].kind, RecordingMessages::Entry::Error);
        QVERIFY(b.tick());
        QCOMPARE(b.last(), OutputsPoll);
    }

    // "Сохранить изменения:" writes 0 to 767 after a wait of three seconds.
    void store() {
        OutputsBench b;
        b.calibrating();
        b.click("BitBtnSeveHwCurrInfo");
        QCOMPARE(b.sequencer().TimerSetAuto().interval(), CurrentOutputsPage::BeforeStoreMs);
        QVERIFY(b.tick());
        QCOMPARE(b.last(), Write06(767, 0));
    }

    // Every way back to idle writes 0 to 766 and gives the exit button back.
    void backToIdle_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("Стоп") << "stop";
        QTest::newRow("another sub-page") << "sub-page";
        QTest::newRow("ten failures") << "failures";
    }
    void backToIdle() {
        QFETCH(QString, way);
        OutputsBench b;
        b.calibrating();
        if (way == "stop") {
            b.click("sBitBtnSetCurr");
        } else if (way == "sub-page") {
            b.showSubPage("TSSetMetrol");
        } else {
            for (int i = 0; i < 10; ++i) {
                QVERIFY(b.tick());
                b.timeOut();
            }
            b.sequencer().TimerSetAuto().fire();
        }
        QCOMPARE(b.last(), Write06(766, 0));
        QVERIFY(!b.sequencer().currentOutputsRunning());
        QVERIFY(!b.sequencer().TimerSetAuto().enabled());
        QCOMPARE(b.find<QPushButton>("sBitBtnSetCurr")->text(), Start);
        QVERIFY(b.form->BitBtnExit->isEnabled());
        QVERIFY(b.enabled("sComboBoxSelHwCurr"));
        QVERIFY(!b.enabled("sUpDownCurr1"));
        QVERIFY(!b.enabled("sRadioGroupHwCurr"));
        // The device's second after the write: the timer stays off.
        b.acknowledge06();
        b.settle();
        QVERIFY(!b.sequencer().TimerSetAuto().enabled());
        QVERIFY(b.messages.texts().isEmpty());
    }

    // The hardware variant is written while idle; without a choice nothing is sent.
    void variantWrite() {
        OutputsBench b;
        b.click("sBitBtnSaveSelHwCurr");
        QCOMPARE(b.messages.texts(), QStringList{"Информация не корректна"});
        QVERIFY(b.port.written.isEmpty());
        b.find<QComboBox>("sComboBoxSelHwCurr")->setCurrentIndex(1);
        b.click("sBitBtnSaveSelHwCurr");
        QCOMPARE(b.last(), Write06(530, 1));
        b.acknowledge06();
        QCOMPARE(b.messages.texts().last(), QStringLiteral("Информация записана "));
    }
};

QObject* MakeCurrentOutputsTest() {
    return new CurrentOutputsTest;
}

} // namespace tarvik

#include "test_currentoutputs.moc"
