#include "readout.h"

#include "calibrationstate.h"
#include "decode.h"
#include "framesent.h"
#include "indicationpage.h"
#include "mainparamspage.h"
#include "modbuslink.h"
#include "sequencer.h"

#include <QPushButton>

namespace tarvik {

namespace {

constexpr quint8 FirstKind = 2;      // one register from 512: is the device there?
constexpr quint8 ParametersKind = 3; // 17 registers from 512
constexpr quint8 DisplayKind = 5;    // 6 registers from 1024
constexpr quint8 SetpointsKind = 6;  // 6 registers from 2816
constexpr quint8 ChainKinds[] = {FirstKind, ParametersKind, DisplayKind, SetpointsKind};

} // namespace

ReadOut::ReadOut(const SettingsContext& context, MainParamsPage& mainParams,
                 IndicationPage& indication, QObject* parent)
    : QObject(parent), context_(context), mainParams_(mainParams), indication_(indication),
      handlers_(context.link) {
    for (QPushButton* b : {mainParams_.readButton(), indication_.readButton()})
        connect(b, &QPushButton::clicked, this, &ReadOut::BitBtnMainParamClick);
    for (quint8 kind : ChainKinds)
        handlers_.set(kind, [this, kind](const Reply& r) { handleReply(kind, r); });
}

void ReadOut::BitBtnMainParamClick() {
    mainParams_.ClearDisplays();
    indication_.ClearDisplays();
    const std::optional<quint16> address = context_.slaveAddress();
    if (!address) return;
    request_ = InquiryRecord{};
    request_.Address = *address;
    request_.StartRegister = 512;
    request_.RegisterCount = 1;
    request_.ExpectedLength = 7;
    request_.Kind = FirstKind;

    // Locked until the chain's first reply or its time-out: nothing unlocks them when no
    // request went out.
    if (FrameSent(context_.link, [this] { context_.link.SendInquiry(request_); }))
        context_.calibration.LockCalibrationControls();
}

void ReadOut::handleReply(quint8 kind, const Reply& reply) {
    switch (kind) {
    case FirstKind:
        mainParams_.EnableSecondPortControls();
        next(512, 17, ParametersKind);
        break;
    case ParametersKind:
        DecodeMainParams(reply.data());
        next(1024, 6, DisplayKind);
        break;
    case DisplayKind:
        indication_.DecodeIndParams(reply.data());
        next(2816, 6, SetpointsKind);
        break;
    case SetpointsKind:
        indication_.DecodeSetpoints(reply.data());
        mainParams_.readButton()->setEnabled(true);
        context_.sequencer.TimerSetAuto().setEnabled(false);
        break;
    default:
        break;
    }
}

void ReadOut::next(quint16 start, quint16 count, quint8 kind) {
    request_.StartRegister = start;
    request_.RegisterCount = count;
    request_.ExpectedLength = quint16(count * 2 + 5);
    request_.Kind = kind;
    context_.sequencer.setNextStep(request_);
    context_.sequencer.TimerSetAuto().setEnabled(true);
}

void ReadOut::DecodeMainParams(QByteArrayView block) {
    mainParams_.DecodeMainParams(block);
    indication_.SelectBrightness(GetRegister(block, 3));
}

} // namespace tarvik
