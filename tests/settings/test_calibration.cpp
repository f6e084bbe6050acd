// The metrology calibration on the in-memory port: the display texts, the checks against the
// nominal values, the values the enter buttons write, the power trims, and the one-off requests
// on the sequencer (prepared while a poll is out, refused, or unanswered).
#include "calibrationbench.h"
#include "schemegroup.h"

#include <QComboBox>
#include <QPointF>
#include <QTest>
#include <cmath>
#include <limits>

namespace tarvik {

class CalibrationTest : public QObject {
    Q_OBJECT

private slots:
    void formats_data() {
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("unit");
        QTest::newRow("220.5") << 220.5f << "220.50"
                               << " W";
        QTest::newRow("57.735") << 57.735f << "57.735"
                                << " W";
        QTest::newRow("0.5") << 0.5f << "0.5000"
                             << " W";
        QTest::newRow("999.5") << 999.5f << "999.50"
                               << " W";
        QTest::newRow("1500 in thousands") << 1500.0f << "1.5000"
                                           << "kW";
        QTest::newRow("10500") << 10500.0f << "10.500"
                               << "kW";
        QTest::newRow("negative") << -3.25f << "-3.2500"
                                  << " W";
        QTest::newRow("2 500 000 in millions") << 2.5e6f << "2.5000"
                                               << "MW";
        QTest::newRow("2e9 has no unit") << 2e9f << "2.0000"
                                         << "";
        QTest::newRow("zero") << 0.0f << "0.0"
                              << " W";
        // A NaN pattern from the device: no scale to find, shown as what it is.
        QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << "nan"
                             << "";
    }
    void formats() {
        QFETCH(float, value);
        QFETCH(QString, text);
        QFETCH(QString, unit);
        QCOMPARE(FormatCalibrationValue(value), text);
        QCOMPARE(PowerUnitText(value), unit);
    }

    // What one poll shows: display texts, deviation cells and the enter buttons' states, with
    // the transformer values 130 V / 6.5 A as the device keeps them (nominal 100 V, 5 A).
    void pollShows_data() {
        QTest::addColumn<int>("scheme"); // 0 four-wire, 1 three-wire
        QTest::addColumn<float>("fullScale");
        QTest::addColumn<QList<QPointF>>("pairs"); // (pair, value)
        QTest::addColumn<QStringList>("texts");    // "control=text"
        QTest::addColumn<QStringList>("enabled");  // "button" or "!button"
        using P = QList<QPointF>;
        QTest::newRow("2.9 A is below 60 % of 5 A")
            << 0 << 1.0f << P{{3, 2.9}}
            << QStringList{"StaticTextIa3=2.9000", "StaticText3Ia=-42.00%"}
            << QStringList{"!Button3Ian"};
        QTest::newRow("3.1 A is above")
            << 0 << 1.0f << P{{3, 3.1}} << QStringList{"StaticTextIa3=3.1000"}
            << QStringList{"Button3Ian"};
        QTest::newRow("5.01 A: 0.20 % above nominal, on both pages")
            << 0 << 1.0f << P{{3, 5.01}}
            << QStringList{"StaticText3Ia=0.20%", "StaticTextIa2=5.0100", "StaticText2Ia=0.20%"}
            << QStringList{"Button3Ian", "Button2Ian"};
        QTest::newRow("phase voltage nominal 57.7367 in four-wire")
            << 0 << 1.0f << P{{0, 57.7367f}}
            << QStringList{"StaticTextUan=57.736", "StaticText3Ua=0.00%"}
            << QStringList{"Button3Uan"};
        QTest::newRow("0.004 and -0.009 are zero")
            << 0 << 1.0f << P{{0, 0.004f}, {1, -0.009f}}
            << QStringList{"StaticTextUan=0.0", "StaticTextUbn=0.0", "StaticText3Ub=-100.00%"}
            << QStringList{"!Button3Uan", "!Button3Ubn"};
        QTest::newRow("0.01 as a single is below 0.01")
            << 0 << 1.0f << P{{2, 0.01f}} << QStringList{"StaticTextUcn=0.0"} << QStringList{};
        QTest::newRow("0.02") << 0 << 1.0f << P{{2, 0.02f}} << QStringList{"StaticTextUcn=0.0200"}
                              << QStringList{};
        QTest::newRow("the BC button follows Uca, not Ubc")
            << 1 << 1.0f << P{{7, 100}, {8, 50}}
            << QStringList{"StaticTextUbc=100.00", "StaticTextUca=50.000", "StaticText2Ub=-50.00%"}
            << QStringList{"!Button2Ubn", "Button2Ucn"};
        // Every power display has its unit beside it: a display shows thousands and millions
        // without a mark of its own.
        QTest::newRow("powers in kW, total reactive power as measured")
            << 0 << 1.0f << P{{9, 1500}, {21, 4500}, {22, -0.004f}}
            << QStringList{"StaticTextPa=1.5000",  "StaticTextPa_=kW",    "StaticTextP=4.5000",
                           "StaticTextP_=kW",      "StaticTextPs=4.5000", "StaticTextPs_=kW",
                           "StaticTextQs=-0.0040", "StaticTextQs_= вар"}
            << QStringList{};
        QTest::newRow("three-wire totals in W and Mvar")
            << 1 << 1.0f << P{{21, 250}, {22, -2.5e6f}}
            << QStringList{"StaticTextPs=250.00", "StaticTextPs_= W", "StaticTextQs=-2.5000",
                           "StaticTextQs_=Мвар"}
            << QStringList{};
        QTest::newRow("reactive power in kvar")
            << 1 << 1.0f << P{{22, 12500}}
            << QStringList{"StaticTextQs=12.500", "StaticTextQs_=квар"} << QStringList{};
        QTest::newRow("unknown full scale: 0.0 everywhere but Q, buttons untouched")
            << 0 << 0.0f << P{{0, 57.7f}, {3, 1.0f}, {22, 12.5f}}
            << QStringList{"StaticTextUan=0.0", "StaticTextIa3=0.0",
                           "StaticText3Ia=", "StaticTextQs=12.500"}
            << QStringList{"Button3Uan", "Button3Ian"};
        QTest::newRow("a no-information pair shows 0.0")
            << 0 << 1.0f << P{{0, std::bit_cast<float>(0xFFFFFFFFu)}}
            << QStringList{"StaticTextUan=0.0"} << QStringList{"!Button3Uan"};
    }
    void pollShows() {
        QFETCH(int, scheme);
        QFETCH(float, fullScale);
        QFETCH(QList<QPointF>, pairs);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, enabled);
        CalibrationBench b;
        b.startPolling(scheme, 130 * fullScale, 6.5f * fullScale);
        std::map<int, float> block;
        for (const QPointF& p : pairs)
            block[int(p.x())] = float(p.y());
        QVERIFY(b.poll(block));
        for (const QString& t : texts) {
            const QStringList parts = t.split('=');
            QCOMPARE(b.text(qPrintable(parts[0])), parts[1]);
        }
        for (const QString& e : enabled) {
            const bool on = !e.startsWith('!');
            QVERIFY2(b.enabled(qPrintable(on ? e : e.mid(1))) == on, qPrintable(e));
        }
    }

    // The enter buttons write the nominal value of their channel; the controls stay locked
    // until the device acknowledges, and the polling goes on after it.
    void enterButtons_data() {
        QTest::addColumn<int>("scheme");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("Ua, four-wire") << 0 << "Button3Uan" << FloatWrite(1792, 57.73502f);
        QTest::newRow("Uc, four-wire") << 0 << "Button3Ucn" << FloatWrite(1800, 57.73502f);
        QTest::newRow("Ib, four-wire") << 0 << "Button3Ibn" << FloatWrite(1820, 5.0f);
        QTest::newRow("Uab, three-wire") << 1 << "Button2Uan" << FloatWrite(1804, 100.0f);
        QTest::newRow("Ubc, three-wire") << 1 << "Button2Ubn" << FloatWrite(1808, 100.0f);
    }
    void enterButtons() {
        QFETCH(int, scheme);
        QFETCH(QString, button);
        QFETCH(QByteArray, frame);
        CalibrationBench b;
        b.startPolling(scheme);
        QVERIFY(
            (b.poll({{0, 57.7f}, {1, 57.7f}, {2, 57.7f}, {4, 5}, {6, 100}, {7, 100}, {8, 100}})));
        b.click(qPrintable(button));
        QVERIFY(b.page().calibration().calibrationBusy());
        QVERIFY(!b.enabled("UpDownPa0"));
        QVERIFY(b.tick());
        QCOMPARE(b.last(), frame);
        b.acknowledge16();
        QVERIFY(!b.page().calibration().calibrationBusy());
        QVERIFY(b.enabled("UpDownPa0"));
        QVERIFY(b.poll());
        QCOMPARE(b.countWritten(frame), 1);
    }

    // The power spin buttons: the up arrow writes the trim code to 640, the down arrow to 641;
    // the tick switches the polling off to send it and the acknowledgement on again.
    void powerTrims_data() {
        QTest::addColumn<QString>("spin");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("Pa wide, up") << "UpDownPa1" << true << Hex("01 06 02 80 00 03 C9 9B");
        QTest::newRow("Pb narrow, down") << "UpDownPb0" << false << Write06(641, 1);
        QTest::newRow("three-wire C wide, up")
            << "UpDownPsc1" << true << Hex("01 06 02 80 00 05 49 99");
        QTest::newRow("three-wire C wide, down")
            << "UpDownPsc1" << false << Hex("01 06 02 81 00 05 18 59");
        QTest::newRow("three-wire A narrow, up") << "UpDownPsa0" << true << Write06(640, 0);
    }
    void powerTrims() {
        QFETCH(QString, spin);
        QFETCH(bool, up);
        QFETCH(QByteArray, frame);
        CalibrationBench b;
        b.startPolling();
        QVERIFY(b.poll());
        SpinButton* s = b.spin(qPrintable(spin));
        (up ? s->upButton() : s->downButton())->click();
        QVERIFY(b.tick());
        QCOMPARE(b.last(), frame);
        QVERIFY(!b.sequencer().TimerSetAuto().enabled());
        b.acknowledge06();
        QVERIFY(b.sequencer().TimerSetAuto().enabled());
        QCOMPARE(b.link().TimerWaitAnsw().interval(), 5000);
        QVERIFY(b.poll());
        QCOMPARE(b.countWritten(frame), 1);
        QVERIFY(b.messages.texts().isEmpty());
    }

    // An adjustment made while a poll is unanswered goes out at the first tick after the poll's
    // reply, which does not take its place.
    void adjustmentWaitsForThePoll() {
        CalibrationBench b;
        b.startPolling();
        QVERIFY((b.poll({{4, 5}})));
        QVERIFY(b.tick()); // a poll, not answered yet
        b.click("Button3Ibn");
        QVERIFY(!b.tick());
        b.answer(MeasurementBlock({{4, 5}}));
        QCOMPARE(b.sequencer().nextStep(), &b.sequencer().steps().MetrologyWriteStep);
        QVERIFY(b.tick());
        QCOMPARE(b.last(), FloatWrite(1820, 5.0f));
    }

    // The device refuses an adjustment: its text once, and the polling takes over again instead
    // of sending the refused request every second.
    void refusedAdjustmentIsNotRepeated_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QByteArray>("refusal");
        QTest::newRow("calibration value") << "Button3Uan" << WithCrc(Hex("01 90 03"));
        QTest::newRow("power trim") << "UpDownPa0" << WithCrc(Hex("01 86 03"));
    }
    void refusedAdjustmentIsNotRepeated() {
        QFETCH(QString, control);
        QFETCH(QByteArray, refusal);
        CalibrationBench b;
        b.startPolling();
        QVERIFY((b.poll({{0, 57.7f}})));
        b.adjust(control);
        QVERIFY(b.tick());
        const QByteArray adjustment = b.last();
        b.port.feed(refusal);
        QCOMPARE(b.messages.texts(),
                 QStringList{"Данные в запросе являются недопустимой величиной"});
        QVERIFY(!b.page().calibration().calibrationBusy());
        QVERIFY(b.enabled("Button3Ubn"));
        for (int i = 0; i < 3; ++i)
            QVERIFY((b.poll({{0, 57.7f}})));
        QCOMPARE(b.countWritten(adjustment), 1);
        QCOMPARE(b.messages.texts().size(), 1);
    }

    // No reply to a trim: the polling resumes after the time-out and the trim is not sent again
    // (a second step could be applied twice). A calibration value, which says what the signal
    // is, is sent again until it is answered.
    void unansweredAdjustment_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("sentAgain");
        QTest::newRow("power trim") << "UpDownPc1" << false;
        QTest::newRow("calibration value") << "Button3Uan" << true;
    }
    void unansweredAdjustment() {
        QFETCH(QString, control);
        QFETCH(bool, sentAgain);
        CalibrationBench b;
        b.startPolling();
        QVERIFY((b.poll({{0, 57.7f}})));
        b.adjust(control);
        QVERIFY(b.tick());
        const QByteArray adjustment = b.last();
        b.timeOut();
        QVERIFY(b.sequencer().TimerSetAuto().enabled());
        QVERIFY(b.tick());
        QCOMPARE(b.last() == adjustment, sentAgain);
        QCOMPARE(b.find<QPushButton>("BitBtnSetNet")->text(), QStringLiteral("   Стоп"));
        if (sentAgain)
            b.acknowledge16();
        else
            b.answer(MeasurementBlock({}));
        QVERIFY(b.poll());
        QCOMPARE(b.countWritten(adjustment), sentAgain ? 2 : 1);
    }

    // Button2Ibn is usable only while the current of phase B is measured.
    void currentBButtonFollowsTheMethod() {
        CalibrationBench b;
        QComboBox* method = b.page().metrologyPage()->schemeGroup()->ComboBoxCurrMeasure;
        for (int index : {1, 0}) {
            method->setCurrentIndex(index);
            b.page().calibration().UnlockCalibrationControls();
            QCOMPARE(b.enabled("Button2Ibn"), index == 0);
            QVERIFY(b.enabled("Button2Icn"));
        }
    }
};

QObject* MakeCalibrationTest() {
    return new CalibrationTest;
}

} // namespace tarvik

#include "test_calibration.moc"
