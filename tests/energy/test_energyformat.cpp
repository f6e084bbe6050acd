// The texts and numbers of the clock and energy replies: device times, the time difference,
// the clock write values, counters, note words, record counts of function 20 replies, the
// interval times that label the rows, and the end rule of the 30-minute reading.
#include "decode.h"
#include "energybench.h"
#include "energyformat.h"
#include "profilegrid.h"

#include <QFont>
#include <QFontMetrics>
#include <QLocale>
#include <QTest>

using namespace tarvik;

namespace {

const QLocale Russian(QLocale::Russian, QLocale::Russia);

// Converts a wall-clock date and time to seconds since the epoch in the local time zone, so
// expected instants follow the same zone rules as the code under test.
qint64 Local(int y, int mo, int d, int h, int mi, int s) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s)).toSecsSinceEpoch();
}

} // namespace

class EnergyFormatTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test row: counterText changes the default locale, and without this reset a
    // comma could leak into later rows and tests.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // Register words come as second, minute, hour, day, month, year, then one more; the year is
    // printed with at least two digits (16 gives "16", 5 gives "05", 2016 gives "2016"), the gap
    // goes between date and time, and out-of-range values such as month 13 or hour 25 are printed
    // as they are.
    void deviceTimeText_data() {
        QTest::addColumn<QByteArray>("registers");
        QTest::addColumn<QString>("gap");
        QTest::addColumn<QString>("text");
        QTest::newRow("clock") << Words({7, 3, 9, 5, 10, 2016, 0}) << " "
                               << "05.10.2016 09:03:07";
        QTest::newRow("two-digit year") << Words({7, 3, 9, 5, 10, 16, 0}) << " "
                                        << "05.10.16 09:03:07";
        QTest::newRow("one-digit year") << Words({7, 3, 9, 5, 10, 5, 0}) << " "
                                        << "05.10.05 09:03:07";
        QTest::newRow("clearing, two blanks") << Words({0, 30, 14, 1, 9, 2016, 0}) << "  "
                                              << "01.09.2016  14:30:00";
        QTest::newRow("no date is still shown") << Words({0, 0, 25, 0, 13, 2016, 0}) << " "
                                                << "00.13.2016 25:00:00";
    }
    void deviceTimeText() {
        QFETCH(QByteArray, registers);
        QFETCH(QString, gap);
        QFETCH(QString, text);
        QCOMPARE(DeviceTimeText(DeviceTimeFromRegisters(registers), gap), text);
    }

    // The difference has no sign and keeps whole seconds only: against 09:05:22.870, 09:03:07 is
    // 2:15.870 shown as "00:02:15", 09:07:37 is 2:14.130 shown as "00:02:14", and a device a whole
    // day behind still shows "00:02:15", so days are dropped.
    void timeDifference_data() {
        QTest::addColumn<QDateTime>("pc");
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<QString>("text");
        const QDateTime pc(QDate(2016, 10, 5), QTime(9, 5, 22, 870));
        QTest::newRow("device behind") << pc << Words({7, 3, 9, 5, 10, 2016}) << "00:02:15";
        QTest::newRow("device ahead") << pc << Words({37, 7, 9, 5, 10, 2016}) << "00:02:14";
        QTest::newRow("a day and more behind") << pc << Words({7, 3, 9, 4, 10, 2016}) << "00:02:15";
        QTest::newRow("hours") << pc << Words({0, 0, 0, 5, 10, 2016}) << "09:05:22";
        QTest::newRow("month 13") << pc << Words({7, 3, 9, 5, 13, 2016}) << InvalidDeviceDateText;
        QTest::newRow("hour 24") << pc << Words({0, 0, 24, 5, 10, 2016}) << InvalidDeviceDateText;
        QTest::newRow("day 0") << pc << Words({0, 0, 0, 0, 10, 2016}) << InvalidDeviceDateText;
    }
    void timeDifference() {
        QFETCH(QDateTime, pc);
        QFETCH(QByteArray, device);
        QFETCH(QString, text);
        QCOMPARE(TimeDifferenceText(pc, DeviceDateTime(DeviceTimeFromRegisters(device))), text);
    }

    // 02:30 on the morning summer time begins does not exist: the device's clock can still
    // say it, and it stays a point in time (not "no date").
    void skippedHourIsStillATime() {
        const auto t = DeviceDateTime({0, 30, 2, 27, 3, 2016});
        QVERIFY(t);
        // The expected instant is 03:30 local time, so where clocks jump from 02:00 to 03:00 that
        // night, the missing 02:30 lands one hour later instead of being rejected.
        QCOMPARE(t->toSecsSinceEpoch(), Local(2016, 3, 27, 3, 30, 0));
    }

    void clockWriteValues() {
        // Hour, minute and second are passed apart from the date; the six words come back as
        // second, minute, hour, day, month, year, with no seventh word, and 2016 becomes 0x07E0.
        const auto values = ClockWriteValues(QDate(2016, 10, 5), 9, 3, 7);
        QCOMPARE(QList<quint16>(values.begin(), values.end()),
                 (QList<quint16>{0x0007, 0x0003, 0x0009, 0x0005, 0x000A, 0x07E0}));
    }

    // CounterText always prints four decimals, uses the default locale's separator without
    // grouping, and prints the all-FF marker as zero.
    void counterText_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QByteArray>("pair");
        QTest::addColumn<QString>("text");
        QTest::newRow("100") << QLocale::c() << Hex("42 C8 00 00") << "100.0000";
        QTest::newRow("100 ru") << Russian << Hex("42 C8 00 00") << "100,0000";
        QTest::newRow("marker shows zero") << QLocale::c() << Hex("FF FF FF FF") << "0.0000";
        QTest::newRow("no grouping") << Russian << FloatBytes(1234567.5f) << "1234567,5000";
    }
    void counterText() {
        QFETCH(QLocale, locale);
        QFETCH(QByteArray, pair);
        QFETCH(QString, text);
        // CounterText takes no locale, so the row's locale becomes the process default.
        QLocale::setDefault(locale);
        RegisterDecoder decoder;
        QCOMPARE(CounterText(decoder.GetRegisterFloat(pair, 0)), text);
    }

    // The high byte picks the season (1 or 3 give лето, 0 or 2 give зима) and adds a leading "*"
    // when it is 0 or 1; the low byte is the id in two decimal digits (0x17 gives "23"); a low
    // byte of 0xFF gives "отключен" whatever the high byte; the 30-minute form drops the id but
    // keeps the star or its blank.
    void noteText_data() {
        QTest::addColumn<quint16>("note");
        QTest::addColumn<QString>("threeMinute");
        QTest::addColumn<QString>("thirtyMinute");
        QTest::newRow("03 05") << quint16(0x0305) << "id:05 сезон:лето"
                               << " сезон:лето";
        QTest::newRow("02 05") << quint16(0x0205) << "id:05 сезон:зима"
                               << " сезон:зима";
        QTest::newRow("01 05") << quint16(0x0105) << "*id:05 сезон:лето"
                               << "* сезон:лето";
        QTest::newRow("00 05") << quint16(0x0005) << "*id:05 сезон:зима"
                               << "* сезон:зима";
        QTest::newRow("two digits") << quint16(0x0217) << "id:23 сезон:зима"
                                    << " сезон:зима";
        QTest::newRow("03 FF") << quint16(0x03FF) << "отключен"
                               << "отключен";
        QTest::newRow("00 FF") << quint16(0x00FF) << "отключен"
                               << "отключен";
    }
    void noteText() {
        QFETCH(quint16, note);
        QFETCH(QString, threeMinute);
        QFETCH(QString, thirtyMinute);
        QCOMPARE(NoteText(note, Profile::ThreeMinute), threeMinute);
        QCOMPARE(NoteText(note, Profile::ThirtyMinute), thirtyMinute);
    }

    // Byte 3 / 16 counts the records, but never beyond what the reply carries.
    void profileRecordCount_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("records");
        const QByteArray r = ProfileRecordBytes(1, 2, 3, 4, 0x0305);
        const QList<QByteArray> ten(10, r);
        QTest::newRow("ten, 16 each") << Read20Reply(ten) << 10;
        // 181 / 16 announces 11 records, but only 10 are carried, so the count is 10.
        QTest::newRow("ten, counted in bytes") << Read20Reply(ten, 1 + 18 * 10) << 10;
        QTest::newRow("one, counted in bytes") << Read20Reply({r}, 19) << 1;
        // 160 / 16 announces 10 while 3 are carried; the smaller wins.
        QTest::newRow("announces more than it has") << Read20Reply({r, r, r}, 160) << 3;
        // 32 / 16 gives 2, though ten records follow.
        QTest::newRow("announces fewer") << Read20Reply(ten, 32) << 2;
        // Three bytes end before the count byte, so nothing is counted.
        QTest::newRow("too short") << Hex("01 14 0C") << 0;
    }
    void profileRecordCount() {
        QFETCH(QByteArray, reply);
        QFETCH(int, records);
        QCOMPARE(ProfileRecordCount(reply), records);
    }

    // A record is four floats and a note word; an all-FF float sets noInfo in its own slot only,
    // the other values still decode, and the note is kept even when its low byte is 0xFF.
    void profileRecord() {
        const QByteArray reply = Read20Reply({ProfileRecordBytes(1.5f, 2, 3, 4, 0x0305),
                                              Hex("FF FF FF FF") + FloatBytes(6) + FloatBytes(7) +
                                                  Hex("FF FF FF FF") + Words({0x03FF})});
        RegisterDecoder decoder;
        const ProfileRecord first = ProfileRecordAt(reply, 0, decoder);
        QCOMPARE(first.values[0], 1.5f);
        QCOMPARE(first.values[3], 4.0f);
        QCOMPARE(first.note, quint16(0x0305));
        const ProfileRecord second = ProfileRecordAt(reply, 1, decoder);
        QCOMPARE(QList<bool>(second.noInfo.begin(), second.noInfo.end()),
                 (QList<bool>{true, false, false, true}));
        QCOMPARE(second.values[1], 6.0f);
        QCOMPARE(second.note, quint16(0x03FF));
    }

    // A 3-minute reading at 10:07:40: record 0 is the interval from 10:06, record 19 the one
    // from 09:09.
    void intervalLabels_data() {
        QTest::addColumn<int>("profile");
        QTest::addColumn<int>("record");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::newRow("3 min, row 1") << int(Profile::ThreeMinute) << 0 << "05.10"
                                      << "10:06:00";
        QTest::newRow("3 min, row 20") << int(Profile::ThreeMinute) << 19 << "05.10"
                                       << "09:09:00";
        QTest::newRow("30 min, row 1") << int(Profile::ThirtyMinute) << 0 << "05.10"
                                       << "10:00:00";
        // 21 intervals of 30 minutes lead 10.5 hours back from 10:00, the present half-hour
        // interval, to 23:30 on the day before, so the date text changes too.
        QTest::newRow("30 min, the day before") << int(Profile::ThirtyMinute) << 21 << "04.10"
                                                << "23:30:00";
    }
    void intervalLabels() {
        QFETCH(int, profile);
        QFETCH(int, record);
        QFETCH(QString, date);
        QFETCH(QString, time);
        // Record 19 of the 3-minute profile lies 19 × 3 = 57 minutes before record 0 at 10:06,
        // which gives 09:09.
        const qint64 now = Local(2016, 10, 5, 10, 7, 40);
        const auto at =
            QDateTime::fromSecsSinceEpoch(IntervalStart(now, Profile(profile), quint32(record)));
        // RowDateText gives day and month, RowTimeText hours to seconds, and FullDateText day and
        // month with the year appended.
        QCOMPARE(RowDateText(at), date);
        QCOMPARE(RowTimeText(at), time);
        QCOMPARE(FullDateText(at), date + ".2016");
    }

    // The reading goes on while the interval starts at or after the clearing; in standard
    // time only while it starts an hour after it or later.
    void thirtyMinuteEndRule_data() {
        // The July and January instants stand for summer and standard time in the local zone; in
        // standard time an interval must start at least 3600 s after the clearing, so 1800 s after
        // it and the clearing itself both end the reading.
        QTest::addColumn<qint64>("t");
        QTest::addColumn<qint64>("clear");
        QTest::addColumn<bool>("goesOn");
        const qint64 summer = Local(2016, 7, 5, 8, 0, 0);
        const qint64 winter = Local(2016, 1, 5, 8, 0, 0);
        QTest::newRow("summer, at the clearing") << summer << summer << true;
        QTest::newRow("summer, before it") << summer - 1800 << summer << false;
        QTest::newRow("winter, an hour after") << winter + 3600 << winter << true;
        QTest::newRow("winter, half an hour after") << winter + 1800 << winter << false;
        QTest::newRow("winter, at the clearing") << winter << winter << false;
    }
    void thirtyMinuteEndRule() {
        QFETCH(qint64, t);
        QFETCH(qint64, clear);
        QFETCH(bool, goesOn);
        QCOMPARE(ThirtyMinuteGoesOn(t, clear), goesOn);
    }

    // Without a clearing time every instant goes on; 86400 × 365 × 100 is 3,153,600,000, beyond a
    // 32-bit int, hence the LL on the first factor.
    void noClearingTimeNoLowerBound() {
        QVERIFY(ThirtyMinuteGoesOn(0, std::nullopt));
        QVERIFY(ThirtyMinuteGoesOn(-86400LL * 365 * 100, std::nullopt));
    }

    // A header at least as wide as its column is drawn in two lines, split at the first space.
    void headerLines_data() {
        // With extra 1 the header stays on one line; at 0 or below it splits at the first space
        // only ("a b c" gives "a" and "b c"), and a header without a space stays whole however
        // narrow the column.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("extra"); // column width minus text width
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("fits") << "А +" << 1 << QStringList{"А +"};
        QTest::newRow("exactly as wide") << "А +" << 0 << QStringList{"А", "+"};
        QTest::newRow("wider") << "Дата очистки" << -10 << QStringList{"Дата", "очистки"};
        QTest::newRow("first space only") << "a b c" << -1 << QStringList{"a", "b c"};
        QTest::newRow("no space") << "Примечание" << -20 << QStringList{"Примечание"};
    }
    void headerLines() {
        QFETCH(QString, text);
        QFETCH(int, extra);
        QFETCH(QStringList, lines);
        // Column widths come from the same default-font metrics as the text width, so the rows
        // hold on any font.
        const QFontMetrics fm{QFont()};
        QCOMPARE(ProfileGrid::HeaderLines(text, fm, fm.horizontalAdvance(text) + extra), lines);
    }
};

// The caller owns the returned test object.
QObject* MakeEnergyFormatTest() {
    return new EnergyFormatTest;
}

#include "test_energyformat.moc"
