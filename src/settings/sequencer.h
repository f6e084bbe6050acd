// The timer-driven chains of requests of the settings pages: the read-out and the link-up, the
// scheme read, the metrology polling and trims, the current-output calibration. All run on one
// timer, TimerSetAuto; each tick sends the record that the next step names, and the reply
// handlers of the pages move the next step on and switch the timer on or off.
#pragma once

#include "steprecords.h"
#include "timer.h"

#include <QObject>
#include <QPointer>

namespace tarvik {

class Lamp;
class ModbusLink;

class Sequencer : public QObject {
    Q_OBJECT
public:
    // Failed exchanges in a row after which a running link-up or current-output calibration
    // gives up.
    static constexpr quint16 MaxStepFailures = 10;
    static constexpr int FirstIntervalMs = 500;
    static constexpr int TickIntervalMs = 1000;

    explicit Sequencer(ModbusLink& link, QObject* parent = nullptr);

    StepRecords& steps() { return steps_; }
    // The record the next tick sends: one of steps() or a record of the page that runs a chain.
    // None at start.
    InquiryRecord* nextStep() const { return nextStep_; }
    void setNextStep(InquiryRecord& step) { nextStep_ = &step; }
    // Starts a chain: `first` is the next step and goes out now. False when nothing went out
    // (no address or no port): no reply will come to carry the chain on.
    bool startChain(InquiryRecord& first);

    Timer& TimerSetAuto() { return timerSetAuto_; }
    void TimerSetAutoTimer();

    // Failed exchanges in a row while a counted sequence runs.
    quint16 stepFailures() const { return stepFailures_; }
    void resetStepFailures() { stepFailures_ = 0; }
    void CountLinkUpFailure();
    void CountCurrentOutputsFailure();

    // The two sequences whose failures count (the link-up, the current-output calibration).
    bool linkUpRunning() const { return linkUpRunning_; }
    void setLinkUpRunning(bool on) { linkUpRunning_ = on; }
    bool currentOutputsRunning() const { return currentOutputsRunning_; }
    void setCurrentOutputsRunning(bool on) { currentOutputsRunning_ = on; }

    // The exchange lights ApdStatusLight1 (link-up panel) and ApdStatusLight2 (current-output
    // panel): hidden until a tick sends, lime while a read is out, blue while a write is.
    void setExchangeLights(Lamp* linkUpLight, Lamp* currentOutputsLight);
    // ApdStatusLight1 and ApdStatusLight2 visible and lit, or hidden.
    void showExchangeLights(bool on);

signals:
    // Ten failures in a row: the running sequences stop (the tick sends nothing).
    void failuresExceeded();

private:
    void connectLink();
    void setLightColour(const QColor& colour);

    ModbusLink& link_;
    Timer timerSetAuto_;
    StepRecords steps_;
    InquiryRecord* nextStep_ = nullptr;
    quint16 stepFailures_ = 0;
    bool linkUpRunning_ = false;
    bool currentOutputsRunning_ = false;
    QPointer<Lamp> light1_;
    QPointer<Lamp> light2_;
};

} // namespace tarvik
