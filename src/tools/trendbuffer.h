// The last ten minutes of polled values for the trend chart, and the points a chart draws of
// them. Qt Core only.
#pragma once

#include "measuredset.h"

#include <QList>
#include <QPointF>
#include <deque>
#include <optional>

namespace tarvik {

class TrendBuffer {
public:
    static constexpr qint64 SpanMs = 10 * 60 * 1000;

    // A set of values shown; a value without information is a gap in its own line only.
    void add(qint64 atMs, const MeasuredSet& set);
    // The values were emptied (a reply missing or damaged): a gap in every line.
    void addGap(qint64 atMs);
    // Forgets what is older than SpanMs before nowMs.
    void prune(qint64 nowMs);
    bool empty() const { return samples_.empty(); }
    qint64 firstMs() const { return samples_.empty() ? 0 : samples_.front().at; }
    qsizetype size() const { return qsizetype(samples_.size()); }

    // The line of quantity q between fromMs and toMs (x in ms since the epoch), in runs without
    // gaps. Where more samples fall into the range than a chart can show, each of `columns`
    // equal slices keeps only its lowest and its highest value, so peaks stay visible.
    QList<QList<QPointF>> lines(int q, qint64 fromMs, qint64 toMs, int columns) const;
    // The sample of quantity q closest in time to atMs that has a value.
    std::optional<QPointF> nearest(int q, qint64 atMs) const;

private:
    struct Sample {
        qint64 at;
        std::array<float, 31> value; // NaN where there is none
    };
    std::deque<Sample> samples_;
};

} // namespace tarvik
