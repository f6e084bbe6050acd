#include "profilechart.h"

#include "decode.h"

#include <QCategoryAxis>
#include <QChart>
#include <QCursor>
#include <QEvent>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QToolTip>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace tarvik {

namespace {

// The names of the lines are those of the table's columns (А and Р are Cyrillic).
const char* const SeriesNames[ProfileValueCount] = {"А +", "А -", "Р +", "Р -"};

// At most this many time labels fit under the chart side by side.
constexpr int MaxTimeLabels = 7;

QString TimeLabel(qint64 ms) {
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms);
    return RowDateText(at) + QStringLiteral("<br>") + RowTimeText(at);
}

} // namespace

ProfileChart::ProfileChart(Profile profile, QWidget* parent)
    : QChartView(parent), profile_(profile) {
    // The view's own chart: one set with setChart would leave the view's first chart behind,
    // as the view gives up a chart it replaces without deleting it.
    QChart* chart = this->chart();
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->legend()->setAlignment(Qt::AlignTop);
    timeAxis_ = new QCategoryAxis(chart);
    timeAxis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    valueAxis_ = new QValueAxis(chart);
    // The scale in the regional number format, as the table.
    chart->setLocalizeNumbers(true);
    chart->setLocale(QLocale());
    valueAxis_->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(timeAxis_, Qt::AlignBottom);
    chart->addAxis(valueAxis_, Qt::AlignLeft);
    for (int k = 0; k < ProfileValueCount; ++k) {
        auto* s = new QLineSeries(chart);
        s->setName(QString::fromUtf8(SeriesNames[k]));
        s->setPointsVisible(true);
        chart->addSeries(s);
        s->attachAxis(timeAxis_);
        s->attachAxis(valueAxis_);
        connect(s, &QLineSeries::hovered, this, [this, k](const QPointF& at, bool entered) {
            if (entered)
                QToolTip::showText(QCursor::pos(), toolTipAt(k, at), this);
            else
                QToolTip::hideText();
        });
        series_[std::size_t(k)] = s;
    }
    setRenderHint(QPainter::Antialiasing);
    followPalette();
    clear();
}

void ProfileChart::clear() {
    for (QLineSeries* s : series_)
        s->clear();
    empty_ = true;
    // An empty chart still shows an hour up to now and a unit scale.
    lastMs_ = QDateTime::currentMSecsSinceEpoch();
    lastMs_ -= lastMs_ % (qint64(IntervalSeconds(profile_)) * 1000);
    firstMs_ = lastMs_ - 3600 * 1000;
    labelTimeAxis();
    valueAxis_->setRange(0, 1);
}

void ProfileChart::addInterval(const QDateTime& start, const Values& values) {
    const qint64 ms = start.toMSecsSinceEpoch();
    bool any = false;
    for (int k = 0; k < ProfileValueCount; ++k) {
        const auto& v = values[std::size_t(k)];
        if (!v || !std::isfinite(*v)) continue;
        series_[std::size_t(k)]->append(double(ms), *v);
        if (empty_ && !any) {
            low_ = high_ = *v;
        } else {
            low_ = std::min(low_, *v);
            high_ = std::max(high_, *v);
        }
        any = true;
    }
    if (empty_) {
        firstMs_ = lastMs_ = ms;
    } else {
        firstMs_ = std::min(firstMs_, ms);
        lastMs_ = std::max(lastMs_, ms);
    }
    if (any) empty_ = false;
    if (!empty_) fitAxes();
}

void ProfileChart::fitAxes() {
    labelTimeAxis();
    // The scale starts at zero for energies that are all positive; a flat line gets some room.
    double low = std::min(low_, 0.0);
    double high = std::max(high_, 0.0);
    if (high - low < 1e-9) high = low + 1;
    valueAxis_->setRange(low, high + (high - low) * 0.05);
    valueAxis_->applyNiceNumbers();
    // As many decimals as the step between the ticks needs.
    const double step =
        (valueAxis_->max() - valueAxis_->min()) / std::max(1, valueAxis_->tickCount() - 1);
    const int decimals = step > 0 ? std::clamp(int(std::ceil(-std::log10(step))), 0, 6) : 0;
    valueAxis_->setLabelFormat(QStringLiteral("%.%1f").arg(decimals));
}

void ProfileChart::labelTimeAxis() {
    const qint64 interval = qint64(IntervalSeconds(profile_)) * 1000;
    const qint64 intervals = (lastMs_ - firstMs_) / interval;
    // Every step-th interval start gets a label, counted back from the newest.
    const qint64 step = std::max<qint64>(1, (intervals + MaxTimeLabels) / MaxTimeLabels);
    for (const QString& label : timeAxis_->categoriesLabels())
        timeAxis_->remove(label);
    // Half an interval on either side, so the first and last points are not on the frame.
    const qint64 low = firstMs_ - interval / 2;
    timeAxis_->setStartValue(double(low));
    qint64 first = lastMs_ - (intervals / step) * step * interval;
    for (qint64 ms = first; ms <= lastMs_; ms += step * interval)
        timeAxis_->append(TimeLabel(ms), double(ms));
    timeAxis_->setRange(double(low), double(lastMs_ + interval / 2));
}

QString ProfileChart::toolTipAt(int k, const QPointF& position) const {
    const QLineSeries* s = series(k);
    if (!s || s->count() == 0) return {};
    int nearest = 0;
    for (int i = 1; i < s->count(); ++i)
        if (std::abs(s->at(i).x() - position.x()) < std::abs(s->at(nearest).x() - position.x()))
            nearest = i;
    const QPointF p = s->at(nearest);
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(qint64(p.x()));
    return QStringLiteral("%1\n%2 %3\n%4")
        .arg(s->name(), RowDateText(at), RowTimeText(at), FormatNumber(p.y(), 3));
}

void ProfileChart::changeEvent(QEvent* event) {
    QChartView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) followPalette();
}

void ProfileChart::followPalette() {
    // The chart follows the program's theme, so its texts stay readable on dark ones.
    QChart* c = chart();
    const QPalette& pal = palette();
    c->setBackgroundBrush(pal.base());
    c->setPlotAreaBackgroundVisible(false);
    c->legend()->setLabelColor(pal.color(QPalette::Text));
    for (QAbstractAxis* axis :
         {static_cast<QAbstractAxis*>(timeAxis_), static_cast<QAbstractAxis*>(valueAxis_)}) {
        axis->setLabelsColor(pal.color(QPalette::Text));
        axis->setGridLineColor(pal.color(QPalette::Mid));
        axis->setLinePenColor(pal.color(QPalette::Dark));
    }
    setBackgroundBrush(pal.window());
}

} // namespace tarvik
