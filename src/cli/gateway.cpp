#include "gateway.h"

#include "modbuslink.h"
#include "readoptions.h"

#include <algorithm>

namespace tarvik::cli {

namespace {

// A device that stopped answering is tried again after this at the least, when rounds follow
// one another with no interval.
constexpr qint64 ShortestPauseMs = 1000;

int statusOf(ReadResult::Status s) {
    switch (s) {
    case ReadResult::Ok:
        return Exit::Ok;
    case ReadResult::NoAnswer:
        return Exit::NoAnswer;
    case ReadResult::Damaged:
        return Exit::Damaged;
    case ReadResult::Exception:
        return Exit::Exception;
    case ReadResult::PortFailed:
        return Exit::PortFailed;
    }
    return Exit::NoAnswer;
}

} // namespace

QString FailureText(const ReadResult& r) {
    switch (r.status) {
    case ReadResult::Ok:
        return {};
    case ReadResult::NoAnswer:
        return QStringLiteral("no answer");
    case ReadResult::Damaged:
        return r.rejected.isEmpty() ? QStringLiteral("a damaged reply (CRC error)")
                                    : QStringLiteral("frames that do not answer the request (%1)")
                                          .arg(r.rejected.join(QStringLiteral(", ")));
    case ReadResult::Exception: {
        const QString text = ModbusLink::ExceptionText(r.exception);
        return QStringLiteral("exception %1%2")
            .arg(r.exception)
            .arg(text.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(text));
    }
    case ReadResult::PortFailed:
        return QStringLiteral("the port failed");
    }
    return {};
}

Gateway::Gateway(ModbusLink& link, const QList<int>& addresses, int intervalMs, int rounds,
                 QObject* parent)
    : QObject(parent), reader_(link),
      roster_(addresses, std::max<qint64>(intervalMs, ShortestPauseMs)), intervalMs_(intervalMs),
      rounds_(rounds) {
    roundTimer_.setSingleShot(true);
    connect(&roundTimer_, &QTimer::timeout, this, &Gateway::startRound);
    connect(&reader_, &MeasurementReader::done, this, &Gateway::done);
}

void Gateway::start() {
    clock_.start();
    startRound();
}

void Gateway::stop() {
    stopping_ = true;
    if (current_ < 0) finish(Exit::Ok);
}

void Gateway::startRound() {
    roundStart_ = clock_.elapsed();
    next_ = 0;
    askNext();
}

void Gateway::askNext() {
    if (stopping_) return finish(Exit::Ok);
    const int i = roster_.dueFrom(next_, roundStart_);
    if (i < 0) return endRound();
    current_ = i;
    next_ = i + 1;
    reader_.read(roster_.device(i).address);
}

void Gateway::done(const ReadResult& r) {
    const int i = std::exchange(current_, -1);
    if (i < 0) return;
    const int address = roster_.device(i).address;
    if (r.status == ReadResult::PortFailed) return finish(Exit::PortFailed);
    if (r.status == ReadResult::Ok) {
        if (roster_.answered(i)) emit wentOnline(address);
    } else {
        status_ = statusOf(r.status);
        if (roster_.missed(i, roundStart_)) emit wentOffline(address, FailureText(r));
    }
    // The next request from the event loop: the link finishes this reply after telling it,
    // and the reader may tell its outcome inside read() itself. The reading is handed on
    // after it, so that printing and publishing it happen while the next reply is on its way.
    if (!stopping_) QMetaObject::invokeMethod(this, &Gateway::askNext, Qt::QueuedConnection);
    if (r.status == ReadResult::Ok)
        QMetaObject::invokeMethod(
            this, [this, at = r.at, address, data = r.data] { emit reading(at, address, data); },
            Qt::QueuedConnection);
    if (stopping_) finish(Exit::Ok);
}

void Gateway::endRound() {
    if (rounds_ > 0 && ++roundsDone_ >= rounds_) return finish(status_);
    // The next round when the interval says, or when the first silent device is due again if
    // every device waits out a pause: never a round that asks nobody.
    const qint64 at = std::max(roundStart_ + intervalMs_, roster_.nextDue());
    roundTimer_.start(int(std::max<qint64>(0, at - clock_.elapsed())));
}

void Gateway::finish(int status) {
    if (finished_) return;
    finished_ = true;
    roundTimer_.stop();
    // After the readings already handed on, never before them.
    QMetaObject::invokeMethod(
        this, [this, status] { emit finished(status); }, Qt::QueuedConnection);
}

} // namespace tarvik::cli
