// Every theme keeps disabled text readable: at least 3:1 against its background, as WCAG
// computes contrast.
#include "appfixture.h"
#include "themes.h"

#include <QApplication>
#include <QPalette>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <cmath>

namespace tarvik {

namespace {

double luminance(const QColor& c) {
    auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

class ThemesTest : public QObject {
    Q_OBJECT
private slots:
    void cleanupTestCase() { ApplyTheme(DefaultThemeName); }

    void disabledTextIsReadable_data() {
        QTest::addColumn<QString>("theme");
        for (const QString& name : ThemeNames())
            QTest::newRow(qPrintable(name)) << name;
    }
    void disabledTextIsReadable() {
        QFETCH(QString, theme);
        QCOMPARE(ApplyTheme(theme), theme);
        const QPalette p = QApplication::palette();
        const struct {
            const char* what;
            QPalette::ColorRole text, background;
        } pairs[] = {
            {"text on window", QPalette::WindowText, QPalette::Window},
            {"button text on button", QPalette::ButtonText, QPalette::Button},
            {"edit text on its field", QPalette::Text, QPalette::Base},
        };
        for (const auto& pair : pairs) {
            const QColor text = p.color(QPalette::Disabled, pair.text);
            const QColor back = p.color(QPalette::Disabled, pair.background);
            const double ratio = contrast(text, back);
            QVERIFY2(ratio >= 3.0, qPrintable(QStringLiteral("%1: %2 on %3 is %4:1")
                                                  .arg(QLatin1String(pair.what), text.name(),
                                                       back.name())
                                                  .arg(ratio, 0, 'f', 2)));
            // Still told apart from the enabled text.
            QVERIFY(text != p.color(QPalette::Active, pair.text));
        }
    }

    static void checkTabsFit(QTabBar* bar) {
        int needed = 0;
        for (int i = 0; i < bar->count(); ++i) {
            if (!bar->isTabVisible(i)) continue;
            needed += bar->tabRect(i).width();
            // Not cut short either.
            QVERIFY2(bar->tabRect(i).width() >
                         bar->fontMetrics().horizontalAdvance(bar->tabText(i).trimmed()),
                     qPrintable(bar->tabText(i)));
        }
        const int room = bar->parentWidget()->width();
        QVERIFY2(needed <= room, qPrintable(QStringLiteral("%1: %2 px needed, %3 px there")
                                                .arg(bar->parentWidget()->objectName())
                                                .arg(needed)
                                                .arg(room)));
        for (QToolButton* arrow : bar->findChildren<QToolButton*>())
            QVERIFY(!arrow->isVisible());
    }

    // In every theme every tab title of every tab bar is wholly visible, with every page shown:
    // the tabs' widths add up to no more than the bar has, and no scroll arrow shows.
    void tabTitlesFit_data() { disabledTextIsReadable_data(); }
    void tabTitlesFit() {
        QFETCH(QString, theme);
        AppFixture app;
        app.writeIni(QStringLiteral("[Скины]\nSkinName=%1\n").arg(theme).toUtf8());
        TForm1& form = app.start();
        QCOMPARE(form.currentSkin(), theme);
        form.ShowHiddenPages();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Every tab of every tab widget brought to the front in turn, so that the bars of the
        // pages inside pages are laid out and seen too.
        int checked = 0;
        for (QTabWidget* tabs : form.findChildren<QTabWidget*>()) {
            for (int page = 0; page < tabs->count(); ++page) {
                if (!tabs->isTabVisible(page)) continue;
                tabs->setCurrentIndex(page);
                QCoreApplication::processEvents();
                for (QTabBar* bar : form.findChildren<QTabBar*>()) {
                    if (!bar->isVisibleTo(&form)) continue;
                    ++checked;
                    checkTabsFit(bar);
                    if (QTest::currentTestFailed()) return;
                }
            }
        }
        QVERIFY(checked > 10);
    }
};

QObject* MakeThemesTest() {
    return new ThemesTest;
}

} // namespace tarvik

#include "test_themes.moc"
