// tarvik-read as a gateway: the devices of a roster polled in rounds on one link, one
// exchange at a time, each reading and each change of a device's state told as it happens.
#pragma once

#include "reader.h"
#include "roster.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace tarvik {
class ModbusLink;
}

namespace tarvik::cli {

class Gateway : public QObject {
    Q_OBJECT
public:
    // `intervalMs`: a round starts this long after the one before (0: right after it);
    // `rounds`: how many (0: until stopped).
    Gateway(ModbusLink& link, const QList<int>& addresses, int intervalMs, int rounds,
            QObject* parent = nullptr);

    void start();
    // Ends the run after the exchange on the line, if one is; `finished` follows.
    void stop();
    const Roster& roster() const { return roster_; }

signals:
    void reading(const QDateTime& at, int address, const QByteArray& data);
    void wentOnline(int address);
    // `why`: what the last read got ("no answer", "a damaged reply", ...).
    void wentOffline(int address, const QString& why);
    // The run ended: stopped (Exit::Ok), the rounds asked for done (the status of the last
    // read that failed, Exit::Ok if none), or the port lost (Exit::PortFailed).
    void finished(int status);

private:
    void startRound();
    void askNext();
    void done(const ReadResult& r);
    void endRound();
    void finish(int status);

    MeasurementReader reader_;
    Roster roster_;
    int intervalMs_;
    int rounds_;
    int roundsDone_ = 0;
    int current_ = -1; // the device whose reply is awaited, -1 when none
    int next_ = 0;     // where the round goes on
    qint64 roundStart_ = 0;
    int status_ = 0;
    bool stopping_ = false;
    bool finished_ = false;
    QElapsedTimer clock_;
    QTimer roundTimer_;
};

// What a failed read got, for the log: "no answer", "a damaged reply", "exception 2 (...)".
QString FailureText(const ReadResult& r);

} // namespace tarvik::cli
