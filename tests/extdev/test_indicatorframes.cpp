// The external indicator's frames byte for byte, and the reading of its reply.
#include "frames.h"
#include "indicatorframes.h"

#include <QTest>

using namespace tarvik;

namespace {

// Lines Ia 120/0, P 120/-120, F 100/0, four-wire.
const QByteArray ExampleWrite =
    Hex("03 00 E0 03 00 00 80 3F 00 00 80 BF 9A 99 99 3F 00 00 00 00 15 00 00 80 3F 00 00 80 BF "
        "9A 99 99 3F 9A 99 99 BF 19 00 00 80 3F 00 00 80 BF 00 00 80 3F 00 00 00 00 00 00 80 3F "
        "00 00 80 3F 01 B3 56");

// Each line is parameter, upper percent and lower percent; scheme 1 is four-wire, and these
// settings build ExampleWrite.
IndicatorSettings Example() {
    IndicatorSettings s;
    s.lines = {{{3, 120, 0}, {21, 120, -120}, {25, 100, 0}}};
    s.scheme = 1;
    return s;
}

} // namespace

class IndicatorFramesTest : public QObject {
    Q_OBJECT

private slots:
    void readRequest() { QCOMPARE(IndicatorReadRequest(), Hex("03 00 F0 81 84")); }

    void writeRequest_data() {
        QTest::addColumn<IndicatorSettings>("settings");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("example") << Example() << ExampleWrite;

        // No selection on line 3 (255), a decimal setpoint (12.5 % is 0.125), three-wire.
        IndicatorSettings s = Example();
        s.lines[2] = {255, 12.5, -0.5};
        s.scheme = 0;
        QByteArray frame = ExampleWrite.left(37);
        frame += Hex("FF 00 00 80 3F 00 00 80 BF 00 00 00 3E 0A D7 A3 BB");
        frame += Hex("00 00 80 3F 00 00 80 3F 00");
        QTest::newRow("no selection, decimals, three-wire") << s << WithCrc(frame);
    }
    void writeRequest() {
        QFETCH(IndicatorSettings, settings);
        QFETCH(QByteArray, frame);
        const QByteArray built = IndicatorWriteRequest(settings);
        // 63 bytes of body plus the 2 bytes WithCrc appends.
        QCOMPARE(built.size(), 65);
        // Comparing as hex text makes a failure show the differing bytes.
        QCOMPARE(built.toHex(' '), frame.toHex(' '));
    }

    // The reply has the write request's layout; only its header differs.
    void readReply() {
        // Dropping the CRC and setting byte 2 to 0xF0 turns the write frame into a reply, as
        // IndicatorBench::ReadReply does.
        QByteArray reply = ExampleWrite.left(63);
        reply[2] = char(0xF0);
        reply.replace(20 + 9, 4, Hex("9A 99 B9 3F")); // line 2, upper: 1.45
        // Byte 62 is the scheme byte, so the parsed scheme must read 0.
        reply[62] = 0;
        const auto s = ParseIndicatorReply(WithCrc(reply));
        QVERIFY(s);
        QCOMPARE(s->scheme, quint8(0));
        QCOMPARE(s->lines[0].parameter, quint8(3));
        QCOMPARE(s->lines[1].parameter, quint8(21));
        QCOMPARE(s->lines[2].parameter, quint8(25));
        // The percent comes from a float, so it is rounded before comparing.
        QCOMPARE(qRound(s->lines[0].upperPercent), 120);
        QCOMPARE(qRound(s->lines[1].upperPercent), 145);
        QCOMPARE(qRound(s->lines[1].lowerPercent), -120);
        QCOMPARE(qRound(s->lines[2].upperPercent), 100);

        // A reply one byte short must not parse.
        QVERIFY(!ParseIndicatorReply(WithCrc(reply).left(64)));
    }
};

QObject* MakeIndicatorFramesTest() {
    return new IndicatorFramesTest;
}

#include "test_indicatorframes.moc"
