// How the settings registers read and write: speeds, texts, the device number, the transformer
// values with the full-scale values, the nominal voltages, and the step records.
#include "decode.h"
#include "frames.h"
#include "paramcodes.h"
#include "steprecords.h"

#include <QLocale>
#include <QTest>

namespace tarvik {

// A Qt Test object: each private slot runs as one test, and a slot ending in _data fills the table
// of rows that the slot of the same name reads with QFETCH, once per row.
class CodesTest : public QObject {
    Q_OBJECT

private slots:
    void baudIndexOfRate_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("index"); // -1: not a rate of the table
        QTest::newRow("1200") << 1200 << 0;
        QTest::newRow("9600") << 9600 << 3;
        QTest::newRow("57600") << 57600 << 6;
        // 115200 does not fit 16 bits, so quint16 keeps 115200 − 65536 = 49664, and the table is
        // matched on that value, giving index 7.
        QTest::newRow("115200 cut to 16 bits") << 49664 << 7;
        QTest::newRow("600") << 600 << -1;
        QTest::newRow("an index, not a rate") << 3 << -1;
        QTest::newRow("0") << 0 << -1;
    }
    void baudIndexOfRate() {
        QFETCH(int, rate);
        QFETCH(int, index);
        // An empty result from BaudIndexOfRate becomes -1, so rates outside the table compare with
        // the -1 rows.
        QCOMPARE(BaudIndexOfRate(quint16(rate)).value_or(-1), index);
    }

    // Per these rows, 0 gives the four-wire scheme and the first version text; every other value
    // up to 65535 gives three-wire and the second text.
    void texts_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("version");
        QTest::newRow("0") << 0 << "четырехпроводная"
                           << "Тарвик";
        QTest::newRow("1") << 1 << "трехпроводная"
                           << "Tarvik";
        QTest::newRow("2") << 2 << "трехпроводная"
                           << "Tarvik";
        QTest::newRow("65535") << 65535 << "трехпроводная"
                               << "Tarvik";
    }
    void texts() {
        QFETCH(int, value);
        QFETCH(QString, scheme);
        QFETCH(QString, version);
        QCOMPARE(SchemeText(quint16(value)), scheme);
        QCOMPARE(DeviceVersionText(quint16(value)), version);
    }

    // The write splits the number the way the read-out composes it, so it survives a round trip.
    void deviceNumber_data() {
        QTest::addColumn<qint64>("number");
        QTest::addColumn<int>("r520");
        QTest::addColumn<int>("r522");
        // The rows split the number at 10000: 123456 gives 3456 in register 520 and 12 in register
        // 522, and DeviceNumber must join them back into 123456.
        QTest::newRow("123456") << qint64(123456) << 3456 << 12;
        QTest::newRow("0") << qint64(0) << 0 << 0;
        QTest::newRow("9999") << qint64(9999) << 9999 << 0;
        QTest::newRow("10000") << qint64(10000) << 0 << 1;
        // 65535 × 10000 + 9999 = 655359999, the largest number the two registers can hold.
        QTest::newRow("largest the registers hold") << qint64(655359999) << 9999 << 65535;
    }
    void deviceNumber() {
        QFETCH(qint64, number);
        QFETCH(int, r520);
        QFETCH(int, r522);
        const auto words = SplitDeviceNumber(number);
        QVERIFY(words);
        QCOMPARE(int(words->register520), r520);
        QCOMPARE(int(words->register522), r522);
        QCOMPARE(qint64(DeviceNumber(words->register520, words->register522)), number);
    }
    void deviceNumberBeyondTheRegisters() {
        QVERIFY(!SplitDeviceNumber(-1));
        // A negative number, and the number one past the largest held, give an empty result rather
        // than wrapped registers.
        QVERIFY(!SplitDeviceNumber(655360000));
    }

    void snapToNominal_data() {
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("10010 near 10000") << 10010.0f << "10000";
        QTest::newRow("10030 outside") << 10030.0f << "10030";
        QTest::newRow("400 has no window") << 400.0f << "400";
        QTest::newRow("100.1") << 100.1f << "100";
        QTest::newRow("bound excluded") << 5988.0f << "5988";
        // Values outside any window are rounded to a whole number, so 99.7 and 123.6 become 100
        // and 124.
        QTest::newRow("99.7") << 99.7f << "100"; // rounded as a whole number
        QTest::newRow("15750 window") << 15760.0f << "15750";
        QTest::newRow("500 kV") << 500900.0f << "500000";
        QTest::newRow("rounded") << 123.6f << "124";
    }
    void snapToNominal() {
        QFETCH(float, value);
        QFETCH(QString, text);
        QCOMPARE(SnapToNominal(value), text);
    }

    void derivedRanges_data() {
        QTest::addColumn<bool>("threeWire");
        QTest::addColumn<double>("phase");
        QTest::addColumn<double>("total");
        QTest::newRow("three-wire") << true << 65000.0 << 65000.0 * 1.7321;
        // Expected totals: three-wire is the phase value × 1.7321 ≈ 112586.5, four-wire is three
        // phases, 3 × 65000.
        QTest::newRow("four-wire") << false << 65000.0 << 195000.0;
    }
    void derivedRanges() {
        QFETCH(bool, threeWire);
        QFETCH(double, phase);
        QFETCH(double, total);
        SchemeState s;
        s.ThreeWire = threeWire ? 1 : 0;
        s.FullScaleU = 13000;
        s.FullScaleI = 6.5f;
        s.ComputeDerivedRanges();
        // QVERIFY2 prints the computed value on failure; the tolerances are 0.01 for the phase
        // value and 0.1 for the total.
        QVERIFY2(qAbs(s.FullScalePPhase - phase) < 0.01,
                 qPrintable(QString::number(s.FullScalePPhase)));
        QVERIFY2(qAbs(s.FullScalePTotal - total) < 0.1,
                 qPrintable(QString::number(s.FullScalePTotal)));
    }

    // Floats upper register first; the no-information marker reads as 0.
    void transformerValues() {
        RegisterDecoder decoder;
        const QByteArray block = Hex("43 02 00 00  42 C8 00 00  FF FF FF FF  40 A0 00 00");
        // The block holds four register pairs, read in order as primaryU, secondaryU, primaryI and
        // secondaryI.
        const TransformerValues v = DecodeTransformerValues(block, decoder);
        QCOMPARE(v.primaryU, 130.0f);
        QCOMPARE(v.secondaryU, 100.0f);
        QCOMPARE(v.primaryI, 0.0f);
        QCOMPARE(v.secondaryI, 5.0f);
    }

    void textToNumberUsesTheRegionalSeparator() {
        // setDefault is process-wide, so the C locale is set back at the end to keep later tests
        // from parsing with a comma.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        QCOMPARE(TextToNumber(QStringLiteral("6,5")).value_or(-1), 6.5);
        // Under this locale a space used as a group separator makes the text invalid, and empty
        // text gives no number.
        QVERIFY(!TextToNumber(QStringLiteral("10 000")));
        QVERIFY(!TextToNumber(QString()));
        QLocale::setDefault(QLocale::c());
        // Under the C locale, surrounding spaces are accepted.
        QCOMPARE(TextToNumber(QStringLiteral(" 10000 ")).value_or(-1), 10000.0);
        QVERIFY(!TextToNumber(QStringLiteral("abc")));
    }

    void stepRecords() {
        StepRecords s;
        InitInquiryRecords(s);
        struct Row {
            const InquiryRecord& r;
            int start, count, expected, kind;
        };
        // Each row holds a reference, so the values checked are the ones InitInquiryRecords put
        // into s. For reads, ExpectedLength is 2 × count + 5, the length of a Modbus function 03
        // reply: 62 registers give 129, 8 give 21 and 1 gives 7. Write records expect 0.
        const Row rows[] = {
            {s.LinkUpRatiosStep, 2048, 8, 21, 27},
            {s.ReadRatiosStep, 2048, 8, 21, 28},
            {s.LinkUpSchemeStep, 528, 1, 7, 29},
            {s.ReadSchemeStep, 528, 1, 7, 31},
            {s.CurrentOutputsStartStep, 534, 1, 7, 33},
            {s.MeasuredCurrentStep, 0, 2, 0, 15},
            {s.MetrologyPollStep, 0, 62, 129, 32},
            {s.CurrentOutputsPollStep, 532, 1, 7, 34},
            {s.CurrentMethodStep, 546, 1, 7, 30},
            {s.MetrologyWriteStep, 1792, 2, 0, 14},
            {s.RatioWriteStep, 0, 8, 0, 0},
            {s.CommandStep, 0, 2, 0, 40},
            {s.CurrentTrimStep, 0, 2, 0, 36},
            {s.CurrentModeStep, 0, 2, 0, 36},
            {s.CurrentRangeStep, 766, 2, 0, 35},
        };
        for (const Row& row : rows) {
            // The casts to int put both sides of QCOMPARE in one type and print mismatches as
            // numbers.
            QCOMPARE(int(row.r.StartRegister), row.start);
            QCOMPARE(int(row.r.RegisterCount), row.count);
            QCOMPARE(int(row.r.ExpectedLength), row.expected);
            QCOMPARE(int(row.r.Kind), row.kind);
        }
    }
};

// The class is declared only in this file, and a caller reaches it through this function, which
// builds it on the heap.
QObject* MakeCodesTest() {
    return new CodesTest;
}

} // namespace tarvik

#include "test_codes.moc"
