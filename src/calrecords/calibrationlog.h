// The calibration records: every step of a calibration, appended to a log of its device in the
// user's data folder, one line per record, so that a protocol of the calibration can be printed
// later.
//
// The log is a file of lines in UTF-8, each a JSON object of its own: a step
// ({"type":"step", "time", "session", "device", "address", "channel", "action", "reference",
// "before", "after"}) or the device's acknowledgement of the store command
// ({"type":"stored", "time", "session", ...}), which marks the steps of its session made before it
// as stored in the device. Lines are only ever appended; a line that cannot be read (cut off by
// a crash, edited by hand) is skipped and reported, and the lines around it are read as before.
// The steps of one session (one device, from the start of a calibration run until it ends or
// another device is addressed) carry the same session key.
#pragma once

#include "calibrationstep.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tarvik {

// The device a record belongs to: its device number when a read-out has shown it, and the
// logical number it answered to.
struct CalibrationDevice {
    std::optional<quint32> number;
    int address = 0;
};

struct CalibrationRecord {
    QDateTime at;
    QString session;
    CalibrationDevice device;
    CalibrationStep step;
    bool stored = false; // a store command was acknowledged after it, in its session

    std::optional<double> deviation() const { return DeviationPercent(step.reference, step.after); }
};

struct CalibrationSession {
    QString key;
    CalibrationDevice device;
    QList<CalibrationRecord> records; // in the order they were made
};

// What a log file holds: its records in file order, and the numbers (from 1) of the lines that
// could not be read.
struct CalibrationLogReading {
    QList<CalibrationRecord> records;
    QList<int> damagedLines;
    QString error; // the file could not be opened
};

class CalibrationLog {
public:
    // The logs live in `folder`; by default the program's data folder.
    explicit CalibrationLog(const QString& folder = defaultFolder());

    // "<AppDataLocation>/calibration" (~/.local/share/Tarvik/calibration).
    static QString defaultFolder();
    QString folder() const { return folder_; }
    // The log of a device: "device-123456.jsonl"; "device-unknown.jsonl" when its number is not
    // known.
    QString pathFor(const CalibrationDevice& device) const;
    // The logs present, by file path, sorted by name.
    QStringList logs() const;

    // Appends one step. False, with the reason in `error`, when it could not be written.
    bool appendStep(const CalibrationRecord& record, QString* error = nullptr) const;
    // Appends the device's acknowledgement of the store command for `session`.
    bool appendStored(const CalibrationDevice& device, const QString& session, const QDateTime& at,
                      QString* error = nullptr) const;

    static CalibrationLogReading read(const QString& path);

private:
    bool appendLine(const CalibrationDevice& device, const QByteArray& line, QString* error) const;

    QString folder_;
};

// The records grouped by session, in the order the sessions began.
QList<CalibrationSession> GroupSessions(const QList<CalibrationRecord>& records);

// A new session key: the moment it begins, readable, and unique within the program's run.
QString NewCalibrationSession(const QDateTime& at);

// "№ 123456" or "без номера".
QString DeviceNumberText(const std::optional<quint32>& number);

} // namespace tarvik
