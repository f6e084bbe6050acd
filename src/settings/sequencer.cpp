#include "sequencer.h"

#include "lamp.h"
#include "modbuslink.h"

namespace tarvik {

namespace {

const QColor Lime(0x00, 0xFF, 0x00);
const QColor Blue(0x00, 0x00, 0xFF);

} // namespace

Sequencer::Sequencer(ModbusLink& link, QObject* parent)
    : QObject(parent), link_(link), timerSetAuto_(this, FirstIntervalMs, false) {
    timerSetAuto_.setObjectName(QStringLiteral("TimerSetAuto"));
    InitInquiryRecords(steps_);
    connect(&timerSetAuto_, &Timer::timeout, this, &Sequencer::TimerSetAutoTimer);
    connectLink();
}

void Sequencer::connectLink() {
    connect(&link_, &ModbusLink::replyValid, this, [this] { showExchangeLights(true); });
    connect(&link_, &ModbusLink::replyHandled, this, [this] {
        stepFailures_ = 0;
        showExchangeLights(false);
    });
    connect(&link_, &ModbusLink::deviceException, this, [this] {
        if (light1_) light1_->hide();
    });
    for (auto event : {&ModbusLink::replyDamaged, &ModbusLink::replyTimedOut})
        connect(&link_, event, this, [this] {
            CountLinkUpFailure();
            CountCurrentOutputsFailure();
        });
    // The port cannot be used: a tick would only open the port message again.
    for (auto event : {&ModbusLink::sendRefused, &ModbusLink::portFailed})
        connect(&link_, event, this, [this] { timerSetAuto_.setEnabled(false); });
}

void Sequencer::TimerSetAutoTimer() {
    // Any other interval holds for one wait only.
    timerSetAuto_.setInterval(TickIntervalMs);
    if (stepFailures_ >= MaxStepFailures) {
        emit failuresExceeded();
        return;
    }
    // The answer to the step sent last is still awaited: on a two-wire line a request now would
    // be sent while the device may be answering, and a late reply would be taken for the new
    // request. The step goes again at the first tick after its reply or its time-out.
    if (link_.awaitingReply() || !nextStep_) return;

    showExchangeLights(true);
    const InquiryRecord step = *nextStep_; // the senders take a copy
    const RequestInfo& request = RequestOf(step.Kind);
    // A store command or a trim: its reply switches the timer on again.
    if (request.pausesTicks) timerSetAuto_.setEnabled(false);
    link_.SendByLayout(step);
    setLightColour(IsWrite(request.layout) ? Blue : Lime);
}

bool Sequencer::startChain(InquiryRecord& first) {
    setNextStep(first);
    return link_.SendInquiryRead03(first) == SendOutcome::Sent;
}

void Sequencer::CountLinkUpFailure() {
    if (linkUpRunning_) ++stepFailures_;
}

void Sequencer::CountCurrentOutputsFailure() {
    if (currentOutputsRunning_) ++stepFailures_;
}

void Sequencer::setExchangeLights(Lamp* linkUpLight, Lamp* currentOutputsLight) {
    light1_ = linkUpLight;
    light2_ = currentOutputsLight;
    for (Lamp* lamp : {linkUpLight, currentOutputsLight}) {
        lamp->setLitColour(Lime);
        lamp->setLit(false);
        lamp->hide();
    }
}

void Sequencer::showExchangeLights(bool on) {
    for (Lamp* lamp : {light1_.data(), light2_.data()}) {
        if (!lamp) continue;
        lamp->setVisible(on);
        lamp->setLit(on);
    }
}

void Sequencer::setLightColour(const QColor& colour) {
    for (Lamp* lamp : {light1_.data(), light2_.data()})
        if (lamp) lamp->setLitColour(colour);
}

} // namespace tarvik
