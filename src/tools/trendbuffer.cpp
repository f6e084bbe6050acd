/*
 * Keeps a time-ordered deque of samples with one float per quantity, NaN marking a gap; add and
 * addGap append, and prune trims the front. lines and nearest binary-search the deque by time, so
 * samples must be added in non-decreasing time. lines splits one quantity into gap-free runs and
 * thins dense ranges to each column's extremes, while nearest looks outwards for the closest
 * value.
 */
#include "trendbuffer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarvik {

namespace {

constexpr float Gap = std::numeric_limits<float>::quiet_NaN();

} // namespace

void TrendBuffer::add(qint64 atMs, const MeasuredSet& set) {
    Sample s{atMs, {}};
    // A slot flagged noInfo becomes NaN, which breaks only that quantity's line.
    for (std::size_t i = 0; i < s.value.size(); ++i)
        s.value[i] = set.noInfo[i] ? Gap : set.values[i];
    samples_.push_back(s);
}

void TrendBuffer::addGap(qint64 atMs) {
    Sample s{atMs, {}};
    s.value.fill(Gap);
    samples_.push_back(s);
}

void TrendBuffer::prune(qint64 nowMs) {
    while (!samples_.empty() && samples_.front().at < nowMs - SpanMs)
        samples_.pop_front();
}

QList<QList<QPointF>> TrendBuffer::lines(int q, qint64 fromMs, qint64 toMs, int columns) const {
    QList<QList<QPointF>> out;
    const auto begin = std::lower_bound(samples_.begin(), samples_.end(), fromMs,
                                        [](const Sample& s, qint64 t) { return s.at < t; });
    const auto end = std::upper_bound(begin, samples_.end(), toMs,
                                      [](qint64 t, const Sample& s) { return t < s.at; });
    const std::size_t k = std::size_t(q);
    // Thinning only pays above two samples per column, since a slice keeps at most two; toMs >
    // fromMs keeps the slice division below from dividing by zero.
    const bool thin = columns > 0 && std::distance(begin, end) > 2 * columns && toMs > fromMs;

    QList<QPointF> run;
    // The slice being collected while thinning: its lowest and highest sample.
    qint64 slice = -1;
    const Sample* low = nullptr;
    const Sample* high = nullptr;
    auto endSlice = [&] {
        if (!low) return;
        // The extremes go out in time order, and only once when a single sample is both.
        const Sample* first = low->at <= high->at ? low : high;
        const Sample* second = first == low ? high : low;
        run << QPointF(double(first->at), double(first->value[k]));
        if (second != first) run << QPointF(double(second->at), double(second->value[k]));
        low = high = nullptr;
    };
    auto endRun = [&] {
        endSlice();
        if (!run.isEmpty()) out << std::exchange(run, {});
    };
    for (auto it = begin; it != end; ++it) {
        const float v = it->value[k];
        if (std::isnan(v)) {
            endRun();
            continue;
        }
        if (!thin) {
            run << QPointF(double(it->at), double(v));
            continue;
        }
        // With fromMs 0, toMs 600000 and 200 columns, a sample at 4500 ms lands in slice
        // 4500*200/600000 = 1.
        const qint64 s = (it->at - fromMs) * columns / (toMs - fromMs);
        if (s != slice) {
            endSlice();
            slice = s;
        }
        if (!low || v < low->value[k]) low = &*it;
        if (!high || v > high->value[k]) high = &*it;
    }
    endRun();
    return out;
}

std::optional<QPointF> TrendBuffer::nearest(int q, qint64 atMs) const {
    std::optional<QPointF> best;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    const std::size_t k = std::size_t(q);
    auto at = std::lower_bound(samples_.begin(), samples_.end(), atMs,
                               [](const Sample& s, qint64 t) { return s.at < t; });
    // Outwards from the time asked for, to the first value on either side.
    for (auto it = at; it != samples_.end(); ++it)
        if (!std::isnan(it->value[k])) {
            bestDistance = it->at - atMs;
            best = QPointF(double(it->at), double(it->value[k]));
            break;
        }
    // The earlier value wins when nothing later was found or when it is no farther away, so a tie
    // goes to the earlier sample.
    for (auto it = at; it != samples_.begin();) {
        --it;
        if (std::isnan(it->value[k])) continue;
        if (atMs - it->at <= bestDistance) best = QPointF(double(it->at), double(it->value[k]));
        break;
    }
    return best;
}

} // namespace tarvik
