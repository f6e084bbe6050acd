// The scheme-and-ratio group GroupBoxNetSchKp at the top of the metrology sub-page: connection
// scheme, method of the current of phase B, primary and secondary values of the voltage and the
// current transformer, with the buttons "Прочитать  " and "Записать  " of their read and save
// chains. The link-up shows the device's values here and locks the group while it runs.
#pragma once

#include <QGroupBox>

class QComboBox;
class QPushButton;

namespace tarvik {

class DeviceTarget;
class Messages;
class WriteGuard;
struct TransformerValues;

class SchemeGroup : public QGroupBox {
    Q_OBJECT
public:
    // The group's values belong to `device` once read; when another device is addressed they go
    // back to the program's defaults.
    SchemeGroup(DeviceTarget& device, Messages& messages, QWidget* parent = nullptr);

    // Which of the six values were read from the device or chosen by the user.
    WriteGuard& guard() const { return *guard_; }
    // The scheme, the method, the four transformer values: all that "Записать  " writes.
    QList<QWidget*> savedControls() const;
    // The values the program starts with (three-wire, 100 / 100 V, 5 / 5 A), none of them read.
    void ShowDefaults();

    // The scheme register as the device reports it: any non-zero value is three-wire. Selects the
    // scheme and returns the ThreeWire flag.
    quint16 SetSchemeFromDevice(quint16 scheme);
    bool threeWireSelected() const;
    // The four transformer values; the two primary values multiplied by `primaryFactor` (the
    // link-up shows nominal values, 1/1.3 of what the device keeps).
    void ShowTransformerValues(const TransformerValues& v, double primaryFactor);
    // Both voltage texts snapped to their nominal values (the primary at most 750000). A text
    // that is not a number is left as it is.
    void SnapVoltages();
    // In the four-wire scheme the current of phase B is always measured.
    void UpdateCurrentMethod();
    // EnableSchemeControls: the group and its read and write buttons.
    void setControlsEnabled(bool on);
    // The nominal primary voltages as the voltage list; the text shown stays.
    void FillNominalVoltages();
    // A text set by the program, not typed: no change handler runs.
    static void SetTextQuietly(QComboBox* combo, const QString& text);

    QComboBox* ComboBoxSetSch = nullptr;
    QComboBox* ComboBoxCurrMeasure = nullptr;
    QComboBox* ComboBoxMaxValU = nullptr;
    QComboBox* ComboBoxMaxValU_ = nullptr;
    QComboBox* ComboBoxMaxValI = nullptr;
    QComboBox* ComboBoxMaxValI_ = nullptr;
    QPushButton* BitBtnReadSchKp = nullptr;
    QPushButton* BitBtnSaveSchKp = nullptr;

private:
    WriteGuard* guard_ = nullptr;
};

} // namespace tarvik
