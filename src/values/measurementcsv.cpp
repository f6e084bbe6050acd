#include "measurementcsv.h"

#include "measuredvalues.h"
#include "quantities.h"

#include <charconv>
#include <cmath>

namespace tarvik::MeasurementCsv {

namespace {

const QString LineEnd = QStringLiteral("\r\n");

QString line(const QStringList& fields) {
    return fields.join(Separator) + LineEnd;
}

// A header field quoted where it would split the row; the quantities' captions never do.
QString quoted(const QString& text) {
    if (!text.contains(Separator) && !text.contains(u'"')) return text;
    return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

} // namespace

QString Header() {
    QStringList fields{QStringLiteral("Время"), QStringLiteral("Адрес")};
    for (int i = 0; i < QuantityCount; ++i) {
        const QString name = Quantity(i).name;
        const QString unit = RussianUnit(MeasuredValues()[std::size_t(i)]);
        fields << quoted(unit.isEmpty() ? name : name + QStringLiteral(", ") + unit);
    }
    return QChar(0xFEFF) + line(fields);
}

QString Row(const QDateTime& at, int address, const MeasuredSet& set) {
    QStringList fields{TimeStamp(at), QString::number(address)};
    for (std::size_t i = 0; i < set.values.size(); ++i)
        fields << (set.noInfo[i] ? QString() : Number(set.values[i]));
    return line(fields);
}

QString GapRow(const QDateTime& at, int address) {
    return TimeStamp(at) + Separator + QString::number(address) +
           QString(qsizetype(MeasuredSet{}.values.size()), Separator) + LineEnd;
}

QString Number(float value) {
    // A pattern that is no number is no usable value either: an empty field, as for the
    // device's own marker.
    if (!std::isfinite(value)) return {};
    if (value == 0) return QStringLiteral("0");
    // Fixed notation, never an exponent a spreadsheet might not take.
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    return QString::fromLatin1(text, r.ptr - text).replace(u'.', u',');
}

QString TimeStamp(const QDateTime& at) {
    return at.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

} // namespace tarvik::MeasurementCsv
