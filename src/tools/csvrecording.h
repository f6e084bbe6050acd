// "Запись в файл": every set of the 31 values the measurement page shows, appended to a CSV file
// as it comes: a time stamp, then the values. A request whose reply is missing or damaged gets
// a row with empty fields, so the gaps show.
//
// The file is written for a spreadsheet on the same machine: UTF-8 with a byte-order mark (so
// the Cyrillic header reads right), the separators of the regional settings (";" between fields
// where the decimal separator is a comma, "," where it is a point), no digit grouping, the
// decimals the page shows. Each row reaches the system as soon as it is written, and the disk
// at least once a second, so a crash of the program loses nothing and a power cut a second at
// most.
#pragma once

#include "csvtext.h"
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

// The lines of the file under the regional settings in force when it is made.
class CsvFormat {
public:
    QChar separator() const { return text_.separator(); }
    // "Время", then the quantities with their units as the page shows them ("Ua, B").
    QString header() const;
    QString row(const QDateTime& at, const MeasuredSet& set) const;
    // A request without a good reply: the time stamp and 31 empty fields.
    QString emptyRow(const QDateTime& at) const;
    // Local time, ISO 8601 with milliseconds: 2024-05-17T14:03:07.125.
    static QString timeStamp(const QDateTime& at) { return CsvText::timeStamp(at); }

private:
    CsvText text_;
};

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

    // One row of values, or one of empty fields.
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
    std::unique_ptr<CsvFormat> format_;
    QList<QMetaObject::Connection> connections_;
    QString path_;
    QString error_;
    qint64 rows_ = 0;
    // A measurement request is out and its row is not written yet.
    bool rowDue_ = false;
    QElapsedTimer sinceSync_;
    QTimer syncLater_;
};

} // namespace tarvik
