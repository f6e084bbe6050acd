// Not a test: pictures of the calibration sub-pages against tarvik-sim, for looking at them and
// for the README:
//   calibration_screenshots OUTDIR [THEME]        (under xvfb-run when there is no display)
// writes OUTDIR/metrology-four-wire.png and metrology-three-wire.png (the link-up polling),
// value-entry.png (the value-entry window open over the four-wire page) and
// current-outputs.png (a current-output calibration at the middle point). Each is the whole
// screen, so the value-entry window shows where it opens.
#include "form1.h"
#include "form2.h"
#include "messages.h"
#include "modbuslink.h"
#include "portresolver.h"
#include "qtserialport.h"
#include "sequencer.h"
#include "settingspage.h"
#include "sevensegment.h"
#include "simprocess.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvik;

namespace {

template <typename F> bool WaitFor(F done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QTest::qWait(20);
    return done();
}

// The whole screen as the X server has it (ImageMagick's import), or as Qt grabs it.
bool Shoot(const QDir& out, const QString& name) {
    QTest::qWait(400);
    const QString path = out.filePath(name);
    if (QProcess::execute(QStringLiteral("import"), {"-window", "root", path}) == 0) return true;
    return QGuiApplication::primaryScreen()->grabWindow(0).save(path);
}

struct Session {
    QTemporaryDir dir;
    SimProcess sim;
    RecordingMessages messages;
    std::unique_ptr<QtSerialPort> port;
    std::unique_ptr<TForm1> form;

    bool start(const QStringList& options, const char* theme) {
        const QString modbus = dir.filePath(QStringLiteral("modbus"));
        if (!sim.start(TARVIK_SIM_PATH, options + QStringList{"--link", modbus})) {
            qWarning("%s", qPrintable(sim.error()));
            return false;
        }
        const QString iniPath = dir.filePath(QStringLiteral("Tarvik.ini"));
        QFile ini(iniPath);
        if (!ini.open(QIODevice::WriteOnly)) return false;
        ini.write(QStringLiteral("[Порты]\nComm1 = %1\n").arg(modbus).toUtf8());
        ini.close();
        port = std::make_unique<QtSerialPort>(
            [iniPath](int n) { return ResolvePortDevice(n, iniPath); });
        form = std::make_unique<TForm1>(*port, messages, iniPath);
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get())) return false;
        if (theme) form->ChangeSkin(QString::fromLocal8Bit(theme));
        form->pages()->setCurrentIndex(TForm1::PageSettings);
        return true;
    }
    void subPage(const char* name) const {
        QTabWidget* inner = form->settingsPage()->PageControlSetAllParam;
        inner->setCurrentWidget(form->findChild<QWidget*>(QLatin1String(name)));
    }
    void click(const char* name) const {
        form->findChild<QPushButton*>(QLatin1String(name))->click();
    }
    // The link-up polls and the displays show the device's values.
    bool linkUp() {
        subPage("TSSetMetrol");
        int polls = 0;
        QObject::connect(&form->settingsPage()->calibration(), &CalibrationState::calibrationValues,
                         [&polls] { ++polls; });
        click("BitBtnSetNet");
        return WaitFor([&] { return polls >= 3; }, 15000);
    }
    ~Session() {
        form.reset();
        port.reset();
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvik"));
    // The calibration records of the pictures' run stay out of the user's data folder.
    QStandardPaths::setTestModeEnabled(true);
    if (argc < 2) return 2;
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const char* theme = argc > 2 ? argv[2] : nullptr;
    bool ok = true;
    {
        Session s;
        ok = s.start({"--no-drift"}, theme) && s.linkUp() &&
             Shoot(out, QStringLiteral("metrology-four-wire.png"));
        if (ok) {
            auto* display =
                s.form->findChild<SevenSegmentDisplay*>(QStringLiteral("StaticTextUbn"));
            QTest::mouseDClick(display, Qt::LeftButton);
            ok = WaitFor([&] { return s.form->form2()->isVisible(); }, 3000) &&
                 Shoot(out, QStringLiteral("value-entry.png"));
            s.form->form2()->close();
        }
        if (ok) {
            s.subPage("TSSetCurrent");
            s.click("sBitBtnSetCurr");
            // Calibrating, with the device at its point: the controls are no longer locked.
            auto* group = s.form->findChild<QWidget*>(QStringLiteral("sRadioGroupHwCurr"));
            ok = WaitFor(
                     [&] {
                         return s.form->settingsPage()->sequencer().currentOutputsRunning() &&
                                group->isEnabled();
                     },
                     8000) &&
                 Shoot(out, QStringLiteral("current-outputs.png"));
            s.click("sBitBtnSetCurr");
            QTest::qWait(1500);
        }
    }
    if (ok) {
        Session s;
        ok = s.start({"--no-drift", "--three-wire", "--voltage-transformer", "10000/100",
                      "--current-transformer", "200/5"},
                     theme) &&
             s.linkUp() && Shoot(out, QStringLiteral("metrology-three-wire.png"));
    }
    return ok ? 0 : 1;
}
