#include "trendchart.h"

#include "decode.h"
#include "quantities.h"

#include <QChart>
#include <QCursor>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLegendMarker>
#include <QLineSeries>
#include <QToolTip>
#include <QValueAxis>
#include <algorithm>

namespace tarvik {

namespace {

// The window shown grows with the data up to TrendBuffer::SpanMs; at first it spans a minute,
// so the first values do not fill the width as one flat stroke.
constexpr qint64 MinSpanMs = 60 * 1000;

// Colours that stay apart from each other on a light and on a dark background; a quantity keeps
// its colour whatever else is ticked.
const QColor LineColours[] = {
    QColor(0xE6, 0x9F, 0x00), QColor(0x00, 0x72, 0xB2), QColor(0xCC, 0x33, 0x33),
    QColor(0x00, 0x9E, 0x73), QColor(0x88, 0x44, 0xAA), QColor(0x56, 0xB4, 0xE9),
    QColor(0xD5, 0x5E, 0x00), QColor(0x66, 0x99, 0x00), QColor(0xCC, 0x79, 0xA7),
    QColor(0x77, 0x77, 0x77), QColor(0x00, 0x99, 0x99), QColor(0x99, 0x66, 0x33),
};

QColor ColourOf(int q) {
    return LineColours[std::size_t(q) % std::size(LineColours)];
}

} // namespace

TrendChart::TrendChart(QWidget* parent) : QChartView(parent) {
    setObjectName(QStringLiteral("TrendChart"));
    setRenderHint(QPainter::Antialiasing);
    setMinimumSize(480, 300);
    QChart* c = chart();
    c->setAnimationOptions(QChart::NoAnimation);
    // Axis labels with the decimal separator of the regional settings, as on the pages.
    c->setLocalizeNumbers(true);
    c->legend()->setAlignment(Qt::AlignBottom);
    timeAxis_ = new QDateTimeAxis(c);
    timeAxis_->setFormat(QStringLiteral("hh:mm:ss"));
    timeAxis_->setTickCount(6);
    timeAxis_->setTitleText(QStringLiteral("Время"));
    c->addAxis(timeAxis_, Qt::AlignBottom);

    redraw_.setSingleShot(true);
    redraw_.setInterval(RedrawMs);
    connect(&redraw_, &QTimer::timeout, this, &TrendChart::redraw);
}

void TrendChart::add(qint64 atMs, const MeasuredSet& set) {
    buffer_.add(atMs, set);
    scheduleRedraw();
}

void TrendChart::addGap(qint64 atMs) {
    buffer_.addGap(atMs);
    scheduleRedraw();
}

void TrendChart::scheduleRedraw() {
    if (!redraw_.isActive()) redraw_.start();
}

void TrendChart::setQuantities(const QList<int>& quantities) {
    for (auto it = lines_.begin(); it != lines_.end();) {
        const int q = (it++)->first;
        if (!quantities.contains(q)) dropLine(q);
    }
    quantities_ = quantities;
    for (int q : quantities_)
        if (!lines_.count(q)) lines_[q].axis = axisFor(Quantity(q).unit);
    redraw();
}

QValueAxis* TrendChart::axisFor(const QString& unit) {
    if (auto it = axes_.find(unit); it != axes_.end()) return it->second;
    auto* axis = new QValueAxis(chart());
    // The power factors have no unit; their axis is named after them.
    axis->setTitleText(unit.isEmpty() ? QStringLiteral("Kp") : unit);
    // Units alternate between the left and the right side.
    chart()->addAxis(axis, axes_.size() % 2 == 0 ? Qt::AlignLeft : Qt::AlignRight);
    axes_[unit] = axis;
    return axis;
}

void TrendChart::dropLine(int q) {
    auto it = lines_.find(q);
    if (it == lines_.end()) return;
    QValueAxis* axis = it->second.axis;
    for (QLineSeries* s : it->second.runs) {
        chart()->removeSeries(s);
        delete s;
    }
    lines_.erase(it);
    for (const auto& [other, line] : lines_)
        if (line.axis == axis) return;
    chart()->removeAxis(axis);
    axes_.erase(std::find_if(axes_.begin(), axes_.end(),
                             [axis](const auto& entry) { return entry.second == axis; }));
    delete axis;
}

QLineSeries* TrendChart::run(int q, Line& line, std::size_t index) {
    while (line.runs.size() <= index) {
        auto* series = new QLineSeries(chart());
        series->setName(Quantity(q).caption());
        chart()->addSeries(series);
        series->attachAxis(timeAxis_);
        series->attachAxis(line.axis);
        QPen pen(ColourOf(q));
        pen.setWidthF(1.5);
        series->setPen(pen);
        // One entry in the legend for a quantity, however many gaps cut its line.
        if (!line.runs.empty())
            for (QLegendMarker* m : chart()->legend()->markers(series))
                m->setVisible(false);
        connect(series, &QLineSeries::hovered, this, [this, q](const QPointF& p, bool on) {
            if (on)
                QToolTip::showText(QCursor::pos(), tooltipText(q, qint64(p.x())), this);
            else
                QToolTip::hideText();
        });
        line.runs.push_back(series);
    }
    return line.runs[index];
}

void TrendChart::redraw() {
    redraw_.stop();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    buffer_.prune(now);
    const qint64 from =
        buffer_.empty() ? now - MinSpanMs : std::max(now - TrendBuffer::SpanMs, buffer_.firstMs());
    const qint64 to = std::max(now, from + MinSpanMs);
    timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(from), QDateTime::fromMSecsSinceEpoch(to));

    // No more points a line than the plot has pixels across, twice (lowest and highest).
    const int columns = std::max(200, int(chart()->plotArea().width()));
    std::map<QValueAxis*, std::pair<double, double>> ranges;
    for (int q : quantities_) {
        Line& line = lines_[q];
        const QList<QList<QPointF>> runs = buffer_.lines(q, from, to, columns);
        std::size_t used = 0;
        for (const QList<QPointF>& points : runs) {
            run(q, line, used++)->replace(points);
            auto it = ranges.try_emplace(line.axis, points.front().y(), points.front().y()).first;
            for (const QPointF& p : points) {
                it->second.first = std::min(it->second.first, p.y());
                it->second.second = std::max(it->second.second, p.y());
            }
        }
        // Runs left over from an earlier drawing with more gaps stay, empty.
        for (std::size_t i = used; i < line.runs.size(); ++i)
            line.runs[i]->clear();
    }
    for (const auto& [unit, axis] : axes_) {
        const auto it = ranges.find(axis);
        // An axis with nothing to show yet has no numbers, only its name. Its labels stay, blank:
        // hidden ones would leave the name no room, and it would be cut to an ellipsis.
        axis->setLabelFormat(it != ranges.end() ? QStringLiteral("%.6g") : QStringLiteral(" "));
        if (it == ranges.end()) {
            axis->setRange(0, 1);
            continue;
        }
        auto [low, high] = it->second;
        const double margin =
            high > low ? (high - low) * 0.05 : std::max(1.0, std::abs(high) * 0.01);
        axis->setRange(low - margin, high + margin);
        axis->applyNiceNumbers();
    }
}

QString TrendChart::tooltipText(int q, qint64 atMs) const {
    const auto point = buffer_.nearest(q, atMs);
    if (!point) return {};
    const QuantityLabel& label = Quantity(q);
    QString value = FormatNumber(point->y(), QuantityDecimals(q));
    if (!label.unit.isEmpty()) value += u' ' + label.unit;
    return QStringLiteral("%1 = %2\n%3")
        .arg(label.name, value,
             QDateTime::fromMSecsSinceEpoch(qint64(point->x()))
                 .toString(QStringLiteral("hh:mm:ss.zzz")));
}

} // namespace tarvik
