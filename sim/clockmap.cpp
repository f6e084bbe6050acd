// The clock, the energy counters, the clearing time and the two profile files of the
// transducer. Register numbers in hexadecimal, two address units a register as everywhere in
// the settings area: the clock 0900..090C, the clearing time 090E..091A, the counters
// 0A00..0A0C (four floats).
#include "transducer.h"

namespace tarvik::sim {

namespace {

constexpr int ClockWords = 7; // seconds, minutes, hours, day, month, year, day of the week

void putDateTime(std::vector<std::uint16_t>& words, const QDateTime& t) {
    const QDate d = t.date();
    const QTime c = t.time();
    const int fields[ClockWords] = {c.second(), c.minute(), c.hour(),     d.day(),
                                    d.month(),  d.year(),   d.dayOfWeek()};
    for (int k = 0; k < ClockWords; ++k)
        words[k] = static_cast<std::uint16_t>(fields[k]);
}

RegisterBlock hexBlock(const char* name, std::uint16_t first, int count) {
    RegisterBlock b;
    b.name = QString::fromLatin1(name);
    b.first = first;
    b.count = static_cast<std::uint16_t>(count);
    b.step = 2;
    return b;
}

} // namespace

void Transducer::addClockAndEnergyBlocks() {
    // The clock runs with the PC's, plus the offset that the last write set. Seconds to year
    // can be written, alone or together; the day of the week only follows.
    RegisterBlock& clock = map_.add(hexBlock("clock", 0x0900, ClockWords));
    clock.writable = true;
    clock.refresh = [this](std::vector<std::uint16_t>& words) {
        putDateTime(words, deviceDateTime());
    };
    clock.accept = [this](int index, std::vector<std::uint16_t>& values) {
        if (index + static_cast<int>(values.size()) > ClockWords - 1) return IllegalDataAddress;
        std::vector<std::uint16_t> f(ClockWords);
        putDateTime(f, deviceDateTime());
        std::copy(values.begin(), values.end(), f.begin() + index);
        const QDate date(f[5], f[4], f[3]);
        const QTime time(f[2], f[1], f[0]);
        if (f[5] < 2000 || f[5] > 2099 || !date.isValid() || !time.isValid())
            return IllegalDataValue;
        newClock_ = QDateTime(date, time).toSecsSinceEpoch();
        return NoException;
    };
    clock.written = [this](int, int) {
        advanceEnergy(); // what was measured belongs to the old time
        if (newClock_ < deviceTime()) meter_.dropFrom(newClock_);
        clockOffset_ = newClock_ - pcClock_().toSecsSinceEpoch();
        tell(QStringLiteral("clock set to %1").arg(deviceDateTime().toString(Qt::ISODate)));
    };

    RegisterBlock& cleared = map_.add(hexBlock("cleared", 0x090E, ClockWords));
    cleared.refresh = [this](std::vector<std::uint16_t>& words) {
        putDateTime(words, QDateTime::fromSecsSinceEpoch(clearedAt_));
    };

    // Active energy +, -, reactive energy +, - since the clearing: Wh and varh, floats.
    RegisterBlock& counters = map_.add(hexBlock("energy", 0x0A00, 8));
    counters.refresh = [this](std::vector<std::uint16_t>& words) {
        advanceEnergy();
        for (int k = 0; k < 4; ++k)
            putFloat(words, 2 * k, static_cast<float>(meter_.counters()[k]));
    };

    // The profiles: record 0 is the interval holding the present moment, record k the k-th
    // before it. Each record is the four mean powers (floats, upper register first) and the
    // note word.
    const std::uint16_t files[2] = {0x00, 0x0A};
    for (int profile = 0; profile < 2; ++profile)
        map_.addFile(files[profile], [this, profile](std::uint16_t first, int count,
                                                     QByteArray& records) {
            advanceEnergy();
            const qint64 now = deviceTime();
            for (int i = 0; i < count; ++i) {
                const int k = first + i;
                const bool summer =
                    QDateTime::fromSecsSinceEpoch(intervalStart(profile, now, k)).isDaylightTime();
                const ProfileRecord r = meter_.record(profile, now, k, summer);
                std::vector<std::uint16_t> words(9);
                for (int v = 0; v < 4; ++v)
                    putFloat(words, 2 * v, r.power[v]);
                words[8] = r.note;
                for (const std::uint16_t w : words) {
                    records.append(static_cast<char>(w >> 8));
                    records.append(static_cast<char>(w & 0xFF));
                }
            }
            return NoException;
        });
}

} // namespace tarvik::sim
