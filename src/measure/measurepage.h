// Page 0, "Измеряемая информация": the 31 measured quantities, read once or polled, with the
// link group "Связь" and the polling group "Опрос" with the link statistics.
#pragma once

#include "decode.h"
#include "inquiry.h"
#include "linkcontrols.h"
#include "measuredset.h"
#include "measuredvalues.h"
#include "measurementfeed.h"
#include "modbuslink.h"
#include "timer.h"

#include <QByteArrayView>
#include <QLocale>
#include <QPointer>
#include <QWidget>
#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvik {

class Lamp;
class Messages;

class MeasurePage : public QWidget {
    Q_OBJECT
public:
    MeasurePage(ModbusLink& link, RegisterDecoder& decoder, Messages& messages,
                QWidget* parent = nullptr);
    ~MeasurePage() override;

    // Click of "     Читать" / "     Стoп": a single read, the start or the stop of polling.
    // The window also calls it when it leaves this page while polling runs (Edit1 disabled).
    void BitBtnStartClick();
    // Ticks "Авто опрос" and starts the polling, as the user would (the start-up switch of the
    // demo); nothing when polling already runs.
    void startAutoPolling();
    void TimerAutoTimer();
    // The data bytes of a kind-0 reply.
    void ShowMeasurements(QByteArrayView block);
    // Empties all 31 measured values (a reply missing or damaged).
    void ClearMeasurementEdits();
    // Run by every SendInquiry: while polling runs, re-arms TimerAuto with the period of
    // EditAuto (at most 60000 ms).
    void AutoPollingStep();

    // Port, speed (eight) and logical number of the link group "Связь".
    LinkControls linkControls() const { return {port_, baud_, edit1_}; }

    Timer& TimerAuto() { return timerAuto_; }
    // While polling waits for its port to come back (an adapter pulled out): tries the port
    // once a period and resumes the polling when it opens again.
    Timer& PortRetry() { return portRetry_; }
    bool waitingForPort() const { return portRetry_.enabled(); }
    // Polling was started and not stopped (it may be waiting for its port).
    bool autoPolling() const { return autoPolling_; }
    // The clock the polling measures its exchanges and periods on; the system's unless a test
    // sets one.
    void setClock(SteadyClock now);

    static constexpr int PortRetryMs = 1000;

    // The values of each reply shown, and their emptying (a reply missing or damaged): for the
    // recording and the trend.
    MeasurementFeed& feed() { return feed_; }

    // The 31 quantities: pair i of the block is shown in the edit of entry i.
    using MeasuredValue = tarvik::MeasuredValue;
    static const std::array<MeasuredValue, 31>& MeasuredValues() {
        return tarvik::MeasuredValues();
    }

signals:
    // BitBtnExit belongs to the window: it is disabled while polling runs.
    void exitButtonEnabled(bool on);
    // The bus scan's button was clicked; the window opens "Поиск устройства".
    void busScanRequested();

private:
    void connectLink();
    QLabel* counterText(ModbusLink::Counter c) const;
    bool pollingRuns() const;
    // A wait for a reply is over: the request of a tick that found the link busy goes out.
    void waitEnded();
    // The port failed under the polling: the values go, the polling waits for the port.
    void portLostWhilePolling();
    void PortRetryTimer();
    // The port as the status line names it: "Comm1 (/dev/ttyUSB0)".
    QString portText() const;
    QGroupBox* buildLinkGroup();
    QGroupBox* buildPollingGroup();
    QWidget* buildValueGrid();

    ModbusLink& link_;
    QPointer<ModbusLink> linkAlive_;
    RegisterDecoder& decoder_;
    Messages& messages_;
    MeasurementFeed feed_;
    Timer timerAuto_;
    Timer portRetry_;
    InquiryRecord measurementRequest_;
    bool tickMissed_ = false; // a tick found the link waiting; TimerAuto holds meanwhile
    // A period shorter than the last exchange: TimerAuto is held from the send, because its
    // next tick would only find the link waiting; the end of the wait sends at once when that
    // tick has fallen due, or leaves the rest of the period to run.
    bool heldFromSend_ = false;
    bool autoPolling_ = false;
    SteadyClock now_ = SystemSteadyClock();
    std::optional<qint64> sentAtNs_; // when the polling's last request went out
    qint64 lastExchangeMs_ = 0;      // from that request to the end of its wait

    QComboBox* port_ = nullptr;
    QComboBox* baud_ = nullptr;
    QLineEdit* edit1_ = nullptr;
    QLineEdit* editAuto_ = nullptr;
    QCheckBox* checkBoxAuto_ = nullptr;
    QPushButton* bitBtnStart_ = nullptr;
    Lamp* lamp_ = nullptr;
    QLabel* staticTextAllEnquiry_ = nullptr;
    QLabel* staticTextNoAnsw_ = nullptr;
    QLabel* staticTextErrCRC_ = nullptr;
    QLabel* staticTextTimeMeasure_ = nullptr;
    QLabel* staticTextMax_ = nullptr;
    std::array<QLineEdit*, 31> valueEdits_{};
    // The text each value was last formatted to, and what it was formatted from: at every poll
    // most values come back bit for bit as they were, and need no formatting again.
    struct Formatted {
        quint32 bits = 0;
        bool noInfo = false;
        QString text; // null: nothing formatted yet
    };
    std::array<Formatted, 31> formatted_{};
    QLocale formattedIn_; // the locale those texts were formatted in
};

} // namespace tarvik
