#include "csvtext.h"

#include "decode.h"

#include <QLocale>

namespace tarvik {

const QByteArray CsvText::ByteOrderMark("\xEF\xBB\xBF");
const QString CsvText::LineEnd = QStringLiteral("\r\n");

CsvText::CsvText() : separator_(QLocale().decimalPoint() == QStringLiteral(",") ? u';' : u',') {}

QString CsvText::field(const QString& text) const {
    // Quoted only where the text would otherwise split or end the row ("Ua, B" under ",").
    if (!text.contains(separator_) && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text;
    return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString CsvText::line(const QStringList& fields) const {
    QString text;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i) text += separator_;
        text += field(fields[i]);
    }
    return text + LineEnd;
}

QString CsvText::number(double value, int decimals) {
    return FormatNumber(value, decimals, false);
}

QString CsvText::timeStamp(const QDateTime& at) {
    return at.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

} // namespace tarvik
