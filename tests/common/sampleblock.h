// A measurement block for tests of what is printed or published for a reading, and the time
// it was read at.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>

namespace tarvik {

// Ua 220.5, Ia 0.5, F a NaN pattern, Uo the no-information marker, the rest 0.
inline QByteArray SampleBlock() {
    QByteArray block(124, 0);
    const auto put = [&block](int pair, const char* hex) {
        block.replace(pair * 4, 4, QByteArray::fromHex(hex));
    };
    put(0, "435C8000");
    put(3, "3F000000");
    put(25, "7FC00000");
    put(29, "FFFFFFFF");
    return block;
}

// Noon at UTC+3, a quarter of a second past.
inline const QDateTime SampleTime =
    QDateTime(QDate(2025, 3, 1), QTime(12, 0, 0, 250), QTimeZone(3 * 3600));

} // namespace tarvik
