// Register and float decoding, the no-information marker and the value formats, under the C and
// the Russian number formats.
#include "decode.h"
#include "frames.h"

#include <QLocale>
#include <QTest>
#include <cmath>

using namespace tarvik;

namespace {

// The exact text the decoder is expected to give for a pair that carries the marker or lies
// outside the block; rows compare against it literally under both locales.
const QString NoInfoText = QStringLiteral("нет информ.");

// The two number formats the tests pin: C ("1,234.500") and Russian ("1 234,500" with a
// no-break space between the groups).
const QLocale Locales[] = {QLocale::c(), QLocale(QLocale::Russian, QLocale::Russia)};

// Adds one row per locale; `c` and `ru` are the texts expected under each.
template <typename... Columns>
void AddLocaleRows(const char* name, const QString& c, const QString& ru, Columns... columns) {
    // Each call adds exactly two rows, C first and then Russian, in the order of Locales.
    for (const QLocale& locale : Locales) {
        // The language picks the expected text and the row's prefix, so a call named "thousands"
        // yields the rows "C thousands" and "ru thousands".
        const bool russian = locale.language() == QLocale::Russian;
        ((QTest::addRow("%s %s", russian ? "ru" : "C", name) << locale << (russian ? ru : c))
         << ... << columns);
    }
}

} // namespace

// Data-driven slots set the default locale per row, and cleanup puts the C locale back after each
// one.
class DecodeTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs cleanup after every test function, so a Russian default set by one row cannot
    // leak into later functions or into the other test classes in the same executable.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // The column order must match what AddLocaleRows streams: locale and text first, then block,
    // pair, code, value and noInfo from the variadic arguments.
    void registerPairs_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<int>("pair");
        QTest::addColumn<int>("code");
        QTest::addColumn<float>("value");
        QTest::addColumn<bool>("noInfo");

        const QByteArray v220 = Hex("43 5C 80 00");
        const QByteArray marker = Hex("FF FF FF FF");
        // The code picks the format: 220.5 gives "220.500" with code 3 and "220.5000" with code 4,
        // while code 7 gives the short form "0.5".
        AddLocaleRows("220.5 code 3", "220.500", "220,500", v220, 0, 3, 220.5f, false);
        AddLocaleRows("220.5 code 4", "220.5000", "220,5000", v220, 0, 4, 220.5f, false);
        // A marker always decodes to 0 with the flag set and formats as NoInfoText whatever the
        // code, 7 included.
        AddLocaleRows("marker code 3", NoInfoText, NoInfoText, marker, 0, 3, 0.0f, true);
        AddLocaleRows("marker code 4", NoInfoText, NoInfoText, marker, 0, 4, 0.0f, true);
        AddLocaleRows("marker code 7", NoInfoText, NoInfoText, marker, 0, 7, 0.0f, true);
        AddLocaleRows("0.5 code 4", "0.5000", "0,5000", Hex("3F 00 00 00"), 0, 4, 0.5f, false);
        AddLocaleRows("0.5 code 7", "0.5", "0,5", Hex("3F 00 00 00"), 0, 7, 0.5f, false);
        AddLocaleRows("-1 code 3", "-1.000", "-1,000", Hex("BF 80 00 00"), 0, 3, -1.0f, false);
        AddLocaleRows("thousands", "1,234.500", QStringLiteral("1\u00A0234,500"),
                      Hex("44 9A 50 00"), 0, 3, 1234.5f, false);
        AddLocaleRows("millions", "-1,234,567.0000", QStringLiteral("-1\u00A0234\u00A0567,0000"),
                      Hex("C9 96 B4 38"), 0, 4, -1234567.0f, false);
        // A single is widened as received: 0.1f is 0.100000001..., not 0.0999...
        AddLocaleRows("0.1 received as a single", "0.1000", "0,1000", Hex("3D CC CC CD"), 0, 4,
                      0.1f, false);
        AddLocaleRows("negative that rounds to zero", "0.000", "0,000", Hex("B8 D1 B7 17"), 0, 3,
                      -0.0001f, false);
        AddLocaleRows("negative zero", "0.000", "0,000", Hex("80 00 00 00"), 0, 3, -0.0f, false);
        AddLocaleRows("second pair", "0.5000", "0,5000", v220 + Hex("3F 00 00 00"), 1, 4, 0.5f,
                      false);
        // A block cut short must never be read past its end: no value, so no information.
        AddLocaleRows("pair cut short", NoInfoText, NoInfoText, Hex("43 5C 80"), 0, 3, 0.0f, true);
        // Pair 1 needs bytes 4 to 7 of a four-byte block, so it yields 0 with the flag set, like
        // the empty block and the largest quint16 index below.
        AddLocaleRows("pair beyond the block", NoInfoText, NoInfoText, v220, 1, 3, 0.0f, true);
        AddLocaleRows("empty block", NoInfoText, NoInfoText, QByteArray(), 0, 3, 0.0f, true);
        AddLocaleRows("last pair index", NoInfoText, NoInfoText, v220, 0xFFFF, 3, 0.0f, true);
    }
    void registerPairs() {
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        QFETCH(QByteArray, block);
        QFETCH(int, pair);
        QFETCH(int, code);
        QFETCH(float, value);
        QFETCH(bool, noInfo);
        QLocale::setDefault(locale);

        RegisterDecoder d;
        // Every read sets the flag, whatever the pair before left in it.
        d.GetRegisterFloat(noInfo ? Hex("43 5C 80 00") : Hex("FF FF FF FF"), 0);
        // The priming pair is the opposite of the expected outcome, so this check confirms that
        // the flag starts out wrong for the read under test.
        QCOMPARE(d.noInfo(), !noInfo);
        const float got = d.GetRegisterFloat(block, quint16(pair));
        QCOMPARE(got, value);
        // A plain float comparison treats -0.0 and 0.0 as equal, so the sign is compared
        // separately.
        QCOMPARE(std::signbit(got), std::signbit(value));
        QCOMPARE(d.noInfo(), noInfo);
        // FormatValue reads the decoder's flag as left by the read just above; that flag decides
        // whether NoInfoText comes back.
        QCOMPARE(d.FormatValue(quint16(code), got), text);
    }

    // FF FF FF FE is a NaN pattern, not the marker: it passes through as read.
    void nanIsNotTheMarker() {
        RegisterDecoder d;
        d.GetRegisterFloat(Hex("FF FF FF FF"), 0);
        const float got = d.GetRegisterFloat(Hex("FF FF FF FE"), 0);
        QVERIFY(std::isnan(got));
        QVERIFY(!d.noInfo());
        QVERIFY(d.FormatValue(3, got) != NoInfoText);
    }

    // The flag describes the pair read last: a marker, then an ordinary pair formats normally.
    void markerThenOrdinaryPair_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        // An empty name gives the rows "C " and "ru ", with only the expected texts.
        AddLocaleRows("", "220.500", "220,500");
    }
    void markerThenOrdinaryPair() {
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        QLocale::setDefault(locale);

        // Pair 0 is the marker and pair 1 is 220.5, so the second read must clear the flag set by
        // the first.
        const QByteArray block = Hex("FF FF FF FF 43 5C 80 00");
        RegisterDecoder d;
        const float first = d.GetRegisterFloat(block, 0);
        QCOMPARE(d.FormatValue(3, first), NoInfoText);
        const float second = d.GetRegisterFloat(block, 1);
        QVERIFY(!d.noInfo());
        QCOMPARE(d.FormatValue(3, second), text);
    }

    void formatNumber_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<bool>("grouping");
        // With two decimals, 12345.678 rounds to .68, and grouping adds the locale's separator: a
        // comma in C, a no-break space in Russian.
        AddLocaleRows("grouped", "12,345.68", QStringLiteral("12\u00A0345,68"), 12345.678, 2, true);
        AddLocaleRows("not grouped", "12345.68", "12345,68", 12345.678, 2, false);
        // Zero decimals print no decimal separator in either locale.
        AddLocaleRows("no decimals", "-7", "-7", -7.0, 0, true);
    }
    void formatNumber() {
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(bool, grouping);
        QLocale::setDefault(locale);
        QCOMPARE(FormatNumber(value, decimals, grouping), text);
    }

    void registers_data() {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("value");
        // Registers are read high byte first: 01 2C is 0x012C, or 300.
        QTest::newRow("01 2C") << Hex("01 2C") << 0 << 300;
        QTest::newRow("FF FF") << Hex("FF FF") << 0 << 65535;
        // Index 1 reads bytes 2 and 3, and 0x8002 comes back unsigned as 32770.
        QTest::newRow("second register") << Hex("00 01 80 02") << 1 << 0x8002;
        // A register that is short or beyond the block reads as 0.
        QTest::newRow("register cut short") << Hex("00 01 80") << 1 << 0;
        QTest::newRow("beyond the block") << Hex("00 01") << 1 << 0;
        QTest::newRow("last index") << Hex("00 01") << 0xFFFF << 0;
    }
    void registers() {
        QFETCH(QByteArray, block);
        QFETCH(int, index);
        QFETCH(int, value);
        QCOMPARE(int(GetRegister(block, quint16(index))), value);
    }

    void swapWord() {
        // The two bytes of the word trade places.
        QCOMPARE(SwapWord(0x2C01), quint16(0x012C));
        QCOMPARE(SwapWord(0x00FF), quint16(0xFF00));
    }

    void padTwoDigits_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("padded");
        // An empty text gets one leading zero, giving "0"; a single digit gets one too, and two or
        // more digits stay as they are.
        QTest::newRow("empty") << ""
                               << "0";
        QTest::newRow("one digit") << "5"
                                   << "05";
        QTest::newRow("two digits") << "12"
                                    << "12";
        QTest::newRow("three digits") << "123"
                                      << "123";
    }
    void padTwoDigits() {
        QFETCH(QString, text);
        QFETCH(QString, padded);
        QCOMPARE(PadTwoDigits(text), padded);
    }
};

// main passes this factory to RunTests, which runs the class alongside the other measurement
// tests.
QObject* MakeDecodeTest() {
    return new DecodeTest;
}

#include "test_decode.moc"
