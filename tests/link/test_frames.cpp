// Request frames byte for byte, the CRC, the preset step records and the senders' bookkeeping.
#include "convert.h"
#include "fakeserialport.h"
#include "frames.h"
#include "modbuslink.h"

#include <QTest>

#include <limits>

using namespace tarvik;

// Each sender case builds a link over a fake serial port with the address text fixed to "1" and a
// fixed clock, calls one sender, and then checks the bytes written along with the link's state.
// The remaining slots check the CRC, the byte count of long block writes, number parsing and the
// timer on their own.
class FramesTest : public QObject {
    Q_OBJECT

private slots:
    // Expected CRCs are listed in the order they follow the body in a frame. The empty body gives
    // FF FF because no byte changes the starting value of the Modbus CRC.
    void crc_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("crc");
        QTest::newRow("read 10 registers") << Hex("01 03 00 00 00 0A") << Hex("C5 CD");
        QTest::newRow("measurement block") << Hex("01 03 00 00 00 3E") << Hex("C4 1A");
        QTest::newRow("exception reply") << Hex("01 83 02") << Hex("C0 F1");
        QTest::newRow("empty") << QByteArray() << Hex("FF FF");
    }
    void crc() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, crc);
        const quint16 value = ModbusCrc16(body);
        // The high byte of the returned value must match the first CRC byte, so the value's byte
        // order is frame order, not wire little-endian.
        QCOMPARE(quint8(value >> 8), quint8(crc[0]));
        QCOMPARE(quint8(value & 0xFF), quint8(crc[1]));
        // An intact frame checks to zero with its own CRC.
        QCOMPARE(ModbusCrc16(body + crc), quint16(0));
    }

    // sender selects the call in the switch below, and expected is the reply length the link
    // should wait for. stamps says whether requestSentAt takes the clock's time, and counts says
    // whether requestCount becomes 1.
    void senders_data() {
        QTest::addColumn<int>("sender");
        QTest::addColumn<InquiryRecord>("record");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("stamps");
        QTest::addColumn<bool>("counts");

        InquiryRecord measure;
        measure.Address = 1;
        measure.RegisterCount = 62;
        // 129 is 5 bytes (address, function, byte count, two CRC bytes) plus 2 per register: 5 +
        // 62 * 2.
        measure.ExpectedLength = 129;
        QTest::newRow("SendInquiry")
            << 0 << measure << Hex("01 03 00 00 00 3E C4 1A") << 129 << true << true;

        // No Address is set here, yet the frame starts with 01: this sender takes the address from
        // the address text. Register 528 is 0x0210, and 7 is 5 + 2 for a single register.
        InquiryRecord read03;
        read03.StartRegister = 528;
        read03.RegisterCount = 1;
        read03.ExpectedLength = 7;
        QTest::newRow("SendInquiryRead03")
            << 1 << read03 << WithCrc(Hex("01 03 02 10 00 01")) << 7 << false << false;

        InquiryRecord write06;
        write06.Address = 1;
        write06.StartRegister = 516;
        write06.Value16 = 3;
        write06.ExpectedLength = 99; // ignored: a write is always answered with 8 bytes
        QTest::newRow("SendInquiryWrite06")
            << 2 << write06 << Hex("01 06 02 04 00 03 89 B2") << 8 << false << false;
        // The sequential variant writes the same frame and expects the same reply length.
        QTest::newRow("SendInquiryWrite06Seq")
            << 3 << write06 << Hex("01 06 02 04 00 03 89 B2") << 8 << false << false;

        InquiryRecord write16long;
        write16long.StartRegister = 2048;
        write16long.RegisterCount = 2;
        // The 32-bit value goes out high word first, 41 20 then 00 00, after start 2048 (0x0800),
        // count 2 and byte count 4.
        write16long.Value32 = 0x41200000; // 10.0f
        QTest::newRow("SendInquiryWrite16Long")
            << 4 << write16long << Hex("01 10 08 00 00 02 04 41 20 00 00 81 99") << 8 << false
            << false;

        // The array is static because the record only holds a pointer to it, and the record is
        // copied into test data that outlives this function.
        static const quint16 words[] = {0x0102, 0xA0B0, 0x00FF};
        InquiryRecord write16;
        write16.StartRegister = 1024;
        write16.RegisterCount = 3;
        write16.Words = words;
        QTest::newRow("SendInquiryWrite16")
            << 5 << write16 << WithCrc(Hex("01 10 04 00 00 03 06 01 02 A0 B0 00 FF")) << 8 << true
            << false;

        InquiryRecord read20;
        read20.FileNumber = 0;
        read20.RecordNumber = 5;
        read20.RecordCount = 10;
        read20.ExpectedLength = 85;
        QTest::newRow("SendInquiryRead20")
            << 6 << read20 << Hex("01 14 0C 00 00 00 05 00 50 DB A2") << 85 << false << false;
    }
    void senders() {
        QFETCH(int, sender);
        QFETCH(InquiryRecord, record);
        QFETCH(QByteArray, frame);
        QFETCH(int, expected);
        QFETCH(bool, stamps);
        QFETCH(bool, counts);

        FakeSerialPort port;
        RecordingMessages messages;
        ModbusLink link(port, messages);
        link.setAddressText([] { return QStringLiteral("1"); });
        // A fixed clock lets requestSentAt be compared exactly; rows with stamps false must leave
        // it different from this time.
        const QDateTime at(QDate(2026, 12, 11), QTime(10, 0, 0, 250));
        link.setClock([at] { return at; });
        // Kind is overwritten on every row so that inquiryKind can be checked the same way for all
        // senders.
        record.Kind = Request::SettingsWrite;

        switch (sender) {
        case 0:
            link.SendInquiry(record);
            break;
        case 1:
            link.SendInquiryRead03(record);
            break;
        case 2:
            link.SendInquiryWrite06(record);
            break;
        case 3:
            link.SendInquiryWrite06Seq(record);
            break;
        case 4:
            link.SendInquiryWrite16Long(record);
            break;
        case 5:
            link.SendInquiryWrite16(record);
            break;
        case 6:
            link.SendInquiryRead20(record);
            break;
        }

        // Each sender must write exactly one frame, nothing more.
        QCOMPARE(port.written, QList<QByteArray>{frame});
        QCOMPARE(link.lastFrameSent().toByteArray(), frame);
        QCOMPARE(link.inquiryKind(), Request::SettingsWrite);
        QCOMPARE(int(link.expectedReplyLength()), expected);
        QVERIFY(link.awaitingReply());
        QVERIFY(link.TimerWaitAnsw().enabled());
        QCOMPARE(link.requestSentAt() == at, stamps);
        QCOMPARE(link.requestCount(), quint16(counts ? 1 : 0));
    }

    // 200 registers carry 400 data bytes, too many for the 8-bit byte-count field: it keeps 400
    // mod 256 = 144. The frame still holds all the data, 7 header bytes + 400 + 2 CRC bytes, and
    // it still checks to zero.
    void write16ByteCountKeptToEightBits() {
        std::vector<quint16> words(200, 0x1234);
        InquiryRecord r;
        r.RegisterCount = 200;
        r.Words = words.data();
        const QByteArray f = FrameWrite16(1, r);
        QCOMPARE(f.size(), 9 + 400);
        QCOMPARE(quint8(f[6]), quint8(144));
        QCOMPARE(ModbusCrc16(f), quint16(0));
    }

    // "1x" is not a whole number, so the sender writes nothing, does not wait for a reply and
    // records a single error message.
    void addressFromEditThatIsNotANumber() {
        FakeSerialPort port;
        RecordingMessages messages;
        ModbusLink link(port, messages);
        link.setAddressText([] { return QStringLiteral("1x"); });
        InquiryRecord r;
        r.Kind = Request::RatiosRead;
        link.SendInquiryRead03(r);
        QVERIFY(port.written.isEmpty());
        QVERIFY(!link.awaitingReply());
        QCOMPARE(link.inquiryKind(), Request::RatiosRead); // set before the frame was built
        QCOMPARE(messages.entries.size(), 1);
        QCOMPARE(messages.entries[0].kind, RecordingMessages::Entry::Error);
    }

    // Accepted forms are surrounding blanks, a leading minus, and hex written with $ or 0x. A
    // value of 2^32 is refused as well as text that is not a whole number.
    void strToInt_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "247" << true << 247;
        QTest::newRow("blanks") << "  12 " << true << 12;
        QTest::newRow("negative") << "-5" << true << -5;
        QTest::newRow("hex dollar") << "$1F" << true << 31;
        QTest::newRow("hex 0x") << "0x10" << true << 16;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("letters") << "abc" << false << 0;
        QTest::newRow("decimal point") << "1.5" << false << 0;
        QTest::newRow("double sign") << "--5" << false << 0;
        QTest::newRow("too large") << "4294967296" << false << 0;
    }
    void strToInt() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        const auto v = StrToInt(text);
        QCOMPARE(v.has_value(), ok);
        if (ok) QCOMPARE(*v, value);
    }

    // A whole number of any size, for the settings whose range it is checked against: one too
    // big for an int is out of range, not "no number".
    void wholeNumberValue_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("value");
        QTest::newRow("plain") << "17" << true << qint64(17);
        QTest::newRow("beyond an int") << "4294967297" << true << qint64(4294967297);
        // Values past the 64-bit range, in decimal or hex, are clamped to the nearest limit
        // instead of failing. Only malformed text, such as a doubled prefix, a blank after the
        // sign or a bare sign, gives no value.
        QTest::newRow("beyond 64 bits")
            << " 99999999999999999999999 " << true << std::numeric_limits<qint64>::max();
        QTest::newRow("below 64 bits")
            << "-99999999999999999999999" << true << std::numeric_limits<qint64>::min();
        QTest::newRow("hex beyond 64 bits")
            << "$1FFFFFFFFFFFFFFFF" << true << std::numeric_limits<qint64>::max();
        QTest::newRow("twice hex") << "0x0x5" << false << qint64(0);
        QTest::newRow("blank after the sign") << "- 5" << false << qint64(0);
        QTest::newRow("sign only") << "-" << false << qint64(0);
    }
    void wholeNumberValue() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        const std::optional<qint64> v = WholeNumberValue(text);
        QCOMPARE(v.has_value(), ok);
        // QTEST compares the parsed value against the row's "value" column without a separate
        // fetch.
        if (ok) QTEST(*v, "value");
    }

    // enabled and ticking are separate: a timer ticks only while it is enabled and its interval is
    // nonzero. Setting a nonzero interval again resumes ticking without enabling it anew.
    void timerSemantics() {
        Timer t(nullptr, 1000, false);
        t.setEnabled(true);
        QVERIFY(t.ticking());
        t.setInterval(0); // enabled, but an interval of 0 gives no ticks
        QVERIFY(t.enabled());
        QVERIFY(!t.ticking());
        t.setInterval(100);
        QVERIFY(t.ticking());
    }
};

// The runner in main receives a new object from this factory for each run.
QObject* MakeFramesTest() {
    return new FramesTest;
}

#include "test_frames.moc"
