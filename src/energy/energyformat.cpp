/*
 * Turns the device's register replies into values and display text, keeping no state between
 * calls. A clock block becomes a DeviceTime array; DeviceDateTime turns that array into a local
 * date and time, which TimeDifferenceText compares with the PC clock. A function 20 reply is cut
 * into 18-byte records whose floats go through the caller's RegisterDecoder. Interval starts for
 * the profile rows come from the present moment rounded down to the profile step.
 */
#include "energyformat.h"

#include "decode.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>
#include <cstdlib>

namespace tarvik {

namespace {

QString Two(quint16 v) {
    return PadTwoDigits(QString::number(v));
}

constexpr qsizetype ProfileRecordsAt = 5;
constexpr qsizetype ProfileRecordBytes = 18;
// With these, a reply of ten records is 18 * 10 + 7 = 187 bytes, as Read20ReplyLength gives.
constexpr qsizetype Read20Overhead = 7; // address, function, three count bytes, CRC

} // namespace

DeviceTime DeviceTimeFromRegisters(QByteArrayView data) {
    DeviceTime t{};
    // Only the first six registers are taken; the seventh of a clock block is left out.
    for (quint16 i = 0; i < t.size(); ++i)
        t[i] = GetRegister(data, i);
    return t;
}

QString DeviceTimeText(const DeviceTime& t, const QString& gap) {
    // Index 3 is the day, 4 the month, 5 the year, then 2, 1 and 0 are hours, minutes and seconds.
    return Two(t[3]) + '.' + Two(t[4]) + '.' + Two(t[5]) + gap + Two(t[2]) + ':' + Two(t[1]) + ':' +
           Two(t[0]);
}

std::optional<QDateTime> DeviceDateTime(const DeviceTime& t) {
    const QDate date(t[5], t[4], t[3]);
    const QTime time(t[2], t[1], t[0]);
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    const QDateTime at(date, time);
    if (at.isValid()) return at;
    // The hour skipped when summer time begins: counted on from the start of the day.
    const QDateTime counted = date.startOfDay().addSecs(QTime(0, 0).secsTo(time));
    if (!counted.isValid()) return std::nullopt;
    return counted;
}

QString TimeDifferenceText(const QDateTime& pc, const std::optional<QDateTime>& device) {
    if (!device) return InvalidDeviceDateText;
    // Absolute, whole seconds, modulo a day: 90135 seconds (25 h 2 min 15 s) leaves 3735 and shows
    // "01:02:15".
    const qint64 secs = std::llabs(device->msecsTo(pc)) / 1000 % 86400;
    return Two(quint16(secs / 3600)) + ':' + Two(quint16(secs / 60 % 60)) + ':' +
           Two(quint16(secs % 60));
}

std::array<quint16, ClockWriteCount> ClockWriteValues(const QDate& date, int hours, int minutes,
                                                      int seconds) {
    return {quint16(seconds),    quint16(minutes),      quint16(hours),
            quint16(date.day()), quint16(date.month()), quint16(date.year())};
}

QString PcTimeText(const QDateTime& now) {
    const QLocale locale;
    // The long time format of a locale may name the time zone ("t"): the clock shows none.
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    // Removes each run of "t" together with the blanks around it, so "HH:mm:ss t" becomes
    // "HH:mm:ss".
    timeFormat.remove(QRegularExpression(QStringLiteral("\\s*t+\\s*")));
    return locale.toString(now.date(), QLocale::ShortFormat) + ' ' +
           locale.toString(now.time(), timeFormat.trimmed());
}

QString CounterText(float value) {
    return FormatNumber(double(value), 4, false);
}

int ProfileRecordCount(QByteArrayView frame) {
    if (frame.size() < Read20Overhead) return 0;
    const int announced = quint8(frame[3]) / 16;
    // A 187-byte frame carries (187 - 7) / 18 = 10 records; if byte 3 announces 11, the count is
    // still 10.
    const int carried = int((frame.size() - Read20Overhead) / ProfileRecordBytes);
    return std::min(announced, carried);
}

ProfileRecord ProfileRecordAt(QByteArrayView frame, int i, RegisterDecoder& decoder) {
    ProfileRecord r;
    const qsizetype at = ProfileRecordsAt + i * ProfileRecordBytes;
    // A last record shorter than 18 bytes is cut to the bytes that remain; a start past the end
    // hands on an empty view.
    const QByteArrayView record =
        at <= frame.size() ? frame.sliced(at, std::min(ProfileRecordBytes, frame.size() - at))
                           : QByteArrayView();
    for (int k = 0; k < ProfileValueCount; ++k) {
        r.values[k] = decoder.GetRegisterFloat(record, quint16(k));
        r.noInfo[k] = decoder.noInfo();
    }
    // Register 8 holds bytes 16 and 17, after the four floats of two registers each.
    r.note = GetRegister(record, 8);
    return r;
}

QString NoteText(quint16 note, Profile profile) {
    const quint8 number = quint8(note & 0xFF);
    const quint8 flags = quint8(note >> 8);
    if (number == 0xFF) return QStringLiteral("отключен");
    const QString season = (flags & 0x01) ? QStringLiteral("лето") : QStringLiteral("зима");
    QString text = profile == Profile::ThreeMinute
                       ? QStringLiteral("id:%1 сезон:%2").arg(Two(number), season)
                       : QStringLiteral(" сезон:%1").arg(season);
    if (!(flags & 0x02)) text.prepend('*');
    return text;
}

qint64 IntervalStart(qint64 nowSecs, Profile profile, quint32 record) {
    const qint64 step = IntervalSeconds(profile);
    // Rounded down, also before 1970.
    const qint64 present = nowSecs - ((nowSecs % step) + step) % step;
    return present - step * qint64(record);
}

QString RowDateText(const QDateTime& t) {
    return QString::asprintf("%02d.%02d", t.date().day(), t.date().month());
}

QString RowTimeText(const QDateTime& t) {
    return QString::asprintf("%02d:%02d:%02d", t.time().hour(), t.time().minute(),
                             t.time().second());
}

QString FullDateText(const QDateTime& t) {
    return QString::asprintf("%02d.%02d.%04d", t.date().day(), t.date().month(), t.date().year());
}

bool ThirtyMinuteGoesOn(qint64 t, const std::optional<qint64>& clearTime) {
    if (!clearTime) return true;
    const bool summer = QDateTime::fromSecsSinceEpoch(t).isDaylightTime();
    // Standard time adds an hour: with clearTime 10000, a winter t of 13000 stops the reading,
    // while a summer t of 10000 lets it go on.
    return t >= *clearTime + (summer ? 0 : 3600);
}

} // namespace tarvik
