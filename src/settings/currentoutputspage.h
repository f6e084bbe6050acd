// The sub-page "Настройка токовых выходов" (TSSetCurrent): the hardware variant of the three
// current outputs and their calibration. "   Старт" reads the variant and puts the device into
// calibration mode at the chosen point (upper, middle, lower limit); the measured-value fields
// then show the point's nominal current, and each output is trimmed up or down by 1, 10 or 100
// steps or told the current measured on it. "Сохранить изменения:" makes the device store the
// calibration, "   Стоп" leaves calibration mode. The requests run on the sequencer, which polls
// the device while the calibration runs.
//
// States: idle ("   Старт", variant controls usable), starting (the exit button locked), and
// calibrating ("   Стоп", the calibration controls by point). Every return to idle writes 0 to
// the mode register 766.
//
// The sequencer holds one next request. While a write of this page waits for the tick, for its
// reply or for the device's second after it, the point, the trims, "Ввод" and the store are
// locked: a click then would replace the write or follow a point the device is not on. The
// point group shows the point the device took last or is being told; a point the device does
// not take (no reply, or refused) goes back on the group, and the device is told that point
// again, so that the two agree whatever it did with the request.
#pragma once

#include "calibrationstep.h"
#include "currentoutputs.h"
#include "settingscontext.h"
#include "timer.h"

#include <QWidget>
#include <array>
#include <functional>
#include <vector>

class QComboBox;
class QGroupBox;
class QPushButton;

namespace tarvik {

class DecimalSpinEdit;
class Lamp;
class RadioGroupBox;
class SpinButton;
class WriteGuard;

class CurrentOutputsPage : public QWidget {
    Q_OBJECT
public:
    CurrentOutputsPage(const SettingsContext& context, QWidget* parent = nullptr);

    Lamp* light() const { return ApdStatusLight2; }

    // ---- Start and stop.
    // Starts the calibration, or stops a running one (the page changes call it to stop).
    void sBitBtnSetCurrClick();
    // Ends the calibration: timer off, controls idle, the dialog closed, 0 written to 766
    // (unless `writeModeOff` is false: the port is gone).
    void StopCurrentOutputs(bool writeModeOff = true);
    // StopCurrentOutputs, and the exit button is given back.
    void ReturnToIdle(bool writeModeOff = true);
    bool running() const;

    // ---- The calibration's controls.
    void EnableCurrentOutputControls(bool on);
    void ShowCurrentOutputReference(int variant);
    void sRadioGroupHwCurrClick();
    void sUpDownCurr1Click(SpinButton* control, bool up);  // one step
    void sUpDownFast2Click(SpinButton* control, bool up);  // ten steps
    void sUpDownSFast2Click(SpinButton* control, bool up); // a hundred steps
    void TrimCurrentOutput(SpinButton* control, quint16 reg, quint16 value);
    void sBitBtnEnterCurr1Click(QPushButton* sender);
    void sBitBtnSaveSelHwCurrClick();
    void BitBtnSeveHwCurrInfoClick();

    // The second the device takes after each write of the mode, a trim or the store command:
    // nothing is sent, the calibration controls stay locked and "   Стоп" waits until it is over.
    Timer& settlePause() { return settle_; }
    // A write of this page is on its way (waiting for the tick, its reply or the device's second
    // after it): the calibration controls are locked.
    bool writePending() const { return pendingWrite_ || settle_.enabled(); }
    // The point the device took last (at the start: is being told).
    int devicePoint() const { return devicePoint_; }

    static constexpr int SettleMs = 1000;
    static constexpr int AfterSettleMs = 2000; // the wait of the next tick after the pause
    static constexpr int BeforeStoreMs = 3000; // the wait before the store command
    static constexpr int WriteReplyTimeoutMs = 5000;

signals:
    // The exit button of the main window: locked from the start until the calibration ends.
    void exitEnabled(bool on);
    // The calibration runs (the scheme's page and nominal texts are brought up to date).
    void started();
    // The calibration ended: the value-entry window closes.
    void stopped();
    // A trim or a measured current went through: the device acknowledged it. The outputs
    // report no reading of their own, so the step carries none.
    void calibrationStep(const tarvik::CalibrationStep& step);
    // The device acknowledged "Сохранить изменения:": it stored the calibration made so far.
    void settingsStored();

private:
    // The variant written is the one read at the start or chosen by the user; another device's
    // is not known.
    void watchVariant();
    QWidget* buildVariantGroup();
    RadioGroupBox* buildPointGroup();
    QGroupBox* buildOutput(int output);
    QWidget* buildPanel();
    void connectControls();
    void connectWrites();
    // Runs `action` now, or after the device's pause when one is going on.
    bool deferred(std::function<void()> action);
    void settled();
    void trim(TrimSize size, SpinButton* control, bool up);
    void applyPoint();
    int point() const;
    // Hands a write of this page to the sequencer; the calibration controls lock until it is
    // through.
    void holdWrite(InquiryRecord& step);
    void writeThrough();
    void showDevicePoint();
    void tellDevicePointAgain();
    void writeRefused();
    void writeUnanswered();
    void writeDisplaced();

    void StartReply(const Reply& reply);
    void CurrentWriteReply(const Reply& reply);
    void RangeReply();
    void MeasuredReply(const Reply& reply);
    // The step a write of this page carries, reported when the device acknowledges it.
    void beginStep(const InquiryRecord& step, quint32 value, const QString& channel,
                   const QString& action, std::optional<double> reference);
    void stepAcknowledged(const InquiryRecord& request, quint32 value);
    QString outputChannel(int output) const;
    void backToPolling();

    SettingsContext context_;
    WriteGuard* variantGuard_ = nullptr;
    ReplyHandlers handlers_;
    Timer settle_;
    bool resumeTicks_ = false;
    std::vector<std::function<void()>> waiting_;
    bool controlsOn_ = false;       // calibrating: the controls follow the point
    int devicePoint_ = MiddlePoint; // the point the device took last; as the group starts
    // The write of this page that the sequencer holds or sent (not yet answered); none else.
    InquiryRecord* pendingWrite_ = nullptr;
    struct PendingStep {
        quint16 reg = 0;
        quint32 value = 0;
        CalibrationStep step;
    };
    std::optional<PendingStep> pendingStep_;

    QComboBox* sComboBoxSelHwCurr = nullptr;
    QPushButton* sBitBtnSaveSelHwCurr = nullptr;
    RadioGroupBox* sRadioGroupHwCurr = nullptr;
    std::array<DecimalSpinEdit*, 3> measured_{}; // sDecimalSpinEditCurr1..3
    std::array<QPushButton*, 3> enter_{};        // sBitBtnEnterCurr1..3
    std::array<SpinButton*, 3> one_{};           // sUpDownCurr1..3, "x 1"
    std::array<SpinButton*, 3> ten_{};           // sUpDownFast1..3, "x 10"
    std::array<SpinButton*, 3> hundred_{};       // sUpDownSFast1..3, "x 100"
    QPushButton* sBitBtnSetCurr = nullptr;
    Lamp* ApdStatusLight2 = nullptr;
    QPushButton* BitBtnSeveHwCurrInfo = nullptr;
};

} // namespace tarvik
