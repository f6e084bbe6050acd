// Every visible word of every window is Russian, except the device's own Latin texts (the theme
// names, the units and the symbols of the quantities), port and protocol names, and number
// formats.
#include "appfixture.h"
#include "busscanwindow.h"
#include "recordwindow.h"
#include "themes.h"
#include "trafficmonitor.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>

namespace tarvik {

namespace {

// The Latin words a window may show: what the device and its documents write in Latin letters,
// names of ports, protocols, formats and the program, and the words of the theme names.
const QStringList AllowedWords{
    // The quantities' symbols and units as the device shows them.
    "Ua", "Ub", "Uc", "Uab", "Ubc", "Uca", "Ia", "Ib", "Ic", "Pa", "Pb", "Pc", "Qa", "Qb", "Qc",
    "Sa", "Sb", "Sc", "Kp", "Kpa", "Kpb", "Kpc", "Uf", "If", "Pf", "Qf", "Sf", "W", "kW", "MW",
    "mA", "mc", "max", "Hz", "var", "VA", "B",
    // Ports, protocols, formats, the program.
    "COM", "Comm", "Modbus", "RTU", "RS", "CRC", "CSV", "PNG", "tcp", "USB", "Tarvik", "ttyUSB",
    "dev", "ttyS", "pts"};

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
        QStringList themeWords;
        for (const QString& name : ThemeNames())
            themeWords << name.split(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")),
                                     Qt::SkipEmptyParts);

        const QRegularExpression latinWord(QStringLiteral("[A-Za-z]+"));
        QStringList foreign;
        for (QWidget* window : QList<QWidget*>{&form, form.trafficMonitor(), form.recordWindow(),
                                               form.busScanWindow()}) {
            for (const QString& text : visibleTexts(window)) {
                for (auto it = latinWord.globalMatch(text); it.hasNext();) {
                    const QString word = it.next().captured();
                    if (AllowedWords.contains(word) || themeWords.contains(word)) continue;
                    const QString where = window->objectName() + QStringLiteral(": ") + word +
                                          QStringLiteral(" in \"") + text + u'"';
                    if (!foreign.contains(where)) foreign << where;
                }
            }
        }
        QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join(u'\n')));
    }
};

QObject* MakeRussianTest() {
    return new RussianTest;
}

} // namespace tarvik

#include "test_russian.moc"
