/*
 * Builds the header, data rows and gap rows of a measurement CSV with CsvText. Each row has two
 * leading fields plus one per quantity.
 */
#include "measurementcsv.h"

#include "csvtext.h"
#include "measuredvalues.h"
#include "quantities.h"

namespace tarvik::MeasurementCsv {

QString Header() {
    QStringList fields{QStringLiteral("Время"), QStringLiteral("Адрес")};
    for (int i = 0; i < QuantityCount; ++i) {
        const QString name = Quantity(i).name;
        const QString unit = RussianUnit(MeasuredValues()[std::size_t(i)]);
        fields << (unit.isEmpty() ? name : name + QStringLiteral(", ") + unit);
    }
    // Only the header carries the byte-order mark, so rows can be appended without repeating it.
    return CsvText::ByteOrderMark + CsvText::Line(fields);
}

QString Row(const QDateTime& at, int address, const MeasuredSet& set) {
    QStringList fields{CsvText::TimeStamp(at), QString::number(address)};
    for (std::size_t i = 0; i < set.values.size(); ++i)
        fields << (set.noInfo[i] ? QString() : CsvText::Number(set.values[i]));
    return CsvText::Line(fields);
}

QString GapRow(const QDateTime& at, int address) {
    QStringList fields{CsvText::TimeStamp(at), QString::number(address)};
    // resize pads with empty strings, one per quantity, so a gap row has as many fields as a data
    // row.
    fields.resize(fields.size() + qsizetype(MeasuredSet{}.values.size()));
    return CsvText::Line(fields);
}

} // namespace tarvik::MeasurementCsv
