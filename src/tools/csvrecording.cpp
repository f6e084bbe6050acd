#include "csvrecording.h"

#include "measurementcsv.h"
#include "measurementfeed.h"
#include "modbuslink.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace tarvik {

namespace {

constexpr int SyncPeriodMs = 1000;

} // namespace

// ---------------------------------------------------------------- recorder

CsvRecorder::CsvRecorder(MeasurementFeed& feed, ModbusLink& link, QObject* parent)
    : QObject(parent), feed_(feed), link_(link) {
    syncLater_.setSingleShot(true);
    syncLater_.setInterval(SyncPeriodMs);
    connect(&syncLater_, &QTimer::timeout, this, &CsvRecorder::sync);
}

CsvRecorder::~CsvRecorder() {
    stop();
}

bool CsvRecorder::start(const QString& path) {
    stop();
    error_.clear();
    path_ = path;
    rows_ = 0;
    file_ = std::make_unique<QFile>(path);
    if (!file_->open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !put(MeasurementCsv::Header().toUtf8())) {
        error_ = file_->errorString();
        file_.reset();
        return false;
    }
    sync();
    // A measurement request already out gets its row too.
    const auto noteRequest = [this] {
        rowDue_ = link_.inquiryKind() == Request::Measurement;
        if (rowDue_ && !link_.lastFrameSent().isEmpty())
            address_ = quint8(link_.lastFrameSent()[0]);
    };
    rowDue_ = false;
    if (link_.awaitingReply()) noteRequest();
    connections_ << connect(&link_, &ModbusLink::requestSent, this, noteRequest)
                 << connect(&feed_, &MeasurementFeed::measured, this,
                            [this](const MeasuredSet& set) {
                                append(QDateTime::currentDateTime(), set);
                            })
                 << connect(&feed_, &MeasurementFeed::cleared, this, [this] {
                        // Once per request: a damaged reply clears the values, and so does
                        // the time-out that follows it.
                        if (rowDue_) appendGap(QDateTime::currentDateTime());
                    });
    return true;
}

void CsvRecorder::stop() {
    for (const auto& c : connections_)
        disconnect(c);
    connections_.clear();
    if (!file_) return;
    sync();
    file_.reset();
    syncLater_.stop();
}

void CsvRecorder::append(const QDateTime& at, const MeasuredSet& set) {
    if (!file_) return;
    rowDue_ = false;
    if (write(MeasurementCsv::Row(at, address_, set))) emit rowWritten(++rows_);
}

void CsvRecorder::appendGap(const QDateTime& at) {
    if (!file_) return;
    rowDue_ = false;
    if (write(MeasurementCsv::GapRow(at, address_))) emit rowWritten(++rows_);
}

bool CsvRecorder::put(const QByteArray& bytes) {
    // Out of the program's buffer at once: a crash loses nothing.
    return file_->write(bytes) == bytes.size() && file_->flush();
}

bool CsvRecorder::write(const QString& text) {
    if (!put(text.toUtf8())) {
        fail(file_->errorString());
        return false;
    }
    // To the disk at most once a second: a sync at every row would hold up the polling on a
    // slow disk.
    if (!sinceSync_.isValid() || sinceSync_.elapsed() >= SyncPeriodMs)
        sync();
    else if (!syncLater_.isActive())
        syncLater_.start();
    return true;
}

void CsvRecorder::sync() {
    sinceSync_.start();
#ifdef Q_OS_UNIX
    if (file_ && file_->handle() >= 0) ::fdatasync(file_->handle());
#endif
}

void CsvRecorder::fail(const QString& reason) {
    error_ = reason;
    // Stopped before anyone hears of it: a message box opened for it runs an event loop in
    // which further values arrive, and they must find the recording over.
    for (const auto& c : connections_)
        disconnect(c);
    connections_.clear();
    syncLater_.stop();
    file_.reset();
    emit failed(
        QStringLiteral("Ошибка записи в файл %1: %2\nЗапись остановлена.").arg(path_, reason));
}

} // namespace tarvik
