// The current-output calibration on the in-memory port: the start against a device, the points,
// the trims and measured currents with their registers, the store command, the second the device
// takes after each write, and every way back to idle writing 0 to 766.
#include "decimalspinedit.h"
#include "outputsbench.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

namespace tarvik {

class CurrentOutputsTest : public QObject {
    Q_OBJECT

private slots:
    // "   Старт" against a 4…20 mA device: the variant read, the middle point's 12 mA shown,
    // the middle point's controls, and the device put into mode 2.
    void startAgainstA4To20Device() {
        OutputsBench b;
        b.click("sBitBtnSetCurr");
        QCOMPARE(b.last(), VariantRead);
        QVERIFY(!b.form->exitButton()->isEnabled());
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

    // The measured-current field takes what can still make a number, and no number a single
    // float cannot hold: pasted, it would be written as an infinity.
    void measuredCurrentField_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("state");
        QTest::newRow("number") << "19.985" << int(QValidator::Acceptable);
        QTest::newRow("negative") << "-5.0" << int(QValidator::Acceptable);
        QTest::newRow("a sign") << "-" << int(QValidator::Intermediate);
        QTest::newRow("empty") << "" << int(QValidator::Intermediate);
        QTest::newRow("letters") << "5mA" << int(QValidator::Invalid);
        QTest::newRow("largest float") << "3.4e38" << int(QValidator::Acceptable);
        QTest::newRow("beyond a float") << "1e39" << int(QValidator::Invalid);
        QTest::newRow("below a float") << "-1e39" << int(QValidator::Invalid);
    }
    void measuredCurrentField() {
        QFETCH(QString, input);
        OutputsBench b;
        auto* field = b.find<DecimalSpinEdit>("sDecimalSpinEditCurr1");
        int pos = 0;
        QTEST(int(field->validate(input, pos)), "state");
        // Pasted over the field's text, a refused one leaves it as it was.
        field->setText(QStringLiteral("20.0"));
        auto* edit = field->findChild<QLineEdit*>();
        edit->selectAll();
        edit->insert(input);
        QFETCH(int, state);
        QCOMPARE(field->text(), state == QValidator::Invalid ? QStringLiteral("20.0") : input);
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
        QVERIFY(b.form->exitButton()->isEnabled());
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
