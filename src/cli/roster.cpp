/*
 * Keeps, for each polled address in the given order, its run of missed reads, the time before
 * which it is not asked again, and its online state. The poll loop asks dueFrom and nextDue which
 * device to read, then reports each result through answered or missed.
 */
#include "roster.h"

#include <algorithm>

namespace tarvik::cli {

Roster::Roster(const QList<int>& addresses, qint64 pauseMs)
    : pauseMs_(std::max<qint64>(1, pauseMs)) {
    for (int address : addresses)
        devices_.append(Device{.address = address});
}

int Roster::dueFrom(int index, qint64 now) const {
    for (int i = std::max(0, index); i < size(); ++i)
        if (devices_[i].dueAt <= now) return i;
    return -1;
}

qint64 Roster::nextDue() const {
    qint64 next = devices_.isEmpty() ? 0 : devices_.first().dueAt;
    for (const Device& d : devices_)
        next = std::min(next, d.dueAt);
    return next;
}

bool Roster::answered(int index) {
    Device& d = devices_[index];
    d.misses = 0;
    d.dueAt = 0;
    const bool changed = d.state != State::Online;
    d.state = State::Online;
    return changed;
}

bool Roster::missed(int index, qint64 roundStart) {
    Device& d = devices_[index];
    ++d.misses;
    // One round after the first miss, two after the second, four after the third...
    const int doublings = std::min(d.misses - 1, 16);
    // Example with pauseMs 1000: the third miss doubles twice, giving 4000 ms. The seventh would
    // give 64000 and is capped at 60000.
    d.dueAt = roundStart + std::min(pauseMs_ << doublings, std::max(LongestPauseMs, pauseMs_));
    if (d.misses < OfflineAfter || d.state == State::Offline) return false;
    d.state = State::Offline;
    return true;
}

} // namespace tarvik::cli
