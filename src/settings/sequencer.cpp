#include "sequencer.h"

#include "framesent.h"
#include "lamp.h"
#include "modbuslink.h"

namespace tarvik {

namespace {

// How the tick sends a step, by its kind.
enum class Send { Read, Write06, Write06TimerOff, WriteFloat };

Send SendOf(quint8 kind) {
    switch (kind) {
    case 14: // calibration value
    case 15: // measured current of the current outputs
        return Send::WriteFloat;
    case 35: // current range
    case 36: // current-output mode and trims
        return Send::Write06;
    case 40: // store command and power trims: the reply switches the timer on again
        return Send::Write06TimerOff;
    default:
        return Send::Read;
    }
}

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
    switch (SendOf(step.Kind)) {
    case Send::WriteFloat:
        link_.SendInquiryWrite16Long(step);
        setLightColour(Blue);
        break;
    case Send::Write06TimerOff:
        timerSetAuto_.setEnabled(false);
        [[fallthrough]];
    case Send::Write06:
        link_.SendInquiryWrite06Seq(step);
        setLightColour(Blue);
        break;
    case Send::Read:
        link_.SendInquiryRead03(step);
        setLightColour(Lime);
        break;
    }
}

bool Sequencer::startChain(InquiryRecord& first) {
    setNextStep(first);
    return FrameSent(link_, [&] { link_.SendInquiryRead03(first); });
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
