// The Modbus RTU master of the program: one request outstanding at a time, the senders, the
// reception of the reply, the time-out, the statistics, the status line and the dispatch of a
// valid reply to the handler of its request kind.
//
// The link owns no widgets and knows no control. It announces what happened to a request in the
// program's terms (sent, refused, reply arrived, damaged, valid, refused by the device, handled,
// timed out, statistics, response time, port failed); every page connects to those events in its
// own files and applies its own effects. Each event is emitted at the point of the reception's
// steps where its effects belong, so a page that connects directly sees them in that order; in
// particular, everything a page does about a reply happens before a message box of that reply
// opens.
#pragma once

#include "devicetarget.h"
#include "inquiry.h"
#include "messages.h"
#include "replyreception.h"
#include "serialport.h"
#include "timer.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QObject>
#include <array>
#include <functional>

namespace tarvik {

// A reply that answers its request, as the handlers see it: the bytes actually received.
struct Reply {
    QByteArrayView frame; // address, function, ..., CRC

    quint8 byte(qsizetype i) const { return i < frame.size() ? quint8(frame[i]) : 0; }
    // The data bytes of a function 03 reply: after address, function code and byte count, up to
    // the CRC, and never more than the byte count announces.
    QByteArrayView data() const;
};

class ModbusLink : public QObject {
    Q_OBJECT
public:
    static constexpr int FrameSize = 4096;
    static constexpr int DefaultReplyTimeoutMs = 3000;

    // The link counters shown on the measurement page.
    enum class Counter { Requests, NoAnswer, CrcErrors };
    // Whether a request's missing and damaged replies go into those counters, or are the
    // business of the one who sent it (the bus scan counts its own).
    enum class Statistics { Counted, Apart };

    // The link listens to the port's data events itself, and handles them queued: a handler that
    // opens a message box runs a nested event loop, and the port's events must run in it (the
    // port does not raise its event again while the first call is still on the stack). Only a
    // piece of a reply that is still short of its length is noted at once (nothing to handle).
    ModbusLink(SerialPort& port, Messages& messages, QObject* parent = nullptr);

    SerialPort& port() const { return port_; }
    // The transducer the pages address through this link; the window keeps it up to date. The
    // answer to a request sent before it changed reaches no handler: it is another device's.
    DeviceTarget& device() { return device_; }
    // Stops listening to the port; the window does it when it closes, so a reply that arrives
    // afterwards is not handled any more.
    void disconnectPort();

    // ---- Senders. Each takes the record by value.
    void SendInquiry(InquiryRecord r);
    void SendInquiryRead03(InquiryRecord r);
    void SendInquiryWrite06(InquiryRecord r);
    void SendInquiryWrite06Seq(InquiryRecord r);
    void SendInquiryWrite16Long(InquiryRecord r);
    void SendInquiryWrite16(InquiryRecord r);
    void SendInquiryRead20(InquiryRecord r);
    // Writes a frame of a device with a layout of its own (the external indicator) as the senders
    // do, after SetInquiryKind: guard, write, expected length, time-out, AwaitingReply. Its
    // answer is a frame of exactly `expectedReplyLength` bytes ending in the CRC.
    void SendRawFrame(const QByteArray& frame, quint16 expectedReplyLength);
    // The same for a frame the caller builds itself (the bus scan's reads, each to an address
    // of its own), answered as `expected` describes.
    void SendRawFrame(const QByteArray& frame, ReplyExpectation expected,
                      Statistics statistics = Statistics::Counted);

    void SetInquiryKind(quint8 kind) { inquiryKind_ = kind; }
    // The guard before every write: makes sure the port is open. True (and the port message
    // shown) when the port cannot be used.
    bool PortNotReady();

    // Where the senders that do not take the address from the record get it: the text of the
    // logical-number edit of the settings page.
    void setAddressText(std::function<QString()> source) { addressText_ = std::move(source); }

    // The general-purpose request that handlers fill and send; the sequencer of the settings
    // chains may name it as its next step.
    InquiryRecord& pendingInquiry() { return pendingInquiry_; }

    // ---- Reception and time-out.
    void ComPortTriggerAvail(int count);
    void TimerWaitAnswTimer();
    void ShowStatusMessage(const QString& text);
    void TimerMessTimer();
    void ShowResponseTime();
    void ButtonStatClearClick();
    // Empties the input buffer and makes sure the port is still usable. False when it failed.
    bool FlushPortBuffers();

    // The wait for the reply of the next request: long operations raise it before they send;
    // every data event and every time-out sets it back to the default.
    void setReplyTimeout(int ms) { timerWaitAnsw_.setInterval(ms); }
    // The default reply time-out (3000 ms in the program; soak tests shorten it).
    void setDefaultReplyTimeout(int ms);
    int defaultReplyTimeout() const { return defaultReplyTimeoutMs_; }

    // ---- Dispatch.
    using Handler = std::function<void(const Reply&)>;
    // The page that owns a request kind registers the handling of its reply. A kind without a
    // handler runs the common tail only.
    void setHandler(quint8 kind, Handler handler);
    void ShowExceptionText(int code);
    // The device's text for an exception code, empty when the code has none.
    static QString ExceptionText(int code);

    // The clock used to stamp requests and measure the response time (UTC, ms).
    void setClock(std::function<QDateTime()> now) { now_ = std::move(now); }

    Timer& TimerWaitAnsw() { return timerWaitAnsw_; }
    Timer& TimerMess() { return timerMess_; }

    // ---- What the pages may ask.
    bool awaitingReply() const { return awaitingReply_; }
    quint8 inquiryKind() const { return inquiryKind_; }
    // The reply length the sender gave; the reception itself goes by what the request asks.
    quint16 expectedReplyLength() const { return expectedReplyLength_; }
    quint16 counter(Counter c) const;
    quint16 requestCount() const { return requestCount_; }
    quint16 noAnswerCount() const { return noAnswerCount_; }
    quint16 crcErrorCount() const { return crcErrorCount_; }
    quint16 maxResponseMs() const { return maxResponseMs_; }
    // When the last request of a stamping sender (SendInquiry, SendInquiryWrite16) went out.
    QDateTime requestSentAt() const { return requestSentAt_; }
    // The last frame written and the last reply read.
    QByteArrayView lastFrameSent() const { return {txFrame_.data(), txLength_}; }
    QByteArrayView lastReply() const { return {rxFrame_.data(), rxLength_}; }

    // The port carries the information-channel stream: arriving bytes go to infoChannelData
    // instead of the Modbus reception.
    bool infoChanMode() const { return infoChanMode_; }
    void setInfoChanMode(bool on) { infoChanMode_ = on; }

signals:
    // ---- What happened to a request.
    // A frame was written (every sender); the kind is the request's.
    void requestSent(quint8 kind);
    // SendInquiry sent its request: the automatic-polling step of the measurement page.
    void inquirySent();
    // The guard found the port unusable and nothing was sent. Emitted before the port message,
    // so that a polling timer is stopped before the box lets it tick again.
    void sendRefused();
    // Bytes are in that end the wait or count as a damaged reply: before either.
    void replyArrived();
    // What arrived is not the answer: a damaged frame, noise, a frame of another device or one
    // that does not answer the request. Already counted; the wait goes on until the answer
    // comes or the time-out.
    void replyDamaged();
    // The answer is in; no request is awaited any more. Before it is dispatched.
    void replyValid();
    // The device refused the request with an exception reply; before its text is shown.
    void deviceException(int code);
    // The reply of `kind` was handled and the common tail ran.
    void replyHandled(quint8 kind);
    // No reply came within the time-out.
    void replyTimedOut();

    // ---- Statistics and the status line.
    void counterChanged(ModbusLink::Counter counter, quint16 value);
    // "Сброс": the counters are zero and their texts empty.
    void statisticsCleared();
    // The time from the stamped request to its reply (its seconds and milliseconds);
    // newMaximum when the whole time raised maxResponseMs().
    void responseTime(int seconds, int milliseconds, bool newMaximum);
    // Text of the status line (status-bar panel 1); empty clears it.
    void statusText(const QString& text);

    // The port failed while emptying its input (its message is shown by the link). Emitted
    // before the message, for the same reason as sendRefused.
    void portFailed();

    // FlushPortBuffers emptied the input: bytes kept from earlier reads belong to nothing now.
    void inputFlushed();

    // The information channel is active and bytes arrived (count waiting).
    void infoChannelData(int count);

    // Every frame written and read, for a traffic monitor. A frame read comes with the verdict
    // on it: taken, or why not (noise, a damaged frame or another device's are frames too).
    void frameSent(const QDateTime& at, const QByteArray& frame);
    void frameReceived(const QDateTime& at, const QByteArray& frame,
                       const tarvik::ReplyVerdict& verdict);

private:
    void onDataNoticed();
    bool onlyPartOfReply() const;
    void onDataAvailable();
    bool addressFromEdit(quint8& address);
    bool send(const QByteArray& frame, quint16 expected, bool stamp, ReplyExpectation reply = {},
              Statistics statistics = Statistics::Counted);
    // The steps of the reception.
    bool readPiece();
    bool judgePieces(quint32 wait);
    void takeAnswer(const QByteArray& frame);
    void reportFrame(const QByteArray& bytes, const ReplyVerdict& verdict);
    void endReception();
    void dispatch();
    void handleException();
    void crcError();
    void count(quint16& field, Counter which);
    // Shows the port message, never two at once: a box already open for the port is enough.
    void reportPort();

    SerialPort& port_;
    Messages& messages_;
    DeviceTarget device_;
    quint32 sentToDevice_ = 0; // the device's generation when the awaited request left
    Timer timerWaitAnsw_;
    Timer timerMess_;
    std::array<Handler, 256> handlers_{};
    std::function<QString()> addressText_;
    std::function<QDateTime()> now_;
    int defaultReplyTimeoutMs_ = DefaultReplyTimeoutMs;

    std::array<quint8, FrameSize> txFrame_{};
    std::array<quint8, FrameSize> rxFrame_{};
    qsizetype txLength_ = 0;
    qsizetype rxLength_ = 0;
    bool awaitingReply_ = false;
    ReplyReception reception_;
    // Counts the waits: a step of the reception whose wait was replaced meanwhile (a page sent
    // another request on one of its events) stops there.
    quint32 waitNumber_ = 0;
    Statistics statistics_ = Statistics::Counted;
    bool infoChanMode_ = false;
    bool portMessageOpen_ = false;
    bool dataEventQueued_ = false;
    bool listening_ = true;
    quint16 expectedReplyLength_ = 0;
    QDateTime requestSentAt_;
    quint16 maxResponseMs_ = 0;
    quint8 inquiryKind_ = 0;
    quint16 noAnswerCount_ = 0;
    quint16 crcErrorCount_ = 0;
    quint16 requestCount_ = 0;
    InquiryRecord pendingInquiry_;
};

} // namespace tarvik
