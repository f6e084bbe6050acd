// Every visible word of every window is Russian, except the device's own Latin texts (the theme
// names, the units and the symbols of the quantities), port and protocol names, and number
// formats.
#include "appfixture.h"
#include "busscanwindow.h"
#include "calibrationrecordswindow.h"
#include "messageboxes.h"
#include "profilewindow.h"
#include "recordwindow.h"
#include "themes.h"
#include "trafficmonitor.h"
#include "translations.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

namespace tarvik {

namespace {

// The Latin words a window may show: what the device and its documents write in Latin letters,
// names of ports, protocols, formats and the program, and the words of the theme names.
const QStringList AllowedWords{
    // The quantities' symbols and units as the device shows them.
    "Ua", "Ub", "Uc", "Uab", "Ubc", "Uca", "Ia", "Ib", "Ic", "Pa", "Pb", "Pc", "Qa", "Qb", "Qc",
    "Sa", "Sb", "Sc", "Kp", "Kpa", "Kpb", "Kpc", "Uf", "If", "Pf", "Qf", "Sf", "W", "kW", "MW",
    "Uo", "Io", "Cos", "Fa", "Fb", "Fc", "Rs", "mA", "mc", "max", "Hz", "var", "VA",
    // The device's own captions: the window's title and the button that clears the energy.
    "v", "Ok",
    // Ports, protocols, formats, the program.
    "Ctrl", "COM", "Comm", "Modbus", "Apache", "RTU", "RS", "CRC", "CSV", "PNG", "PDF", "tcp",
    "USB", "Tarvik"};

QStringList visibleTexts(QWidget* root) {
    QStringList out;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (w->isWindow()) out << w->windowTitle();
        out << w->toolTip();
        if (auto* b = qobject_cast<QAbstractButton*>(w)) out << b->text();
        if (auto* l = qobject_cast<QLabel*>(w)) out << l->text();
        if (auto* g = qobject_cast<QGroupBox*>(w)) out << g->title();
        if (auto* e = qobject_cast<QLineEdit*>(w)) out << e->placeholderText();
        if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i)
                out << c->itemText(i);
        if (auto* t = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < t->count(); ++i)
                out << t->tabText(i) << t->tabToolTip(i);
        if (auto* v = qobject_cast<QAbstractItemView*>(w); v && v->model()) {
            const QAbstractItemModel* m = v->model();
            for (int c = 0; c < m->columnCount(); ++c)
                out << m->headerData(c, Qt::Horizontal).toString();
            for (int r = 0; r < std::min(m->rowCount(), 50); ++r)
                out << m->data(m->index(r, 0)).toString();
        }
    }
    return out;
}

// The Latin words of `texts` that are none of the allowed ones, each with the text it stands in.
QStringList foreignWords(const QStringList& texts, const QString& window) {
    static const QStringList themeWords = [] {
        QStringList out;
        for (const QString& name : ThemeNames())
            out << name.split(QRegularExpression(QStringLiteral("[^A-Za-z]+")), Qt::SkipEmptyParts);
        return out;
    }();
    // A single letter is a quantity's symbol (U, I, P, "Ua-b"); a path names a port or a folder.
    static const QRegularExpression latinWord(QStringLiteral("[A-Za-z]{2,}"));
    static const QRegularExpression devicePath(QStringLiteral("/[^\\s/]+/\\S*"));
    QStringList foreign;
    for (const QString& shown : texts) {
        const QString text = QString(shown).remove(devicePath);
        for (auto it = latinWord.globalMatch(text); it.hasNext();) {
            const QString word = it.next().captured();
            if (AllowedWords.contains(word) || themeWords.contains(word)) continue;
            const QString where =
                window + QStringLiteral(": ") + word + QStringLiteral(" in \"") + shown + u'"';
            if (!foreign.contains(where)) foreign << where;
        }
    }
    return foreign;
}

} // namespace

class RussianTest : public QObject {
    Q_OBJECT
private slots:
    void everyVisibleWordIsRussian() {
        AppFixture app;
        TForm1& form = app.start();
        form.ShowHiddenPages();
        form.ShowTrafficMonitor();
        form.ShowRecordWindow();
        form.ShowBusScan();
        form.ShowProfileWindow();
        form.ShowCalibrationRecords();
        QStringList foreign;
        for (QWidget* window : QList<QWidget*>{&form, form.trafficMonitor(), form.recordWindow(),
                                               form.busScanWindow(), form.profileWindow(),
                                               form.calibrationRecordsWindow()})
            foreign << foreignWords(visibleTexts(window), window->objectName());
        QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join(u'\n')));
    }

    // The calendar of "Прочие настройки" names months and days in Russian and starts the week
    // on Monday on a machine whose language is another.
    void calendarIsRussianWhateverTheLocale() {
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        AppFixture app;
        TForm1& form = app.start();
        form.ShowHiddenPages();
        auto* calendar = form.findChild<QCalendarWidget*>(QStringLiteral("sMonthCalendar"));
        QVERIFY(calendar);
        calendar->setCurrentPage(2026, 12);
        const QLocale russian(QLocale::Russian, QLocale::Russia);
        auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
        QVERIFY(month);
        const QString december = month->text();
        auto* days =
            calendar->findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"));
        QVERIFY(days);
        const QString firstDay = days->model()->data(days->model()->index(0, 0)).toString();
        QLocale::setDefault(before);
        QCOMPARE(december, russian.standaloneMonthName(12));
        QCOMPARE(firstDay, russian.dayName(1, QLocale::ShortFormat));
    }

    // The program's message boxes and Qt's own dialogs and menus as the program opens them,
    // with Qt's translation loaded as at start.
    void dialogsAreRussian() {
        QVERIFY(InstallQtTranslations(*QCoreApplication::instance()));
        QStringList texts;
        // Each box is walked while it is open, then closed.
        auto walkOpenBox = [&texts] {
            QTimer::singleShot(0, [&texts] {
                QWidget* box = QApplication::activeModalWidget();
                if (!box) return;
                texts << visibleTexts(box);
                box->close();
            });
        };
        MessageBoxes boxes;
        walkOpenBox();
        boxes.error(QStringLiteral("Ошибка"));
        walkOpenBox();
        boxes.question(QStringLiteral("Записать?"), QStringLiteral("Записать"));
        AppFixture app;
        TForm1& form = app.start();
        walkOpenBox();
        form.banner()->findChild<QPushButton*>(QStringLiteral("sBitBtnAbout"))->click();

        // A file dialog: its buttons, labels and title (the names of files and folders are the
        // machine's).
        QFileDialog files(nullptr, QStringLiteral("Запись в файл"));
        files.setOption(QFileDialog::DontUseNativeDialog);
        files.setAcceptMode(QFileDialog::AcceptSave);
        texts << files.windowTitle();
        for (auto* b : files.findChildren<QAbstractButton*>())
            texts << b->text() << b->toolTip();
        for (auto* l : files.findChildren<QLabel*>())
            texts << l->text();

        QLineEdit edit;
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        for (QAction* action : menu->actions())
            texts << action->text();
        QVERIFY(texts.size() > 20);
        const QStringList foreign = foreignWords(texts, QStringLiteral("Qt"));
        QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join(u'\n')));
    }
};

QObject* MakeRussianTest() {
    return new RussianTest;
}

} // namespace tarvik

#include "test_russian.moc"
