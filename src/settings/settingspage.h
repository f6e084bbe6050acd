// Page 1, "Настройка": the sub-pages of the device's settings (main parameters, indication,
// metrology with the link-up, current outputs, other settings) above the page's link group
// "Связь". It owns the request sequencer of the settings chains and the calibration state, and
// applies the settings subsystem's effects of the link's events.
#pragma once

#include "calibrationstate.h"
#include "linkcontrols.h"
#include "sequencer.h"
#include "settingscontext.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QTabWidget;

namespace tarvik {

class CurrentOutputsPage;
class IndicationPage;
class MainParamsPage;
class Messages;
class MetrologyPage;
class ModbusLink;
class ReadOut;
class RegisterDecoder;
class SchemeChains;
class TForm2;

class SettingsPage : public QWidget {
    Q_OBJECT
public:
    SettingsPage(ModbusLink& link, RegisterDecoder& decoder, Messages& messages,
                 QWidget* parent = nullptr);

    // ---- Calls of the main window's page change.
    // Starts or stops the link-up; the page change calls it only to stop a running one.
    void BitBtnSetNetClick();
    bool linkUpRunning() const { return sequencer_.linkUpRunning(); }
    // The change of the inner page (also run by the main window's page change): stops the
    // link-up and the current-output calibration.
    void PageControlSetAllParamChange();
    // The value-entry window of the metrology calibration (the main window makes it).
    void setEntryDialog(TForm2* dialog);
    // Setpoint limits of indication row 0..2 for its chosen parameter; reset writes both edits.
    void ApplySetpointLimits(int row, bool reset);

    // ---- What the page owns.
    Sequencer& sequencer() { return sequencer_; }
    CalibrationState& calibration() { return calibration_; }
    MainParamsPage* mainParamsPage() const { return mainParams_; }
    IndicationPage* indicationPage() const { return indication_; }
    MetrologyPage* metrologyPage() const { return metrology_; }
    CurrentOutputsPage* currentOutputsPage() const { return currentOutputs_; }
    // The read and the save of the scheme and the transformer values (with TimerSaveMaxVal).
    SchemeChains* schemeChains() const { return schemeChains_; }
    // TSSetTime, "Прочие настройки" (its tab hidden): the window puts the clock page there.
    QWidget* otherSettingsPage() const { return otherSettings_; }
    // Shows or hides the tab of "Прочие настройки"; the sub-page keeps its index either way.
    void setOtherSettingsTabVisible(bool visible);
    // Port, speed (six) and logical number of the link group "Связь".
    LinkControls linkControls() const { return {port_, baud_, Edit2}; }

    QTabWidget* PageControlSetAllParam = nullptr;

signals:
    // The link-up locks the main pages "Измеряемая информация" and "Внешние устройства" and the
    // exit button while it runs.
    void otherPagesEnabled(bool on);
    // The link-up stopped: the value-entry dialog closes, the progress bar goes, the exit
    // button is enabled.
    void linkUpStopped();
    // The current-output calibration locks the exit button from its start until it ends.
    void exitButtonEnabled(bool on);
    // A function 06 write of the settings pages was acknowledged (before its box): the progress
    // bar goes, the clearing button of the energy page is enabled.
    void writeAcknowledged();
    // The device took a new logical number: the program addresses it by that number everywhere.
    void logicalNumberWritten(const QString& number);
    // The device's port "Rs485_1" runs at the speed of BaudRateTable's `index` from now on.
    void portSpeedWritten(int index);
    // The progress bar of the status bar: shown at `percent`, or hidden (the save of the scheme
    // and the transformer values).
    void progress(int percent);
    void progressHidden();

private:
    QWidget* buildLinkGroup();
    void buildSubPages();
    void connectLink();
    void connectLinkUp();
    // Replies: the metrology poll and the write confirmations of the settings pages.
    void MetrologyPollReply(const Reply& reply);
    void WriteConfirmation(const Reply& reply);
    void RegisterWritten(const Reply& reply);
    void stopChainsAfterFailures();
    // The metrology polling takes over again (the tick switched it off for a trim).
    void resumeMetrologyPolling();

    ModbusLink& link_;
    Messages& messages_;
    Sequencer sequencer_;
    CalibrationState calibration_;
    QComboBox* port_ = nullptr;
    QComboBox* baud_ = nullptr;
    QLineEdit* Edit2 = nullptr;
    QWidget* linkGroup_ = nullptr; // "Связь": port, speed, logical number
    SettingsContext context_;
    ReplyHandlers handlers_;
    MainParamsPage* mainParams_ = nullptr;
    IndicationPage* indication_ = nullptr;
    MetrologyPage* metrology_ = nullptr;
    CurrentOutputsPage* currentOutputs_ = nullptr;
    QWidget* otherSettings_ = nullptr;
    ReadOut* readOut_ = nullptr;
    SchemeChains* schemeChains_ = nullptr;
    QPointer<TForm2> entryDialog_;
};

} // namespace tarvik
