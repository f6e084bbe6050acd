// Pictures of every page of the main window in every theme, and of the questions asked before
// a write, for reviewing the look:
//   app_screenshots OUTDIR [THEME...]
// or the whole screen with the window on it, showing one page (1, the settings, by default):
//   app_screenshots --screen FILE.png [PAGE]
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
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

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
    const QStringList args = QApplication::arguments().mid(1);
    if (args.isEmpty()) return 2;
    if (args.first() == QStringLiteral("--screen") && args.size() > 1) {
        QTemporaryDir dir;
        tarvik::FakeSerialPort port;
        tarvik::RecordingMessages messages;
        tarvik::TForm1 form(port, messages, dir.filePath(QStringLiteral("Tarvik.ini")));
        form.pages()->setCurrentIndex(args.size() > 2 ? args.at(2).toInt() : 1);
        form.show();
        if (!QTest::qWaitForWindowExposed(&form)) return 1;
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
