// The main window on a screen that cannot hold it: a 1366 x 768 laptop at scale 2, whose free
// area is 683 x 384 device-independent pixels. The window stays on the screen and its content
// scrolls; on a screen that holds it, it keeps its designed size.
#include "appfixture.h"
#include "screenfit.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace tarvik {

class SmallScreenTest : public QObject {
    Q_OBJECT
private slots:
    void fittedSize_data() {
        QTest::addColumn<QSize>("room");
        QTest::addColumn<QSize>("fitted");
        constexpr int bar = 16;
        const QSize design(846, 630);
        QTest::newRow("holds it") << QSize(1366, 738) << design;
        QTest::newRow("exactly") << design << design;
        QTest::newRow("too low, room for the bar") << QSize(900, 600) << QSize(846 + bar, 600);
        QTest::newRow("too low, the bar cuts the width") << QSize(850, 600) << QSize(850, 600);
        QTest::newRow("too narrow, room for the bar") << QSize(800, 700) << QSize(800, 630 + bar);
        QTest::newRow("both") << QSize(683, 354) << QSize(683, 354);
    }
    void fittedSize() {
        QFETCH(QSize, room);
        QFETCH(QSize, fitted);
        QCOMPARE(FittedWindowSize(QSize(846, 630), room, 16), fitted);
    }

    void windowStaysOnScreenAndScrolls() {
        AppFixture f;
        TForm1& form = f.start();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QRect area = form.screen()->availableGeometry();
        QVERIFY2(area.contains(form.frameGeometry()),
                 qPrintable(QStringLiteral("%1 outside %2")
                                .arg(QVariant(form.frameGeometry()).toString(),
                                     QVariant(area).toString())));
        QVERIFY(form.width() < 846 && form.height() < 630);
        QCOMPARE(form.maximumSize(), QSize(846, 630));

        auto* scroller = form.findChild<QScrollArea*>(QStringLiteral("ScrollBoxForm"));
        QVERIFY(scroller);
        QVERIFY(scroller->horizontalScrollBar()->isVisible());
        QVERIFY(scroller->verticalScrollBar()->isVisible());
        // The pages keep their designed size inside.
        QVERIFY(scroller->widget()->width() >= 846);
        // The status bar stays in view, the exit button at the far corner can be scrolled to.
        QVERIFY(form.messagePanel()->isVisible());
        QVERIFY(form.rect().contains(form.messagePanel()->mapTo(&form, QPoint(0, 0))));
        QWidget* exit = form.exitButton();
        scroller->ensureWidgetVisible(exit);
        const QRect inView(exit->mapTo(scroller->viewport(), QPoint(0, 0)), exit->size());
        QVERIFY(scroller->viewport()->rect().contains(inView));

        // Made as small as it goes, the status bar still shows and the exit button can still be
        // scrolled to.
        form.resize(form.minimumSize());
        QApplication::processEvents();
        QCOMPARE(form.size(), form.minimumSize());
        QVERIFY(form.messagePanel()->isVisible());
        scroller->ensureWidgetVisible(exit);
        const QRect stillInView(exit->mapTo(scroller->viewport(), QPoint(0, 0)), exit->size());
        QVERIFY(scroller->viewport()->rect().contains(stillInView));
    }
};

} // namespace tarvik

int main(int argc, char** argv) {
    // Scale 2 on the laptop screen that the tests' offscreen setting gives.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvik"));
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    tarvik::SmallScreenTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_smallscreen.moc"
