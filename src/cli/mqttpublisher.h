// The gateway's MQTT side: a client of the broker on a thread of its own, so that a broker
// that is slow, away or unreachable never holds up the polling. It connects, keeps the
// connection, reconnects with a growing pause, and publishes what the polling hands it: the
// readings through a bounded queue, the devices' availability as retained messages.
#pragma once

#include "mqttpayload.h"
#include "readoptions.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

struct mosquitto;

namespace tarvik::cli {

class MqttPublisher {
public:
    // `log` takes one line for standard error (the journal); it is called from the client's
    // thread.
    MqttPublisher(const MqttOptions& options, const QList<int>& addresses,
                  std::function<void(const QString&)> log);
    ~MqttPublisher();
    MqttPublisher(const MqttPublisher&) = delete;
    MqttPublisher& operator=(const MqttPublisher&) = delete;

    // Sets the client up and starts its thread; false with the reason when the library
    // refuses the settings (a certificate file it cannot use).
    bool start(QString* error);

    void publishReading(const QDateTime& at, int address, QByteArrayView data);
    void setAvailable(int address, bool online);

    // Publishes every device and the gateway "offline", waits up to `waitMs` for the broker to
    // take them, disconnects and ends the thread.
    void finish(int waitMs = 3000);

    // Readings dropped from the full queue since the start.
    qint64 dropped() const;

private:
    void run();
    // The client's callbacks, on its thread.
    void connected(int code);
    void disconnected();
    void published(int mid);

    bool connectOnce();
    bool publish(const MqttMessage& m, int* mid = nullptr);
    void drain();
    void pause(int seconds);

    const MqttOptions options_;
    const QList<int> addresses_;
    const std::function<void(const QString&)> log_;
    mosquitto* client_ = nullptr;
    std::thread thread_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<MqttMessage> queue_; // readings waiting for the broker
    qint64 dropped_ = 0;            // readings dropped from the full queue in all
    qint64 droppedUnreported_ = 0;
    QHash<int, bool> available_; // the devices whose state is known
    bool availabilityChanged_ = false;
    std::atomic<bool> stopping_{false};
    int finishWaitMs_ = 0;

    // The client's thread only.
    bool session_ = false; // the broker accepted the connection
    bool everConnected_ = false;
    bool reportBacklog_ = false;   // the first drain after a reconnection says what it sent
    bool closing_ = false;         // the gateway ends: the disconnection is its own
    bool failureReported_ = false; // one line per outage, not one per try
    std::set<int> finalMids_;      // the last "offline" messages the broker has yet to take
};

} // namespace tarvik::cli
