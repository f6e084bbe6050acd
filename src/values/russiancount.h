// A count with its noun in the Russian plural form the number takes: 1 байт, 2 байта, 5 байт.
#pragma once

#include <QString>

namespace tarvik {

// `one`, `few` and `many` in UTF-8: "настройка", "настройки", "настроек".
inline QString Counted(qsizetype n, const char* one, const char* few, const char* many) {
    const qsizetype tens = n % 100, units = n % 10;
    const char* word = (tens >= 11 && tens <= 14)   ? many
                       : units == 1                 ? one
                       : (units >= 2 && units <= 4) ? few
                                                    : many;
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(word));
}

} // namespace tarvik
