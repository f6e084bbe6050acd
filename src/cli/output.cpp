/*
 * Turns a measurement reply or the devices a scan found into output text in the chosen format. For
 * a reading, values() decodes the bytes once and pairs each decoded value with the
 * MeasuredValues() entry at the same index, with the no-information flag made into an empty
 * optional. table, json and influx build their text from those pairs, while CSV goes straight to
 * MeasurementCsv. Scan output for table and CSV is a header plus one line per hit; JSON prints
 * nothing until ScanFooter emits every hit at once.
 */
#include "output.h"

#include "decode.h"
#include "measuredset.h"
#include "measuredvalues.h"
#include "measurementcsv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <charconv>
#include <cmath>

namespace tarvik::cli {

namespace {

// One quantity of a reading: its value, or none for the device's no-information marker.
struct Value {
    // Binds to the entry MeasuredValues()[i] rather than copying it.
    const MeasuredValue& what;
    std::optional<float> value;
};

// Indexes MeasuredValues() by position in the decoded set, so the catalogue's order must match the
// decoder's and hold at least set.values.size() entries.
QList<Value> values(QByteArrayView data) {
    const MeasuredSet set = DecodeMeasuredSet(data);
    QList<Value> out;
    for (std::size_t i = 0; i < set.values.size(); ++i)
        out.append({MeasuredValues()[i],
                    set.noInfo[i] ? std::nullopt : std::optional<float>(set.values[i])});
    return out;
}

QString name(const MeasuredValue& v) {
    return QString::fromLatin1(v.key);
}

QString table(const Reading& r, bool stamped) {
    QString out;
    // Only repeated table reads are stamped, so one block can be told from the next.
    if (stamped) out += QStringLiteral("# %1, address %2\n").arg(TimeText(r.at)).arg(r.address);
    for (const Value& v : values(r.data)) {
        // The window's decimals: four for the currents, three for the rest.
        const QString number =
            v.value ? QString::number(double(*v.value), 'f', v.what.code == 4 ? 4 : 3)
                    : QStringLiteral("-");
        // A negative width pads on the right: the name is left-aligned in 6 columns, the number
        // right-aligned in 14, the unit left-aligned in 3, e.g. a missing value gives "-" at the
        // far right of its 14 columns.
        out += QStringLiteral("%1 %2 %3 %4\n")
                   .arg(name(v.what), -6)
                   .arg(number, 14)
                   .arg(QString::fromLatin1(v.what.unit), -3)
                   .arg(QString::fromLatin1(v.what.quantity));
    }
    return out;
}

// One compact JSON object and a line end per reading, so each reading is one line of output.
QString json(const Reading& r) {
    QJsonArray list;
    for (const Value& v : values(r.data)) {
        // JSON has no NaN or infinity: such a pattern is no usable value either.
        const QJsonValue value = v.value && std::isfinite(*v.value)
                                     ? QJsonValue(ExactNumber(*v.value).toDouble())
                                     : QJsonValue(QJsonValue::Null);
        list.append(QJsonObject{{"name", name(v.what)},
                                {"quantity", QString::fromLatin1(v.what.quantity)},
                                {"unit", QString::fromLatin1(v.what.unit)},
                                {"value", value}});
    }
    const QJsonObject reading{{"time", TimeText(r.at)}, {"address", r.address}, {"values", list}};
    return QString::fromUtf8(QJsonDocument(reading).toJson(QJsonDocument::Compact)) + '\n';
}

// InfluxDB's line protocol: the measurement, the address as a tag, the values the device has
// as fields, the time in nanoseconds. A key never needs escaping (ASCII letters), and a
// reading with no value at all makes no line, which the protocol could not hold.
QString influx(const Reading& r) {
    QStringList fields;
    for (const Value& v : values(r.data))
        if (v.value && std::isfinite(*v.value))
            fields << name(v.what) + '=' + ExactNumber(*v.value);
    // Returns an empty string, so the caller prints nothing for this reading.
    if (fields.isEmpty()) return {};
    // Milliseconds to nanoseconds in 64 bits, e.g. 1000 ms since the epoch becomes 1000000000.
    const qint64 nanoseconds = r.at.toMSecsSinceEpoch() * 1000000;
    return QStringLiteral("tarvik,address=%1 %2 %3\n")
        .arg(r.address)
        .arg(fields.join(','))
        .arg(nanoseconds);
}

// An empty string when the device gave no version, which leaves the CSV field empty.
QString versionText(const ScanHit& hit) {
    return hit.version ? QString::number(*hit.version) : QString();
}

} // namespace

// to_chars with no format or precision writes the shortest text that reads back as the same float,
// e.g. 0.1f gives "0.1", not 0.100000001; 32 characters hold any float. Callers pass only finite
// values.
QString ExactNumber(float v) {
    char text[32];
    const auto r = std::to_chars(text, text + sizeof text, v);
    return QString::fromLatin1(text, r.ptr - text);
}

QString UtcText(const QDateTime& at) {
    return at.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QString TimeText(const QDateTime& at) {
    // Re-expresses the time at a fixed offset equal to its own, so the ISO text ends in that
    // offset.
    return at.toOffsetFromUtc(at.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

QString ReadingsHeader(Format format) {
    return format == Format::Csv ? MeasurementCsv::Header() : QString();
}

QString FormatReading(Format format, const Reading& reading, bool stamped) {
    switch (format) {
    case Format::Table:
        return table(reading, stamped);
    case Format::Csv:
        // CSV decodes the data itself and does not go through values().
        return MeasurementCsv::Row(reading.at, reading.address, DecodeMeasuredSet(reading.data));
    case Format::Json:
        return json(reading);
    case Format::Influx:
        return influx(reading);
    }
    // Reached only for a value outside the enum.
    return {};
}

QString ScanHeader(Format format) {
    switch (format) {
    case Format::Table:
        // JSON and Influx get no header; Influx scan output is refused by option parsing.
        return QStringLiteral("address   speed  version\n");
    case Format::Csv:
        return QStringLiteral("address,speed,version,exception\n");
    case Format::Json:
    case Format::Influx:
        break;
    }
    return {};
}

QString FormatHit(Format format, const ScanHit& hit) {
    switch (format) {
    case Format::Table: {
        const QString version =
            hit.version ? versionText(hit) : QStringLiteral("- (exception %1)").arg(hit.exception);
        return QStringLiteral("%1 %2  %3\n").arg(hit.address, 7).arg(hit.baud, 7).arg(version);
    }
    case Format::Csv:
        return QStringLiteral("%1,%2,%3,%4\n")
            .arg(hit.address)
            .arg(hit.baud)
            .arg(versionText(hit), hit.version ? QString() : QString::number(hit.exception));
    case Format::Json:
    case Format::Influx:
        break;
    }
    return {};
}

QString ScanFooter(Format format, const QList<ScanHit>& hits) {
    // Only JSON has a footer; its array is the whole of the JSON scan output.
    if (format != Format::Json) return {};
    QJsonArray list;
    for (const ScanHit& hit : hits) {
        QJsonObject device{{"address", hit.address},
                           {"speed", hit.baud},
                           {"version", hit.version ? QJsonValue(*hit.version) : QJsonValue()}};
        // The version is null and the exception code is added only for a device that answered with
        // an exception.
        if (!hit.version) device.insert("exception", hit.exception);
        list.append(device);
    }
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)) + '\n';
}

} // namespace tarvik::cli
