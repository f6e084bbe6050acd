// Page 4, "   Энергия   " (its tab is hidden): the four energy counters, the date of their last
// clearing and the clearing itself, and the 3-minute and 30-minute power profiles read with
// function 20 into tables and charts, with the link group "Связь".
#pragma once

#include "energyformat.h"
#include "inquiry.h"
#include "linkcontrols.h"
#include "timer.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace tarvik {

class Messages;
class ModbusLink;
class ChartPlace;
class ProfileChart;
class ProfileGrid;
class RegisterDecoder;
struct Reply;

class EnergyPage : public QWidget {
    Q_OBJECT
public:
    EnergyPage(ModbusLink& link, RegisterDecoder& decoder, Messages& messages,
               QWidget* parent = nullptr);
    ~EnergyPage() override;

    // Where the logical number comes from; the page's own Edit12 until the window says
    // otherwise (the three logical-number edits hold the same text).
    void setAddressSource(std::function<QString()> source) { address_ = std::move(source); }
    // The PC's local clock, which labels the profile rows; tests set their own.
    void setClock(std::function<QDateTime()> now) { now_ = std::move(now); }
    // Port, speed (six) and logical number (Edit12) of the link group "Связь".
    LinkControls linkControls() const { return linkControls_; }

    // ---- Counters and their clearing.
    void sBitBtnReadEnergyClick();
    void sBitBtnReadClrEnergyTimeClick();
    void sBitBtnEnClearClick();
    // The clearing may be asked again.
    void EnableClearButton();
    // The device confirmed the clearing: the button comes back, and the user is told.
    void Cleared();
    // Replies of the energy and clearing-time reads (the data bytes).
    void ShowEnergy(QByteArrayView data);
    void ShowClearTime(QByteArrayView data);
    // A request of kind `kind` got no answer, a damaged one or a refusal: what it would have
    // brought up to date is not shown as if it were.
    void RequestFailed(Request kind);
    // Another device is addressed: the counters, the clearing time and the profiles go.
    void DeviceChanged();

    // ---- Profiles.
    // "Чтение" of "Весь профиль": reads the profile of the active tab.
    void sBitBtnRead30minAllClick();
    void sBitBtnStopReadEnClick();
    // Fills the function 20 request of the reading.
    void PrepareProfileRequest(quint16 file, quint16 firstRecord, quint16 records, Request kind);
    // Shows the records of a 3-minute reply in their rows.
    void ShowProfile3Min(QByteArrayView frame);
    // Shows the record of a 30-minute reply; true when the reading goes on.
    bool ShowProfile30Min(QByteArrayView frame);
    // The pause between two profile requests has passed: the next request goes out.
    void ProfilePauseTimer();

    bool ProfileStopRequested = false;
    quint16 ProfileBatch = 0;
    // The clearing time read at the start of a 30-minute reading; none when the device's date
    // is not a date.
    std::optional<qint64> EnergyClearTime;

    // True from the click on "Чтение" until the reading ends.
    bool profileReading() const { return reading_.has_value(); }
    // The request of the reading (ProfileBase and ProfileIndex count the 30-minute records).
    const InquiryRecord& profileRequest() const { return profileRequest_; }
    Timer& ProfilePause() { return profilePause_; }
    ProfileGrid* grid(Profile p) const { return grids_[index(p)]; }
    // The profile's chart, built now when it has not been shown yet.
    ProfileChart* chart(Profile p);

private:
    static std::size_t index(Profile p) { return p == Profile::ThreeMinute ? 0 : 1; }
    QWidget* buildLinkGroup();
    QWidget* buildCounters();
    QWidget* buildClearing();
    QWidget* buildProfileControls();
    QWidget* buildProfileTabs();
    void connectLink();
    void registerHandlers();
    std::optional<quint16> slaveAddress();

    // The chain of a profile reading.
    void profile3MinReply(const Reply& reply);
    void profile30StartReply(const Reply& reply);
    void profile30RecordReply(const Reply& reply);
    // Shows one record in `row` of the table and on the chart, and in "Весь профиль".
    void showProfileRecord(Profile p, QByteArrayView frame, int i, int row, qint64 start);
    void pauseThenSend(int ms);
    void sendProfileRequest();
    // The reading ends: the empty last row goes, the stop button is disabled, the rows stay.
    void endReading();
    // A request of the reading got no answer or was refused: the reading ends there.
    void readingFailed();

    ModbusLink& link_;
    QPointer<ModbusLink> linkAlive_;
    RegisterDecoder& decoder_;
    Messages& messages_;
    std::function<QString()> address_;
    LinkControls linkControls_;
    std::function<QDateTime()> now_;
    Timer profilePause_;
    InquiryRecord profileRequest_;
    std::optional<Profile> reading_;

    std::array<QLabel*, ProfileValueCount> counters_{};
    QLabel* clearTime_ = nullptr;
    QPushButton* clear_ = nullptr;
    QLabel* lastDate_ = nullptr;
    QLabel* lastTime_ = nullptr;
    QPushButton* stop_ = nullptr;
    QTabWidget* profiles_ = nullptr;
    std::array<ProfileGrid*, 2> grids_{};
    std::array<ChartPlace*, 2> chartPlaces_{}; // each builds its chart when first needed
};

} // namespace tarvik
