// What each adjustment of the calibration pages did, told to whoever keeps the calibration
// records: the channel, the value given to the device, the reading shown when the adjustment was
// made and the first reading after the device acknowledged it. Nothing is reported for an
// adjustment the device did not acknowledge: it did not happen in the device.
#include "calibrationpages.h"

#include "calibrationstate.h"

namespace tarvik {

int CalibrationPages::paramOfEnter(const QPushButton* button) const {
    for (const CalibrationRow& row : rows_)
        if (row.enter == button) return row.def->param;
    return -1;
}

void CalibrationPages::beginStep(quint16 reg, quint32 value, int param, const QString& action,
                                 std::optional<float> reference) {
    // A second adjustment before the first one left replaces it, as it replaces the request.
    PendingStep pending;
    pending.reg = reg;
    pending.value = value;
    pending.param = param;
    pending.step.channel = CalibrationChannelName(param);
    pending.step.action = action;
    if (reference) pending.step.reference = FromSingle(*reference);
    if (param >= 0 && param < CalibrationParamCount && shown_[param])
        pending.step.before = FromSingle(*shown_[param]);
    pending_ = pending;
}

void CalibrationPages::stepAcknowledged(const InquiryRecord& request, quint32 value) {
    // Only the acknowledgement of the request that carried it: the reply of a write replaced
    // before it left does not count for the one that replaced it.
    if (pending_ && pending_->reg == request.StartRegister && pending_->value == value)
        pending_->acknowledged = true;
}

void CalibrationPages::CommandAcknowledged(const InquiryRecord& request) {
    stepAcknowledged(request, request.Value16);
}

void CalibrationPages::stepRead() {
    if (!pending_ || !pending_->acknowledged) return;
    const int param = pending_->param;
    if (param >= 0 && param < CalibrationParamCount && shown_[param])
        pending_->step.after = FromSingle(*shown_[param]);
    const CalibrationStep step = pending_->step;
    pending_.reset();
    emit calibrationStep(step);
}

void CalibrationPages::PollingEnded() {
    if (pending_ && pending_->acknowledged) {
        const CalibrationStep step = pending_->step; // no reading after it came
        pending_.reset();
        emit calibrationStep(step);
    }
    pending_.reset();
    shown_.fill(std::nullopt);
}

} // namespace tarvik
