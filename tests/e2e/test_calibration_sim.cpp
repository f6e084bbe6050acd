// The calibration on the real serial port against tarvik-sim: a channel calibrated by "Ввод" and
// by the value-entry window, a value the device refuses, power trims answered and unanswered,
// and a current-output calibration from its start to its stop.
#include "calibrationstate.h"
#include "decimalspinedit.h"
#include "form2.h"
#include "frames.h"
#include "livewindow.h"
#include "sequencer.h"
#include "settingspage.h"
#include "sevensegment.h"
#include "spinbutton.h"

#include <QAbstractSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

using namespace tarvik;

namespace {

const QString Refused = QStringLiteral("Данные в запросе являются недопустимой величиной");

struct CalibrationWindow : LiveWindow {
    int polls = 0;
    QList<QByteArray> sent; // every frame written since the start
    QList<quint8> handled;  // the kind of every reply handled

    bool open(const QStringList& options, const char* subPage) {
        if (!start(options)) return false;
        QObject::connect(&link(), &ModbusLink::frameSent,
                         [this](const QDateTime&, const QByteArray& f) { sent << f; });
        QObject::connect(&link(), &ModbusLink::replyHandled,
                         [this](quint8 kind) { handled << kind; });
        QObject::connect(&form->settingsPage()->calibration(), &CalibrationState::calibrationValues,
                         [this] { ++polls; });
        form->pages()->setCurrentIndex(TForm1::PageSettings);
        form->settingsPage()->PageControlSetAllParam->setCurrentWidget(find(subPage));
        return true;
    }
    Sequencer& sequencer() const { return form->settingsPage()->sequencer(); }
    QString shown(const char* label) const { return find<QLabel>(label)->text(); }
    void click(const char* button) const { find<QPushButton>(button)->click(); }
    // The link-up polls: the displays show the device's values.
    bool linkedUp() {
        click("BitBtnSetNet");
        return waitFor([this] { return polls >= 2; }, 10000);
    }
    // `more` further polls answered.
    bool polled(int more) {
        const int until = polls + more;
        return waitFor([&] { return polls >= until; }, 4000 * more);
    }
    // Frames written with this function code to this register.
    int count(quint8 function, quint16 reg) const {
        return int(std::count_if(sent.begin(), sent.end(), [&](const QByteArray& f) {
            return f.size() > 4 && quint8(f[1]) == function &&
                   (quint8(f[2]) << 8 | quint8(f[3])) == reg;
        }));
    }
};

} // namespace

class CalibrationSimTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // "Ввод" beside Ub tells the device its nominal 57.735 V; the value-entry window then sets
    // Uc to 57.5 V; a value 40 % off is refused once, and the polling goes on under the box.
    void phaseVoltages() {
        CalibrationWindow w;
        QVERIFY2(w.open({"--no-drift"}, "TSSetMetrol"), qPrintable(w.sim.error()));
        QVERIFY(w.linkedUp());
        QVERIFY(w.shown("StaticTextUbn") != QStringLiteral("57.735"));
        w.click("Button3Ubn");
        QVERIFY2(w.waitFor([&] { return w.shown("StaticTextUbn") == "57.735"; }, 8000),
                 qPrintable(w.shown("StaticTextUbn")));

        auto* display = w.find<SevenSegmentDisplay>("StaticTextUcn");
        QTest::mouseDClick(display, Qt::LeftButton);
        TForm2* dialog = w.form->form2();
        QVERIFY(dialog->isVisible());
        QVERIFY(!w.form->isEnabled());
        QCOMPARE(dialog->EditImpValue->text(), display->text());
        dialog->EditImpValue->setText(QStringLiteral("57.5"));
        QTest::keyClick(dialog->EditImpValue, Qt::Key_Return);
        QVERIFY2(w.waitFor([&] { return display->text() == "57.500"; }, 8000),
                 qPrintable(display->text()));

        // The refusal's box stays open a while, as a real one does: ticks go on under it.
        w.messages.holdMs = 2500;
        dialog->EditImpValue->setText(QStringLiteral("80"));
        QTest::keyClick(dialog->EditImpValue, Qt::Key_Return);
        QVERIFY(w.waitFor([&] { return !w.messages.texts().isEmpty(); }, 8000));
        QVERIFY(w.polled(3));
        QCOMPARE(w.messages.texts(), QStringList{Refused});
        QCOMPARE(w.count(0x10, 1800), 2); // 57.5 and 80, each once
        QCOMPARE(display->text(), QStringLiteral("57.500"));
        dialog->close();
        QVERIFY(w.form->isEnabled());
        QCOMPARE(w.link().noAnswerCount(), quint16(0));
    }

    // A wide trim of phase A moves Pa by a step; a trim whose reply is lost still moves it, the
    // polling resumes after the time-out, and the trim is not sent again.
    void powerTrims() {
        CalibrationWindow w;
        // The device answers request 10 and its multiples with silence.
        QVERIFY2(w.open({"--no-drift", "--drop-every", "10"}, "TSSetMetrol"),
                 qPrintable(w.sim.error()));
        QVERIFY(w.linkedUp()); // requests 1..4: scheme, ratios, two polls
        // Clicked between the reply to request `n` - 1 and the next tick: the trim is request n.
        auto trimAs = [&](int n) {
            if (!w.waitFor([&] { return w.sent.size() == n - 1 && !w.link().awaitingReply(); },
                           12000))
                return false;
            w.find<SpinButton>("UpDownPa1")->upButton()->click();
            return true;
        };
        const QString before = w.shown("StaticTextPa");
        QVERIFY(trimAs(5));
        QVERIFY(w.waitFor([&] { return w.shown("StaticTextPa") != before; }, 8000));
        const QString once = w.shown("StaticTextPa");
        QVERIFY(trimAs(10)); // its reply is dropped
        QVERIFY(w.waitFor([&] { return w.link().noAnswerCount() == 1; }, 8000));
        QVERIFY(w.polled(2));
        QVERIFY(w.shown("StaticTextPa") != once);
        QCOMPARE(w.count(0x06, 640), 2);
        QCOMPARE(w.find<QPushButton>("BitBtnSetNet")->text(), QStringLiteral("   Стоп"));
        QVERIFY(w.messages.texts().isEmpty());
    }

    // A current-output calibration on a 4…20 mA device: start, a trim at the middle point, the
    // upper point with a measured current, the lower point, the store and the stop. The device
    // reports its calibration mode in 532 as the sequencer polls it.
    void currentOutputs() {
        CalibrationWindow w;
        QVERIFY2(w.open({"--outputs-4-20"}, "TSSetCurrent"), qPrintable(w.sim.error()));
        int mode = -1;
        QObject::connect(&w.link(), &ModbusLink::replyHandled, [&](quint8 kind) {
            if (kind == 34) mode = quint8(w.link().lastReply()[4]);
        });
        auto field = [&](int output) {
            return w
                .find<QAbstractSpinBox>(
                    qPrintable(QStringLiteral("sDecimalSpinEditCurr%1").arg(output)))
                ->text();
        };
        // A point is chosen once the group is free: not while a write is on its way.
        auto point = [&](int index) {
            auto* group = w.find<QGroupBox>("sRadioGroupHwCurr");
            if (!w.waitFor([&] { return group->isEnabled(); }, 10000)) return false;
            group->findChildren<QRadioButton*>().at(index)->click();
            return true;
        };
        auto acknowledged = [&](quint16 reg, int times = 1) {
            return w.waitFor(
                [&] { return w.count(0x06, reg) >= times && !w.link().awaitingReply(); }, 10000);
        };

        w.click("sBitBtnSetCurr");
        QVERIFY(w.waitFor([&] { return mode == 2; }, 10000));
        QCOMPARE(field(1), QStringLiteral("12.0"));
        QVERIFY(!w.form->exitButton()->isEnabled());

        w.find<SpinButton>("sUpDownCurr1")->upButton()->click();
        QVERIFY(acknowledged(642));

        QVERIFY(point(0));
        QVERIFY(w.waitFor([&] { return mode == 1; }, 10000));
        QCOMPARE(field(2), QStringLiteral("20.0"));
        w.find<DecimalSpinEdit>("sDecimalSpinEditCurr1")->setText(QStringLiteral("20.006"));
        w.click("sBitBtnEnterCurr1");
        QVERIFY(w.waitFor([&] { return w.handled.contains(15); }, 10000));

        QVERIFY(point(2));
        QVERIFY(w.waitFor([&] { return mode == 3; }, 10000));
        w.click("BitBtnSeveHwCurrInfo");
        QVERIFY(acknowledged(767));

        const int modeWrites = w.count(0x06, 766);
        w.click("sBitBtnSetCurr");
        QVERIFY(acknowledged(766, modeWrites + 1));
        QCOMPARE(w.sent.last(), WithCrc(Hex("01 06 02 FE 00 00")));
        QCOMPARE(w.find<QPushButton>("sBitBtnSetCurr")->text(), QStringLiteral("   Старт"));
        QVERIFY(w.form->exitButton()->isEnabled());
        QVERIFY(!w.sequencer().currentOutputsRunning());
        QTest::qWait(2500); // the timer stays off: nothing more is sent
        QCOMPARE(w.sent.last(), WithCrc(Hex("01 06 02 FE 00 00")));
        QVERIFY2(w.messages.texts().isEmpty(), qPrintable(w.messages.texts().join('|')));
        QCOMPARE(w.link().noAnswerCount(), quint16(0));
    }
};

QTEST_MAIN(CalibrationSimTest)
#include "test_calibration_sim.moc"
