// Pictures of every page of the main window in every theme, and of the questions asked before
// a write, for reviewing the look:
//   app_screenshots OUTDIR [THEME...]
// or the whole screen with the window on it, showing one page (1, the settings, by default;
// the hidden ones shown too) or a tool window opened beside it:
//   app_screenshots --screen FILE.png [PAGE|monitor|record|scan|profile|records]
// Runs on any display (xvfb-run is enough); the window talks to an in-memory port.
#include "fakeserialport.h"
#include "form1.h"
#include "messageboxes.h"
#include "messages.h"
#include "themes.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <map>

namespace {

// The boxes recorded, the questions shown as the program shows them, photographed and
// cancelled.
class PhotographedQuestions : public tarvik::RecordingMessages {
public:
    explicit PhotographedQuestions(const QDir& out) : out_(out) {}
    bool question(const QString& text, const QString& act) override {
        const QString file = out_.filePath(QStringLiteral("question-%1.png").arg(++count_));
        QTimer::singleShot(300, [file] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                box->grab().save(file);
                box->close();
            }
        });
        return boxes_.question(text, act);
    }

private:
    QDir out_;
    int count_ = 0;
    tarvik::MessageBoxes boxes_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvik"));
    // The calibration records of the user's own devices stay out of the pictures.
    QStandardPaths::setTestModeEnabled(true);
    const QStringList args = QApplication::arguments().mid(1);
    if (args.isEmpty()) return 2;
    if (args.first() == QStringLiteral("--screen") && args.size() > 1) {
        const std::map<QString, void (tarvik::TForm1::*)()> tools{
            {QStringLiteral("monitor"), &tarvik::TForm1::ShowTrafficMonitor},
            {QStringLiteral("record"), &tarvik::TForm1::ShowRecordWindow},
            {QStringLiteral("scan"), &tarvik::TForm1::ShowBusScan},
            {QStringLiteral("profile"), &tarvik::TForm1::ShowProfileWindow},
            {QStringLiteral("records"), &tarvik::TForm1::ShowCalibrationRecords},
        };
        QTemporaryDir dir;
        tarvik::FakeSerialPort port;
        tarvik::RecordingMessages messages;
        tarvik::TForm1 form(port, messages, dir.filePath(QStringLiteral("Tarvik.ini")));
        form.ShowHiddenPages();
        const QString view = args.value(2, QStringLiteral("1"));
        const auto tool = tools.find(view);
        form.pages()->setCurrentIndex(tool != tools.end() ? 0 : view.toInt());
        form.show();
        if (!QTest::qWaitForWindowExposed(&form)) return 1;
        if (tool != tools.end()) (form.*tool->second)();
        QTest::qWait(300);
        return form.screen()->grabWindow(0).save(args.at(1)) ? 0 : 1;
    }
    const QDir out(args.first());
    const QStringList themes = args.size() > 1 ? args.mid(1) : tarvik::ThemeNames();

    QTemporaryDir dir;
    tarvik::FakeSerialPort port;
    PhotographedQuestions messages(out);
    tarvik::TForm1 form(port, messages, dir.filePath(QStringLiteral("Tarvik.ini")));
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return 1;
    for (const QString& theme : themes) {
        form.ChangeSkin(theme);
        for (int page = 0; page < form.pages()->count(); ++page) {
            if (!form.pages()->isTabVisible(page)) continue;
            form.pages()->setCurrentIndex(page);
            QTest::qWait(50);
            QString name = theme;
            name.remove(QStringLiteral(" (internal)")).replace(QLatin1Char(' '), QLatin1Char('_'));
            form.grab().save(out.filePath(QStringLiteral("%1-%2.png").arg(name).arg(page)));
        }
    }
    // The theme list opened in the banner.
    form.pages()->setCurrentIndex(0);
    form.sBitBtn1Click();
    QTest::qWait(50);
    form.grab().save(out.filePath(QStringLiteral("theme-list.png")));
    form.sBitBtn1Click();

    // The questions: a save of the scheme nobody read, and the clearing of the energy.
    form.ShowHiddenPages();
    form.pages()->setCurrentIndex(tarvik::TForm1::PageSettings);
    QTest::qWait(100);
    form.grab().save(out.filePath(QStringLiteral("all-pages-settings.png")));
    form.findChild<QPushButton*>(QStringLiteral("BitBtnSaveSchKp"))->click();
    form.pages()->setCurrentIndex(tarvik::TForm1::PageEnergy);
    form.findChild<QPushButton*>(QStringLiteral("sBitBtnEnClear"))->click();
    return 0;
}
