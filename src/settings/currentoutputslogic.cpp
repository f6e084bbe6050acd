// What the current-output sub-page does: the start and the stop, the calibration points, the
// trims, the measured currents, the store command and the hardware variant, and the replies of
// the device.
#include "calibrationrows.h"
#include "currentoutputs.h"
#include "currentoutputspage.h"
#include "decimalspinedit.h"
#include "decode.h"
#include "lamp.h"
#include "messages.h"
#include "radiogroupbox.h"
#include "sequencer.h"
#include "spinbutton.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <bit>

namespace tarvik {

namespace {

const QString CaptionStart = QStringLiteral("   Старт");
const QString CaptionStop = QStringLiteral("   Стоп");
constexpr int TrimPosition = 50;

} // namespace

bool CurrentOutputsPage::running() const {
    return context_.sequencer.currentOutputsRunning();
}

int CurrentOutputsPage::point() const {
    return sRadioGroupHwCurr->itemIndex();
}

bool CurrentOutputsPage::deferred(std::function<void()> action) {
    // The device's second after a write: in that second the program does nothing else, and a
    // click is taken when it is over, in the order it came.
    if (!settle_.enabled()) return false;
    waiting_.push_back(std::move(action));
    return true;
}

// ---------------------------------------------------------------- start and stop

void CurrentOutputsPage::sBitBtnSetCurrClick() {
    if (deferred([this] { sBitBtnSetCurrClick(); })) return;
    if (running()) {
        ReturnToIdle();
        return;
    }
    // Running only from the first reply on: a click before it sends the first request again.
    Sequencer& sequencer = context_.sequencer;
    // Nothing went out (the address or the port): no reply will come, so nothing is locked.
    if (sequencer.startChain(sequencer.steps().CurrentOutputsStartStep)) emit exitEnabled(false);
}

void CurrentOutputsPage::ReturnToIdle(bool writeModeOff) {
    emit exitEnabled(true);
    StopCurrentOutputs(writeModeOff);
}

void CurrentOutputsPage::StopCurrentOutputs(bool writeModeOff) {
    Sequencer& sequencer = context_.sequencer;
    sBitBtnSetCurr->setText(CaptionStart);
    ApdStatusLight2->hide();
    sequencer.TimerSetAuto().setEnabled(false);
    sequencer.resetStepFailures();
    sequencer.setCurrentOutputsRunning(false);
    emit stopped();
    EnableCurrentOutputControls(false);
    if (!writeModeOff) return;
    // The device leaves calibration mode.
    const std::optional<quint16> address = context_.slaveAddress();
    if (!address) return;
    InquiryRecord& mode = sequencer.steps().CurrentModeStep;
    mode.Address = *address;
    mode.StartRegister = CurrentModeRegister;
    mode.Value16 = 0;
    context_.link.SendInquiryWrite06(mode);
}

void CurrentOutputsPage::StartReply(const Reply& reply) {
    Sequencer& sequencer = context_.sequencer;
    sBitBtnSetCurr->setText(CaptionStop);
    sequencer.setCurrentOutputsRunning(true);
    const quint16 variant = GetRegister(reply.data(), 0);
    sComboBoxSelHwCurr->setCurrentIndex(variant < sComboBoxSelHwCurr->count() ? variant : -1);
    ShowCurrentOutputReference(variant);
    EnableCurrentOutputControls(true);
    const std::optional<quint16> address = context_.slaveAddress();
    if (!address) return;
    // The device goes into calibration mode at the chosen point.
    InquiryRecord& mode = sequencer.steps().CurrentModeStep;
    mode.Address = *address;
    mode.StartRegister = CurrentModeRegister;
    mode.Value16 = quint16(point() + 1);
    sequencer.setNextStep(mode);
    sequencer.TimerSetAuto().setEnabled(true);
    emit started();
}

void CurrentOutputsPage::CurrentWriteReply() {
    // The device takes a second over the mode, a trim or the store: nothing is sent in it.
    Timer& ticks = context_.sequencer.TimerSetAuto();
    resumeTicks_ = resumeTicks_ || ticks.enabled();
    ticks.setEnabled(false);
    settle_.setEnabled(false);
    settle_.setEnabled(true);
}

void CurrentOutputsPage::settled() {
    settle_.setEnabled(false);
    Timer& ticks = context_.sequencer.TimerSetAuto();
    context_.link.setReplyTimeout(WriteReplyTimeoutMs);
    // The next request leaves two seconds after the pause, the later ones a second apart.
    ticks.setInterval(AfterSettleMs);
    if (resumeTicks_) ticks.setEnabled(true);
    resumeTicks_ = false;
    backToPolling();
    // The clicks made meanwhile, in their order.
    std::vector<std::function<void()>> clicks;
    clicks.swap(waiting_);
    for (const auto& click : clicks)
        click();
}

void CurrentOutputsPage::RangeReply() {
    ShowCurrentOutputReference(sComboBoxSelHwCurr->currentIndex());
    backToPolling();
}

void CurrentOutputsPage::backToPolling() {
    context_.sequencer.setNextStep(context_.sequencer.steps().CurrentOutputsPollStep);
}

// ---------------------------------------------------------------- the controls

void CurrentOutputsPage::EnableCurrentOutputControls(bool on) {
    sComboBoxSelHwCurr->setEnabled(!on);
    sBitBtnSaveSelHwCurr->setEnabled(!on);
    for (int output = 0; output < 3; ++output) {
        measured_[output]->setEnabled(on);
        enter_[output]->setEnabled(on);
        one_[output]->setEnabled(on);
        if (!on) {
            ten_[output]->setEnabled(false);
            hundred_[output]->setEnabled(false);
        }
    }
    sRadioGroupHwCurr->setEnabled(on);
    BitBtnSeveHwCurrInfo->setEnabled(on);
    if (on) applyPoint(point());
}

void CurrentOutputsPage::applyPoint(int point) {
    const PointControls offers = ControlsAtPoint(point);
    for (int output = 0; output < 3; ++output) {
        ten_[output]->setEnabled(offers.coarseTrims);
        hundred_[output]->setEnabled(offers.coarseTrims);
        measured_[output]->setEnabled(offers.measured);
        enter_[output]->setEnabled(offers.measured);
        one_[output]->setEnabled(offers.fineTrims);
    }
}

void CurrentOutputsPage::ShowCurrentOutputReference(int variant) {
    const QString text = CurrentReferenceText(variant, point());
    for (DecimalSpinEdit* field : measured_)
        field->setText(text);
}

void CurrentOutputsPage::sRadioGroupHwCurrClick() {
    if (deferred([this] { sRadioGroupHwCurrClick(); })) return;
    const std::optional<quint16> address = context_.slaveAddress();
    if (!address) return;
    // The device moves to the new point; its reply shows the point's nominal current.
    InquiryRecord& range = context_.sequencer.steps().CurrentRangeStep;
    range.Address = *address;
    range.Value16 = quint16(point() + 1);
    context_.sequencer.setNextStep(range);
    applyPoint(point());
}

void CurrentOutputsPage::trim(TrimSize size, SpinButton* control, bool up) {
    if (deferred([this, size, control, up] { trim(size, control, up); })) return;
    const std::optional<quint16> value =
        CurrentTrimValue(size, point(), control->property("Tag").toInt());
    if (!value) return; // ten and a hundred steps only at the middle point
    TrimCurrentOutput(control, up ? CurrentTrimUpRegister : CurrentTrimDownRegister, *value);
}

void CurrentOutputsPage::sUpDownCurr1Click(SpinButton* control, bool up) {
    trim(TrimSize::One, control, up);
}

void CurrentOutputsPage::sUpDownFast2Click(SpinButton* control, bool up) {
    trim(TrimSize::Ten, control, up);
}

void CurrentOutputsPage::sUpDownSFast2Click(SpinButton* control, bool up) {
    trim(TrimSize::Hundred, control, up);
}

void CurrentOutputsPage::TrimCurrentOutput(SpinButton* control, quint16 reg, quint16 value) {
    const std::optional<quint16> address = context_.slaveAddress();
    if (!address) return;
    InquiryRecord& step = context_.sequencer.steps().CurrentTrimStep;
    step.Address = *address;
    step.StartRegister = reg;
    step.Value16 = value;
    control->setPosition(TrimPosition);
    context_.sequencer.setNextStep(step);
}

void CurrentOutputsPage::sBitBtnEnterCurr1Click(QPushButton* sender) {
    if (deferred([this, sender] { sBitBtnEnterCurr1Click(sender); })) return;
    const int output = sender->property("Tag").toInt();
    const QString text = measured_[output]->text();
    // An empty field is no measurement either: nothing is written.
    const std::optional<double> value = TextToFiniteNumber(text);
    if (!value) {
        context_.messages.error(NotANumberMessage(text));
        return;
    }
    InquiryRecord& step = context_.sequencer.steps().MeasuredCurrentStep;
    step.StartRegister = MeasuredCurrentAddress(point(), output);
    step.Value32 = std::bit_cast<quint32>(float(*value));
    context_.sequencer.setNextStep(step);
}

void CurrentOutputsPage::BitBtnSeveHwCurrInfoClick() {
    if (deferred([this] { BitBtnSeveHwCurrInfoClick(); })) return;
    // One wait of three seconds before the device is told to store.
    context_.sequencer.TimerSetAuto().setInterval(BeforeStoreMs);
    const std::optional<quint16> address = context_.slaveAddress();
    if (!address) return;
    InquiryRecord& step = context_.sequencer.steps().CurrentTrimStep;
    step.Address = *address;
    step.StartRegister = CurrentStoreRegister;
    step.Value16 = 0;
    context_.sequencer.setNextStep(step);
}

void CurrentOutputsPage::sBitBtnSaveSelHwCurrClick() {
    if (deferred([this] { sBitBtnSaveSelHwCurrClick(); })) return;
    const std::optional<quint16> address = context_.slaveAddress();
    if (!address) return;
    InquiryRecord& request = context_.link.pendingInquiry();
    request.Address = *address;
    request.StartRegister = CurrentVariantRegister;
    request.Kind = CurrentVariantKind;
    if (!context_.CheckComboSelected(sComboBoxSelHwCurr)) return;
    request.Value16 = quint16(sComboBoxSelHwCurr->currentIndex());
    context_.link.SendInquiryWrite06(request);
}

} // namespace tarvik
