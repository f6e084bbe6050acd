// What the clock, counter and profile replies mean and how the program shows them: the device's
// date and time registers, the clock write, the counters, the profile records of function 20,
// their note words, and the times that label the profile rows. No widgets, no I/O.
#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <array>
#include <optional>

namespace tarvik {

class RegisterDecoder;

// ---------------------------------------------------------------- registers

// Registers of the clock and the energy information.
inline constexpr quint16 ClockFirstRegister = 0x0900; // seconds .. year, and one not used
inline constexpr quint16 ClockReadCount = 7;
inline constexpr quint16 ClockWriteCount = 6;
inline constexpr quint16 PulseModeRegister = 0x0218;   // 0 .. 4
inline constexpr quint16 EnergyFirstRegister = 0x0A00; // A+, A-, R+, R- as floats
inline constexpr quint16 EnergyRegisterCount = 8;
inline constexpr quint16 ClearTimeFirstRegister = 0x090E; // same layout as the clock
inline constexpr quint16 ClearTimeReadCount = 7;
inline constexpr quint16 ClearEnergyRegister = 0x021A; // writing 0 clears the energy information

// ---------------------------------------------------------------- date and time

// Seconds, minutes, hours, day, month, year: the order of the clock and clearing registers.
using DeviceTime = std::array<quint16, 6>;

// The first six registers of a clock or clearing-time block.
DeviceTime DeviceTimeFromRegisters(QByteArrayView data);

// "05.10.2016 09:03:07": day.month.year, `gap`, hours:minutes:seconds, each at least two digits
// (a year 5 shows as 05, not 2005). The clock shows one blank in the gap, the clearing time two.
QString DeviceTimeText(const DeviceTime& t, const QString& gap);

// The registers as a local date and time; nothing when they are not a valid date and time
// (month 13, hour 24, ...). A local time that does not exist (the hour skipped when summer time
// begins) is counted on from the start of its day; one that occurs twice is taken as the
// system's local time takes it.
std::optional<QDateTime> DeviceDateTime(const DeviceTime& t);

// What "Разница:" shows: the size of the difference within one day, "00:02:15", whether the
// device is ahead or behind; milliseconds dropped. A device date that is no date shows
// InvalidDeviceDateText instead.
QString TimeDifferenceText(const QDateTime& pc, const std::optional<QDateTime>& device);
inline const QString InvalidDeviceDateText = QStringLiteral("неверная дата в устройстве");

// The six values of the clock write: seconds, minutes, hours, day, month, four-digit year.
std::array<quint16, ClockWriteCount> ClockWriteValues(const QDate& date, int hours, int minutes,
                                                      int seconds);

// The PC's date and time at a read, as "Текущее время:" shows it: the regional short date and
// the long time without a time zone name.
QString PcTimeText(const QDateTime& now);

// ---------------------------------------------------------------- energy counters

// A counter as "0.0000": four decimals, the regional decimal separator, no grouping.
QString CounterText(float value);

// ---------------------------------------------------------------- profiles

enum class Profile { ThreeMinute, ThirtyMinute };

// Length of one profile interval in seconds.
constexpr int IntervalSeconds(Profile p) {
    return p == Profile::ThreeMinute ? 180 : 1800;
}

// Function 20 requests: file numbers, records asked at a time, reply lengths.
inline constexpr quint16 File3Minute = 0x00;
inline constexpr quint16 File30Minute = 0x0A;
inline constexpr quint16 Batch3Minute = 10;
constexpr quint16 Read20ReplyLength(quint16 records) {
    return quint16(18 * records + 7);
}

// The values a record carries: A+, A-, R+, R-.
inline constexpr int ProfileValueCount = 4;

struct ProfileRecord {
    std::array<float, ProfileValueCount> values{};
    // The value was the no-information marker FF FF FF FF.
    std::array<bool, ProfileValueCount> noInfo{};
    quint16 note = 0; // high byte flags, low byte number
};

// The number of records a function 20 reply holds: byte 3 divided by 16, but never more than
// the reply's bytes carry (a device that counts its bytes the way the Modbus file read does
// announces one record too many in a reply of ten).
int ProfileRecordCount(QByteArrayView frame);

// Record i of a function 20 reply (records start at byte 5, 18 bytes each). The floats go
// through the decoder, so a marker shows "нет информ." where the record is shown.
ProfileRecord ProfileRecordAt(QByteArrayView frame, int i, RegisterDecoder& decoder);

// The note column: "отключен" when the number is FF; otherwise the season (bit 0 of the flags:
// summer), with the number in the 3-minute table, and a "*" in front when bit 1 is clear.
QString NoteText(quint16 note, Profile profile);

// The start of the interval that record `record` stands for: the present moment rounded down
// to the interval, less `record` intervals (seconds since the epoch).
qint64 IntervalStart(qint64 nowSecs, Profile profile, quint32 record);

// The row labels of an interval start: "05.10" and "09:03:00" (local time); the date with its
// four-digit year "05.10.2016" for "Весь профиль".
QString RowDateText(const QDateTime& t);
QString RowTimeText(const QDateTime& t);
QString FullDateText(const QDateTime& t);

// Whether the 30-minute reading goes on after the interval starting at `t`: t is not before
// the clearing time, or, when t falls in standard time, not before an hour after it. No
// clearing time (the device's date is no date) sets no lower bound.
bool ThirtyMinuteGoesOn(qint64 t, const std::optional<qint64>& clearTime);

} // namespace tarvik
