// The calibration pages of the metrology sub-page: "Трехпроводная" (TabSheet4) and
// "Четырехпроводная" (TabSheet3). While the link-up polls, they show the voltages, currents and
// active powers of the measurement block in large displays and check each against its nominal
// value; "Ввод" tells the device that a channel now gets its nominal value, a double click on a
// display opens the value-entry window for the true value, and the spin buttons trim the power
// channels. Every adjustment is a one-off request handed to the sequencer in place of the next
// poll; the adjustment controls stay locked until its reply.
#pragma once

#include "calibrationrows.h"
#include "calibrationstep.h"
#include "settingscontext.h"

#include <QByteArrayView>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <array>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace tarvik {

class SevenSegmentDisplay;
class SpinButton;
class TForm2;

class CalibrationPages : public QObject {
    Q_OBJECT
public:
    // `currentBMeasured`: the scheme group's method of the current of phase B is
    // "измерительный" (its enter button is usable only then).
    CalibrationPages(const SettingsContext& context, const SchemeState& scheme,
                     QWidget* threeWirePage, QWidget* fourWirePage,
                     std::function<bool()> currentBMeasured, QObject* parent = nullptr);
    ~CalibrationPages() override;

    // The value-entry window the displays open (the main window makes it).
    void setEntryDialog(TForm2* dialog);

    // ---- The reply of a metrology poll: every display, deviation and enter button.
    void ShowCalibrationValues(QByteArrayView block);

    // ---- Adjustments: each prepares the one-off request and locks the controls.
    void Button3UanClick(QPushButton* sender); // phase voltages
    void Button3IanClick(QPushButton* sender); // currents
    void Button2UanClick();                    // line voltage AB
    void Button2UbnClick();                    // line voltage BC
    void SendInfoToForm2(SevenSegmentDisplay* sender);
    void ApplyEnteredValue(float value);
    void TrimPowerUp(SpinButton* spin);
    void TrimPowerDown(SpinButton* spin);

    // The enter buttons and the power spin buttons usable or locked; Button2Ibn only while the
    // current of phase B is measured.
    void SetCalibrationControls(bool on);

    // The display the value-entry window works on, nullptr before the first double click.
    SevenSegmentDisplay* entryTarget() const;

    // ---- What each adjustment did, for the calibration records.
    // The device acknowledged a command of the link-up's record: a power trim (or the store).
    void CommandAcknowledged(const InquiryRecord& request);
    // The polling ended (or another device is addressed): an acknowledged adjustment still
    // waiting for its reading after is reported without one; the readings shown are forgotten.
    void PollingEnded();

signals:
    // An adjustment went through: the device acknowledged it, and the first poll after it
    // (unless the polling ended first) gave the channel's reading after it.
    void calibrationStep(const tarvik::CalibrationStep& step);

private:
    struct CalibrationRow {
        const CalibrationRowDef* def = nullptr;
        SevenSegmentDisplay* display = nullptr;
        QLabel* deviation = nullptr;
        QPushButton* enter = nullptr;
        SpinButton* spin = nullptr;
    };

    void buildThreeWirePage(QWidget* page);
    void buildFourWirePage(QWidget* page);
    void registerRows();
    void connectControls();
    // The one-off float write of `value` to the calibration address of `channel`; `param` is
    // the row whose reading the step changes.
    void prepareWrite(int channel, float value, int param, const QString& action);
    void prepareTrim(SpinButton* spin, quint16 reg);
    void CalibrationWritten(const InquiryRecord& request);
    int paramOfEnter(const QPushButton* button) const;

    // The adjustment on its way: the request that carries it (register and value), the row
    // whose reading it changes, and what is known of it so far.
    struct PendingStep {
        quint16 reg = 0;
        quint32 value = 0;
        int param = 0;
        bool acknowledged = false;
        CalibrationStep step;
    };
    void beginStep(quint16 reg, quint32 value, int param, const QString& action,
                   std::optional<float> reference);
    void stepAcknowledged(const InquiryRecord& request, quint32 value);
    void stepRead();
    void placeEntryDialog(const QWidget* display);

    SettingsContext context_;
    const SchemeState& scheme_;
    std::function<bool()> currentBMeasured_;
    ReplyHandlers handlers_;
    QPointer<TForm2> entryDialog_;
    // Every control of the two pages by objectName, as they are made.
    QHash<QString, QWidget*> controls_;
    std::array<CalibrationRow, CalibrationRowDefs.size()> rows_;
    std::array<CalibrationRow*, CalibrationParamCount> CalibrationRowsByParam{};
    CalibrationRow* EntryTarget = nullptr;
    std::optional<PendingStep> pending_;
    // What each row's display shows, as the last poll gave it; nothing before the first.
    std::array<std::optional<float>, CalibrationParamCount> shown_{};
};

} // namespace tarvik
