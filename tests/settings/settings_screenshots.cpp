// Pictures of the scheme group during a save and of the indication settings, with the window on
// a real port, for a look at the result:
//   settings_screenshots OUTDIR
// The ports come from the settings file of $TARVIK_INI, as for the program (Comm1 the Modbus
// line); tests/settings/screenshots.sh sets it up with tarvik-sim under Xvfb. The pictures are
// taken of the screen with ImageMagick's import, the window at (100, 50).
#include "form1.h"
#include "messageboxes.h"
#include "portresolver.h"
#include "qtserialport.h"
#include "settingspage.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace tarvik;

namespace {

QString outDir;

void shoot(const QString& name, bool wholeScreen = false) {
    QStringList args{"-window", "root"};
    if (!wholeScreen)
        args << "-crop"
             << "846x630+100+50"
             << "+repage";
    QProcess::execute(QStringLiteral("import"), args << QDir(outDir).filePath(name + ".png"));
}

// The real boxes, each pictured and closed after a moment.
struct ShotBoxes : MessageBoxes {
    int count = 0;
    void information(const QString& text) override {
        const QString name = QStringLiteral("box-%1").arg(++count);
        QTimer::singleShot(400, [name] {
            shoot(name, true);
            if (QWidget* box = QApplication::activeModalWidget()) box->close();
        });
        MessageBoxes::information(text);
    }
};

void choose(TForm1& form, const char* name, const QString& item) {
    auto* combo = form.findChild<QComboBox*>(QLatin1String(name));
    const int index = combo->findText(item);
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

void click(TForm1& form, const char* name) {
    form.findChild<QPushButton*>(QLatin1String(name))->click();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvik"));
    const QStringList args = QApplication::arguments().mid(1);
    if (args.isEmpty() || qEnvironmentVariableIsEmpty("TARVIK_INI")) return 2;
    outDir = args.first();
    const QString ini = qEnvironmentVariable("TARVIK_INI");

    ShotBoxes messages;
    QtSerialPort port([ini](int n) { return ResolvePortDevice(n, ini); });
    TForm1 form(port, messages, ini);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return 1;

    form.pages()->setCurrentIndex(TForm1::PageSettings);
    QTabWidget* inner = form.settingsPage()->PageControlSetAllParam;
    inner->setCurrentWidget(form.findChild<QWidget*>(QStringLiteral("TSSetMetrol")));
    QTest::qWait(300);
    shoot(QStringLiteral("metrology-start"));

    // The save, pictured while the bar shows 60.
    choose(form, "ComboBoxSetSch", QStringLiteral("трехпроводная"));
    choose(form, "ComboBoxCurrMeasure", QStringLiteral("рассчетный"));
    choose(form, "ComboBoxMaxValU", QStringLiteral("10000"));
    choose(form, "ComboBoxMaxValI", QStringLiteral("300"));
    QObject::connect(form.settingsPage(), &SettingsPage::progress, [](int percent) {
        if (percent == 60)
            QTimer::singleShot(60, [] { shoot(QStringLiteral("metrology-saving")); });
    });
    click(form, "BitBtnSaveSchKp");
    QTest::qWait(6000);

    click(form, "BitBtnReadSchKp");
    QTest::qWait(3000);
    shoot(QStringLiteral("metrology-read"));

    // The link-up: the scheme group locked, the calibration pages below it.
    click(form, "BitBtnSetNet");
    QTest::qWait(3000);
    shoot(QStringLiteral("metrology-linkup"));
    click(form, "BitBtnSetNet");

    inner->setCurrentWidget(form.findChild<QWidget*>(QStringLiteral("sTabSetInd")));
    click(form, "IBitBtnMainParam");
    QTest::qWait(4000);
    shoot(QStringLiteral("indication"));
    return 0;
}
