// The measurement page's behaviour: single reads and periodic polling of the 31 values, the link's
// events as the page shows them, and the values of a reply.
#include "measurepage.h"

#include "convert.h"
#include "devicetarget.h"
#include "lamp.h"
#include "messages.h"
#include "modbuslink.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <bit>
#include <utility>

namespace tarvik {

namespace {

const QString CaptionRead = QStringLiteral("     Читать");
const QString CaptionStop = QStringLiteral("     Стoп"); // the o is a Latin letter

constexpr int MaxPollingPeriodMs = 60000;

// Sets a value's text. A value too long for the edit loses its last digits, not its first. At
// every poll most values come back as they were: an edit that would look the same afterwards
// is left alone, so a poll repaints only the values that changed.
void ShowValue(QLineEdit* edit, const QString& text) {
    if (edit->text() == text && edit->cursorPosition() == 0 && !edit->hasSelectedText()) return;
    edit->setText(text);
    edit->setCursorPosition(0);
}

} // namespace

MeasurePage::MeasurePage(ModbusLink& link, RegisterDecoder& decoder, Messages& messages,
                         QWidget* parent)
    : QWidget(parent), link_(link), linkAlive_(&link), decoder_(decoder), messages_(messages),
      timerAuto_(this, 1000, false), portRetry_(this, PortRetryMs, false) {
    timerAuto_.setObjectName(QStringLiteral("TimerAuto"));
    portRetry_.setObjectName(QStringLiteral("TimerPortRetry"));

    auto* left = new QVBoxLayout;
    left->addWidget(buildLinkGroup());
    left->addWidget(buildPollingGroup());
    left->addStretch(1);

    auto* page = new QHBoxLayout(this);
    page->setContentsMargins(4, 4, 4, 4);
    page->addLayout(left);
    page->addWidget(buildValueGrid(), 1);
    bitBtnStart_->setText(CaptionRead);

    connect(&timerAuto_, &Timer::timeout, this, &MeasurePage::TimerAutoTimer);
    connect(&portRetry_, &Timer::timeout, this, &MeasurePage::PortRetryTimer);
    connectLink();
    link_.setHandler(Request::Measurement,
                     [page = QPointer<MeasurePage>(this)](const Reply& reply) {
                         if (page) page->ShowMeasurements(reply.data());
                     });
}

void MeasurePage::connectLink() {
    connect(&link_, &ModbusLink::inquirySent, this, &MeasurePage::AutoPollingStep);
    // A complete reply, good or not, and the end of a wait give the read button back.
    connect(&link_, &ModbusLink::replyArrived, bitBtnStart_,
            [b = bitBtnStart_] { b->setEnabled(true); });
    connect(&link_, &ModbusLink::replyDamaged, this, &MeasurePage::ClearMeasurementEdits);
    connect(&link_, &ModbusLink::replyValid, this, [this] {
        lamp_->setLitColour(Qt::green);
        lamp_->setLit(true);
    });
    connect(&link_, &ModbusLink::replyHandled, this, [this] { lamp_->setLit(false); });
    connect(&link_, &ModbusLink::replyTimedOut, this, [this] {
        ClearMeasurementEdits();
        bitBtnStart_->setEnabled(true);
        // Red from now on, shown the next time the lamp is lit, until a good reply.
        lamp_->setLitColour(Qt::red);
        lamp_->setLit(false);
    });
    // A refusal of the device leaves nothing to show either.
    connect(&link_, &ModbusLink::deviceException, this, [this] {
        if (link_.inquiryKind() == Request::Measurement) ClearMeasurementEdits();
    });
    // The port cannot be used: nothing went out, so the lamp does not stay lit as if the line
    // worked, and the polling waits for the port instead of opening the port message at every
    // tick.
    connect(&link_, &ModbusLink::sendRefused, this, [this] {
        bitBtnStart_->setEnabled(true);
        lamp_->setLit(false);
        ClearMeasurementEdits();
        if (autoPolling_) portLostWhilePolling();
    });
    connect(&link_, &ModbusLink::portFailed, this, [this] {
        ClearMeasurementEdits();
        if (autoPolling_) portLostWhilePolling();
    });
    // Another device addressed: the values shown are not its values.
    connect(&link_.device(), &DeviceTarget::changed, this, &MeasurePage::ClearMeasurementEdits);
    // The end of a wait that a tick found: posted, so that every page has had the end of the
    // wait before the next request goes out, and so that it comes before the repaint the reply
    // asked for (a repaint waits behind posted calls): one repaint shows the reply and the
    // request.
    connect(&link_, &ModbusLink::replyHandled, this, &MeasurePage::waitEnded, Qt::QueuedConnection);
    connect(&link_, &ModbusLink::replyTimedOut, this, &MeasurePage::waitEnded,
            Qt::QueuedConnection);
    connect(&link_, &ModbusLink::deviceException, this, &MeasurePage::waitEnded,
            Qt::QueuedConnection);

    connect(&link_, &ModbusLink::counterChanged, this,
            [this](ModbusLink::Counter c, quint16 value) {
                counterText(c)->setText(QString::number(value));
            });
    connect(&link_, &ModbusLink::statisticsCleared, this, [this] {
        for (auto c : {ModbusLink::Counter::Requests, ModbusLink::Counter::NoAnswer,
                       ModbusLink::Counter::CrcErrors})
            counterText(c)->clear();
    });
    connect(&link_, &ModbusLink::responseTime, this, [this](int s, int ms, bool newMaximum) {
        // At every reply: built directly, not through a format string.
        staticTextTimeMeasure_->setText(QString::number(s) + QLatin1String("c ") +
                                        QString::number(ms) + QLatin1String("mc"));
        // The maximum is the whole time, not its millisecond part.
        if (newMaximum)
            staticTextMax_->setText(QString::number(link_.maxResponseMs()) + QLatin1String("mc"));
    });
}

QLabel* MeasurePage::counterText(ModbusLink::Counter c) const {
    switch (c) {
    case ModbusLink::Counter::Requests:
        return staticTextAllEnquiry_;
    case ModbusLink::Counter::NoAnswer:
        return staticTextNoAnsw_;
    case ModbusLink::Counter::CrcErrors:
        break;
    }
    return staticTextErrCRC_;
}

MeasurePage::~MeasurePage() {
    // A reply that arrives after the page is gone must not reach it.
    if (linkAlive_) linkAlive_->clearHandler(Request::Measurement);
}

// ---------------------------------------------------------------- polling

bool MeasurePage::pollingRuns() const {
    return autoPolling_ && checkBoxAuto_->isChecked();
}

void MeasurePage::BitBtnStartClick() {
    if (autoPolling_) {
        // A request still outstanding is left to complete; its reply fills the edits.
        checkBoxAuto_->setChecked(false);
        autoPolling_ = false;
        bitBtnStart_->setText(CaptionRead);
        timerAuto_.setEnabled(false);
        portRetry_.setEnabled(false);
        tickMissed_ = false;
        heldFromSend_ = false;
        lastExchangeMs_ = 0;
        checkBoxAuto_->setEnabled(true);
        emit exitButtonEnabled(true);
        edit1_->setEnabled(true);
        lamp_->setLit(false);
        return;
    }

    const auto address = StrToIntOrReport(edit1_->text(), messages_);
    if (!address) return;
    lamp_->setLitColour(Qt::green);
    lamp_->setLit(true);
    if (checkBoxAuto_->isChecked()) {
        autoPolling_ = true;
        bitBtnStart_->setText(CaptionStop);
        checkBoxAuto_->setEnabled(false);
        emit exitButtonEnabled(false);
        edit1_->setEnabled(false);
        lamp_->setLit(false);
    } else {
        // Enabled again by the reply or the time-out.
        bitBtnStart_->setEnabled(false);
    }

    measurementRequest_ = InquiryRecord{};
    measurementRequest_.Address = quint16(*address);
    measurementRequest_.StartRegister = MeasureFirstRegister;
    measurementRequest_.RegisterCount = MeasureRegisterCount;
    measurementRequest_.ExpectedLength = MeasureReplyLength;
    measurementRequest_.Kind = Request::Measurement;
    link_.SendInquiry(measurementRequest_);
}

void MeasurePage::startAutoPolling() {
    if (autoPolling_) return;
    checkBoxAuto_->setChecked(true);
    bitBtnStart_->click();
}

void MeasurePage::setClock(SteadyClock now) {
    now_ = now;
    timerAuto_.setClock(std::move(now));
}

void MeasurePage::AutoPollingStep() {
    // Only the polling of this page is re-armed; a request of another page sent while the box
    // is merely ticked leaves the page idle.
    if (!pollingRuns()) return;
    sentAtNs_ = now_();
    edit1_->setEnabled(false);
    // A whole number of milliseconds, at most 60000: a longer one, however long, is held to
    // 60000 and shown so. A text that is no period (a negative number among them) is emptied,
    // and the previous period goes on.
    const std::optional<qint64> value = WholeNumberValue(editAuto_->text());
    if (value && *value >= 0) {
        if (*value > MaxPollingPeriodMs) editAuto_->setText(QString::number(MaxPollingPeriodMs));
        timerAuto_.setInterval(int(std::min<qint64>(*value, MaxPollingPeriodMs)));
    } else {
        editAuto_->clear();
    }
    timerAuto_.setEnabled(true);
}

void MeasurePage::TimerAutoTimer() {
    if (!pollingRuns()) return;
    edit1_->setEnabled(false);
    lamp_->setLit(true);
    // A reply still outstanding: requests never queue up. The ticks hold until the wait ends,
    // and the request this tick would have sent goes out then (waitEnded): at a period shorter
    // than an exchange the requests follow each other without a gap, and the program does
    // not wake at every period to find the link busy.
    if (link_.awaitingReply()) {
        tickMissed_ = true;
        timerAuto_.hold();
        return;
    }
    link_.SendInquiry(measurementRequest_);
    // A period shorter than the last exchange: the next tick would only find the link waiting.
    // The timer holds from now, a wake-up a poll saved, and the end of the wait does what that
    // tick would have done.
    if (link_.awaitingReply() && timerAuto_.ticking() && timerAuto_.interval() < lastExchangeMs_) {
        heldFromSend_ = true;
        timerAuto_.hold();
    }
}

void MeasurePage::waitEnded() {
    if (pollingRuns() && sentAtNs_) lastExchangeMs_ = (now_() - *sentAtNs_) / 1'000'000;
    if (std::exchange(heldFromSend_, false) && !tickMissed_) {
        if (!timerAuto_.heldTickDue()) {
            // A reply quicker than the period: the tick comes when it was due.
            timerAuto_.resumeAtHeldTick();
            return;
        }
        tickMissed_ = true; // it fell due during the wait
    }
    if (!tickMissed_) return;
    tickMissed_ = false;
    timerAuto_.resume(); // nothing when polling has stopped meanwhile
    TimerAutoTimer();
}

QString MeasurePage::portText() const {
    const DeviceTarget& device = link_.device();
    return device.portDevice().isEmpty()
               ? device.portName()
               : QStringLiteral("%1 (%2)").arg(device.portName(), device.portDevice());
}

void MeasurePage::portLostWhilePolling() {
    // The polling goes on as far as the user is concerned ("     Стoп" stays): it holds until
    // the port opens again, which it is tried for once a second, without a message each time.
    timerAuto_.setEnabled(false);
    tickMissed_ = false;
    heldFromSend_ = false;
    lamp_->setLit(false);
    portRetry_.setEnabled(true);
    link_.ShowStatusMessage(
        QStringLiteral("  Порт %1 недоступен: опрос продолжится, когда он появится")
            .arg(portText()));
}

void MeasurePage::PortRetryTimer() {
    if (!autoPolling_) {
        portRetry_.setEnabled(false);
        return;
    }
    // Opening the port is all the check does; nothing is sent until it is open.
    if (!link_.port().flushOutput()) {
        link_.ShowStatusMessage(
            QStringLiteral("  Порт %1 недоступен: ожидание подключения").arg(portText()));
        return;
    }
    portRetry_.setEnabled(false);
    link_.ShowStatusMessage(
        QStringLiteral("  Порт %1 снова доступен: опрос продолжается").arg(portText()));
    timerAuto_.setEnabled(true);
    TimerAutoTimer();
}

// ---------------------------------------------------------------- values

void MeasurePage::ShowMeasurements(QByteArrayView block) {
    const auto& table = MeasuredValues();
    MeasuredSet set;
    if (const QLocale locale; locale != formattedIn_) {
        formattedIn_ = locale;
        formatted_.fill({});
    }
    for (std::size_t pair = 0; pair < table.size(); ++pair) {
        // Read and format one pair at a time, so a marker shows in its own edit only.
        const float value = decoder_.GetRegisterFloat(block, quint16(pair));
        set.values[pair] = value;
        set.noInfo[pair] = decoder_.noInfo();
        Formatted& f = formatted_[pair];
        const quint32 bits = std::bit_cast<quint32>(value);
        if (f.text.isNull() || f.bits != bits || f.noInfo != decoder_.noInfo())
            f = {bits, decoder_.noInfo(), decoder_.FormatValue(table[pair].code, value)};
        ShowValue(valueEdits_[pair], f.text);
    }
    feed_.publish(set);
}

void MeasurePage::ClearMeasurementEdits() {
    // All 31: the zero-sequence values too, or they would stand there stale, looking current.
    for (QLineEdit* edit : valueEdits_)
        if (!edit->text().isEmpty()) edit->clear(); // an edit left as it is is not repainted
    feed_.clear();
}

} // namespace tarvik
