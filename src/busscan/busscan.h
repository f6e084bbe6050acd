// The bus scan: which transducers answer on the line, at which logical number and speed. It
// asks every address at every chosen speed for the program version (register 512) with a short
// time-out, one request at a time on the program's one link. The window "Поиск устройства" and
// `tarvik-read --scan` both run it.
#pragma once

#include "replycheck.h"

#include <QList>
#include <QObject>
#include <optional>

namespace tarvik {

class ModbusLink;

// A device that answered.
struct ScanHit {
    int address = 0;
    qint32 baud = 0;
    std::optional<quint16> version; // register 512; empty when the device refused to give it
    int exception = 0;              // the device's exception code when it refused

    friend bool operator==(const ScanHit&, const ScanHit&) = default;
};

// What the scan's requests came to. They are the scan's own: the measurement page's statistics
// do not count them.
struct ScanTally {
    int asked = 0;
    int answered = 0; // a reply, or the device's refusal
    int noAnswer = 0;
    int damaged = 0; // damaged replies, and frames that did not answer the request

    friend bool operator==(const ScanTally&, const ScanTally&) = default;
};

class BusScan : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Completed, Cancelled, PortFailed };

    static constexpr quint16 VersionRegister = 512;
    static constexpr int FirstAddress = 1;
    static constexpr int LastAddress = 247;
    // What a device and the adapter may add to the time the frames take on the line.
    static constexpr int DefaultMarginMs = 80;

    // The eight speeds of the program, 1200 to 115200.
    static QList<qint32> AllSpeeds();
    // The order the speeds are tried in: the transducer's usual 9600 first, then the faster
    // ones, then the slower (the slow sweeps take longest).
    static QList<qint32> ScanOrder(QList<qint32> speeds);
    // The wait for one reply at `baud`: request and reply on the line, the silence between,
    // and the margin.
    static int ReplyTimeoutMs(qint32 baud, int marginMs = DefaultMarginMs);

    explicit BusScan(ModbusLink& link, QObject* parent = nullptr);
    ~BusScan() override;

    // Tried in the order given.
    void setSpeeds(const QList<qint32>& speeds) { speeds_ = speeds; }
    const QList<qint32>& speeds() const { return speeds_; }
    void setAddresses(int first, int last);
    // The wait for each reply; 0 (the default) for ReplyTimeoutMs of each speed.
    void setReplyTimeout(int ms) { replyTimeoutMs_ = ms; }

    // Starts the scan. False, and nothing sent, while a request is awaited, while a scan runs,
    // or without a speed. The port's speed and the link's time-out are the scan's until it
    // ends; then they are as before.
    bool start();
    // Ends the scan now: nothing more is sent, a request still awaited is given up.
    void cancel();

    bool running() const { return running_; }
    int total() const { return int(speeds_.size()) * (last_ - first_ + 1); }
    int done() const { return done_; }
    const QList<ScanHit>& hits() const { return hits_; }
    const ScanTally& tally() const { return tally_; }
    Outcome outcome() const { return outcome_; }

signals:
    // Address `address` at `baud` is asked now; `done` of `total` have been asked before.
    void asking(int done, int total, qint32 baud, int address);
    void found(const tarvik::ScanHit& hit);
    void finished(tarvik::BusScan::Outcome outcome);

private:
    void next();
    void advance();
    void record(const ScanHit& hit);
    void finish(Outcome outcome);
    void restore();
    void lateReply(const QByteArray& frame, const ReplyVerdict& verdict);

    ModbusLink& link_;
    QList<qint32> speeds_ = AllSpeeds();
    int first_ = FirstAddress;
    int last_ = LastAddress;
    int replyTimeoutMs_ = 0;

    bool running_ = false;
    bool pending_ = false; // a request of the scan is awaited
    int speedIndex_ = 0;
    int address_ = FirstAddress;
    int done_ = 0;
    QList<ScanHit> hits_;
    ScanTally tally_;
    Outcome outcome_ = Outcome::Completed;
    QMetaObject::Connection lateReplies_;
    qint32 savedBaud_ = 0;
    int savedTimeoutMs_ = 0;
};

} // namespace tarvik
