// The sub-page "Насторойка основных параметров" (TSSetParam): the transducer's identity, its
// communication settings with one write per value (logical number, speeds and mode of its two
// RS-485 ports), its device number, and the button that reads all of it.
#pragma once

#include "convert.h"
#include "inquiry.h"
#include "paramcodes.h"
#include "settingscontext.h"

#include <QByteArrayView>
#include <QWidget>
#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvik {

class WriteGuard;

class MainParamsPage : public QWidget {
    Q_OBJECT
public:
    MainParamsPage(const SettingsContext& context, QWidget* parent = nullptr);

    // ---- The read-out (its chain belongs to ReadOut).
    QPushButton* readButton() const { return BitBtnMainParam; }
    // Empties the identity texts, the device number and the speed and mode choices.
    void ClearDisplays();
    // The parameter block from 512 (17 registers), except the brightness.
    void DecodeMainParams(QByteArrayView block);
    // The first reply of a read-out: the second port's settings can be written from now on.
    void EnableSecondPortControls();
    // Another device is addressed: what was read goes, and the second port's settings wait for
    // a read-out again.
    void DeviceChanged();
    // Which values were read from the device or typed and chosen by the user.
    WriteGuard& guard() const { return *guard_; }

    // ---- Writes.
    void BitBtnWriteLogClick();
    void BitBtnWriteBaudComAClick();
    void sBitBtnWriteStatysComBClick();
    void BitBtnWriteBaudComBClick();
    void BitBtnSaveNumDevClick();
    // The device acknowledged the mode of "Rs485_2": its speed can be written only in "Modbus";
    // in "Информ." it shows 9600.
    void SecondPortModeWritten(quint16 mode);

    // ---- Edit rules of the logical number and the device number.
    void EditReadLogEnter();
    void EditReadLogChange();
    void EditReadLogExit();
    void EditNumDevEnter();
    void EditNumDevChange();
    void EditNumDevExit();

    // The values of the two edits as they are written, or the message that says why they
    // cannot be: nothing is sent then.
    static Checked<quint16> LogicalNumberToWrite(const QString& text);
    static Checked<DeviceNumberWords> DeviceNumberToWrite(const QString& text);

    // Registers of the communication settings.
    static constexpr quint16 LogicalNumberRegister = 516;
    static constexpr quint16 DeviceNumberRegister = 520;
    static constexpr quint16 Speed1Register = 524;
    static constexpr quint16 Mode2Register = 540;
    static constexpr quint16 Speed2Register = 542;

private:
    QWidget* buildIdentity();
    QGroupBox* buildChannels();
    QGroupBox* buildDeviceNumber();
    void connectControls();
    void setSecondPortSpeedEnabled(bool on);
    void setSecondPortControlsEnabled(bool on);
    // Fills the general request with a write of `value` to `reg` and sends it.
    void writeRegister(quint16 address, quint16 reg, quint16 value);
    // The selection of a combo written to `reg`, after the selection check.
    void writeSelection(QComboBox* combo, quint16 reg);

    SettingsContext context_;
    WriteGuard* guard_ = nullptr;
    QString EditTextOnEnter;
    InquiryRecord DeviceNumberRequest;
    std::array<quint16, 2> deviceNumberWords_{};

    QLabel* StaticTextVersDev = nullptr;
    QLabel* StaticTextVersPrg = nullptr;
    QLabel* StaticTextNumMeasureParam = nullptr;
    QLabel* StaticTextSchInp = nullptr;
    QLineEdit* EditReadLog = nullptr;
    QPushButton* BitBtnWriteLog = nullptr;
    QComboBox* ComboBoxBaudComA = nullptr;
    QPushButton* BitBtnWriteBaudComA = nullptr;
    QComboBox* sComboBoxStatComB = nullptr;
    QPushButton* sBitBtnWriteStatysComB = nullptr;
    QComboBox* ComboBoxBaudComB = nullptr;
    QPushButton* BitBtnWriteBaudComB = nullptr;
    QLineEdit* EditNumDev = nullptr;
    QPushButton* BitBtnSaveNumDev = nullptr;
    QPushButton* BitBtnMainParam = nullptr;
};

} // namespace tarvik
