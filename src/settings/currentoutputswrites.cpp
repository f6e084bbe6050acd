// The writes of the current-output sub-page on their way to the device: one at a time, the
// calibration controls locked until it is through, and the point group kept on the device's
// point when a change of point fails.
//
// The sequencer holds one next request, and the reply of a write moves it back to the polling.
// A click taken while a write waits for the tick or its reply would replace that write, or be
// replaced by the polling: a trim lost, or a point shown that the device was never told, and the
// next "Ввод" written into that other point's register. So the page takes no such click until
// the write is answered (and, after the mode, a trim or the store, until the device's second
// after it is over).
#include "currentoutputspage.h"
#include "radiogroupbox.h"
#include "sequencer.h"

#include <QSignalBlocker>

namespace tarvik {

namespace {

// The write is a change of the point, not the device's point told again.
bool PointChange(const InquiryRecord* write, const InquiryRecord& range, int devicePoint) {
    return write == &range && range.Value16 != devicePoint + 1;
}

} // namespace

void CurrentOutputsPage::connectWrites() {
    ModbusLink& link = context_.link;
    connect(&link, &ModbusLink::deviceException, this, &CurrentOutputsPage::writeRefused);
    connect(&link, &ModbusLink::replyTimedOut, this, &CurrentOutputsPage::writeUnanswered);
    connect(&link, &ModbusLink::replyHandled, this, &CurrentOutputsPage::writeDisplaced);
}

void CurrentOutputsPage::holdWrite(InquiryRecord& step) {
    pendingWrite_ = &step;
    context_.sequencer.setNextStep(step);
    applyPoint();
}

void CurrentOutputsPage::writeThrough() {
    pendingWrite_ = nullptr;
    applyPoint();
}

void CurrentOutputsPage::showDevicePoint() {
    // The point the device is being told, or the one it took last.
    const InquiryRecord& range = context_.sequencer.steps().CurrentRangeStep;
    const int shown = pendingWrite_ == &range ? range.Value16 - 1 : devicePoint_;
    // Shown, not chosen: the group must not take it for a click.
    const QSignalBlocker quiet(sRadioGroupHwCurr);
    sRadioGroupHwCurr->setItemIndex(shown);
}

void CurrentOutputsPage::tellDevicePointAgain() {
    // The device may have taken the new point with the reply lost, or not at all: it is told
    // the point it had, which the group shows again, and the controls stay locked until it
    // answers. The sequencer sends the step again at its next tick.
    InquiryRecord& range = context_.sequencer.steps().CurrentRangeStep;
    range.Value16 = quint16(devicePoint_ + 1);
    showDevicePoint();
}

void CurrentOutputsPage::writeRefused() {
    // Only a write of this page that was sent: one still waiting for the tick is carried out
    // (writeDisplaced brings it back after the polling the refusal switches to).
    if (!pendingWrite_ || context_.link.inquiryKind() != pendingWrite_->Kind) return;
    if (PointChange(pendingWrite_, context_.sequencer.steps().CurrentRangeStep, devicePoint_)) {
        tellDevicePointAgain();
        return;
    }
    // The device refused the write (or its point told again): it is not sent again, or every
    // tick would bring the same refusal.
    writeThrough();
    backToPolling();
}

void CurrentOutputsPage::writeUnanswered() {
    // The sequencer sends an unanswered write again; a change of point goes back instead.
    if (!pendingWrite_ || context_.link.inquiryKind() != pendingWrite_->Kind) return;
    if (PointChange(pendingWrite_, context_.sequencer.steps().CurrentRangeStep, devicePoint_))
        tellDevicePointAgain();
}

void CurrentOutputsPage::writeDisplaced() {
    // The reply of another request moved the sequencer's next step (the metrology polling that
    // follows a refusal does): the write of this page is still owed and goes next.
    if (pendingWrite_ && context_.sequencer.nextStep() != pendingWrite_)
        context_.sequencer.setNextStep(*pendingWrite_);
}

} // namespace tarvik
