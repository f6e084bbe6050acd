/*
 * Runs a mosquitto MQTT client on a thread of its own. The polling side calls publishReading and
 * setAvailable, which only put data under mutex_: the reading queue, the availability map and its
 * changed flag. The thread's run loop takes that data out in drain while a session is up, and
 * calls mosquitto_loop between drains so the library's callbacks fire on that same thread. start
 * must come before anything is sent. finish sets stopping_, wakes any pause and joins the thread,
 * which then publishes the final "offline" messages.
 */
#include "mqttpublisher.h"

#include <mosquitto.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace tarvik::cli {

namespace {

// This is the keepalive passed to mosquitto_connect; the broker publishes the will once it hears
// nothing from the client for longer than this.
constexpr int KeepaliveSeconds = 30;
// The retry pause doubles from one second after each failed try and stops at this cap: 1, 2, 4, 8,
// 16, 32, 60, 60.
constexpr int LongestPauseSeconds = 60;
// How long the client's thread waits on the socket before it looks at the queue again.
constexpr int LoopMs = 100;

// The library hands back the pointer given to mosquitto_new as its user data, and this turns it
// into the publisher again.
MqttPublisher* self(void* object) {
    return static_cast<MqttPublisher*>(object);
}

QString errorText(int code) {
    // MOSQ_ERR_ERRNO means the cause is held in errno, so errno must be read before anything else
    // can change it.
    if (code == MOSQ_ERR_ERRNO) return QString::fromLocal8Bit(std::strerror(errno));
    return QString::fromUtf8(mosquitto_strerror(code));
}

} // namespace

MqttPublisher::MqttPublisher(const MqttOptions& options, const QList<int>& addresses,
                             std::function<void(const QString&)> log)
    : options_(options), addresses_(addresses), log_(std::move(log)) {
    // Each publisher initializes the library, and the destructor pairs this with
    // mosquitto_lib_cleanup.
    mosquitto_lib_init();
}

MqttPublisher::~MqttPublisher() {
    // With a zero wait, a publisher its owner never finished still ends its thread before the
    // client is destroyed. After an earlier finish the thread is no longer joinable, and this call
    // returns at once.
    finish(0);
    if (client_) mosquitto_destroy(client_);
    mosquitto_lib_cleanup();
}

bool MqttPublisher::start(QString* error) {
    // A null id lets the library choose one, and clean session true means the broker keeps no
    // state for this client across connections.
    client_ = mosquitto_new(nullptr, true, this);
    if (!client_) {
        *error = QStringLiteral("cannot set up the MQTT client: %1").arg(errorText(MOSQ_ERR_ERRNO));
        return false;
    }
    mosquitto_int_option(client_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // One will a connection: the gateway's own topic, which the broker sets "offline" when the
    // gateway vanishes without a word.
    const QByteArray will = GatewayAvailabilityTopic(options_.topic).toUtf8();
    const QByteArray offline = AvailabilityPayload(false);
    // The will is sent at QoS 1 and retained, so its "offline" stays on the topic for anyone who
    // subscribes later.
    int rc = mosquitto_will_set(client_, will.constData(), int(offline.size()), offline.constData(),
                                1, true);
    // Each step runs only if the one before it succeeded, so the first failing code is the one
    // reported. An empty password sends the user name alone.
    if (rc == MOSQ_ERR_SUCCESS && !options_.user.isEmpty())
        rc = mosquitto_username_pw_set(
            client_, options_.user.toUtf8().constData(),
            options_.password.isEmpty() ? nullptr : options_.password.toUtf8().constData());
    if (rc == MOSQ_ERR_SUCCESS && options_.tls) {
        const QByteArray caFile = options_.caFile.toLocal8Bit();
        // Without a file of its own, the system's certificate authorities.
        rc = mosquitto_tls_set(client_, caFile.isEmpty() ? nullptr : caFile.constData(),
                               caFile.isEmpty() ? "/etc/ssl/certs" : nullptr, nullptr, nullptr,
                               nullptr);
    }
    if (rc != MOSQ_ERR_SUCCESS) {
        *error = QStringLiteral("cannot set up the MQTT client: %1").arg(errorText(rc));
        return false;
    }
    // The callbacks are captureless lambdas, because the library takes plain function pointers;
    // they reach the publisher through self.
    mosquitto_connect_callback_set(
        client_, [](mosquitto*, void* object, int code) { self(object)->connected(code); });
    mosquitto_disconnect_callback_set(
        client_, [](mosquitto*, void* object, int) { self(object)->disconnected(); });
    mosquitto_publish_callback_set(
        client_, [](mosquitto*, void* object, int mid) { self(object)->published(mid); });
    // The thread starts only after every callback is set, so no event can arrive before its
    // handler is in place.
    thread_ = std::thread([this] { run(); });
    return true;
}

void MqttPublisher::publishReading(const QDateTime& at, int address, QByteArrayView data) {
    // The JSON is built on the caller's thread, outside the lock, so the lock covers only the
    // queue itself.
    MqttMessage m{StateTopic(options_.topic, address), StatePayload(at, address, data)};
    const std::lock_guard lock(mutex_);
    queue_.push_back(std::move(m));
    // When the queue is over its bound the oldest readings go first. With a bound of 100 and 101
    // queued, the first one is dropped and counted both in the total and for the next report.
    while (qsizetype(queue_.size()) > options_.queue) {
        queue_.pop_front();
        ++dropped_;
        ++droppedUnreported_;
    }
}

void MqttPublisher::setAvailable(int address, bool online) {
    const std::lock_guard lock(mutex_);
    // Only the latest state per address is kept, so several changes before the next drain collapse
    // into one message.
    available_[address] = online;
    availabilityChanged_ = true;
}

qint64 MqttPublisher::dropped() const {
    const std::lock_guard lock(mutex_);
    return dropped_;
}

void MqttPublisher::finish(int waitMs) {
    if (!thread_.joinable()) return;
    {
        const std::lock_guard lock(mutex_);
        // This is written under the lock before stopping_ is set, so the thread reads
        // finishWaitMs_ only after it has seen the stop.
        finishWaitMs_ = waitMs;
        stopping_ = true;
    }
    // This wakes a thread sitting in pause, so it does not sleep out a wait of up to a minute.
    wake_.notify_all();
    thread_.join();
}

void MqttPublisher::run() {
    int pauseSeconds = 1;
    while (!stopping_) {
        if (connectOnce()) {
            // Connected; the broker's answer, and everything after it, comes through the loop.
            while (!stopping_) {
                // session_ is set only in the connect callback, so until the broker accepts, the
                // loop runs without draining.
                if (session_) {
                    pauseSeconds = 1;
                    drain();
                }
                // LoopMs bounds how long new readings wait for the next drain, and any loop error
                // ends the session.
                if (mosquitto_loop(client_, LoopMs, 1) != MOSQ_ERR_SUCCESS) break;
            }
            if (stopping_) break;
            // disconnected is called directly as well, because a loop error can come without the
            // library's disconnect callback.
            disconnected();
        }
        pause(pauseSeconds);
        // pauseSeconds goes back to one whenever a drain runs in a session, so only failures in a
        // row lengthen it.
        pauseSeconds = std::min(pauseSeconds * 2, LongestPauseSeconds);
    }
    // Without a live session there is no one to tell; the broker's will then covers the gateway.
    if (!session_) return;
    // The last word: what is still queued, every device and the gateway "offline", then a
    // clean disconnection, after which the broker keeps the will to itself.
    drain();
    {
        const std::lock_guard lock(mutex_);
        for (int address : addresses_)
            available_[address] = false;
        // The map is marked unchanged, because the loop below publishes these offline states
        // itself.
        availabilityChanged_ = false;
    }
    for (int address : addresses_) {
        int mid = 0;
        // Each message id the library accepts is remembered, and published removes it once the
        // broker acknowledges it.
        if (publish({AvailabilityTopic(options_.topic, address), AvailabilityPayload(false), true},
                    &mid))
            finalMids_.insert(mid);
    }
    int mid = 0;
    if (publish({GatewayAvailabilityTopic(options_.topic), AvailabilityPayload(false), true}, &mid))
        finalMids_.insert(mid);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(finishWaitMs_);
    // This waits until every final message is confirmed, the session drops or finishWaitMs_ runs
    // out; with a zero wait it does not loop at all.
    while (session_ && !finalMids_.empty() && std::chrono::steady_clock::now() < deadline)
        if (mosquitto_loop(client_, 50, 1) != MOSQ_ERR_SUCCESS) break;
    if (session_) {
        closing_ = true; // our own goodbye, no loss to tell
        mosquitto_disconnect(client_);
        // One more loop turn lets the disconnection go out.
        mosquitto_loop(client_, 50, 1);
    }
    if (!finalMids_.empty())
        log_(QStringLiteral("MQTT: the broker did not confirm the last \"offline\" in time"));
}

bool MqttPublisher::connectOnce() {
    // Success here means only that the socket connection was made; the broker's verdict arrives
    // later in connected.
    const int rc = mosquitto_connect(client_, options_.host.toUtf8().constData(), options_.port,
                                     KeepaliveSeconds);
    if (rc == MOSQ_ERR_SUCCESS) return true;
    if (!failureReported_)
        log_(QStringLiteral("MQTT: cannot connect to %1:%2: %3; trying again, less and less "
                            "often")
                 .arg(options_.host)
                 .arg(options_.port)
                 .arg(errorText(rc)));
    failureReported_ = true;
    return false;
}

void MqttPublisher::connected(int code) {
    if (code != 0) {
        if (!failureReported_)
            log_(QStringLiteral("MQTT: the broker at %1:%2 refused the connection: %3")
                     .arg(options_.host)
                     .arg(options_.port)
                     .arg(QString::fromUtf8(mosquitto_connack_string(code))));
        failureReported_ = true;
        return;
    }
    session_ = true;
    failureReported_ = false;
    log_(QStringLiteral("MQTT: connected to %1:%2").arg(options_.host).arg(options_.port));
    // A broker that restarted without keeping retained messages knows nothing: everything
    // retained is said again.
    publish({GatewayAvailabilityTopic(options_.topic), AvailabilityPayload(true), true});
    // The discovery messages for every address are sent again on each connection, not only on the
    // first.
    if (options_.haDiscovery)
        for (int address : addresses_)
            for (const MqttMessage& m : DiscoveryMessages(options_.topic, address))
                publish(m);
    // reportBacklog_ is true only from the second connection on, so the backlog from before the
    // first connection is sent without a report unless readings were dropped.
    reportBacklog_ = everConnected_;
    everConnected_ = true;
    const std::lock_guard lock(mutex_);
    // The next drain then republishes every known device state.
    availabilityChanged_ = true;
}

void MqttPublisher::disconnected() {
    // This logs only when a session had been up and the end is not finish's own disconnection.
    if (session_ && !closing_)
        log_(QStringLiteral("MQTT: the connection to %1:%2 is lost; readings are kept until it "
                            "is back (at most %3)")
                 .arg(options_.host)
                 .arg(options_.port)
                 .arg(options_.queue));
    session_ = false;
}

void MqttPublisher::published(int mid) {
    // Ids not in the set, such as those of readings, are ignored.
    finalMids_.erase(mid);
}

bool MqttPublisher::publish(const MqttMessage& m, int* mid) {
    const QByteArray topic = m.topic.toUtf8();
    // Everything goes out at QoS 1, with retain taken from the message.
    return mosquitto_publish(client_, mid, topic.constData(), int(m.payload.size()),
                             m.payload.constData(), 1, m.retain) == MOSQ_ERR_SUCCESS;
}

void MqttPublisher::drain() {
    std::deque<MqttMessage> batch;
    QHash<int, bool> available;
    qint64 dropped = 0;
    {
        const std::lock_guard lock(mutex_);
        batch.swap(queue_);
        // The whole map is copied only when something changed; otherwise no availability is
        // republished.
        if (std::exchange(availabilityChanged_, false)) available = available_;
        // The count is taken under the same lock, so drops that happen while this batch is sent go
        // into the next report.
        dropped = std::exchange(droppedUnreported_, 0);
    }
    for (auto it = available.cbegin(); it != available.cend(); ++it)
        publish(
            {AvailabilityTopic(options_.topic, it.key()), AvailabilityPayload(it.value()), true});
    const qsizetype kept = qsizetype(batch.size());
    for (qsizetype sent = 0; !batch.empty(); ++sent) {
        if (!publish(batch.front())) {
            // The connection went in between: what is left waits for the next one, before
            // what came since, and the queue's bound holds.
            const std::lock_guard lock(mutex_);
            // Unsent messages go back in front, ahead of readings queued meanwhile. The trimming
            // then drops the oldest, which may be those just put back.
            queue_.insert(queue_.begin(), batch.begin(), batch.end());
            while (qsizetype(queue_.size()) > options_.queue) {
                queue_.pop_front();
                ++dropped_;
                ++droppedUnreported_;
            }
            return;
        }
        batch.pop_front();
    }
    const bool afterOutage = std::exchange(reportBacklog_, false);
    // After a reconnection a report is made if anything was sent; otherwise one is made only when
    // readings were dropped.
    if ((afterOutage && kept > 0) || dropped > 0)
        log_(QStringLiteral("MQTT: %1 readings kept while the broker was away sent, %2 older "
                            "ones dropped")
                 .arg(kept)
                 .arg(dropped));
}

void MqttPublisher::pause(int seconds) {
    std::unique_lock lock(mutex_);
    // The predicate returns at once if stopping_ is already set, and the wait ends early when
    // finish notifies.
    wake_.wait_for(lock, std::chrono::seconds(seconds), [this] { return stopping_.load(); });
}

} // namespace tarvik::cli
