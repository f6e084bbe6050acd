#include "busscan.h"

#include "inquiry.h"
#include "modbuslink.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace tarvik {

QList<qint32> BusScan::AllSpeeds() {
    return {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
}

QList<qint32> BusScan::ScanOrder(QList<qint32> speeds) {
    constexpr qint32 usual = 9600;
    std::sort(speeds.begin(), speeds.end(), [](qint32 a, qint32 b) {
        const auto rank = [](qint32 s) {
            return s == usual ? std::pair{0, 0} : s > usual ? std::pair{1, s} : std::pair{2, -s};
        };
        return rank(a) < rank(b);
    });
    speeds.erase(std::unique(speeds.begin(), speeds.end()), speeds.end());
    return speeds;
}

int BusScan::ReplyTimeoutMs(qint32 baud, int marginMs) {
    // 8 request bytes, 7 reply bytes and 3.5 characters of silence, 10 bits a character.
    const double lineMs = (15 * 10 + 35) * 1000.0 / std::max(baud, 1);
    return int(std::ceil(lineMs)) + marginMs;
}

BusScan::BusScan(ModbusLink& link, QObject* parent) : QObject(parent), link_(link) {
    connect(&link_, &ModbusLink::replyHandled, this, [this](quint8 kind) {
        if (!pending_ || kind != KindNumber(Request::BusScan)) return;
        ++tally_.answered;
        advance();
    });
    connect(&link_, &ModbusLink::deviceException, this, [this](int code) {
        if (!pending_ || link_.inquiryKind() != Request::BusScan) return;
        // A device is there, though it keeps its version to itself.
        ++tally_.answered;
        record({address_, speeds_[speedIndex_], std::nullopt, code});
        advance();
    });
    connect(&link_, &ModbusLink::replyDamaged, this, [this] {
        if (pending_) ++tally_.damaged;
    });
    connect(&link_, &ModbusLink::replyTimedOut, this, [this] {
        if (!pending_) return;
        ++tally_.noAnswer;
        advance();
    });
    // The port cannot be used: the link has said so; the scan ends.
    for (auto signal : {&ModbusLink::sendRefused, &ModbusLink::portFailed})
        connect(&link_, signal, this, [this] {
            if (running_) finish(Outcome::PortFailed);
        });
}

BusScan::~BusScan() {
    if (running_) {
        running_ = pending_ = false;
        restore();
    }
}

void BusScan::setAddresses(int first, int last) {
    first_ = std::clamp(first, FirstAddress, LastAddress);
    last_ = std::clamp(last, first_, LastAddress);
}

bool BusScan::start() {
    if (running_ || link_.awaitingReply() || speeds_.isEmpty()) return false;
    savedBaud_ = link_.port().baudRate();
    savedTimeoutMs_ = link_.defaultReplyTimeout();
    link_.setHandler(Request::BusScan, [scan = QPointer<BusScan>(this)](const Reply& reply) {
        if (!scan || !scan->pending_) return;
        // The version, from the address asked: the link takes no other reply (a late one of
        // the address before is not this one's).
        const QByteArrayView data = reply.data();
        if (data.size() >= 2)
            scan->record({scan->address_, scan->speeds_[scan->speedIndex_],
                          quint16(quint8(data[0]) << 8 | quint8(data[1])), 0});
    });
    // Heard only while scanning: the frames the link reads are not worth a copy otherwise.
    lateReplies_ = connect(&link_, &ModbusLink::frameReceived, this,
                           [this](const QDateTime&, const QByteArray& frame,
                                  const ReplyVerdict& verdict) { lateReply(frame, verdict); });
    running_ = true;
    pending_ = false;
    speedIndex_ = 0;
    address_ = first_;
    done_ = 0;
    hits_.clear();
    tally_ = {};
    next();
    return true;
}

void BusScan::cancel() {
    if (running_) finish(Outcome::Cancelled);
}

void BusScan::next() {
    if (!running_) return;
    if (address_ > last_) {
        ++speedIndex_;
        address_ = first_;
    }
    if (speedIndex_ >= speeds_.size()) return finish(Outcome::Completed);
    const qint32 baud = speeds_[speedIndex_];
    if (address_ == first_) {
        link_.port().setBaudRate(baud);
        link_.setDefaultReplyTimeout(replyTimeoutMs_ > 0 ? replyTimeoutMs_ : ReplyTimeoutMs(baud));
    }
    emit asking(done_, total(), baud, address_);

    InquiryRecord r;
    r.StartRegister = VersionRegister;
    r.RegisterCount = 1;
    pending_ = true;
    link_.SetInquiryKind(Request::BusScan);
    // Frame of its own through SendRawFrame: the address is the scan's, not the page's, and
    // its requests, missing and damaged replies are not the measurement page's statistics.
    const QByteArray frame = FrameRead03(quint8(address_), r);
    if (link_.SendRawFrame(frame, ReplyExpectation::Modbus(frame), ModbusLink::Statistics::Apart) ==
        SendOutcome::Sent)
        ++tally_.asked;
}

void BusScan::advance() {
    pending_ = false;
    ++done_;
    ++address_;
    // After the link has finished with this reply (its tail empties the input).
    QTimer::singleShot(0, this, &BusScan::next);
}

void BusScan::lateReply(const QByteArray& frame, const ReplyVerdict& verdict) {
    // The version read of an address asked before, come late while this one is asked: not
    // this address's answer, but a device there all the same, at the address it names.
    if (!pending_ || verdict.kind != ReplyVerdict::WrongAddress) return;
    const Reply reply{frame};
    const QByteArrayView data = reply.data();
    if (reply.byte(1) != 0x03 || reply.byte(2) != 2 || data.size() != 2) return;
    const int address = reply.byte(0);
    if (address < first_ || address > last_) return;
    record({address, speeds_[speedIndex_], quint16(quint8(data[0]) << 8 | quint8(data[1])), 0});
}

void BusScan::record(const ScanHit& hit) {
    const bool known = std::any_of(hits_.begin(), hits_.end(), [&](const ScanHit& h) {
        return h.address == hit.address && h.baud == hit.baud;
    });
    if (known) return;
    hits_.append(hit);
    emit found(hit);
}

void BusScan::finish(Outcome outcome) {
    running_ = false;
    if (pending_) {
        pending_ = false;
        // Given up: the wait ends now instead of a moment later, so the link is free at once.
        if (link_.awaitingReply()) link_.TimerWaitAnswTimer();
    }
    restore();
    outcome_ = outcome;
    emit finished(outcome);
}

void BusScan::restore() {
    disconnect(lateReplies_);
    link_.clearHandler(Request::BusScan);
    link_.setDefaultReplyTimeout(savedTimeoutMs_);
    link_.port().setBaudRate(savedBaud_);
}

} // namespace tarvik
