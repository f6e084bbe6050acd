// "Запись в файл": every set of the 31 values the measurement page shows, appended to a CSV file
// as it comes, in the program's one dialect of measured values (measurementcsv.h): a time stamp,
// the address, then the values. A request whose reply is missing or damaged gets a row with
// empty fields, so the gaps show. Each row reaches the system as soon as it is written, and the
// disk at least once a second, so a crash of the program loses nothing and a power cut a second
// at most.
#pragma once

#include "measuredset.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <memory>

namespace tarvik {

class MeasurementFeed;
class ModbusLink;

class CsvRecorder : public QObject {
    Q_OBJECT
public:
    // Records what `feed` publishes; `link` tells when a measurement request goes out, so that a
    // reply that is damaged and then times out gives one empty row, not two.
    CsvRecorder(MeasurementFeed& feed, ModbusLink& link, QObject* parent = nullptr);
    ~CsvRecorder() override;

    // Creates (or empties) the file and writes the header. False, with errorString(), when it
    // cannot be written.
    bool start(const QString& path);
    void stop();
    bool recording() const { return file_ != nullptr; }
    QString path() const { return path_; }
    qint64 rows() const { return rows_; }
    QString errorString() const { return error_; }

    // One row of values, or one of empty fields, of the device last asked for its values.
    void append(const QDateTime& at, const MeasuredSet& set);
    void appendGap(const QDateTime& at);

signals:
    // The file could not be written: the recording has stopped. Once per recording.
    void failed(const QString& message);
    void rowWritten(qint64 rows);

private:
    bool put(const QByteArray& bytes);
    bool write(const QString& text);
    void sync();
    void fail(const QString& reason);

    MeasurementFeed& feed_;
    ModbusLink& link_;
    std::unique_ptr<QFile> file_;
    QList<QMetaObject::Connection> connections_;
    QString path_;
    QString error_;
    qint64 rows_ = 0;
    // A measurement request is out and its row is not written yet.
    bool rowDue_ = false;
    // The logical number the last measurement request went to.
    int address_ = 0;
    QElapsedTimer sinceSync_;
    QTimer syncLater_;
};

} // namespace tarvik
