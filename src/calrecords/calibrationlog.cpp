/*
 * Keeps calibration records as JSON lines, one file per device, and reads them back. The append
 * methods build an object through DeviceObject, add the step's fields or nothing for a store
 * acknowledgement, and appendLine writes it as one line to the device's file. read parses each
 * line with ParseLine, collects the steps in file order and records, for each session, the
 * position of its last store line, then marks a step stored when it came before that position.
 * GroupSessions then splits a reading's records by session key.
 */
#include "calibrationlog.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <atomic>
#include <cmath>

namespace tarvik {

namespace {

// The values of "type" that tell the two kinds of line apart; ParseLine rejects any other value.
const QString TypeStep = QStringLiteral("step");
const QString TypeStored = QStringLiteral("stored");

// Rewrites the time with a fixed offset equal to its own, so the ISO text carries that offset
// (ending in e.g. +03:00) and parses back to the same moment.
QString TimeText(const QDateTime& at) {
    return at.toOffsetFromUtc(at.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

void PutNumber(QJsonObject& object, const char* key, const std::optional<double>& value) {
    // JSON has no text for infinities and NaN: such a value is left out, as an unknown one.
    if (value && std::isfinite(*value)) object.insert(QLatin1String(key), *value);
}

// An absent or null value gives nullopt and leaves `ok` alone; a present value that is not a
// number clears `ok`, and since `ok` is never set back to true, one bad field marks the whole line
// damaged.
std::optional<double> TakeNumber(const QJsonObject& object, const char* key, bool& ok) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    if (!value.isDouble()) ok = false;
    return value.toDouble();
}

// The fields both kinds of line share; the device number is written only when known, and its
// absence reads back as unknown.
QJsonObject DeviceObject(const CalibrationDevice& device, const QString& type, const QDateTime& at,
                         const QString& session) {
    QJsonObject object;
    object.insert(QStringLiteral("type"), type);
    object.insert(QStringLiteral("time"), TimeText(at));
    object.insert(QStringLiteral("session"), session);
    if (device.number) object.insert(QStringLiteral("device"), double(*device.number));
    object.insert(QStringLiteral("address"), device.address);
    return object;
}

struct ParsedLine {
    bool ok = false;
    bool stored = false; // a store line; otherwise a step
    CalibrationRecord record;
};

// The line is rejected for bad JSON, an invalid time, an empty session, a bad device number, an
// unknown type, a non-numeric reading or an empty channel.
ParsedLine ParseLine(const QByteArray& line) {
    ParsedLine parsed;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return parsed;
    const QJsonObject object = document.object();
    const QString type = object.value(QStringLiteral("type")).toString();
    CalibrationRecord& record = parsed.record;
    record.at =
        QDateTime::fromString(object.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
    record.session = object.value(QStringLiteral("session")).toString();
    if (!record.at.isValid() || record.session.isEmpty()) return parsed;
    const QJsonValue number = object.value(QStringLiteral("device"));
    if (number.isDouble()) {
        const double n = number.toDouble();
        // Keeps the quint32 cast in range and whole: -1 or 123456.5 rejects the line.
        if (n < 0 || n > 0xFFFFFFFFu || n != std::floor(n)) return parsed;
        record.device.number = quint32(n);
    } else if (!number.isUndefined()) {
        return parsed;
    }
    // A missing or non-integer address reads as 0.
    record.device.address = object.value(QStringLiteral("address")).toInt();
    // A store line needs only the common fields; no channel or readings are read from it.
    if (type == TypeStored) {
        parsed.ok = parsed.stored = true;
        return parsed;
    }
    if (type != TypeStep) return parsed;
    bool ok = true;
    record.step.channel = object.value(QStringLiteral("channel")).toString();
    record.step.action = object.value(QStringLiteral("action")).toString();
    record.step.reference = TakeNumber(object, "reference", ok);
    record.step.before = TakeNumber(object, "before", ok);
    record.step.after = TakeNumber(object, "after", ok);
    // The channel is required; the action may be empty.
    parsed.ok = ok && !record.step.channel.isEmpty();
    return parsed;
}

} // namespace

CalibrationLog::CalibrationLog(const QString& folder) : folder_(folder) {}

QString CalibrationLog::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/calibration");
}

// Devices with no known number all share one file; a known number is written in decimal, e.g.
// 123456 gives device-123456.jsonl.
QString CalibrationLog::pathFor(const CalibrationDevice& device) const {
    const QString name =
        device.number ? QString::number(*device.number) : QStringLiteral("unknown");
    return folder_ + QStringLiteral("/device-") + name + QStringLiteral(".jsonl");
}

QStringList CalibrationLog::logs() const {
    const QDir dir(folder_);
    QStringList paths;
    // Plain files matching the pattern, sorted by name as text, so device-10 comes before
    // device-9.
    for (const QString& name :
         dir.entryList({QStringLiteral("device-*.jsonl")}, QDir::Files, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

bool CalibrationLog::appendStep(const CalibrationRecord& record, QString* error) const {
    QJsonObject object = DeviceObject(record.device, TypeStep, record.at, record.session);
    object.insert(QStringLiteral("channel"), record.step.channel);
    object.insert(QStringLiteral("action"), record.step.action);
    PutNumber(object, "reference", record.step.reference);
    PutNumber(object, "before", record.step.before);
    PutNumber(object, "after", record.step.after);
    // Compact JSON keeps the whole object on one line, as the reader's line-by-line parsing needs.
    return appendLine(record.device, QJsonDocument(object).toJson(QJsonDocument::Compact), error);
}

bool CalibrationLog::appendStored(const CalibrationDevice& device, const QString& session,
                                  const QDateTime& at, QString* error) const {
    const QJsonObject object = DeviceObject(device, TypeStored, at, session);
    return appendLine(device, QJsonDocument(object).toJson(QJsonDocument::Compact), error);
}

bool CalibrationLog::appendLine(const CalibrationDevice& device, const QByteArray& line,
                                QString* error) const {
    auto fail = [error](const QString& reason) {
        if (error) *error = reason;
        return false;
    };
    // mkpath also creates missing parent folders and succeeds when the folder already exists.
    if (!QDir().mkpath(folder_)) return fail(QStringLiteral("папка %1 не создана").arg(folder_));
    QFile file(pathFor(device));
    // ReadWrite is needed next to Append so that the last byte can be peeked.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append)) return fail(file.errorString());
    QByteArray bytes;
    // A line cut off by a crash is ended first: the new record must not join it.
    if (file.size() > 0 && file.seek(file.size() - 1) && file.peek(1) != "\n") bytes += '\n';
    // Back to the end after the peek, so the write follows the last byte.
    file.seek(file.size());
    bytes += line + '\n';
    // A short write or a failed flush is reported with the file's errorString; the file closes
    // when it goes out of scope.
    if (file.write(bytes) != bytes.size() || !file.flush()) return fail(file.errorString());
    return true;
}

CalibrationLogReading CalibrationLog::read(const QString& path) {
    CalibrationLogReading reading;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reading.error = file.errorString();
        return reading;
    }
    // The last store acknowledged in each session, and the step lines' places.
    QHash<QString, qsizetype> lastStore;
    // Lines are counted from 1, empty ones included, so the numbers in damagedLines match an
    // editor's; empty lines are skipped without being reported.
    int number = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        ++number;
        if (line.isEmpty()) continue;
        const ParsedLine parsed = ParseLine(line);
        if (!parsed.ok) {
            reading.damagedLines << number;
            continue;
        }
        if (parsed.stored)
            lastStore.insert(parsed.record.session, reading.records.size());
        else
            reading.records << parsed.record;
    }
    // A step is stored when a store of its session came after it.
    for (qsizetype i = 0; i < reading.records.size(); ++i) {
        CalibrationRecord& record = reading.records[i];
        const auto store = lastStore.constFind(record.session);
        // Example: steps A and B of session s at indexes 0 and 1, then a store of s (kept as 2),
        // then step C at 2: A and B are stored and C is not; steps of a session that has no store
        // line stay unstored.
        record.stored = store != lastStore.constEnd() && i < *store;
    }
    return reading;
}

// A session's first record fixes its place in the list and its device.
QList<CalibrationSession> GroupSessions(const QList<CalibrationRecord>& records) {
    QList<CalibrationSession> sessions;
    QHash<QString, qsizetype> index;
    for (const CalibrationRecord& record : records) {
        auto at = index.constFind(record.session);
        if (at == index.constEnd()) {
            at = index.insert(record.session, sessions.size());
            sessions.append(CalibrationSession{record.session, record.device, {}});
        }
        CalibrationSession& session = sessions[*at];
        // The device number shown by a read-out made during the session.
        if (!session.device.number) session.device.number = record.device.number;
        session.records << record;
    }
    return sessions;
}

// The atomic counter keeps keys from one run distinct even when two sessions start in the same
// millisecond, e.g. the time text followed by -1, then -2.
QString NewCalibrationSession(const QDateTime& at) {
    static std::atomic<int> counter{0};
    return at.toString(QStringLiteral("yyyyMMdd-HHmmss.zzz")) + u'-' + QString::number(++counter);
}

QString DeviceNumberText(const std::optional<quint32>& number) {
    return number ? QStringLiteral("№ %1").arg(*number) : QStringLiteral("без номера");
}

} // namespace tarvik
