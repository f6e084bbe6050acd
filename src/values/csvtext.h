// The program's one CSV dialect, for every file it writes for a spreadsheet (the recording of
// measurements, tarvik-read's CSV, the calibration records): UTF-8 with a byte-order mark, so a
// spreadsheet reads the Cyrillic headers as UTF-8; ";" between fields and a decimal comma,
// whatever the machine's regional settings, so a file reads the same wherever it is opened; no
// digit grouping and no exponents; lines ended by CR LF; time stamps in local time, ISO 8601 with
// milliseconds, which a spreadsheet takes for a date and time.
#pragma once

#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tarvik::CsvText {

inline constexpr QChar Separator = u';';
// What a file starts with: the byte-order mark (U+FEFF, EF BB BF in the file).
inline constexpr QChar ByteOrderMark = QChar(0xFEFF);
inline constexpr char16_t LineEnd[] = u"\r\n";

// A field quoted only where it would otherwise split or end the row.
QString Field(const QString& text);
// The fields joined by the separator, each quoted where needed, with the line end.
QString Line(const QStringList& fields);
// A float with all the digits it holds and no more (the shortest decimal that reads back as the
// same float): "230,125", "-0,0001", "0". Empty for a pattern that is no number.
QString Number(float value);
// A number rounded to `significant` significant digits, its whole part always whole: "57,735",
// "12345679".
QString Number(double value, int significant);
// A number with `decimals` decimals: "0,25", "-1,50".
QString Fixed(double value, int decimals);
// 2024-05-17T14:03:07.125.
QString TimeStamp(const QDateTime& at);

} // namespace tarvik::CsvText
