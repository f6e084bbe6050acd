#include "timer.h"

#include <QDeadlineTimer>

#include <algorithm>

namespace tarvik {

namespace {

// Rounded to the nearest millisecond, the resolution of the ticks.
int RoundedMs(qint64 ns) {
    return int((std::max<qint64>(ns, 0) + 500'000) / 1'000'000);
}

} // namespace

SteadyClock SystemSteadyClock() {
    return [] { return QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs(); };
}

Timer::Timer(QObject* parent, int interval, bool enabled)
    : QObject(parent), interval_(interval), enabled_(enabled) {
    // Coarse timers may fire up to 5 % early: a 3 s reply time-out would end at 2.85 s.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &Timer::tick);
    apply();
}

void Timer::setEnabled(bool on) {
    if (on == enabled_) return; // a running period goes on
    enabled_ = on;
    apply();
}

void Timer::setInterval(int ms) {
    if (ms == interval_) return; // the same interval does not restart the period
    interval_ = ms;
    apply();
}

void Timer::resumeAtHeldTick() {
    if (!enabled_ || interval_ <= 0) return apply();
    restOfPeriod_ = true;
    timer_.start(RoundedMs(dueNs_ - now_()));
}

int Timer::msUntilTick() const {
    return ticking() ? RoundedMs(dueNs_ - now_()) : 0;
}

void Timer::setClock(SteadyClock now) {
    now_ = std::move(now);
    dueNs_ = now_() + qint64(interval_) * 1'000'000;
}

void Timer::tick() {
    if (restOfPeriod_) {
        restOfPeriod_ = false;
        timer_.start(interval_);
    }
    dueNs_ = now_() + qint64(interval_) * 1'000'000;
    emit timeout();
}

void Timer::apply() {
    restOfPeriod_ = false;
    if (enabled_ && interval_ > 0) {
        timer_.start(interval_);
        dueNs_ = now_() + qint64(interval_) * 1'000'000;
    } else {
        timer_.stop();
    }
}

} // namespace tarvik
