// The settings sub-page "Прочие настройки" (its tab is hidden): the transducer's clock, read,
// compared with the PC's and written (by hand or following the PC clock), and the mode of its
// pulse output.
#pragma once

#include "energyformat.h"
#include "timer.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QCalendarWidget;
class QCheckBox;
class QLabel;
class QPushButton;

namespace tarvik {

class ClockSpin;
class Messages;
class ModbusLink;
class RadioGroupBox;
class WriteGuard;
struct Reply;

class ClockPage : public QWidget {
    Q_OBJECT
public:
    ClockPage(ModbusLink& link, Messages& messages, QWidget* parent = nullptr);
    ~ClockPage() override;

    // Where the logical number comes from (the three logical-number edits hold the same text).
    void setAddressSource(std::function<QString()> source) { address_ = std::move(source); }
    // The PC's local clock; tests set their own.
    void setClock(std::function<QDateTime()> now) { now_ = std::move(now); }

    // Follows the PC clock into the calendar and the spin edits while "Текущее время" is checked.
    void TimerClockTimer();
    // A click on the calendar or a spin edit: the PC clock is no longer followed.
    void sMonthCalendarChange();
    void sSpinEditHourChange();
    void sSpinEditMinChange();
    void sSpinEditSekChange();
    void sBitBtnReadTimeClick();
    void sBitBtnWriteTimeClick();
    void sBitBtnReadImpulsClick();
    void sBitBtnSaveImpulsClick();
    // Replies of the clock read and the pulse-mode read (the data bytes).
    void ShowDeviceTime(QByteArrayView data);
    void ShowPulseMode(QByteArrayView data);
    // Another device is addressed: its time and its pulse mode are not known until read.
    void DeviceChanged();
    // Whether the time to write and the pulse mode were chosen by the user or read.
    WriteGuard& guard() const { return *guard_; }

    Timer& TimerClock() { return timerClock_; }

    // The items of RGImpuls, the pulse output modes 0 .. 4.
    static const QStringList& PulseModes();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildClockGroup();
    QWidget* buildPulseGroup();
    ClockSpin* makeSpin(const char* name, int maximum, void (ClockPage::*changed)());
    void connectLink();
    // The logical number as a slave address, or nothing (the error display has been shown).
    std::optional<quint16> slaveAddress();
    // Empties a spin edit's text into "0".
    static void zeroWhenEmpty(ClockSpin* spin);
    void watchValues();
    void clearDeviceTime();
    // The date and time that "Запись" writes, as the question shows them.
    QString timeToWrite() const;

    ModbusLink& link_;
    QPointer<ModbusLink> linkAlive_;
    Messages& messages_;
    Timer timerClock_;
    std::function<QString()> address_;
    std::function<QDateTime()> now_;
    WriteGuard* guard_ = nullptr;

    QCalendarWidget* calendar_ = nullptr;
    ClockSpin* hour_ = nullptr;
    ClockSpin* minute_ = nullptr;
    ClockSpin* second_ = nullptr;
    QCheckBox* followPc_ = nullptr;
    QPushButton* writeTime_ = nullptr;
    QPushButton* readTime_ = nullptr;
    QLabel* deviceTime_ = nullptr;
    QLabel* pcTime_ = nullptr;
    QLabel* difference_ = nullptr;
    RadioGroupBox* pulseModes_ = nullptr;
    QPushButton* savePulse_ = nullptr;
    QPushButton* readPulse_ = nullptr;
};

} // namespace tarvik
