// The main window as a frame: start without settings, the pages and hidden tabs, the timers,
// the themes and the end of the program while the link is busy.
#include "appfixture.h"

#include "backdropstyle.h"
#include "flatbackdrop.h"
#include "form2.h"
#include "iconcolour.h"
#include "infochanpage.h"
#include "lamp.h"
#include "measurepage.h"
#include "settingspage.h"
#include "themes.h"
#include "warningcolour.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>

namespace tarvik {

namespace {

double contrast(const QColor& a, const QColor& b) {
    return ContrastRatio(a, b);
}

} // namespace

class FormTest : public QObject {
    Q_OBJECT
    std::unique_ptr<AppFixture> f;

private slots:
    void init() { f = std::make_unique<AppFixture>(); }
    void cleanup() {
        f.reset();
        ApplyTheme(DefaultThemeName);
    }

    void startsWithoutSettingsFile() {
        TForm1& form = f->start();
        QCOMPARE(f->messages.texts(), QStringList());
        QCOMPARE(form.currentSkin(), QStringLiteral("Neutral (internal)"));
        QCOMPARE(f->port.portNumber(), 1);
        QCOMPARE(f->port.baudRate(), 9600);
        QCOMPARE(f->port.parity(), SerialPort::Parity::None);
        QCOMPARE(f->port.dataBits(), 8);
        QCOMPARE(f->port.stopBits(), 1);
        QCOMPARE(f->portComboTexts(), QStringList(5, QStringLiteral("Comm1")));
        QCOMPARE(f->baudComboTexts(), QStringList(3, QStringLiteral("9600")));
        QCOMPARE(f->logicalNumbers(), QStringList(3, QStringLiteral("1")));
        QCOMPARE(form.pages()->currentIndex(), 0);
        QCOMPARE(form.link().requestCount(), 0);
        QCOMPARE(form.link().noAnswerCount(), 0);
        QCOMPARE(form.link().crcErrorCount(), 0);
        QVERIFY(!form.link().infoChanMode());
        QVERIFY(!form.measurePage()->autoPolling());
        QVERIFY(form.messagePanel()->text().isEmpty());
        // The start writes nothing.
        QVERIFY(!QFile::exists(f->iniPath));
    }

    // On a screen that holds the window, its content shows whole, without scroll bars, in every
    // theme (a theme's status bar may be higher than another's).
    void noScrollBarsWhereTheScreenHoldsIt() {
        TForm1& form = f->start();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* scroller = form.findChild<QScrollArea*>(QStringLiteral("ScrollBoxForm"));
        QVERIFY(scroller);
        for (const QString& theme : ThemeNames()) {
            form.ChangeSkin(theme);
            QApplication::processEvents();
            QCOMPARE(form.size(), QSize(846, 630));
            QVERIFY2(!scroller->horizontalScrollBar()->isVisible(), qPrintable(theme));
            QVERIFY2(!scroller->verticalScrollBar()->isVisible(), qPrintable(theme));
        }
    }

    void frameAndPages() {
        TForm1& form = f->start();
        QCOMPARE(form.windowTitle(), QStringLiteral("Tarvik v5.01"));
        QCOMPARE(form.size(), QSize(846, 630));
        // Resizable below its designed size (the pages scroll), never above it.
        QCOMPARE(form.maximumSize(), QSize(846, 630));
        QVERIFY(form.minimumSize().width() < 846 && form.minimumSize().height() < 630);
        QCOMPARE(form.banner()->height(), 28);
        QCOMPARE(form.findChild<QLabel*>(QStringLiteral("sLabelFX1"))->text(),
                 QStringLiteral("Вельдар"));
        QCOMPARE(form.themeButton()->text(), QStringLiteral("Скины"));
        QCOMPARE(form.exitButton()->text(), QStringLiteral("Выход"));
        QCOMPARE(form.themeList()->count(), 15);
        QCOMPARE(form.themeList()->itemText(0), QStringLiteral("Aluminium (internal)"));
        QCOMPARE(form.themeList()->itemText(14), QStringLiteral("Wood (internal)"));
        QVERIFY(form.themeList()->isHidden());
        QVERIFY(form.progressBar()->isHidden());
        QCOMPARE(form.progressBar()->maximum(), 100);

        const QStringList names{"TS_Tarvik", "TStuning", "TS_ExtDev", "sTabSheet4", "sTabSheet8"};
        const QStringList captions{"Измеряемая информация", "Настройка", "Внешние устройства",
                                   "Информационный канал", "   Энергия   "};
        QCOMPARE(form.pages()->count(), 5);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(form.pages()->widget(i)->objectName(), names[i]);
            QCOMPARE(form.pages()->tabText(i), captions[i]);
            QCOMPARE(form.pages()->isTabVisible(i), i != 4);
        }
        QCOMPARE(form.pages()->tabBar()->tabRect(0).height(), 40);

        QTabWidget* inner = form.settingsPage()->PageControlSetAllParam;
        QCOMPARE(inner->count(), 5);
        QCOMPARE(inner->indexOf(f->find(QStringLiteral("TSSetTime"))), 4);
        QCOMPARE(inner->tabText(4), QStringLiteral("Прочие настройки"));
        QVERIFY(!inner->isTabVisible(4));
        for (int i = 0; i < 4; ++i)
            QVERIFY(inner->isTabVisible(i));

        QVERIFY(form.form2());
        QVERIFY(form.form2()->isHidden());
        QVERIFY(form.form2()->isWindow());
    }

    void timersAtStart() {
        TForm1& form = f->start();
        struct Expected {
            Timer* timer;
            const char* name;
            int interval;
            bool enabled;
        };
        const Expected timers[] = {
            {&form.link().TimerWaitAnsw(), "TimerWaitAnsw", 3000, false},
            {&form.link().TimerMess(), "TimerMess", 3000, false},
            {&form.measurePage()->TimerAuto(), "TimerAuto", 1000, false},
            {&form.settingsPage()->sequencer().TimerSetAuto(), "TimerSetAuto", 500, false},
            {&form.infoChanPage()->TimerChanInfo(), "TimerChanInfo", 1000, true},
            {&form.TimerClock(), "TimerClock", 1000, true},
            {&form.TimerSaveMaxVal(), "TimerSaveMaxVal", 100, false},
        };
        for (const Expected& e : timers) {
            QCOMPARE(e.timer->objectName(), QLatin1String(e.name));
            QCOMPARE(e.timer->interval(), e.interval);
            QCOMPARE(e.timer->enabled(), e.enabled);
        }
    }

    void themeListToggles() {
        TForm1& form = f->start();
        form.themeButton()->click();
        QVERIFY(!form.themeList()->isHidden());
        QCOMPARE(form.themeList()->currentText(), QStringLiteral("Neutral (internal)"));
        form.themeButton()->click();
        QVERIFY(form.themeList()->isHidden());
        QVERIFY(!QFile::exists(f->iniPath)); // showing the list changes nothing
    }

    void themeChoicePersists() {
        TForm1& form = f->start();
        form.themeButton()->click();
        // The user picks a theme from the list.
        form.themeList()->setCurrentText(QStringLiteral("Terminal4bit (internal)"));
        emit form.themeList()->activated(form.themeList()->currentIndex());
        QVERIFY(form.themeList()->isHidden());
        QCOMPARE(form.themeButton()->property("Tag").toInt(), 0);
        QCOMPARE(form.currentSkin(), QStringLiteral("Terminal4bit (internal)"));
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(Qt::black));
        QVERIFY(f->iniText().contains(QStringLiteral("[Скины]\nSkinName=Terminal4bit (internal)")));

        ApplyTheme(DefaultThemeName);
        TForm1& again = f->start();
        QCOMPARE(again.currentSkin(), QStringLiteral("Terminal4bit (internal)"));
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(Qt::black));
        QCOMPARE(f->messages.texts(), QStringList());
        // The list opens on the theme in force; picking that one again just closes it.
        again.themeButton()->click();
        QCOMPARE(again.themeList()->currentText(), QStringLiteral("Terminal4bit (internal)"));
        emit again.themeList()->activated(again.themeList()->currentIndex());
        QVERIFY(again.themeList()->isHidden());
        QCOMPARE(again.themeButton()->property("Tag").toInt(), 0);
        QCOMPARE(again.currentSkin(), QStringLiteral("Terminal4bit (internal)"));
    }

    void emptyThemeNameChangesNothing() {
        TForm1& form = f->start();
        form.ChangeSkin(QStringLiteral("Wood (internal)"));
        const QColor wood = QApplication::palette().color(QPalette::Window);
        const QByteArray stored = f->ini();
        form.ChangeSkin(QString());
        QCOMPARE(f->messages.texts(), QStringList{"Ошибка при изменении внешнего вида"});
        QCOMPARE(form.currentSkin(), QStringLiteral("Wood (internal)"));
        QCOMPARE(QApplication::palette().color(QPalette::Window), wood);
        QCOMPARE(f->ini(), stored);
    }

    // The bus scan's magnifier is drawn in the text colour of the theme the window starts
    // with (it stayed black on the dark themes), and of any theme chosen later.
    void busScanIconFollowsTheTheme() {
        f->writeIni("[Скины]\nSkinName=Terminal4bit (internal)\n");
        TForm1& form = f->start();
        auto* scan = f->find<QToolButton>(QStringLiteral("ButtonBusScan"));
        QVERIFY(scan);
        const QColor dark = QApplication::palette().color(QPalette::ButtonText);
        QCOMPARE(StrokeColour(scan->icon()), dark);
        form.ChangeSkin(DefaultThemeName);
        const QColor neutral = QApplication::palette().color(QPalette::ButtonText);
        QVERIFY(neutral != dark);
        QCOMPARE(StrokeColour(scan->icon()), neutral);
    }

    // A theme colours the banner and frames the tool tips without putting the window's widgets
    // under Qt's style sheet style (which doubled the start): the value edits keep the
    // program's style, a window started in a theme has the banner of one switched to it, and
    // a tool tip outside the banner is framed in the theme's highlight.
    void themeKeepsTheProgramStyle() {
        const auto bannerAndTip = [this](TForm1& form) {
            form.show();
            if (!QTest::qWaitForWindowExposed(&form)) return std::pair{QImage(), QImage()};
            auto* scan = f->find<QToolButton>(QStringLiteral("ButtonBusScan"));
            QToolTip::showText(scan->mapToGlobal(QPoint(2, 2)), scan->toolTip(), scan);
            QImage tip;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible())
                    tip = w->grab().toImage();
            QToolTip::hideText();
            return std::pair{form.banner()->grab().toImage(), tip};
        };

        f->writeIni("[Скины]\nSkinName=Wood (internal)\n");
        TForm1& started = f->start();
        QVERIFY(
            qobject_cast<BackdropStyle*>(f->find<QLineEdit>(QStringLiteral("EditUa"))->style()));
        const auto [startedBanner, tip] = bannerAndTip(started);
        QVERIFY(!tip.isNull());
        const QPalette p = QApplication::palette();
        QCOMPARE(tip.pixelColor(0, 0), p.color(QPalette::Highlight));
        QCOMPARE(tip.pixelColor(tip.width() - 1, tip.height() / 2), p.color(QPalette::Highlight));
        QCOMPARE(tip.pixelColor(1, tip.height() / 2), p.color(QPalette::ToolTipBase));

        ApplyTheme(DefaultThemeName);
        f->writeIni("");
        TForm1& switched = f->start();
        const QImage neutralBanner = bannerAndTip(switched).first;
        QVERIFY(neutralBanner != startedBanner);
        switched.ChangeSkin(QStringLiteral("Wood (internal)"));
        QCOMPARE(bannerAndTip(switched).first, startedBanner);
        QVERIFY(
            qobject_cast<BackdropStyle*>(f->find<QLineEdit>(QStringLiteral("EditUa"))->style()));

        // Back in the neutral theme, tool tips are Fusion's own again.
        switched.ChangeSkin(DefaultThemeName);
        const auto [neutralAgain, neutralTip] = bannerAndTip(switched);
        QCOMPARE(neutralAgain, neutralBanner);
        QVERIFY(!neutralTip.isNull());
        QVERIFY(neutralTip.pixelColor(0, 0) != p.color(QPalette::Highlight));
    }

    void unknownStoredThemeFallsBackToNeutral() {
        f->writeIni("[Скины]\nSkinName=Sunset\n");
        TForm1& form = f->start();
        QCOMPARE(form.currentSkin(), DefaultThemeName);
        QCOMPARE(f->messages.texts(), QStringList());
    }

    // Each theme is a look of its own, and its texts stand out from their backgrounds.
    void themesAreDistinctAndReadable() {
        QSet<QString> looks;
        f->start();
        auto* warning = f->find<WarningLabel>(QStringLiteral("LabelChanInfoMess"));
        QVERIFY(warning);
        for (const QString& name : ThemeNames()) {
            QCOMPARE(ApplyTheme(name), name);
            const QPalette p = QApplication::palette();
            const QString look = p.color(QPalette::Window).name() + p.color(QPalette::Base).name() +
                                 p.color(QPalette::Button).name() +
                                 p.color(QPalette::Highlight).name();
            QVERIFY2(!looks.contains(look), qPrintable(name));
            looks.insert(look);
            const struct {
                QPalette::ColorRole fg, bg;
                double least;
            } pairs[] = {{QPalette::WindowText, QPalette::Window, 4.5},
                         // Fusion paints the pages of a tab widget in the button colour.
                         {QPalette::WindowText, QPalette::Button, 4.5},
                         {QPalette::Text, QPalette::Base, 4.5},
                         {QPalette::ButtonText, QPalette::Button, 4.5},
                         {QPalette::HighlightedText, QPalette::Highlight, 3.0}};
            for (const auto& pair : pairs) {
                const double ratio = contrast(p.color(pair.fg), p.color(pair.bg));
                QVERIFY2(ratio >= pair.least,
                         qPrintable(QStringLiteral("%1: role %2 on %3, contrast %4")
                                        .arg(name)
                                        .arg(int(pair.fg))
                                        .arg(int(pair.bg))
                                        .arg(ratio)));
            }
            // The information channel's "no information" warning, on its page.
            for (QPalette::ColorRole bg : {QPalette::Window, QPalette::Button}) {
                const double ratio =
                    contrast(warning->warningColour(), warning->palette().color(bg));
                QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: warning on role %2, %3")
                                                      .arg(name)
                                                      .arg(int(bg))
                                                      .arg(ratio)));
            }
            // Disabled text is still told from enabled text.
            QVERIFY(p.color(QPalette::Disabled, QPalette::Text) !=
                    p.color(QPalette::Active, QPalette::Text));
        }
    }

    // What changes at every poll (the lamp, the statistics, the 31 values) repaints itself alone,
    // painting the colour behind it itself, and the window looks exactly as if it let that
    // colour show through, in every theme and after a switch of theme. The frames of the values
    // and the statistics are then copies of one drawing each, and look the same as drawn anew.
    void pollingWidgetsRepaintAloneAndLookTheSame() {
        TForm1& form = f->start();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QList<QWidget*> changing{f->find<QWidget>(QStringLiteral("ApdStatusLight3"))};
        for (const char* name : {"StaticTextAllEnquiry", "StaticTextNoAnsw", "StaticTextErrCRC",
                                 "StaticTextTimeMeasure", "StaticTextMax"}) {
            auto* label = f->find<QLabel>(QLatin1String(name));
            label->setText(QStringLiteral("59c 999mc"));
            changing << label;
        }
        for (const auto& v : MeasurePage::MeasuredValues()) {
            auto* edit = f->find<QLineEdit>(QLatin1String(v.edit));
            edit->setText(QStringLiteral("-1 234,567"));
            changing << edit;
        }
        static_cast<Lamp*>(changing[0])->setLit(true);
        const auto settle = [] {
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
        };
        QStringList names = ThemeNames();
        names << names.first(); // from the last theme back to the first
        for (const QString& name : names) {
            FlatBackdrop::setAllowed(false);
            ApplyTheme(name);
            settle();
            const QImage through = form.grab().toImage();
            for (QWidget* w : changing)
                QVERIFY2(!w->testAttribute(Qt::WA_OpaquePaintEvent), qPrintable(w->objectName()));

            FlatBackdrop::setAllowed(true);
            // Away to another theme and back.
            ApplyTheme(ThemeNames().at(name == ThemeNames().first() ? 1 : 0));
            ApplyTheme(name);
            settle();
            for (QWidget* w : changing)
                QVERIFY2(w->testAttribute(Qt::WA_OpaquePaintEvent),
                         qPrintable(name + QLatin1Char(' ') + w->objectName()));
            const long copiedBefore = BackdropStyle::copiedFrames();
            const QImage own = form.grab().toImage();
            QVERIFY2(own == through, qPrintable(name));
            // The 31 value edits have one size of frame (the statistics draw their own); a grab
            // is drawn in a format of its own, so the first frame is drawn anew.
            QVERIFY2(BackdropStyle::copiedFrames() - copiedBefore >= 30, qPrintable(name));
        }
    }

    // The program ends while a request is outstanding and polling runs: no tick, reply or
    // port event may reach a destroyed page (the sanitizer build checks the rest).
    void closingWhileBusy() {
        TForm1& form = f->start();
        f->find<QCheckBox>(QStringLiteral("CheckBoxAuto"))->setChecked(true);
        form.measurePage()->BitBtnStartClick();
        QVERIFY(form.measurePage()->autoPolling());
        QVERIFY(form.link().awaitingReply());
        QVERIFY(!form.exitButton()->isEnabled());
        form.settingsPage()->sequencer().TimerSetAuto().setEnabled(true);

        form.close();
        for (Timer* t : {&form.link().TimerWaitAnsw(), &form.link().TimerMess(),
                         &form.measurePage()->TimerAuto(), &form.infoChanPage()->TimerChanInfo(),
                         &form.settingsPage()->sequencer().TimerSetAuto(), &form.TimerClock(),
                         &form.TimerSaveMaxVal()})
            QVERIFY2(!t->ticking(), qPrintable(t->objectName()));

        // The reply arrives after the window is closed: nobody handles it, nothing re-arms.
        f->port.feed(QByteArray(129, '\0'));
        QVERIFY(!form.link().TimerMess().enabled());
        QVERIFY(form.link().awaitingReply());
        f->form.reset();
        // And after it is gone.
        f->port.feed(QByteArray(129, '\0'));
        QCoreApplication::processEvents();
    }

    // Ctrl+Tab, the arrow keys and the wheel never bring a hidden page to the front: it is
    // reached only where the program offers it.
    void hiddenPagesAreNotReachedByKeys() {
        TForm1& form = f->start();
        form.show();
        QTabWidget* inner = form.settingsPage()->PageControlSetAllParam;
        for (QTabWidget* pages : {static_cast<QTabWidget*>(form.pages()), inner}) {
            pages->setCurrentIndex(3);
            QTest::keyClick(pages, Qt::Key_Tab, Qt::ControlModifier);
            QCOMPARE(pages->currentIndex(), 0);
            QTest::keyClick(pages, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(pages->currentIndex(), 3);
            QTest::keyClick(pages->tabBar(), Qt::Key_Right);
            QCOMPARE(pages->currentIndex(), 3);
            QTest::keyClick(pages->tabBar(), Qt::Key_End);
            QCOMPARE(pages->currentIndex(), 3);
            QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(pages->tabBar(), &wheel);
            QCOMPARE(pages->currentIndex(), 3);
        }
    }

    void exitButtonCloses() {
        TForm1& form = f->start();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.exitButton()->click();
        QVERIFY(!form.isVisible());
        QVERIFY(!QFile::exists(f->iniPath)); // nothing is saved at the end
    }

    // "О программе" sits in the banner between the tools and "Выход", and names the program,
    // its version, its licence and its copyright.
    void aboutBox() {
        TForm1& form = f->start();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* about = form.banner()->findChild<QPushButton*>(QStringLiteral("sBitBtnAbout"));
        QVERIFY(about && about->isVisible());
        QVERIFY(about->geometry().left() > form.recordButton()->geometry().right());
        QVERIFY(about->geometry().right() < form.exitButton()->geometry().left());
        QString title, text;
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                title = box->windowTitle();
                text = box->text();
                box->accept();
            }
        });
        closer.start(10);
        about->click();
        QCOMPARE(title, QStringLiteral("О программе"));
        for (const char* part : {"Tarvik", "Apache 2.0", "© 2026 Разработчики Tarvik"})
            QVERIFY2(text.contains(QString::fromUtf8(part)), qPrintable(text));
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("Tarvik</b> \\d+\\.\\d+"))),
                 qPrintable(text));
    }
};

QObject* MakeFormTest() {
    return new FormTest;
}

} // namespace tarvik

#include "test_form.moc"
