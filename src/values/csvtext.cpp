/*
 * Builds the dialect's pieces as QStrings: quoting of single fields, whole lines, and numbers
 * printed with a point that is then turned into the decimal comma.
 */
#include "csvtext.h"

#include <charconv>
#include <cmath>

namespace tarvik::CsvText {

namespace {

QString withComma(QString text) {
    return text.replace(u'.', u',');
}

} // namespace

QString Field(const QString& text) {
    if (!text.contains(Separator) && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text;
    // Quotes inside the field are doubled.
    return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString Line(const QStringList& fields) {
    QString text;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i) text += Separator;
        text += Field(fields[i]);
    }
    return text.append(LineEnd);
}

QString Number(float value) {
    if (!std::isfinite(value)) return {};
    // Zero, negative zero included, is written as plain "0".
    if (value == 0) return QStringLiteral("0");
    char text[64];
    // Fixed format without a precision gives the shortest digits that read back as the same float.
    const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    return withComma(QString::fromLatin1(text, r.ptr - text));
}

QString Number(double value, int significant) {
    if (!std::isfinite(value)) return {};
    // Zero leaves early, since its logarithm below has no finite magnitude.
    if (value == 0) return QStringLiteral("0");
    // The decimals that leave `significant` digits, in fixed notation whatever the magnitude.
    const int magnitude = int(std::floor(std::log10(std::abs(value))));
    // For 57.7350269 with 5 significant digits the magnitude is 1, which leaves 3 decimals:
    // "57.735". Trailing zeros are trimmed only after a point, so "12300" keeps its zeros.
    QString text = QString::number(value, 'f', std::max(0, significant - 1 - magnitude));
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.')) text.chop(1);
    }
    return withComma(text);
}

QString Fixed(double value, int decimals) {
    if (!std::isfinite(value)) return {};
    return withComma(QString::number(value, 'f', decimals));
}

QString TimeStamp(const QDateTime& at) {
    return at.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

} // namespace tarvik::CsvText
