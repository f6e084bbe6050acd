// The trend: a time chart of the quantities ticked, over the last ten minutes of polling, one
// value axis for each unit among them, a legend, and the exact value of a line under the mouse.
#pragma once

#include "trendbuffer.h"

#include <QChartView>
#include <QHash>
#include <QList>
#include <QTimer>
#include <map>
#include <vector>

class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

namespace tarvik {

class TrendChart : public QChartView {
    Q_OBJECT
public:
    // The chart is drawn anew at most this often, whatever the polling period.
    static constexpr int RedrawMs = 500;

    explicit TrendChart(QWidget* parent = nullptr);

    void add(qint64 atMs, const MeasuredSet& set);
    void addGap(qint64 atMs);
    // The quantities drawn, by their index in the measurement block.
    void setQuantities(const QList<int>& quantities);
    const QList<int>& quantities() const { return quantities_; }
    // Draws what came in since the last time now.
    void redraw();
    const TrendBuffer& buffer() const { return buffer_; }
    // The text of the tooltip over quantity q at the time x.
    QString tooltipText(int q, qint64 atMs) const;

private:
    struct Line {
        std::vector<QLineSeries*> runs; // one series a run between gaps
        QValueAxis* axis = nullptr;
    };
    void scheduleRedraw();
    QLineSeries* run(int q, Line& line, std::size_t index);
    QValueAxis* axisFor(const QString& unit);
    void dropLine(int q);

    TrendBuffer buffer_;
    QList<int> quantities_;
    std::map<int, Line> lines_;
    std::map<QString, QValueAxis*> axes_;
    QDateTimeAxis* timeAxis_ = nullptr;
    QTimer redraw_;
};

} // namespace tarvik
