// The device's end of a line to the master: a pseudo-terminal (PtyLine) or a TCP connection
// through which a serial server would pass the bytes (TcpLine). What is common is the sending:
// bytes queued with pauses, and paced as on a line of a given speed when asked.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <deque>

namespace tarvik::sim {

class Line : public QObject {
    Q_OBJECT
public:
    // `baud` > 0 paces the bytes written as a line of that speed (8N1) would; 0 writes at once.
    explicit Line(int baud, QObject* parent = nullptr);

    // Where a master finds the line: a terminal's path, or tcp://HOST:PORT.
    virtual QString path() const = 0;
    // The speed the master has set on the line; 0 when the line has none (a TCP connection).
    virtual int masterSpeed() const { return 0; }

    // Queues `bytes` to be sent `pauseMs` after the end of what was queued before.
    void send(const QByteArray& bytes, double pauseMs = 0);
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
    void arm(double ms);
    double now() const { return clock_.nsecsElapsed() / 1e6; }

    struct Piece {
        QByteArray bytes;
        double pauseMs;
    };

    int baud_;
    QTimer pumpTimer_;
    QElapsedTimer clock_;
    std::deque<Piece> queue_;
    qsizetype written_ = 0;  // bytes of the front piece written
    double pieceStart_ = -1; // when the front piece's first byte starts, ms; -1 before it is due
    double lineFreeAt_ = 0;  // when the line is free of what went before, ms
};

} // namespace tarvik::sim
