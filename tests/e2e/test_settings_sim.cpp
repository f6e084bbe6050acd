// The settings page on the real serial port against tarvik-sim: the read-out, a new logical
// number, the device number, the link-up, and replies handled while a box is open.
#include "livewindow.h"
#include "sequencer.h"
#include "settingspage.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include <csignal>

using namespace tarvik;

namespace {

const QString Written = QStringLiteral("Информация записана ");

struct SettingsWindow : LiveWindow {
    bool open(const QStringList& options) {
        if (!start(options)) return false;
        form->pages()->setCurrentIndex(TForm1::PageSettings);
        return true;
    }
    Sequencer& sequencer() const { return form->settingsPage()->sequencer(); }
    QString shown(const char* name) const {
        if (auto* label = form->findChild<QLabel*>(QLatin1String(name))) return label->text();
        if (auto* combo = form->findChild<QComboBox*>(QLatin1String(name)))
            return combo->currentText();
        return text(name);
    }
    void click(const char* button) const { find<QPushButton>(button)->click(); }
    // The read-out's chain has ended: the setpoints are in and its timer is off.
    bool readOut() {
        click("BitBtnMainParam");
        return waitFor(
            [this] {
                return !shown("ITEUstMin02").isEmpty() && !sequencer().TimerSetAuto().enabled();
            },
            8000);
    }
    bool settled() {
        return waitFor([this] { return !link().awaitingReply(); }, 5000);
    }
};

} // namespace

class SettingsSimTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // Every field of the identity and communication groups and of the indication sub-page gets
    // the simulator's value.
    void readOutFillsEveryField() {
        SettingsWindow w;
        QVERIFY2(w.open({"--device-number", "12345678", "--program-version", "23", "--three-wire",
                         "--outputs-4-20"}),
                 qPrintable(w.sim.error()));
        QVERIFY(w.readOut());
        const struct {
            const char* control;
            const char* value;
        } expected[] = {
            {"StaticTextVersDev", "Tarvik"},
            {"StaticTextVersPrg", "23"},
            {"StaticTextNumMeasureParam", "31"},
            {"StaticTextSchInp", "трехпроводная"},
            {"EditReadLog", "1"},
            {"ComboBoxBaudComA", "9600"},
            {"sComboBoxStatComB", "Информ."},
            {"ComboBoxBaudComB", "9600"},
            {"EditNumDev", "12345678"},
            {"ComboBoxBrightness", "максимальная"},
            {"ComboBoxIndParam0", "Напряжение  Ua"},
            {"ComboBoxIndParam1", "Ток  Ia"},
            {"ComboBoxIndParam2", "Мощность активная суммарная  P"},
            {"ITEUstMax00", "130"},
            {"ITEUstMin00", "0"},
            {"ITEUstMax01", "120"},
            {"ITEUstMin01", "0"},
            {"ITEUstMax02", "120"},
            {"ITEUstMin02", "-120"},
        };
        for (const auto& e : expected)
            QCOMPARE(w.shown(e.control), QString::fromUtf8(e.value));
        // "Информ." on the second port: its speed cannot be written.
        QVERIFY(w.find("sComboBoxStatComB")->isEnabled());
        QVERIFY(!w.find("ComboBoxBaudComB")->isEnabled());
        QVERIFY(w.messages.texts().isEmpty());
        QCOMPARE(w.link().noAnswerCount(), quint16(0));
    }

    // The device takes logical number 5 and answers there from then on; the program follows.
    void newLogicalNumberThenReadAgain() {
        SettingsWindow w;
        QVERIFY2(w.open({}), qPrintable(w.sim.error()));
        w.find<QLineEdit>("EditReadLog")->setText(QStringLiteral("5"));
        w.click("BitBtnWriteLog");
        QVERIFY(w.waitFor([&] { return w.messages.texts().contains(Written); }, 5000));
        QCOMPARE(w.form->linkControls(TForm1::PageMeasure).address->text(), QStringLiteral("5"));
        QCOMPARE(w.form->linkControls(TForm1::PageSettings).address->text(), QStringLiteral("5"));
        QCOMPARE(w.form->linkControls(TForm1::PageEnergy).address->text(), QStringLiteral("5"));
        QVERIFY(w.settled());
        w.find<QLineEdit>("EditReadLog")->clear();
        QVERIFY(w.readOut());
        QCOMPARE(w.shown("EditReadLog"), QStringLiteral("5"));
        QCOMPARE(w.link().noAnswerCount(), quint16(0));
        QCOMPARE(w.messages.texts(), QStringList{Written});
    }

    // Written and read back, the device number is the same number.
    void deviceNumberRoundTrip() {
        SettingsWindow w;
        QVERIFY2(w.open({}), qPrintable(w.sim.error()));
        w.find<QLineEdit>("EditNumDev")->setText(QStringLiteral("123456"));
        w.click("BitBtnSaveNumDev");
        QVERIFY(w.waitFor([&] { return w.messages.texts().contains(Written); }, 5000));
        QVERIFY(w.settled());
        QVERIFY(w.readOut());
        QCOMPARE(w.shown("EditNumDev"), QStringLiteral("123456"));
        QCOMPARE(w.messages.texts(), QStringList{Written});
    }

    // A write made while the read-out runs: its box stays open for a while, the chain's
    // requests and replies go on underneath it, none is lost.
    void repliesWhileABoxIsOpen() {
        SettingsWindow w;
        QVERIFY2(w.open({"--wire-baud", "9600"}), qPrintable(w.sim.error()));
        w.messages.holdMs = 2500;
        w.click("BitBtnMainParam");
        QVERIFY(w.waitFor([&] { return w.find("sComboBoxStatComB")->isEnabled(); }, 5000));
        w.find<QLineEdit>("EditNumDev")->setText(QStringLiteral("777"));
        w.click("BitBtnSaveNumDev");
        QVERIFY(w.waitFor([&] { return !w.shown("ITEUstMin02").isEmpty(); }, 8000));
        QCOMPARE(w.messages.texts(), QStringList{Written});
        QCOMPARE(w.link().noAnswerCount(), quint16(0));
        QCOMPARE(w.link().crcErrorCount(), quint16(0));
        QCOMPARE(w.shown("EditNumDev"), QStringLiteral("777"));
        QVERIFY(!w.sequencer().TimerSetAuto().enabled());
    }

    // The link-up reads the scheme and the transformer values, polls, and ends by itself when
    // the device goes away, giving the pages back.
    void linkUpPollsAndStopsWhenTheDeviceGoes() {
        SettingsWindow w;
        QVERIFY2(w.open({"--three-wire", "--voltage-transformer", "10000/100"}),
                 qPrintable(w.sim.error()));
        QTabWidget* inner = w.form->settingsPage()->PageControlSetAllParam;
        inner->setCurrentWidget(w.find("TSSetMetrol"));
        int polls = 0;
        QObject::connect(&w.form->settingsPage()->calibration(),
                         &CalibrationState::calibrationValues, [&] { ++polls; });
        auto* button = w.find<QPushButton>("BitBtnSetNet");
        button->click();
        QVERIFY(w.waitFor([&] { return polls >= 3; }, 10000));
        QCOMPARE(button->text(), QStringLiteral("   Стоп"));
        QVERIFY(!w.find("PageControl2or3Elem")->isHidden());
        QCOMPARE(w.shown("ComboBoxSetSch"), QStringLiteral("трехпроводная"));
        QCOMPARE(w.shown("ComboBoxMaxValU"), QStringLiteral("10000"));
        QCOMPARE(w.shown("ComboBoxMaxValI"), QStringLiteral("5.0"));
        QVERIFY(!w.form->pages()->isTabEnabled(TForm1::PageMeasure));
        QVERIFY(!w.form->exitButton()->isEnabled());
        QCOMPARE(w.link().noAnswerCount(), quint16(0));

        w.sim.stop();
        QVERIFY(w.waitFor([&] { return button->text() == QStringLiteral("   Старт"); }, 15000));
        QVERIFY(!w.sequencer().linkUpRunning());
        QVERIFY(!w.sequencer().TimerSetAuto().enabled());
        QVERIFY(w.find("PageControl2or3Elem")->isHidden());
        QVERIFY(w.form->pages()->isTabEnabled(TForm1::PageMeasure));
        QVERIFY(w.form->exitButton()->isEnabled());
        QTest::qWait(1500); // ticks that would have sent again
        QVERIFY2(w.messages.texts().size() <= 1, qPrintable(w.messages.texts().join('|')));
    }

    // The device stops answering while polled (its line stays): every poll is sent once and
    // waits for its time-out, never sent again while it is awaited; the tenth time-out ends the
    // link-up.
    void linkUpEndsAfterTenTimeOuts() {
        SettingsWindow w;
        QVERIFY2(w.open({}), qPrintable(w.sim.error()));
        w.form->settingsPage()->PageControlSetAllParam->setCurrentWidget(w.find("TSSetMetrol"));
        auto* button = w.find<QPushButton>("BitBtnSetNet");
        button->click();
        QVERIFY(w.waitFor([&] { return !w.find("PageControl2or3Elem")->isHidden(); }, 5000));
        QVERIFY(w.settled());

        int sent = 0;
        QObject::connect(&w.link(), &ModbusLink::frameSent, [&] { ++sent; });
        ::kill(pid_t(w.sim.pid()), SIGSTOP);
        QVERIFY(w.waitFor([&] { return button->text() == QStringLiteral("   Старт"); }, 60000));
        ::kill(pid_t(w.sim.pid()), SIGCONT);
        QCOMPARE(int(w.link().noAnswerCount()), 10);
        // One poll per time-out (one more if a poll was answered just before the stop); a tick
        // that sent while a poll was awaited would have sent about three per time-out.
        QVERIFY2(sent == 10 || sent == 11, qPrintable(QString::number(sent)));
        QVERIFY(w.form->pages()->isTabEnabled(TForm1::PageMeasure));
        QVERIFY(w.messages.texts().isEmpty());
    }
};

QTEST_MAIN(SettingsSimTest)
#include "test_settings_sim.moc"
