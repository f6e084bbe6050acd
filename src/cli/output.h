// What tarvik-read prints: a reading of the measurement block as a table, CSV or JSON, and the
// devices a scan found.
#pragma once

#include "busscan.h"
#include "readoptions.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>

namespace tarvik::cli {

// The 124 data bytes of the measurement block's reply, read at `at` from `address`.
struct Reading {
    QDateTime at;
    int address = 1;
    QByteArrayView data;
};

// The shortest text that reads back as the same float: what the device sent, no more digits.
QString ExactNumber(float v);
// The UTC time to the millisecond, as MQTT and JSON consumers take it: 2025-03-01T09:00:00.250Z.
QString UtcText(const QDateTime& at);

// What comes before the first reading: the CSV header line; nothing for the others.
QString ReadingsHeader(Format format);
// One reading. `stamped` puts the time and address in front of a table (repeated reads).
QString FormatReading(Format format, const Reading& reading, bool stamped = false);

// What comes before the first device found: the table's and the CSV's header lines.
QString ScanHeader(Format format);
// One device found, printed as it is found (JSON prints them together at the end).
QString FormatHit(Format format, const ScanHit& hit);
// The end of the scan's output: the JSON array of every device found; nothing for the others.
QString ScanFooter(Format format, const QList<ScanHit>& hits);

// Local time with its offset from UTC, to the millisecond: 2025-03-01T12:00:00.250+03:00.
QString TimeText(const QDateTime& at);

} // namespace tarvik::cli
