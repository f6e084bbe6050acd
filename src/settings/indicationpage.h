// The sub-page "Настройка параметров индикации" (sTabSetInd): the brightness of the device's
// display, the quantity each of its three lines shows and the upper and lower setpoint of each
// line in percent, with one "Запись" each, and the read-out's second "     Читать" button.
//
// The setpoints are held within the limits of the quantity chosen for their line; choosing a
// quantity puts its default setpoints.
#pragma once

#include "convert.h"
#include "inquiry.h"
#include "settingscontext.h"

#include <QByteArrayView>
#include <QWidget>
#include <array>

class QComboBox;
class QGroupBox;
class QPushButton;

namespace tarvik {

class ListCombo;
class SetpointEdit;
class WriteGuard;

class IndicationPage : public QWidget {
    Q_OBJECT
public:
    IndicationPage(const SettingsContext& context, QWidget* parent = nullptr);

    // ---- The read-out (its chain belongs to ReadOut).
    QPushButton* readButton() const { return IBitBtnMainParam; }
    // Empties the brightness, the three quantities and the six setpoints.
    void ClearDisplays();
    void SelectBrightness(quint16 index);
    // The displayed-parameter block from 1024: the quantities of the three lines.
    void DecodeIndParams(QByteArrayView block);
    // The setpoint block from 2816: upper and lower setpoint of each line, signed percent.
    void DecodeSetpoints(QByteArrayView block);
    // Which values were read from the device or chosen by the user.
    WriteGuard& guard() const { return *guard_; }

    // ---- Writes.
    void BitBtnWriteBrightnessClick();
    void BitBtnSaveIndParamClick();
    void BitBtnSaveUstClick();
    // The saves of the lines' quantities and of their setpoints wait for a read: the main
    // window starts them that way.
    void disableSavesUntilRead();

    // ---- Lines.
    // A quantity chosen for line `row`: the save is possible again, the line gets its defaults.
    void ComboBoxIndParamChange(int row);
    // Opens the line's two edits and puts the limits of its quantity into them: the defaults with
    // reset, otherwise only a setpoint beyond its limit is corrected. A line without a quantity
    // of the list keeps its texts.
    void ApplySetpointLimits(int row, bool reset);

    // One display line: its quantity and its two setpoints. ("class": settingswidgets.h has a
    // factory function of the same name.)
    struct Row {
        class ListCombo* param;
        SetpointEdit* upper;
        SetpointEdit* lower;
    };
    std::array<Row, 3> DisplayRows{};

    // The six setpoint registers from the lines' edits, or the message that names the first
    // setpoint the device cannot take; nothing is sent then.
    static Checked<std::array<quint16, 6>> SetpointWords(const std::array<Row, 3>& rows);

    static constexpr quint16 BrightnessRegister = 518;
    static constexpr quint16 DisplayRegister = 1024;
    static constexpr quint16 SetpointRegister = 2816;

private:
    QGroupBox* buildBrightness();
    QGroupBox* buildQuantities();
    QGroupBox* buildSetpoints();
    void connectLink();
    // Sends the function 16 write of `count` words from `start`; the button stays disabled until
    // the next reply or time-out, or comes back at once when nothing went out.
    void writeBlock(quint16 start, quint16 count, QPushButton* button);

    void watchValues();

    SettingsContext context_;
    WriteGuard* guard_ = nullptr;
    QString EditTextOnEnter;
    InquiryRecord BlockWriteRequest;
    std::array<quint16, 6> blockWords_{};

    QComboBox* ComboBoxBrightness = nullptr;
    QPushButton* BitBtnWriteBrightness = nullptr;
    QPushButton* BitBtnSaveIndParam = nullptr;
    QPushButton* BitBtnSaveUst = nullptr;
    QPushButton* IBitBtnMainParam = nullptr;
};

} // namespace tarvik
