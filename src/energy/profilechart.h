// "График" of a load profile: A+, A-, R+ and R- of each interval against the interval's start,
// drawn as the rows of the table arrive, with a legend and a tooltip that gives the exact value
// of the point under the mouse.
#pragma once

#include "energyformat.h"

#include <QChartView>
#include <QDateTime>
#include <array>
#include <optional>

class QCategoryAxis;
class QLineSeries;
class QValueAxis;

namespace tarvik {

class ProfileChart : public QChartView {
    Q_OBJECT
public:
    using Values = std::array<std::optional<double>, ProfileValueCount>;

    ProfileChart(Profile profile, QWidget* parent = nullptr);

    // A new reading starts: no points.
    void clear();
    // One interval; a value without information is left out of its line.
    void addInterval(const QDateTime& start, const Values& values);

    QLineSeries* series(int k) const { return series_[std::size_t(k)]; }
    // The time axis: its labels stand at interval starts, as the table labels its rows.
    QCategoryAxis* timeAxis() const { return timeAxis_; }
    QValueAxis* valueAxis() const { return valueAxis_; }
    // The tooltip for a position on line k: the name, the interval and the value of the point
    // of that line nearest in time. Empty when the line has no points.
    QString toolTipAt(int k, const QPointF& position) const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void fitAxes();
    void labelTimeAxis();
    void followPalette();

    Profile profile_;
    std::array<QLineSeries*, ProfileValueCount> series_{};
    QCategoryAxis* timeAxis_ = nullptr;
    QValueAxis* valueAxis_ = nullptr;
    bool empty_ = true;
    qint64 firstMs_ = 0;
    qint64 lastMs_ = 0;
    double low_ = 0;
    double high_ = 0;
};

} // namespace tarvik
