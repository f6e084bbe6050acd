#include "timer.h"

namespace tarvik {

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
    // To the nearest millisecond, the resolution of the ticks.
    timer_.start(int((due_.remainingTimeNSecs() + 500'000) / 1'000'000));
}

void Timer::tick() {
    if (restOfPeriod_) {
        restOfPeriod_ = false;
        timer_.start(interval_);
    }
    due_.setRemainingTime(interval_, Qt::PreciseTimer);
    emit timeout();
}

void Timer::apply() {
    restOfPeriod_ = false;
    if (enabled_ && interval_ > 0) {
        timer_.start(interval_);
        due_.setRemainingTime(interval_, Qt::PreciseTimer);
    } else {
        timer_.stop();
    }
}

} // namespace tarvik
