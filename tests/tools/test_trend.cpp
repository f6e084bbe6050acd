// The points the trend draws: runs cut at the gaps, thinned to what a chart can show without
// losing a peak, and the exact value under the mouse.
#include "trendbuffer.h"
#include "trendchart.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QRegularExpression>
#include <QTest>

using namespace tarvik;

namespace {

MeasuredSet Set(float ua, float ub = 0, bool uaMissing = false) {
    MeasuredSet s;
    s.values[0] = ua;
    s.values[1] = ub;
    s.noInfo[0] = uaMissing;
    return s;
}

} // namespace

class TrendTest : public QObject {
    Q_OBJECT

private slots:
    // A missing reply cuts every line; a value without information only its own.
    void gapsCutTheLines() {
        TrendBuffer b;
        b.add(0, Set(1, 10));
        b.add(100, Set(2, 20));
        b.addGap(200);
        b.add(300, Set(3, 30));
        b.add(400, Set(0, 40, true));
        b.add(500, Set(5, 50));

        const auto ua = b.lines(0, 0, 500, 0);
        QCOMPARE(ua.size(), 3);
        QCOMPARE(ua[0], (QList<QPointF>{{0, 1}, {100, 2}}));
        QCOMPARE(ua[1], (QList<QPointF>{{300, 3}}));
        QCOMPARE(ua[2], (QList<QPointF>{{500, 5}}));
        QCOMPARE(b.lines(1, 0, 500, 0).size(), 2);
        QCOMPARE(b.lines(0, 250, 500, 0).size(), 2); // only what lies in the window

        // The value under the mouse is a sample that has one.
        QCOMPARE(b.nearest(0, 390), QPointF(300, 3));
        QCOMPARE(b.nearest(0, 460), QPointF(500, 5));
        QCOMPARE(b.nearest(1, 390), QPointF(400, 40));
        QVERIFY(!TrendBuffer().nearest(0, 0));
    }

    // More samples than the chart has room for: each slice keeps its lowest and highest value,
    // in the order they came, so a single spike still shows.
    void thinningKeepsThePeaks() {
        TrendBuffer b;
        for (int t = 0; t < 10000; ++t)
            b.add(t, Set(t == 4321 ? 100.0f : float(t % 7)));
        const auto runs = b.lines(0, 0, 9999, 100);
        QCOMPARE(runs.size(), 1);
        const QList<QPointF>& points = runs[0];
        QVERIFY2(points.size() <= 2 * 100 + 2, qPrintable(QString::number(points.size())));
        QVERIFY(points.contains(QPointF(4321, 100)));
        for (qsizetype i = 1; i < points.size(); ++i)
            QVERIFY(points[i].x() > points[i - 1].x());
    }

    // The value under the mouse as the page shows it, with its unit.
    void tooltip() {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        TrendChart chart;
        MeasuredSet set = Set(220.5f);
        set.values[3] = 5.25f;
        set.values[18] = 0.9f;
        const qint64 at = QDateTime(QDate(2024, 5, 17), QTime(14, 3, 7, 125)).toMSecsSinceEpoch();
        chart.add(at, set);
        QCOMPARE(chart.tooltipText(0, at + 40), "Ua = 220,500 B\n14:03:07.125");
        QCOMPARE(chart.tooltipText(3, at).section(u'\n', 0, 0), "Ia = 5,2500 A");
        QCOMPARE(chart.tooltipText(18, at).section(u'\n', 0, 0), "Kpa = 0,900");
        QLocale::setDefault(QLocale::c());
    }

    // The labels of the value axis tell its ticks apart: for power factors close together, and
    // for an axis with nothing to show yet (which once read "1, 1, 1, 0, 0").
    void valueAxisLabelsDiffer_data() {
        QTest::addColumn<QList<float>>("kpa");
        QTest::newRow("power factors") << QList<float>{0.95f, 0.97f, 0.99f};
        QTest::newRow("no values yet") << QList<float>{};
    }
    void valueAxisLabelsDiffer() {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        TrendChart chart;
        chart.resize(800, 500);
        chart.show();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        QFETCH(QList<float>, kpa);
        for (qsizetype i = 0; i < kpa.size(); ++i) {
            MeasuredSet set = Set(220);
            set.values[18] = kpa[i];
            chart.add(now - 3000 + 1000 * i, set);
        }
        chart.setQuantities({18});
        chart.redraw();
        QApplication::processEvents();
        // The numbers on the chart that are not times.
        QStringList numbers;
        bool titled = false;
        static const QRegularExpression number(QStringLiteral("^-?\\d+(,\\d+)?$"));
        for (QGraphicsItem* item : chart.scene()->items())
            if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->isVisible()) {
                if (number.match(text->toPlainText()).hasMatch()) numbers << text->toPlainText();
                titled |= text->toPlainText() == QStringLiteral("Kp");
            }
        QLocale::setDefault(QLocale::c());
        // The axis carries its name whole, not cut to an ellipsis.
        QVERIFY(titled);
        if (kpa.isEmpty()) {
            QVERIFY2(numbers.isEmpty(), qPrintable(numbers.join(u' ')));
            return;
        }
        QVERIFY2(numbers.size() >= 3, qPrintable(numbers.join(u' ')));
        QCOMPARE(QSet<QString>(numbers.begin(), numbers.end()).size(), numbers.size());
    }

    void keepsTenMinutes() {
        TrendBuffer b;
        b.add(0, Set(1));
        b.add(TrendBuffer::SpanMs, Set(2));
        b.prune(TrendBuffer::SpanMs + 1);
        QCOMPARE(b.size(), 1);
        QCOMPARE(b.firstMs(), TrendBuffer::SpanMs);
    }
};

QObject* MakeTrendTest() {
    return new TrendTest;
}

#include "test_trend.moc"
