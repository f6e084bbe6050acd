// The device's end of a line to the master: a pseudo-terminal (PtyLine) or a TCP connection
// through which a serial server would pass the bytes (TcpLine). What is common is the sending:
// bytes queued with pauses, and paced as on a line of a given speed when asked.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <deque>

class QSocketNotifier;

namespace tarvik::sim {

class Line : public QObject {
    Q_OBJECT
public:
    // `baud` > 0 paces the bytes written as a line of that speed (8N1) would; 0 writes at once.
    explicit Line(int baud, QObject* parent = nullptr);
    ~Line() override;

    // Where a master finds the line: a terminal's path, or tcp://HOST:PORT.
    virtual QString path() const = 0;
    // The speed the master has set on the line; 0 when the line has none (a TCP connection).
    virtual int masterSpeed() const { return 0; }

    // Queues `bytes` to be sent `pauseMs` after the end of what was queued before, or after now
    // when that has already left. `follow`: after the end of what went before even when that
    // has already left, as a device sending a stream puts the next byte right behind the last
    // one; a sender that was held up catches up, so the stream keeps the line's speed.
    void send(const QByteArray& bytes, double pauseMs = 0, bool follow = false);
    bool idle() const { return queue_.empty(); }
    // Forgets the queued bytes that have not started to leave; a piece half sent is finished.
    void dropQueued();

signals:
    void received(const QByteArray& bytes);
    // Everything queued has left.
    void drained();

protected:
    // Writes what it can of the bytes now: the count written, 0 when the line takes no more
    // for the moment, -1 when the line is gone (the bytes are lost, as on a real line).
    virtual qint64 writeSome(const char* data, qint64 size) = 0;

private:
    void pump();
    // Runs pump at `atMs` on the monotonic clock, to the microsecond: a QTimer counts whole
    // milliseconds, and at 115200 baud a millisecond is eleven bytes.
    void wakeAt(double atMs);
    void stopWaking();
    static double now();

    struct Piece {
        QByteArray bytes;
        double pauseMs;
        double queuedAt; // ms; the piece starts no earlier than this plus its pause
    };

    int baud_;
    int timerFd_ = -1;
    QSocketNotifier* timerNotifier_ = nullptr;
    bool waking_ = false;
    std::deque<Piece> queue_;
    qsizetype written_ = 0;  // bytes of the front piece written
    double pieceStart_ = -1; // when the front piece's first byte starts, ms; -1 before it is due
    double lineFreeAt_ = 0;  // when the line is free of what went before, ms
};

} // namespace tarvik::sim
