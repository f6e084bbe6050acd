/*
 * Runs the read-out as a chain of register reads, each reply starting the next. The click sends a
 * one-register presence read at 512 straight through the link. Each reply handler decodes its
 * block and gives the next read to the sequencer, whose auto timer sends it. request_ is shared by
 * every step and keeps the address taken at the click, so only start, count, expected length and
 * kind change between steps.
 */
#include "readout.h"

#include "calibrationstate.h"
#include "decode.h"
#include "indicationpage.h"
#include "mainparamspage.h"
#include "modbuslink.h"
#include "sequencer.h"

#include <QPushButton>

namespace tarvik {

namespace {

// Only these four kinds get a handler here, so only their replies reach handleReply.
constexpr Request ChainKinds[] = {Request::DevicePresence, Request::DeviceParameters,
                                  Request::DisplayParameters, Request::Setpoints};

} // namespace

ReadOut::ReadOut(const SettingsContext& context, MainParamsPage& mainParams,
                 IndicationPage& indication, QObject* parent)
    : QObject(parent), context_(context), mainParams_(mainParams), indication_(indication),
      handlers_(context.link) {
    for (QPushButton* b : {mainParams_.readButton(), indication_.readButton()})
        connect(b, &QPushButton::clicked, this, &ReadOut::BitBtnMainParamClick);
    for (Request kind : ChainKinds)
        handlers_.set(kind, [this, kind](const Reply& r) { handleReply(kind, r); });
}

void ReadOut::BitBtnMainParamClick() {
    mainParams_.ClearDisplays();
    indication_.ClearDisplays();
    const std::optional<quint16> address = context_.slaveAddress();
    // With no address the displays stay cleared, and nothing is sent or locked.
    if (!address) return;
    request_ = InquiryRecord{};
    request_.Address = *address;
    request_.StartRegister = 512;
    request_.RegisterCount = 1;
    // One register answers in 7 bytes, the same count * 2 + 5 rule that next() uses.
    request_.ExpectedLength = 7;
    request_.Kind = Request::DevicePresence;

    // Locked until the chain's first reply or its time-out: nothing unlocks them when no
    // request went out.
    if (context_.link.SendInquiry(request_) == SendOutcome::Sent)
        context_.calibration.LockCalibrationControls();
}

void ReadOut::handleReply(Request kind, const Reply& reply) {
    switch (kind) {
    case Request::DevicePresence:
        mainParams_.EnableSecondPortControls();
        next(512, 17, Request::DeviceParameters);
        break;
    case Request::DeviceParameters:
        DecodeMainParams(reply.data());
        next(1024, 6, Request::DisplayParameters);
        break;
    case Request::DisplayParameters:
        indication_.DecodeIndParams(reply.data());
        next(2816, 6, Request::Setpoints);
        break;
    case Request::Setpoints:
        indication_.DecodeSetpoints(reply.data());
        mainParams_.readButton()->setEnabled(true);
        // Last step: nothing new is queued, so the auto timer is stopped and the chain ends.
        context_.sequencer.TimerSetAuto().setEnabled(false);
        break;
    default:
        break;
    }
}

void ReadOut::next(quint16 start, quint16 count, Request kind) {
    request_.StartRegister = start;
    request_.RegisterCount = count;
    // Two bytes per register plus five more: 17 registers expect 39 bytes, 6 registers expect 17.
    request_.ExpectedLength = quint16(count * 2 + 5);
    request_.Kind = kind;
    context_.sequencer.setNextStep(request_);
    context_.sequencer.TimerSetAuto().setEnabled(true);
}

void ReadOut::DecodeMainParams(QByteArrayView block) {
    mainParams_.DecodeMainParams(block);
    // Register 3 of the same block also picks the brightness on the indication page.
    indication_.SelectBrightness(GetRegister(block, 3));
}

} // namespace tarvik
