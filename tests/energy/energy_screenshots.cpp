// Not a test: pictures of the clock page and the energy page against tarvik-sim, with the
// profiles read into their tables and charts, for the README:
//   energy_screenshots OUTDIR [THEME]        (under xvfb-run when there is no display)
// writes OUTDIR/energy-page.png (both profiles read, the 3-minute chart in front) and
// clock-page.png (the device's clock read, 75 s behind the PC's).
#include "energypage.h"
#include "form1.h"
#include "messages.h"
#include "modbuslink.h"
#include "portresolver.h"
#include "qtserialport.h"
#include "settingspage.h"
#include "simprocess.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvik;

namespace {

// Polls the condition every 20 ms with QTest::qWait, which runs the event loop so port replies get
// handled meanwhile. It tests once more after the loop, so a condition that turns true right at
// the time-out still counts.
template <typename F> bool WaitFor(F done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QTest::qWait(20);
    return done();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvik"));
    // With no output directory the program exits with 2, so this case stays apart from the 1
    // returned when a step fails.
    if (argc < 2) return 2;
    const QDir out(QString::fromLocal8Bit(argv[1]));

    QTemporaryDir dir;
    const QString modbus = dir.filePath(QStringLiteral("modbus"));
    SimProcess sim;
    if (!sim.start(TARVIK_SIM_PATH,
                   {"--history", "6", "--clock-offset", "-75", "--link", modbus})) {
        qWarning("%s", qPrintable(sim.error()));
        return 1;
    }
    const QString iniPath = dir.filePath(QStringLiteral("Tarvik.ini"));
    QFile ini(iniPath);
    if (!ini.open(QIODevice::WriteOnly)) return 1;
    // The settings file must exist before the port and the form are built, because both read it
    // through iniPath.
    ini.write(
        QStringLiteral("[Порты]\nComm1 = %1\n\n[Вид]\nВсеСтраницы = 1\n").arg(modbus).toUtf8());
    ini.close();

    RecordingMessages messages;
    // Each logical port number is turned into a device path through the same settings file, so
    // Comm1 reaches the simulator's link.
    QtSerialPort port([iniPath](int n) { return ResolvePortDevice(n, iniPath); });
    TForm1 form(port, messages, iniPath);
    form.show();
    // The window is grabbed only after it has been shown on screen.
    if (!QTest::qWaitForWindowExposed(&form)) return 1;
    if (argc > 2) form.ChangeSkin(QString::fromLocal8Bit(argv[2]));

    // Returns false if the link is still waiting for a reply 12 s after the button was pressed.
    auto click = [&form](const char* name) {
        form.findChild<QPushButton*>(QLatin1String(name))->click();
        return WaitFor([&form] { return !form.link().awaitingReply(); }, 12000);
    };
    EnergyPage* energy = form.energyPage();
    auto* profiles = energy->findChild<QTabWidget*>(QStringLiteral("sPageControlEn"));
    // The button reads the profile of the tab that is in front, so the tab is chosen first.
    auto readProfile = [&](int tab) {
        profiles->setCurrentIndex(tab);
        form.findChild<QPushButton*>(QStringLiteral("sBitBtn4"))->click();
        return WaitFor([energy] { return !energy->profileReading(); }, 30000);
    };

    form.pages()->setCurrentIndex(TForm1::PageEnergy);
    // With && a failed read skips every read after it. Profile 0 is read last, so its tab stays in
    // front for the picture.
    bool ok = click("sBitBtnReadEnergy") && click("sBitBtnReadClrEnergyTime") && readProfile(1) &&
              readProfile(0);
    // Lets the last replies be drawn before the grab.
    QTest::qWait(300);
    form.grab().save(out.filePath(QStringLiteral("energy-page.png")));

    form.pages()->setCurrentIndex(TForm1::PageSettings);
    form.settingsPage()->PageControlSetAllParam->setCurrentIndex(4);
    ok = ok && click("sBitBtnReadImpuls") && click("sBitBtnReadTime");
    QTest::qWait(300);
    form.grab().save(out.filePath(QStringLiteral("clock-page.png")));
    // The pictures are saved even when a read fails. Any recorded message also counts as a
    // failure, even if every wait ended in time.
    if (!ok || !messages.entries.isEmpty()) {
        qWarning("a read failed: %s", qPrintable(messages.texts().join(QStringLiteral("; "))));
        return 1;
    }
    form.close();
    return 0;
}
