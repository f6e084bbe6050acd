// The check of a reply against its request, byte for byte: what is taken as the answer, and
// why anything else is not.
#include "frames.h"
#include "replycheck.h"

#include <QTest>

using namespace tarvik;

namespace {

// A profile reply of the transducer to a read of 10 records: it announces `announced` records
// (byte 3 = 16 x that + 1) and holds `held`.
QByteArray ProfileReply(int announced, int held) {
    // Address 1, function 0x14, two bytes derived from announced, a byte 6, then 18 bytes per held
    // record, plus the CRC. With 10 held the frame is 5 + 180 + 2 = 187 bytes, the length
    // replyLengths expects. With 9 held it is 169, the length the "holds nine" row reports.
    QByteArray body = Hex("01 14");
    body.append(char(16 * announced + 2));
    body.append(char(16 * announced + 1));
    body.append(char(0x06));
    body.append(QByteArray(18 * held, '\x11'));
    return WithCrc(body);
}

// 3 header bytes, 60 data bytes and 2 CRC bytes make 65, the own length the indicator rows give.
QByteArray IndicatorSettings() {
    return WithCrc(Hex("03 00 F0") + QByteArray(60, '\x01'));
}

// Inverts every bit of the last CRC byte. The length stays the same and only the CRC check can
// fail.
QByteArray Damaged(QByteArray frame) {
    frame[frame.size() - 1] = char(~frame[frame.size() - 1]);
    return frame;
}

} // namespace

class ReplyCheckTest : public QObject {
    Q_OBJECT

private slots:
    void verdicts_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("ownLength"); // 0: a Modbus request
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("verdict"); // empty: taken

        // A read of 2 registers, whose answer is 1 + 1 + 1 + 4 + 2 = 9 bytes. A count of 10 bytes,
        // or a tenth byte, is therefore rejected.
        const QByteArray read = WithCrc(Hex("01 03 00 00 00 02"));
        QTest::newRow("03 answer") << read << 0 << WithCrc(Hex("01 03 04 00 01 00 02")) << "";
        // Given raw with its own CRC bytes, the five-byte refusal is taken against this read.
        QTest::newRow("03 refused") << read << 0 << Hex("01 83 02 C0 F1") << "";
        QTest::newRow("another address")
            << read << 0 << WithCrc(Hex("02 03 04 00 01 00 02")) << "чужой адрес 2";
        QTest::newRow("another function")
            << read << 0 << WithCrc(Hex("01 04 04 00 01 00 02")) << "не та функция 04";
        QTest::newRow("another function refused")
            << read << 0 << WithCrc(Hex("01 84 02")) << "отказ по функции 04";
        QTest::newRow("function 0x80")
            << read << 0 << WithCrc(Hex("01 80 02")) << "отказ по функции 00";
        QTest::newRow("byte count of 5 registers")
            << read << 0 << WithCrc(Hex("01 03 0A") + QByteArray(10, '\0'))
            << "неверное число байт 10";
        QTest::newRow("longer than its byte count")
            << read << 0 << WithCrc(Hex("01 03 04 00 01 00 02 00")) << "неверная длина 10";
        QTest::newRow("refusal with a byte more")
            << read << 0 << WithCrc(Hex("01 83 02 00")) << "неверная длина 6";
        QTest::newRow("CRC") << read << 0 << Damaged(WithCrc(Hex("01 03 04 00 01 00 02")))
                             << "ошибка CRC";
        QTest::newRow("three bytes") << read << 0 << Hex("01 03 00") << "лишние байты";
        // 125 registers are the most a byte count can announce; 128 cannot be answered.
        QTest::newRow("03 of 128 registers") << WithCrc(Hex("01 03 00 00 00 80")) << 0
                                             << WithCrc(Hex("01 03 00")) << "неверное число байт 0";

        // A 06 write is answered by an exact echo. Any change in register or value, or an extra
        // byte, is rejected.
        const QByteArray write06 = Hex("01 06 02 04 00 03 89 B2");
        QTest::newRow("06 echo") << write06 << 0 << write06 << "";
        QTest::newRow("06 another value")
            << write06 << 0 << WithCrc(Hex("01 06 02 04 00 04")) << "ответ не повторяет запрос";
        QTest::newRow("06 another register")
            << write06 << 0 << WithCrc(Hex("01 06 02 06 00 03")) << "ответ не повторяет запрос";
        QTest::newRow("06 a byte more")
            << write06 << 0 << WithCrc(Hex("01 06 02 04 00 03 00")) << "неверная длина 9";

        // A 16 write is acknowledged by address, function, start and quantity, 6 bytes plus CRC, 8
        // in all. Both start and quantity must match the request.
        const QByteArray write16 = Hex("01 10 08 00 00 02 04 41 20 00 00 81 99");
        QTest::newRow("16 acknowledged") << write16 << 0 << WithCrc(Hex("01 10 08 00 00 02")) << "";
        QTest::newRow("16 another quantity")
            << write16 << 0 << WithCrc(Hex("01 10 08 00 00 03")) << "ответ не повторяет запрос";
        QTest::newRow("16 another start")
            << write16 << 0 << WithCrc(Hex("01 10 08 02 00 02")) << "ответ не повторяет запрос";
        QTest::newRow("16 refused") << write16 << 0 << WithCrc(Hex("01 90 02")) << "";

        // A profile request for 10 records. Its answer must announce exactly 10 and hold 10
        // records of 18 bytes.
        const QByteArray profile = Hex("01 14 0C 00 00 00 05 00 50 DB A2"); // 10 records
        QTest::newRow("20 ten records") << profile << 0 << ProfileReply(10, 10) << "";
        QTest::newRow("20 announces eleven")
            << profile << 0 << ProfileReply(11, 11) << "неверное число записей 11";
        QTest::newRow("20 holds nine")
            << profile << 0 << ProfileReply(10, 9) << "неверная длина 169";
        QTest::newRow("20 refused") << profile << 0 << WithCrc(Hex("01 94 02")) << "";

        // The external indicator: only the length and the CRC are its frame's own.
        const QByteArray indicatorRead = Hex("03 00 F0 81 84");
        QTest::newRow("indicator settings") << indicatorRead << 65 << IndicatorSettings() << "";
        QTest::newRow("indicator header not looked at")
            << indicatorRead << 65 << WithCrc(Hex("07 00 00") + QByteArray(60, '\x01')) << "";
        QTest::newRow("indicator acknowledgement to a read")
            << indicatorRead << 65 << WithCrc(Hex("03 00 E0 00")) << "неверная длина 6";
        QTest::newRow("indicator refused") << indicatorRead << 65 << WithCrc(Hex("03 83 01")) << "";
        QTest::newRow("refusal of another address to the indicator")
            << indicatorRead << 65 << WithCrc(Hex("05 83 01")) << "неверная длина 5";
        QTest::newRow("indicator frame with a refusal's function")
            << indicatorRead << 65 << WithCrc(Hex("03 90 F0") + QByteArray(60, '\x01'))
            << "отказ по функции 16";
        QTest::newRow("indicator damaged")
            << indicatorRead << 65 << Damaged(IndicatorSettings()) << "ошибка CRC";
    }
    // A nonzero own length selects the indicator layout, and zero selects Modbus. An empty verdict
    // text must always coincide with the reply being taken.
    void verdicts() {
        QFETCH(QByteArray, request);
        QFETCH(int, ownLength);
        QFETCH(QByteArray, reply);
        QFETCH(QString, verdict);
        const ReplyExpectation expected = ownLength > 0
                                              ? ReplyExpectation::OwnLayout(request, ownLength)
                                              : ReplyExpectation::Modbus(request);
        const ReplyVerdict v = CheckReply(expected, reply);
        QCOMPARE(v.text(), verdict);
        QCOMPARE(v.taken(), verdict.isEmpty());
    }

    // The length of the answer, as the reception waits for it.
    void replyLengths_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("length");
        QTest::newRow("measurement block") << Hex("01 03 00 00 00 3E C4 1A") << 129;
        QTest::newRow("one register") << WithCrc(Hex("01 03 02 10 00 01")) << 7;
        QTest::newRow("06") << Hex("01 06 02 04 00 03 89 B2") << 8;
        QTest::newRow("16") << Hex("01 10 08 00 00 02 04 41 20 00 00 81 99") << 8;
        QTest::newRow("20 of 10 records") << Hex("01 14 0C 00 00 00 05 00 50 DB A2") << 187;
        QTest::newRow("20 of 1 record") << WithCrc(Hex("01 14 0C 00 0A 00 03 00 08")) << 25;
    }
    // The length is derived from the request alone. 62 registers give 129 and one gives 7. Writes
    // 06 and 16 give 8. 10 profile records give 187, and one record gives 5 + 18 + 2 = 25.
    void replyLengths() {
        QFETCH(QByteArray, request);
        QFETCH(int, length);
        QCOMPARE(int(ReplyExpectation::Modbus(request).replyLength()), length);
    }
};

// Returns a new test object; the caller owns it and must delete it.
QObject* MakeReplyCheckTest() {
    return new ReplyCheckTest;
}

#include "test_replycheck.moc"
