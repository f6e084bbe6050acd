// What the user types is what reaches the device, on the real serial port against tarvik-sim: a
// negative setpoint typed key by key on the indication page and on the external indicator, and
// values no device can hold refused before anything is sent (a logical number, a calibration
// value, a measured current), the polling period, and the port settings read from the file.
#include "calibrationstate.h"
#include "decimalspinedit.h"
#include "extdevpage.h"
#include "form2.h"
#include "indicatorpage.h"
#include "livewindow.h"
#include "measurepage.h"
#include "sequencer.h"
#include "setpointedit.h"
#include "settingspage.h"
#include "sevensegment.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <cstring>

using namespace tarvik;

namespace {

const QString Written = QStringLiteral("Информация записана ");
const QString Done = QStringLiteral("  Операция завершена успешно");

// The window against tarvik-sim telling every request it takes (-v), and every frame written.
struct InputWindow : LiveWindow {
    QByteArray log;
    QList<QByteArray> sent;
    QList<quint8> handled; // the kind of every reply handled

    bool open(const QStringList& options) {
        if (!start(QStringList{"-v"} + options)) return false;
        QObject::connect(&link(), &ModbusLink::frameSent,
                         [this](const QDateTime&, const QByteArray& f) { sent << f; });
        QObject::connect(&link(), &ModbusLink::replyHandled,
                         [this](quint8 kind) { handled << kind; });
        return true;
    }
    void showSettings(const char* subPage) const {
        form->pages()->setCurrentIndex(TForm1::PageSettings);
        form->settingsPage()->PageControlSetAllParam->setCurrentWidget(find(subPage));
    }
    // The requests the simulator has taken since the start.
    int requestsTaken() {
        log += sim.readStandardError();
        return int(log.count(" <- "));
    }
    void click(const char* button) const { find<QPushButton>(button)->click(); }
    // Typed into a setpoint over its text, key by key, as the user does, and left.
    static void type(SetpointEdit* edit, const QString& keys) {
        edit->Enter();
        edit->selectAll();
        QTest::keyClicks(edit, keys);
        edit->Exit();
    }
    bool settled() {
        return waitFor([this] { return !link().awaitingReply(); }, 5000);
    }
    // The read-out's chain has run to its end.
    bool readOut() {
        click("BitBtnMainParam");
        Sequencer& sequencer = form->settingsPage()->sequencer();
        return waitFor(
            [&] { return !text("ITEUstMin02").isEmpty() && !sequencer.TimerSetAuto().enabled(); },
            8000);
    }
    // Frames written with this function code to registers from..to.
    QList<QByteArray> writes(quint8 function, quint16 from, quint16 to) const {
        QList<QByteArray> out;
        for (const QByteArray& f : sent) {
            if (f.size() < 4 || quint8(f[1]) != function) continue;
            const int reg = quint8(f[2]) << 8 | quint8(f[3]);
            if (reg >= from && reg <= to) out << f;
        }
        return out;
    }
};

// The float of a function 16 write of two registers, upper half first.
float WrittenFloat(const QByteArray& frame) {
    const quint32 bits = quint32(quint8(frame[7])) << 24 | quint32(quint8(frame[8])) << 16 |
                         quint32(quint8(frame[9])) << 8 | quint8(frame[10]);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

class InputSimTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // "-" typed over a setpoint keeps its sign: "-5" typed over "-120" is written as -5, not
    // turned back into the text on entering ("-1205", held to -130).
    void indicationSetpointKeepsItsSign() {
        InputWindow w;
        QVERIFY2(w.open({}), qPrintable(w.sim.error()));
        w.showSettings("sTabSetInd");
        QVERIFY(w.readOut());
        QCOMPARE(w.text("ITEUstMin02"), QStringLiteral("-120")); // line 3 shows P
        auto* lower = w.find<SetpointEdit>("ITEUstMin02");
        InputWindow::type(lower, QStringLiteral("-5"));
        QCOMPARE(lower->text(), QStringLiteral("-5"));
        w.click("BitBtnSaveUst");
        QVERIFY(w.waitFor([&] { return w.messages.texts().contains(Written); }, 5000));
        QVERIFY(w.settled());

        lower->clear();
        QVERIFY(w.readOut());
        QCOMPARE(w.text("ITEUstMin02"), QStringLiteral("-5"));
        QCOMPARE(w.messages.texts(), QStringList{Written});
        QCOMPARE(w.link().noAnswerCount(), quint16(0));
    }

    // The same edit on the external indicator's page.
    void indicatorSetpointKeepsItsSign() {
        InputWindow w;
        QVERIFY2(w.open({"--indicator"}), qPrintable(w.sim.error()));
        w.link().setDefaultReplyTimeout(1000);
        w.form->pages()->setCurrentIndex(TForm1::PageExtDev);
        IndicatorPage* ind = w.form->extDevPage()->indicator();
        const auto exchanged = [&] {
            return w.waitFor(
                [&] { return ind->BitBtnRead->isEnabled() && !w.link().awaitingReply(); }, 5000);
        };
        ind->BitBtnRead->click();
        QVERIFY(exchanged());
        SetpointEdit* lower = ind->IndicatorRows[2].lower; // Pa, four-wire
        QCOMPARE(lower->text(), QStringLiteral("-120"));
        InputWindow::type(lower, QStringLiteral("-5"));
        QCOMPARE(lower->text(), QStringLiteral("-5"));
        ind->BitBtnSave->click();
        QVERIFY(exchanged());

        // Coming back to the page puts the defaults; the read brings the indicator's values.
        w.form->pages()->setCurrentIndex(TForm1::PageMeasure);
        w.form->pages()->setCurrentIndex(TForm1::PageExtDev);
        QCOMPARE(lower->text(), QStringLiteral("-120"));
        ind->BitBtnRead->click();
        QVERIFY(exchanged());
        QCOMPARE(lower->text(), QStringLiteral("-5"));
        QCOMPARE(w.statusTexts.count(Done), 3);
        QCOMPARE(w.messages.texts(), QStringList());
        QCOMPARE(w.link().noAnswerCount(), quint16(0));
    }

    // A logical number outside 1..247 is refused and nothing is sent: written (-5 as 65531), it
    // would put a device that took it out of the program's reach.
    void refusedLogicalNumber_data() {
        QTest::addColumn<QString>("number");
        QTest::newRow("0") << "0";
        QTest::newRow("248") << "248";
        QTest::newRow("-5") << "-5";
    }
    void refusedLogicalNumber() {
        QFETCH(QString, number);
        InputWindow w;
        QVERIFY2(w.open({}), qPrintable(w.sim.error()));
        w.showSettings("TSSetParam");
        w.find<QLineEdit>("EditReadLog")->setText(number);
        w.click("BitBtnWriteLog");
        QCOMPARE(w.messages.texts(),
                 QStringList{"Логический номер должен \nнаходиться в пределах \nот 1 до 247 "});
        QVERIFY(w.sent.isEmpty());

        // The device still answers at its number, and this write is the first request it took.
        w.find<QLineEdit>("EditReadLog")->setText(QStringLiteral("1"));
        w.click("BitBtnWriteLog");
        QVERIFY(w.waitFor([&] { return w.messages.texts().contains(Written); }, 5000));
        QVERIFY(w.waitFor([&] { return w.requestsTaken() >= 1; }, 2000));
        QCOMPARE(w.requestsTaken(), 1);
        QVERIFY2(w.log.contains("01 06 02 04 00 01"), w.log.constData());
    }

    // A calibration value beyond a single float is refused rather than sent as an infinity; the
    // polling goes on and nothing is written.
    void refusedCalibrationValue() {
        InputWindow w;
        QVERIFY2(w.open({"--no-drift"}), qPrintable(w.sim.error()));
        int polls = 0;
        QObject::connect(&w.form->settingsPage()->calibration(),
                         &CalibrationState::calibrationValues, [&] { ++polls; });
        w.showSettings("TSSetMetrol");
        w.click("BitBtnSetNet");
        QVERIFY(w.waitFor([&] { return polls >= 2; }, 10000));

        QTest::mouseDClick(w.find<SevenSegmentDisplay>("StaticTextUcn"), Qt::LeftButton);
        TForm2* dialog = w.form->form2();
        QVERIFY(dialog->isVisible());
        dialog->EditImpValue->setText(QStringLiteral("1e39"));
        QTest::keyClick(dialog->EditImpValue, Qt::Key_Return);
        QCOMPARE(w.messages.texts(), QStringList{"Значение «1e39» вне допустимых пределов"});
        const int until = polls + 3;
        QVERIFY(w.waitFor([&] { return polls >= until; }, 12000));
        QCOMPARE(w.writes(0x10, 1792, 1824), QList<QByteArray>());
        QCOMPARE(w.messages.texts().size(), 1);
        dialog->close();
        QCOMPARE(w.link().noAnswerCount(), quint16(0));
    }

    // A measured current beyond a single float, pasted, is refused by the field, which keeps
    // its value; that value is what is written, not an infinity.
    void refusedMeasuredCurrent() {
        InputWindow w;
        QVERIFY2(w.open({"--outputs-4-20"}), qPrintable(w.sim.error()));
        w.showSettings("TSSetCurrent");
        auto* field = w.find<DecimalSpinEdit>("sDecimalSpinEditCurr1");
        w.click("sBitBtnSetCurr");
        QVERIFY(w.waitFor([&] { return field->text() == QStringLiteral("12.0"); }, 10000));
        // The points can be chosen once the device is in calibration mode and has settled.
        auto* points = w.find<QGroupBox>("sRadioGroupHwCurr");
        QVERIFY(w.waitFor([&] { return points->isEnabled(); }, 10000));
        points->findChildren<QRadioButton*>().at(0)->click();
        QVERIFY(w.waitFor([&] { return field->text() == QStringLiteral("20.0"); }, 10000));
        QVERIFY(w.waitFor([&] { return field->isEnabled(); }, 10000));

        auto* edit = field->findChild<QLineEdit*>();
        edit->selectAll();
        edit->insert(QStringLiteral("1e39"));
        QCOMPARE(field->text(), QStringLiteral("20.0"));
        w.click("sBitBtnEnterCurr1");
        QVERIFY(w.waitFor([&] { return w.handled.contains(15); }, 10000));
        const QList<QByteArray> written = w.writes(0x10, 1920, 1920);
        QCOMPARE(written.size(), 1);
        QCOMPARE(WrittenFloat(written[0]), 20.0f);
        QVERIFY2(w.messages.texts().isEmpty(), qPrintable(w.messages.texts().join('|')));
        w.click("sBitBtnSetCurr");
        QVERIFY(w.waitFor(
            [&] { return !w.form->settingsPage()->sequencer().currentOutputsRunning(); }, 5000));
    }

    // A period above 60000 ms is held to 60000, and the polling runs at that (cut to its low 16
    // bits, 70000 would poll every 4464 ms).
    void pollingPeriodHeldTo60000() {
        InputWindow w;
        QVERIFY2(w.open({}), qPrintable(w.sim.error()));
        w.find<QLineEdit>("EditAuto")->setText(QStringLiteral("70000"));
        w.find<QCheckBox>("CheckBoxAuto")->setChecked(true);
        w.click("BitBtnStart");
        QVERIFY(w.waitFor([&] { return w.statusTexts.contains(Done); }, 5000));
        QCOMPARE(w.text("EditAuto"), QStringLiteral("60000"));
        QCOMPARE(w.form->measurePage()->TimerAuto().interval(), 60000);
        QVERIFY(w.form->measurePage()->TimerAuto().enabled());
        w.click("BitBtnStart"); // stops the polling
    }

    // A port number too big for an int and a parity of 256 are reported as they stand in the
    // file, not taken silently as Comm1 and no parity; the window then reads as usual.
    void portSettingsOutOfRange() {
        InputWindow w;
        w.moreSettings = QStringLiteral("[Соединение]\nПорт = 4294967297\nПаритет = 256\n");
        QVERIFY2(w.open({}), qPrintable(w.sim.error()));
        QCOMPARE(w.messages.texts(),
                 (QStringList{"Ошибочный номер порта: COM 4294967297",
                              "Ошибка в задании контроля четности порта: 256"}));
        QCOMPARE(w.port->portNumber(), 1);
        w.click("BitBtnStart");
        QVERIFY(w.waitFor([&] { return w.statusTexts.contains(Done); }, 5000));
        QCOMPARE(w.link().noAnswerCount(), quint16(0));
    }
};

QTEST_MAIN(InputSimTest)
#include "test_input_sim.moc"
