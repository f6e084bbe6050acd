// A count with its noun in the Russian plural form the number takes: "1 измерение",
// "2 измерения", "5 измерений", "11 измерений", "21 измерение".
#pragma once

#include <QString>

namespace tarvik {

inline QString Counted(qint64 n, const char* one, const char* few, const char* many) {
    const qint64 tens = n % 100, units = n % 10;
    const char* word = (tens >= 11 && tens <= 14)   ? many
                       : units == 1                 ? one
                       : (units >= 2 && units <= 4) ? few
                                                    : many;
    return QString::number(n) + u' ' + QString::fromUtf8(word);
}

} // namespace tarvik
