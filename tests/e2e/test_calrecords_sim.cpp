// The calibration records on the real serial port against tarvik-sim: a metrology run and a
// current-output run leave their steps in the log of the device, with the readings before and
// after and the store marked; the window exports them as a PDF protocol whose text names the
// device and the channels; a log that cannot be written is said once, and the calibration goes
// on.
#include "calibrationlog.h"
#include "calibrationrecorder.h"
#include "calibrationrecordswindow.h"
#include "calibrationstate.h"
#include "decimalspinedit.h"
#include "livewindow.h"
#include "settingspage.h"
#include "spinbutton.h"

#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QToolButton>

using namespace tarvik;

namespace {

constexpr quint32 SimDeviceNumber = 4205117;

struct RecordsWindow : LiveWindow {
    int polls = 0;
    QString logFolder = dir.filePath(QStringLiteral("calibration"));

    bool open(const QStringList& options) {
        if (!start(options)) return false;
        form->calibrationRecorder().setLog(CalibrationLog(logFolder));
        QObject::connect(&form->settingsPage()->calibration(), &CalibrationState::calibrationValues,
                         [this] { ++polls; });
        form->pages()->setCurrentIndex(TForm1::PageSettings);
        return true;
    }
    void subPage(const char* name) {
        form->settingsPage()->PageControlSetAllParam->setCurrentWidget(find(name));
    }
    void click(const char* button) const { find<QPushButton>(button)->click(); }
    QString shown(const char* label) const { return find<QLabel>(label)->text(); }
    bool polled(int more) {
        const int until = polls + more;
        return waitFor([&] { return polls >= until; }, 4000 * more);
    }
    // The read-out of the main parameters: the device number becomes known.
    bool readOut() {
        subPage("TSSetParam");
        click("BitBtnMainParam");
        return waitFor(
            [this] {
                return !text("EditNumDev").isEmpty() && !link().awaitingReply() &&
                       find<QPushButton>("BitBtnMainParam")->isEnabled();
            },
            15000);
    }
    CalibrationLogReading log() const {
        return CalibrationLog::read(CalibrationLog(logFolder).pathFor({SimDeviceNumber, 1}));
    }
};

} // namespace

class CalibrationRecordsSimTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale::c());
        QStandardPaths::setTestModeEnabled(true);
    }

    // "Ввод" beside Ub and a wide trim of Pa, then "Сохранить изменения:" and the stop: two
    // steps in the device's log, stored; the protocol names the device and the channels.
    void metrologyRunIsRecordedAndPrinted() {
        RecordsWindow w;
        QVERIFY2(w.open({"--no-drift", "--device-number", QString::number(SimDeviceNumber)}),
                 qPrintable(w.sim.error()));
        QVERIFY(w.readOut());
        QCOMPARE(w.text("EditNumDev"), QString::number(SimDeviceNumber));

        w.subPage("TSSetMetrol");
        w.click("BitBtnSetNet");
        QVERIFY(w.waitFor([&] { return w.polls >= 2; }, 10000));
        const QString before = w.shown("StaticTextUbn");
        QVERIFY(before != QStringLiteral("57.735"));
        w.click("Button3Ubn");
        QVERIFY(w.waitFor([&] { return w.shown("StaticTextUbn") == "57.735"; }, 8000));
        QVERIFY(w.waitFor([&] { return w.log().records.size() == 1; }, 8000));

        QVERIFY(w.waitFor([&] { return w.find<SpinButton>("UpDownPa1")->isEnabled(); }, 8000));
        w.find<SpinButton>("UpDownPa1")->upButton()->click();
        QVERIFY(w.waitFor([&] { return w.log().records.size() == 2; }, 10000));

        w.click("BitBtnSeveSetInfo");
        QVERIFY(w.waitFor([&] { return w.log().records.value(0).stored; }, 10000));
        w.click("BitBtnSetNet"); // stop
        QVERIFY(w.waitFor([&] { return !w.form->settingsPage()->linkUpRunning(); }, 5000));

        const CalibrationLogReading reading = w.log();
        QVERIFY(reading.damagedLines.isEmpty());
        QCOMPARE(reading.records.size(), 2);
        const CalibrationRecord& ub = reading.records[0];
        QCOMPARE(ub.device.number, std::optional<quint32>(SimDeviceNumber));
        QCOMPARE(ub.device.address, 1);
        QCOMPARE(ub.step.channel, QStringLiteral("Ub, В"));
        QCOMPARE(ub.step.reference, std::optional<double>(57.73502));
        // The display shows the first six characters of the reading.
        QVERIFY(ub.step.before && qAbs(*ub.step.before - before.toDouble()) < 0.001);
        QVERIFY(ub.step.after && qAbs(*ub.step.after - 57.73502) < 0.001);
        QVERIFY(ub.deviation() && qAbs(*ub.deviation()) < 0.01);
        const CalibrationRecord& pa = reading.records[1];
        QCOMPARE(pa.step.channel, QStringLiteral("Pa, Вт"));
        QVERIFY(!pa.step.reference);
        QVERIFY(pa.step.before && pa.step.after && *pa.step.after != *pa.step.before);
        QVERIFY(ub.stored && pa.stored);
        QCOMPARE(ub.session, pa.session);
        QVERIFY(w.messages.texts().isEmpty());

        // The window of the banner's "Протокол": the device's log, its two steps, the PDF.
        w.form->calibrationRecordsButton()->click();
        CalibrationRecordsWindow* records = w.form->calibrationRecordsWindow();
        QVERIFY(records && records->isVisible());
        QCOMPARE(records->currentLog(), CalibrationLog(w.logFolder).pathFor({SimDeviceNumber, 1}));
        QCOMPARE(records->findChild<QTableWidget*>("TableCalibrationRecords")->rowCount(), 2);
        const QString pdf = w.dir.filePath(QStringLiteral("protocol.pdf"));
        records->setPdfPathChooser([&] { return pdf; });
        records->findChild<QPushButton*>("ButtonCalibrationPdf")->click();
        QVERIFY(QFileInfo(pdf).size() > 0);
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (pdftotext.isEmpty())
            QSKIP("pdftotext is not installed (scripts/install-deps.sh installs poppler-utils): "
                  "the text of the PDF protocol is not checked");
        QProcess reader;
        reader.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(reader.waitForFinished(20000));
        QCOMPARE(reader.exitCode(), 0);
        const QString text = QString::fromUtf8(reader.readAllStandardOutput());
        QVERIFY2(text.contains(QStringLiteral("Протокол калибровки")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("№ %1").arg(SimDeviceNumber)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Ub, В")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Pa, Вт")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Подпись:")), qPrintable(text));
    }

    // A current-output run: a trim at the middle point and a measured current at the upper
    // point, then the store: both steps recorded with the output and its point, stored.
    void currentOutputRunIsRecorded() {
        RecordsWindow w;
        QVERIFY2(w.open({"--outputs-4-20", "--device-number", QString::number(SimDeviceNumber)}),
                 qPrintable(w.sim.error()));
        QVERIFY(w.readOut());
        w.subPage("TSSetCurrent");
        auto* group = w.find<QGroupBox>("sRadioGroupHwCurr");
        w.click("sBitBtnSetCurr");
        QVERIFY(w.waitFor([&] { return group->isEnabled(); }, 10000));
        w.find<SpinButton>("sUpDownCurr2")->upButton()->click();
        QVERIFY(w.waitFor([&] { return w.log().records.size() == 1; }, 10000));
        QVERIFY(w.waitFor([&] { return group->isEnabled(); }, 10000));
        group->findChildren<QRadioButton*>().at(0)->click(); // upper point
        QVERIFY(w.waitFor(
            [&] {
                return group->isEnabled() && w.find<QPushButton>("sBitBtnEnterCurr1")->isEnabled();
            },
            10000));
        w.find<DecimalSpinEdit>("sDecimalSpinEditCurr1")->setText(QStringLiteral("20.006"));
        w.click("sBitBtnEnterCurr1");
        QVERIFY(w.waitFor([&] { return w.log().records.size() == 2; }, 10000));
        QVERIFY(w.waitFor([&] { return group->isEnabled(); }, 10000));
        w.click("BitBtnSeveHwCurrInfo");
        QVERIFY(w.waitFor([&] { return w.log().records.value(0).stored; }, 15000));
        w.click("sBitBtnSetCurr"); // stop

        const CalibrationLogReading reading = w.log();
        QCOMPARE(reading.records.size(), 2);
        const CalibrationRecord& trim = reading.records[0];
        QCOMPARE(trim.step.channel, QStringLiteral("Токовый выход 2 (средний предел), мА"));
        QCOMPARE(trim.step.action, QStringLiteral("подстройка вверх × 1"));
        QVERIFY(!trim.step.reference && !trim.step.before && !trim.step.after);
        const CalibrationRecord& measured = reading.records[1];
        QCOMPARE(measured.step.channel, QStringLiteral("Токовый выход 1 (верхний предел), мА"));
        QCOMPARE(measured.step.reference, std::optional<double>(20.006));
        QVERIFY(!measured.step.before && !measured.step.after);
        QVERIFY(trim.stored && measured.stored);
        QVERIFY2(w.messages.texts().isEmpty(), qPrintable(w.messages.texts().join('|')));
    }

    // The log's folder cannot be made: one box says so, and the calibration goes on.
    void unwritableLogIsSaidOnceAndCalibrationGoesOn() {
        RecordsWindow w;
        QVERIFY2(w.open({"--no-drift"}), qPrintable(w.sim.error()));
        QFile blocker(w.dir.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        w.form->calibrationRecorder().setLog(CalibrationLog(blocker.fileName() + "/calibration"));
        // The box stays open a while, as a real one does: polls come in under it.
        w.messages.holdMs = 1500;
        w.subPage("TSSetMetrol");
        w.click("BitBtnSetNet");
        QVERIFY(w.waitFor([&] { return w.polls >= 2; }, 10000));
        w.click("Button3Ubn");
        QVERIFY(w.waitFor([&] { return !w.messages.texts().isEmpty(); }, 10000));
        QVERIFY(w.waitFor([&] { return w.find<QPushButton>("Button3Uan")->isEnabled(); }, 8000));
        w.click("Button3Uan");
        QVERIFY(w.waitFor([&] { return w.shown("StaticTextUan") == "57.735"; }, 8000));
        QVERIFY(w.polled(2));
        QCOMPARE(w.messages.texts().size(), 1);
        QVERIFY2(
            w.messages.texts().first().startsWith(QStringLiteral("Протокол калибровки не записан")),
            qPrintable(w.messages.texts().first()));
        QVERIFY(w.form->settingsPage()->linkUpRunning());
    }
};

QTEST_MAIN(CalibrationRecordsSimTest)
#include "test_calrecords_sim.moc"
