/*
 * Runs the link-up panel: a start/stop button, a status light and a store button, driven by
 * replies that arrive through handlers registered per request kind. A start click asks the
 * sequencer to begin a chain at the scheme step. The scheme reply marks the link-up running, shows
 * the scheme and queues the ratios step. The ratios reply shows the transformer values and the
 * calibration pages, then hands the timer to the measurement poll. The store button slips a
 * command step in place of the next poll and locks the calibration controls until the command
 * reply comes back to polling; StopLinkUp and ReturnToIdle undo what the start set.
 */
#include "linkup.h"

#include "calibrationpages.h"
#include "calibrationstate.h"
#include "decode.h"
#include "lamp.h"
#include "metrologypage.h"
#include "modbuslink.h"
#include "schemegroup.h"
#include "sequencer.h"
#include "writeguard.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace tarvik {

namespace {

// The caption shows the state: "Старт" until the first scheme reply sets "Стоп", and again after
// StopLinkUp.
const QString CaptionStart = QStringLiteral("   Старт");
const QString CaptionStop = QStringLiteral("   Стоп");

} // namespace

LinkUpPanel::LinkUpPanel(const SettingsContext& context, MetrologyPage& page, QWidget* parent)
    : QFrame(parent), context_(context), page_(page), handlers_(context.link) {
    setObjectName(QStringLiteral("PanelLinkUp"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    BitBtnSetNet = new QPushButton(CaptionStart, this);
    BitBtnSetNet->setObjectName(QStringLiteral("BitBtnSetNet"));
    BitBtnSetNet->setMinimumWidth(100);
    ApdStatusLight1 = new Lamp(this);
    ApdStatusLight1->setObjectName(QStringLiteral("ApdStatusLight1"));
    BitBtnSeveSetInfo = new QPushButton(this);
    BitBtnSeveSetInfo->setObjectName(QStringLiteral("BitBtnSeveSetInfo"));
    BitBtnSeveSetInfo->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    BitBtnSeveSetInfo->setMinimumWidth(60);
    BitBtnSeveSetInfo->setEnabled(false); // only while the link-up runs

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->addWidget(new QLabel(QStringLiteral("Установить связь:"), this));
    row->addWidget(BitBtnSetNet);
    // The light takes its place whether it is shown or not, so the row does not jump.
    QSizePolicy keep = ApdStatusLight1->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    ApdStatusLight1->setSizePolicy(keep);
    row->addWidget(ApdStatusLight1);
    row->addSpacing(40);
    row->addWidget(new QLabel(QStringLiteral("Сохранить изменения:"), this));
    row->addWidget(BitBtnSeveSetInfo);
    row->addStretch(1);

    connect(BitBtnSetNet, &QPushButton::clicked, this, &LinkUpPanel::BitBtnSetNetClick);
    connect(BitBtnSeveSetInfo, &QPushButton::clicked, this, &LinkUpPanel::BitBtnSeveSetInfoClick);
    // Replies are routed by the kind of request they answer, so scheme, ratios and command replies
    // each reach their own member below.
    handlers_.set(Request::LinkUpScheme, [this](const Reply& r) { SchemeReply(r); });
    handlers_.set(Request::LinkUpRatios, [this](const Reply& r) { RatiosReply(r); });
    handlers_.set(Request::Command, [this](const Reply& r) { CommandReply(r); });
}

void LinkUpPanel::BitBtnSetNetClick() {
    Sequencer& sequencer = context_.sequencer;
    // The tick interval is put back on every click, whether this click starts or stops the
    // link-up.
    sequencer.TimerSetAuto().setInterval(Sequencer::TickIntervalMs);
    // A second click on a running link-up stops it and gives back the pages and buttons it locked.
    if (sequencer.linkUpRunning()) {
        ReturnToIdle();
        return;
    }
    // Running only from the first reply on: a click before it sends the first request again.
    if (!sequencer.startChain(sequencer.steps().LinkUpSchemeStep)) {
        // Nothing went out (the address or the port): no reply will come to end a start, so
        // nothing is locked.
        BitBtnSeveSetInfo->setEnabled(false);
        emit pagesEnabled(true);
        return;
    }
    // From here a request is out: the store button works and the other pages stay locked until
    // ReturnToIdle.
    BitBtnSeveSetInfo->setEnabled(true);
    emit pagesEnabled(false);
}

// Undoes the link-up state but leaves the store button and the page locks alone; ReturnToIdle adds
// those, so callers that only need the timer and pages stopped call this one.
void LinkUpPanel::StopLinkUp() {
    Sequencer& sequencer = context_.sequencer;
    page_.ShowCalibrationPages(false);
    BitBtnSetNet->setText(CaptionStart);
    sequencer.TimerSetAuto().setEnabled(false);
    sequencer.resetStepFailures();
    sequencer.setLinkUpRunning(false);
    page_.EnableSchemeControls(true);
    ApdStatusLight1->hide();
    page_.calibration()->PollingEnded();
    emit stopped();
}

void LinkUpPanel::ReturnToIdle() {
    StopLinkUp();
    BitBtnSeveSetInfo->setEnabled(false);
    emit pagesEnabled(true);
}

// Without a slave address nothing is prepared; otherwise the shared command step is filled to
// write 0 to the store register.
void LinkUpPanel::BitBtnSeveSetInfoClick() {
    const std::optional<quint16> address = context_.slaveAddress();
    if (!address) return;
    InquiryRecord& command =
        PrepareCommandStep(context_.sequencer.steps(), *address, StoreCommandRegister, 0);
    // The kind routes the acknowledgment to CommandReply.
    command.Kind = Request::Command;
    // The running link-up's next tick sends it in place of a poll.
    context_.sequencer.setNextStep(command);
    // A command gets CommandReplyTimeoutMs, 5000 ms, to answer.
    context_.link.setReplyTimeout(CommandReplyTimeoutMs);
    // Stays locked until CommandReply unlocks it.
    context_.calibration.LockCalibrationControls();
}

// The first reply of a start: only now is the link-up running. Register 0 of the reply is the
// scheme; the scheme combo is marked as read so the guard treats it as the device's value, and the
// scheme controls stay locked while the link-up runs.
void LinkUpPanel::SchemeReply(const Reply& reply) {
    BitBtnSetNet->setText(CaptionStop);
    context_.sequencer.setLinkUpRunning(true);
    page_.SetSchemeFromDevice(GetRegister(reply.data(), 0));
    page_.schemeGroup()->guard().markRead({page_.schemeGroup()->ComboBoxSetSch});
    page_.ApplySchemeAndNominals();
    page_.EnableSchemeControls(false);
    context_.sequencer.setNextStep(context_.sequencer.steps().LinkUpRatiosStep);
    context_.sequencer.TimerSetAuto().setEnabled(true);
}

// true asks for nominal values, which MetrologyPage scales by InverseOf1_3; the four voltage and
// current combos are then marked read as shown.
void LinkUpPanel::RatiosReply(const Reply& reply) {
    page_.ShowTransformerValues(reply.data(), true);
    page_.ShowCalibrationPages(true);
    page_.ApplySchemeAndNominals();
    // Read as the link-up shows them: nominal, and snapped to the nominal voltages.
    const SchemeGroup* group = page_.schemeGroup();
    group->guard().markRead({group->ComboBoxMaxValU, group->ComboBoxMaxValU_,
                             group->ComboBoxMaxValI, group->ComboBoxMaxValI_});
    pollMeasurements();
}

void LinkUpPanel::CommandReply(const Reply& reply) {
    // A power trim of the calibration pages, or the store command.
    page_.calibration()->CommandAcknowledged(reply.request);
    // Only the store command's acknowledgment emits settingsStored; a power trim of the
    // calibration pages does not.
    if (reply.request.StartRegister == StoreCommandRegister) emit settingsStored();
    context_.calibration.UnlockCalibrationControls();
    context_.link.setReplyTimeout(CommandReplyTimeoutMs);
    pollMeasurements();
}

// Both the ratios reply and each command reply end here: the measurement poll becomes the next
// step and the timer is switched on.
void LinkUpPanel::pollMeasurements() {
    context_.sequencer.setNextStep(context_.sequencer.steps().MetrologyPollStep);
    context_.sequencer.TimerSetAuto().setEnabled(true);
}

} // namespace tarvik
