// The CSV files of measured values: the window's recording and tarvik-read write them alike, in
// the program's one dialect (csvtext.h). The columns: "Время", "Адрес" (the logical number that
// answered), then the 31 quantities named as the measurement page names them, with their units
// in Cyrillic letters ("Ua, В"). A value has all the digits the device sent; a value the device
// has no information on, and every value of a request without a good reply, is an empty field.
#pragma once

#include "measuredset.h"

#include <QDateTime>
#include <QString>

namespace tarvik::MeasurementCsv {

// What a file starts with: the byte-order mark and the header line.
QString Header();
// One reading of the device at `address`.
QString Row(const QDateTime& at, int address, const MeasuredSet& set);
// A request without a good reply: its time, its address and 31 empty fields.
QString GapRow(const QDateTime& at, int address);

} // namespace tarvik::MeasurementCsv
