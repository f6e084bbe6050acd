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
#include "writeguard.h"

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
    // click on "   Стоп" or the variant's "Запись" is taken when it is over, in the order it
    // came (the calibration controls are locked meanwhile).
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
    // A write still on its way is not sent any more; a point it would have told is not shown.
    pendingWrite_ = nullptr;
    pendingStep_.reset();
    showDevicePoint();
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
    variantGuard_->markRead({sComboBoxSelHwCurr});
    ShowCurrentOutputReference(variant);
    EnableCurrentOutputControls(true);
    const std::optional<quint16> address = context_.slaveAddress();
    if (!address) return;
    // The device goes into calibration mode at the chosen point.
    devicePoint_ = point();
    InquiryRecord& mode = sequencer.steps().CurrentModeStep;
    mode.Address = *address;
    mode.StartRegister = CurrentModeRegister;
    mode.Value16 = quint16(devicePoint_ + 1);
    holdWrite(mode);
    sequencer.TimerSetAuto().setEnabled(true);
    emit started();
}

void CurrentOutputsPage::CurrentWriteReply(const Reply& reply) {
    stepAcknowledged(reply.request, reply.request.Value16);
    if (reply.request.StartRegister == CurrentStoreRegister) emit settingsStored();
    // The device takes a second over the mode, a trim or the store: nothing is sent in it.
    Timer& ticks = context_.sequencer.TimerSetAuto();
    resumeTicks_ = resumeTicks_ || ticks.enabled();
    ticks.setEnabled(false);
    settle_.setEnabled(false);
    settle_.setEnabled(true);
    writeThrough(); // the controls stay locked until the second is over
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
    applyPoint();
    // The clicks made meanwhile, in their order.
    std::vector<std::function<void()>> clicks;
    clicks.swap(waiting_);
    for (const auto& click : clicks)
        click();
}

void CurrentOutputsPage::RangeReply() {
    // The device is at the point it was told: the new one, or the one it had kept when a change
    // failed.
    devicePoint_ = context_.sequencer.steps().CurrentRangeStep.Value16 - 1;
    showDevicePoint();
    writeThrough();
    ShowCurrentOutputReference(sComboBoxSelHwCurr->currentIndex());
    backToPolling();
}

void CurrentOutputsPage::MeasuredReply(const Reply& reply) {
    stepAcknowledged(reply.request, reply.request.Value32);
    writeThrough();
    backToPolling();
}

void CurrentOutputsPage::backToPolling() {
    context_.sequencer.setNextStep(context_.sequencer.steps().CurrentOutputsPollStep);
}

// ---------------------------------------------------------------- the controls

void CurrentOutputsPage::EnableCurrentOutputControls(bool on) {
    controlsOn_ = on;
    sComboBoxSelHwCurr->setEnabled(!on);
    sBitBtnSaveSelHwCurr->setEnabled(!on);
    applyPoint();
}

void CurrentOutputsPage::applyPoint() {
    // Off while idle and while a write is on its way; otherwise what the point offers.
    const bool free = controlsOn_ && !writePending();
    const PointControls offers =
        free ? ControlsAtPoint(point()) : PointControls{false, false, false};
    for (int output = 0; output < 3; ++output) {
        ten_[output]->setEnabled(offers.coarseTrims);
        hundred_[output]->setEnabled(offers.coarseTrims);
        measured_[output]->setEnabled(offers.measured);
        enter_[output]->setEnabled(offers.measured);
        one_[output]->setEnabled(offers.fineTrims);
    }
    sRadioGroupHwCurr->setEnabled(free);
    BitBtnSeveHwCurrInfo->setEnabled(free);
}

void CurrentOutputsPage::ShowCurrentOutputReference(int variant) {
    const QString text = CurrentReferenceText(variant, point());
    for (DecimalSpinEdit* field : measured_)
        field->setText(text);
}

void CurrentOutputsPage::sRadioGroupHwCurrClick() {
    if (!controlsOn_) return; // idle: the point the next start tells the device
    // While a write is on its way the group takes no point: it keeps showing the device's.
    if (writePending()) {
        showDevicePoint();
        return;
    }
    const std::optional<quint16> address = context_.slaveAddress();
    if (!address) {
        showDevicePoint();
        return;
    }
    // The device moves to the new point; its reply shows the point's nominal current.
    InquiryRecord& range = context_.sequencer.steps().CurrentRangeStep;
    range.Address = *address;
    range.Value16 = quint16(point() + 1);
    holdWrite(range);
}

void CurrentOutputsPage::trim(TrimSize size, SpinButton* control, bool up) {
    if (writePending()) return; // locked: the write before it is still on its way
    const std::optional<quint16> value =
        CurrentTrimValue(size, devicePoint_, control->property("Tag").toInt());
    if (!value) return; // ten and a hundred steps only at the middle point
    TrimCurrentOutput(control, up ? CurrentTrimUpRegister : CurrentTrimDownRegister, *value);
    const InquiryRecord& step = context_.sequencer.steps().CurrentTrimStep;
    static const char* const Sizes[] = {"× 1", "× 10", "× 100"};
    if (pendingWrite_ == &step)
        beginStep(step, step.Value16, outputChannel(control->property("Tag").toInt()),
                  QStringLiteral("подстройка %1 %2")
                      .arg(up ? QStringLiteral("вверх") : QStringLiteral("вниз"),
                           QString::fromUtf8(Sizes[int(size)])),
                  std::nullopt);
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
    holdWrite(step);
}

void CurrentOutputsPage::sBitBtnEnterCurr1Click(QPushButton* sender) {
    if (writePending()) return; // locked: the write before it is still on its way
    const int output = sender->property("Tag").toInt();
    const QString text = measured_[output]->text();
    // An empty field is no measurement either: nothing is written.
    const std::optional<double> value = TextToFiniteNumber(text);
    if (!value) {
        context_.messages.error(NotANumberMessage(text));
        return;
    }
    // The register of the point the device is at, which the group shows.
    InquiryRecord& step = context_.sequencer.steps().MeasuredCurrentStep;
    step.StartRegister = MeasuredCurrentAddress(devicePoint_, output);
    step.Value32 = std::bit_cast<quint32>(float(*value));
    holdWrite(step);
    // The current measured on the output is the reference the device corrects itself by.
    beginStep(step, step.Value32, outputChannel(output), QStringLiteral("измеренное значение"),
              FromSingle(float(*value)));
}

void CurrentOutputsPage::BitBtnSeveHwCurrInfoClick() {
    if (writePending()) return; // locked: the write before it is still on its way
    // One wait of three seconds before the device is told to store.
    context_.sequencer.TimerSetAuto().setInterval(BeforeStoreMs);
    const std::optional<quint16> address = context_.slaveAddress();
    if (!address) return;
    InquiryRecord& step = context_.sequencer.steps().CurrentTrimStep;
    step.Address = *address;
    step.StartRegister = CurrentStoreRegister;
    step.Value16 = 0;
    holdWrite(step);
}

QString CurrentOutputsPage::outputChannel(int output) const {
    static const char* const Points[] = {"верхний предел", "средний предел", "нижний предел"};
    const int point = qBound(0, devicePoint_, 2);
    return QStringLiteral("Токовый выход %1 (%2), мА")
        .arg(output + 1)
        .arg(QString::fromUtf8(Points[point]));
}

void CurrentOutputsPage::beginStep(const InquiryRecord& step, quint32 value, const QString& channel,
                                   const QString& action, std::optional<double> reference) {
    pendingStep_ = PendingStep{step.StartRegister, value, {channel, action, reference, {}, {}}};
}

void CurrentOutputsPage::stepAcknowledged(const InquiryRecord& request, quint32 value) {
    if (!pendingStep_ || pendingStep_->reg != request.StartRegister || pendingStep_->value != value)
        return;
    const CalibrationStep step = pendingStep_->step;
    pendingStep_.reset();
    emit calibrationStep(step);
}

void CurrentOutputsPage::sBitBtnSaveSelHwCurrClick() {
    if (deferred([this] { sBitBtnSaveSelHwCurrClick(); })) return;
    const std::optional<quint16> address = context_.slaveAddress();
    if (!address) return;
    InquiryRecord request;
    request.Address = *address;
    request.StartRegister = CurrentVariantRegister;
    request.Kind = Request::SettingsWrite;
    if (!context_.CheckComboSelected(sComboBoxSelHwCurr) ||
        !variantGuard_->mayWrite({sComboBoxSelHwCurr}))
        return;
    request.Value16 = quint16(sComboBoxSelHwCurr->currentIndex());
    context_.link.SendInquiryWrite06(request);
}

} // namespace tarvik
