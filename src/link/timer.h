// A timer with the semantics the program's handlers rely on: enabling a running timer does not
// restart its period, setting a different interval restarts it, setting the same interval changes
// nothing, and an interval of 0 gives no ticks while the timer still counts as enabled.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace tarvik {

// A monotonic clock in nanoseconds. The program runs on the system's; a test gives a timer and
// the page that measures its exchanges a clock it moves by hand.
using SteadyClock = std::function<qint64()>;
SteadyClock SystemSteadyClock();

class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject* parent = nullptr, int interval = 1000, bool enabled = false);

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    int interval() const { return interval_; }
    void setInterval(int ms);
    // True when the underlying timer is really counting (enabled with a nonzero interval).
    bool ticking() const { return timer_.isActive(); }
    // Stops the ticks until resume() while the timer still counts as enabled: for a tick that
    // would find nothing to do for a while, a wake-up saved.
    void hold() { timer_.stop(); }
    // Whether the tick that hold() stopped would have come by now.
    bool heldTickDue() const { return now_() >= dueNs_; }
    // Ticks again, the next tick a whole period from now, when enabled.
    void resume() { apply(); }
    // Ticks again when the held tick would have come, then a whole period apart, when enabled.
    void resumeAtHeldTick();
    // Milliseconds until the next tick by the timer's clock, while it is ticking.
    int msUntilTick() const;
    // Runs the tick as if the period had elapsed; tests use it instead of waiting.
    void fire() { tick(); }
    // The clock the due time of the ticks is read on; the system's unless a test sets one.
    void setClock(SteadyClock now);

signals:
    void timeout();

private:
    void apply();
    void tick();

    QTimer timer_;
    int interval_;
    bool enabled_;
    bool restOfPeriod_ = false; // the running wait is the rest of a held period
    SteadyClock now_ = SystemSteadyClock();
    qint64 dueNs_ = 0; // when the next tick comes, or would have come when held
};

} // namespace tarvik
