// The writes of the current-output sub-page on the in-memory port, one at a time: the
// calibration controls locked while a write is on its way, the point group on the device's point,
// a point the device does not take, and a write that a refused poll would have displaced.
#include "decimalspinedit.h"
#include "outputsbench.h"

#include <QTest>

namespace tarvik {

class CurrentOutputWritesTest : public QObject {
    Q_OBJECT

private slots:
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
};

QObject* MakeCurrentOutputWritesTest() {
    return new CurrentOutputWritesTest;
}

} // namespace tarvik

#include "test_outputwrites.moc"
