// The one CSV dialect of measured values: the window's recording and tarvik-read write it alike.
//
// UTF-8 with a byte-order mark, so a spreadsheet reads the Cyrillic header as UTF-8; ";" between
// fields and a decimal comma, whatever the machine's regional settings, so a file reads the same
// wherever it is opened; lines end in CR LF. The columns: "Время" (local time, ISO 8601 with
// milliseconds), "Адрес" (the logical number that answered), then the 31 quantities as
// "Ua, В", units in Cyrillic letters. A value is the shortest decimal that reads back as the
// float the device sent; a value the device has no information on, and every value of a request
// without a good reply, is an empty field.
#pragma once

#include "measuredset.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

namespace tarvik::MeasurementCsv {

inline constexpr QChar Separator = u';';

// What a file starts with: the byte-order mark (U+FEFF) and the header line, CR LF included.
QString Header();
// One reading of the device at `address`.
QString Row(const QDateTime& at, int address, const MeasuredSet& set);
// A request without a good reply: its time, its address and 31 empty fields.
QString GapRow(const QDateTime& at, int address);
// One field's text for a float: "230,125", "-0,5", "0".
QString Number(float value);
// Local time, ISO 8601 with milliseconds: 2024-05-17T14:03:07.125.
QString TimeStamp(const QDateTime& at);

} // namespace tarvik::MeasurementCsv
