// What the calibration pages do: show a poll, prepare the one-off requests (enter buttons, the
// value-entry window, power trims), lock and unlock their controls, and take the reply of a
// calibration write.
#include "calibrationpages.h"

#include "calibrationstate.h"
#include "decode.h"
#include "form2.h"
#include "sequencer.h"
#include "sevensegment.h"
#include "spinbutton.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <bit>

namespace tarvik {

void CalibrationPages::connectControls() {
    for (CalibrationRow& row : rows_) {
        if (!row.enter) continue;
        QPushButton* button = row.enter;
        switch (row.def->nominal) {
        case NominalFrom::PhaseVoltage:
            connect(button, &QPushButton::clicked, this,
                    [this, button] { Button3UanClick(button); });
            break;
        case NominalFrom::Current:
            // The hidden Button2Ibn carries no handler.
            if (button->objectName() != QLatin1String("Button2Ibn"))
                connect(button, &QPushButton::clicked, this,
                        [this, button] { Button3IanClick(button); });
            break;
        default:
            break;
        }
    }
    // The two visible line buttons write AB and BC whatever row they belong to.
    connect(static_cast<QPushButton*>(controls_.value(QStringLiteral("Button2Uan"))),
            &QPushButton::clicked, this, &CalibrationPages::Button2UanClick);
    connect(static_cast<QPushButton*>(controls_.value(QStringLiteral("Button2Ubn"))),
            &QPushButton::clicked, this, &CalibrationPages::Button2UbnClick);

    // A double click on a voltage or current display opens the value-entry window; not on the
    // CA line of the three-wire page, its Ib, or the powers.
    static constexpr const char* Openers[] = {
        "StaticTextUab", "StaticTextUbc", "StaticTextIa2", "StaticTextIc2", "StaticTextUan",
        "StaticTextUbn", "StaticTextUcn", "StaticTextIa3", "StaticTextIb3", "StaticTextIc3"};
    for (const char* name : Openers) {
        auto* display = static_cast<SevenSegmentDisplay*>(controls_.value(QLatin1String(name)));
        connect(display, &SevenSegmentDisplay::doubleClicked, this,
                [this, display] { SendInfoToForm2(display); });
    }

    for (const PowerSpinDef& def : PowerSpinDefs) {
        auto* spin = static_cast<SpinButton*>(controls_.value(QLatin1String(def.name)));
        connect(spin, &SpinButton::upClicked, this, [this, spin] { TrimPowerUp(spin); });
        connect(spin, &SpinButton::downClicked, this, [this, spin] { TrimPowerDown(spin); });
    }
}

void CalibrationPages::setEntryDialog(TForm2* dialog) {
    entryDialog_ = dialog;
    dialog->setEntryHandlers(
        [this] { return EntryTarget ? EntryTarget->display->text() : QString(); },
        [this](float value) { ApplyEnteredValue(value); });
}

CalibrationPages::~CalibrationPages() {
    // The window is the main window's and may outlive the pages by a moment.
    if (entryDialog_) entryDialog_->setEntryHandlers({}, {});
}

SevenSegmentDisplay* CalibrationPages::entryTarget() const {
    return EntryTarget ? EntryTarget->display : nullptr;
}

// ---------------------------------------------------------------- the poll

void CalibrationPages::ShowCalibrationValues(QByteArrayView block) {
    for (const CalibrationShowStep& step : CalibrationShowSteps) {
        const float raw = context_.decoder.GetRegisterFloat(block, step.pair);
        const CalibrationCheck check = CheckCalibrationValue(step.param, raw, scheme_);
        if (CalibrationRow* row = CalibrationRowsByParam[step.param]) {
            if (check.deviation && row->deviation) row->deviation->setText(*check.deviation);
            if (check.enterEnabled && row->enter) row->enter->setEnabled(*check.enterEnabled);
        }
        if (step.unitLabel)
            static_cast<QLabel*>(controls_.value(QLatin1String(step.unitLabel)))
                ->setText(step.param == ReactivePowerParam ? ReactivePowerUnitText(check.value)
                                                           : PowerUnitText(check.value));
        static_cast<QLabel*>(controls_.value(QLatin1String(step.display)))
            ->setText(FormatCalibrationValue(check.value));
        if (step.param < CalibrationParamCount) shown_[step.param] = check.value;
    }
    stepRead();
}

// ---------------------------------------------------------------- adjustments

void CalibrationPages::prepareWrite(int channel, float value, int param, const QString& action) {
    Sequencer& sequencer = context_.sequencer;
    InquiryRecord& write = sequencer.steps().MetrologyWriteStep;
    write.StartRegister = CalibrationAddress(channel);
    write.Value32 = std::bit_cast<quint32>(value);
    beginStep(write.StartRegister, write.Value32, param, action, value);
    // Sent by the next tick in place of a poll; a poll reply meanwhile leaves it next.
    sequencer.setNextStep(write);
    context_.calibration.LockCalibrationControls();
}

void CalibrationPages::Button3UanClick(QPushButton* sender) {
    prepareWrite(sender->property("Tag").toInt(), PhaseVoltageNominal(scheme_),
                 paramOfEnter(sender), NominalAction());
}

void CalibrationPages::Button3IanClick(QPushButton* sender) {
    prepareWrite(sender->property("Tag").toInt(), CurrentNominal(scheme_), paramOfEnter(sender),
                 NominalAction());
}

void CalibrationPages::Button2UanClick() {
    prepareWrite(3, LineVoltageNominal(scheme_), 6, NominalAction()); // AB, 1804
}

void CalibrationPages::Button2UbnClick() {
    prepareWrite(4, LineVoltageNominal(scheme_), 7, NominalAction()); // BC, 1808
}

void CalibrationPages::SendInfoToForm2(SevenSegmentDisplay* sender) {
    if (!entryDialog_) return;
    EntryTarget = CalibrationRowsByParam[sender->property("Tag").toInt()];
    placeEntryDialog(sender);
    entryDialog_->open(sender->accessibleName());
}

void CalibrationPages::placeEntryDialog(const QWidget* display) {
    // Under the block of displays, in line with the display: every display of the page stays in
    // sight while the value is typed. Where the screen has no room below, above the block.
    const QWidget* group = display->parentWidget() ? display->parentWidget() : display;
    const QWidget* displays = group->parentWidget() ? group->parentWidget() : group;
    const QRect block(displays->mapToGlobal(QPoint(0, 0)), displays->size());
    const QSize size = entryDialog_->frameGeometry().size();
    constexpr int Gap = 4;
    QPoint at(display->mapToGlobal(QPoint(0, 0)).x(), block.bottom() + Gap);
    if (const QScreen* screen = display->screen()) {
        const QRect room = screen->availableGeometry();
        if (at.y() + size.height() > room.bottom()) at.setY(block.top() - Gap - size.height());
        at.setX(qBound(room.left(), at.x(), qMax(room.left(), room.right() - size.width())));
        at.setY(qBound(room.top(), at.y(), qMax(room.top(), room.bottom() - size.height())));
    }
    entryDialog_->move(at);
}

void CalibrationPages::ApplyEnteredValue(float value) {
    if (!EntryTarget || !EntryTarget->def->enterButton) return;
    prepareWrite(EntryTarget->def->channel, value, EntryTarget->def->param, EnteredAction());
}

void CalibrationPages::prepareTrim(SpinButton* spin, quint16 reg) {
    const std::optional<quint16> address = context_.slaveAddress();
    if (!address) return;
    InquiryRecord& command = PrepareCommandStep(context_.sequencer.steps(), *address, reg,
                                                quint16(spin->property("Tag").toUInt()));
    command.Kind = Request::Command;
    context_.sequencer.setNextStep(command);
    context_.calibration.LockCalibrationControls();
    beginStep(reg, command.Value16, PowerTrimParam(command.Value16),
              PowerTrimAction(reg == PowerTrimUpRegister, command.Value16), std::nullopt);
}

void CalibrationPages::TrimPowerUp(SpinButton* spin) {
    prepareTrim(spin, PowerTrimUpRegister);
}

void CalibrationPages::TrimPowerDown(SpinButton* spin) {
    prepareTrim(spin, PowerTrimDownRegister);
}

// ---------------------------------------------------------------- locking and the reply

void CalibrationPages::SetCalibrationControls(bool on) {
    for (const PowerSpinDef& def : PowerSpinDefs)
        controls_.value(QLatin1String(def.name))->setEnabled(on);
    static constexpr const char* Buttons[] = {
        "Button3Uan", "Button3Ubn", "Button3Ucn", "Button3Ian", "Button3Ibn",
        "Button3Icn", "Button2Uan", "Button2Ucn", "Button2Ian", "Button2Icn"};
    for (const char* name : Buttons)
        controls_.value(QLatin1String(name))->setEnabled(on);
    // Button2Ubn is not locked: only the polls set its state.
    controls_.value(QStringLiteral("Button2Ibn"))
        ->setEnabled(on && currentBMeasured_ && currentBMeasured_());
}

void CalibrationPages::CalibrationWritten(const InquiryRecord& request) {
    stepAcknowledged(request, request.Value32);
    context_.calibration.UnlockCalibrationControls();
    context_.sequencer.setNextStep(context_.sequencer.steps().MetrologyPollStep);
}

} // namespace tarvik
