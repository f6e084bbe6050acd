// The text of the program's CSV files, for a spreadsheet on the same machine: UTF-8 with a
// byte-order mark (so Cyrillic headers read right), the separators of the regional settings
// (";" between fields where the decimal separator is a comma, "," where it is a point), no digit
// grouping, lines ended by CR LF. The recording of measurements and the calibration records
// both write it.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tarvik {

class CsvText {
public:
    // The separators of the default QLocale at the moment it is made.
    CsvText();
    QChar separator() const { return separator_; }
    // A field quoted only where it would otherwise split or end the row.
    QString field(const QString& text) const;
    // The fields joined by the separator, each quoted where needed, with the line end.
    QString line(const QStringList& fields) const;
    // A number with `decimals` decimals and the regional decimal separator, without grouping.
    static QString number(double value, int decimals);
    // Local time, ISO 8601 with milliseconds: 2024-05-17T14:03:07.125.
    static QString timeStamp(const QDateTime& at);

    static const QByteArray ByteOrderMark;
    static const QString LineEnd;

private:
    QChar separator_;
};

} // namespace tarvik
