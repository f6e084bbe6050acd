// The monitor's summary of each kind of frame on the line.
#include "frames.h"
#include "framesummary.h"

#include <QTest>

using namespace tarvik;

namespace {

// What the row of the monitor is.
constexpr int Sent = 0, Received = 1, Timeout = 2;

// The indicator's write request: lines "Ток  Ia", "Мощность активная суммарная  P" and
// "Частота  F", four-wire.
const QByteArray IndicatorWrite =
    Hex("03 00 E0 03 00 00 80 3F 00 00 80 BF 9A 99 99 3F 00 00 00 00 15 00 00 80 3F 00 00 80 BF"
        " 9A 99 99 3F 9A 99 99 BF 19 00 00 80 3F 00 00 80 BF 00 00 80 3F 00 00 00 00 00 00 80 3F"
        " 00 00 80 3F 01 B3 56");

// The indicator's answer to a read with the same lines, three-wire.
QByteArray IndicatorSettingsReply() {
    // The head 03 03 3C is followed by 59 bytes of IndicatorWrite from offset 3, which stops
    // before the write's last three bytes. With the scheme byte appended the data is 60 bytes, the
    // 0x3C of the head, and the copied bytes make the reply list the same lines as the write.
    QByteArray body = Hex("03 03 3C") + IndicatorWrite.mid(3, 59);
    // A 0 here turns the summary to "схема трехпроводная", while the write in the table reads
    // four-wire.
    body.append(char(0)); // scheme byte
    return WithCrc(body);
}

// After the five head bytes the status sits at offset 5, then eight limit bytes, the address at
// 14, the version at 15 and 124 zero bytes: 140 bytes before WithCrc.
QByteArray InfoPacket(quint8 address, quint8 version, quint8 status) {
    QByteArray p = Hex("55 AA 01 80 8E");
    // Status 0 is summarised as "норма", and 0xFF comes out as "ошибка -1", so the status is read
    // as a signed byte.
    p.append(char(status));
    p.append(8, '\0'); // the two limits
    p.append(char(address));
    p.append(char(version));
    p.append(124, '\0');
    return WithCrc(p);
}

} // namespace

// Calls the summarising functions directly, with no link or port. Each data row gives the monitor
// row (sent, received, time-out), the request kind, the frame, and the expected text, address and
// error flag.
class FrameSummaryTest : public QObject {
    Q_OBJECT

private slots:
    void summary_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("text");
        // Address -1 is expected where the summary gives none: indicator frames, frames that fail
        // the check, and an empty read.
        QTest::addColumn<int>("address");
        QTest::addColumn<bool>("error");

        // A read of 62 registers (0x3E) from register 0 at address 1. It is reused by the time-out
        // row and by the row where a Modbus frame comes under indicator kind 13.
        const QByteArray read = Hex("01 03 00 00 00 3E C4 1A");
        QTest::newRow("read 03") << Sent << 0 << read << "Чтение (03): рег. 0, кол-во 62" << 1
                                 << false;
        QTest::newRow("reply 03") << Received << 0 << Read03Reply(1, QByteArray(124, '\0'))
                                  << "Ответ (03): 124 байта данных" << 1 << false;
        QTest::newRow("write 06") << Sent << 19 << Hex("01 06 02 04 00 03 89 B2")
                                  << "Запись (06): рег. 516 = 3" << 1 << false;
        // The reply to 06 echoes the request byte for byte, so the two rows share the frame and
        // differ only in the word before the colon.
        QTest::newRow("reply 06") << Received << 19 << Hex("01 06 02 04 00 03 89 B2")
                                  << "Ответ (06): рег. 516 = 3" << 1 << false;
        QTest::newRow("write 16") << Sent << 21 << Hex("01 10 08 00 00 02 04 41 20 00 00 81 99")
                                  << "Запись (16): рег. 2048, кол-во 2" << 1 << false;
        QTest::newRow("reply 16") << Received << 21 << WithCrc(Hex("07 10 08 00 00 02"))
                                  << "Ответ (16): рег. 2048, кол-во 2" << 7 << false;
        QTest::newRow("read 20") << Sent << 39 << Hex("01 14 0C 00 00 00 05 00 50 DB A2")
                                 << "Чтение файла (20): файл 0, запись 5, длина 80" << 1 << false;
        QTest::newRow("reply 20") << Received << 39 << WithCrc(Hex("01 14 02 00 01"))
                                  << "Ответ (20): 2 байта данных" << 1 << false;
        // 0x83 is 0x80 added to function 03, so it is reported as a refusal of 03. Code 2 has a
        // text; code 9 below has none, so that summary stops at the number.
        QTest::newRow("exception with text")
            << Received << 0 << Hex("01 83 02 C0 F1")
            << "Отказ (03), код 2: Адрес данных указанный в запросе недоступен" << 1 << true;
        QTest::newRow("exception without text")
            << Received << 0 << WithCrc(Hex("01 86 09")) << "Отказ (06), код 9" << 1 << true;
        // The program takes the code as a signed byte: from 128 on there is no text.
        QTest::newRow("exception code above 127")
            << Received << 0 << WithCrc(Hex("01 83 8B")) << "Отказ (03), код 139" << 1 << true;
        // 0x80 itself is not a refusal.
        QTest::newRow("function 0x80") << Received << 0 << WithCrc(Hex("01 80 00"))
                                       << "Ответ, функция 128, 5 байт" << 1 << false;
        // Indicator frames under kinds 12 and 13 expect address -1, including the refusal below
        // whose first byte is 03. Only a Modbus read under kind 13 gets its address.
        QTest::newRow("indicator read")
            << Sent << 13 << Hex("03 00 F0 81 84") << "Индикатор: чтение настроек" << -1 << false;
        QTest::newRow("indicator settings")
            << Received << 13 << IndicatorSettingsReply()
            << "Индикатор: настройки: Ia, P, F; схема трехпроводная" << -1 << false;
        QTest::newRow("indicator write")
            << Sent << 12 << IndicatorWrite
            << "Индикатор: запись настроек: Ia, P, F; схема четырехпроводная" << -1 << false;
        QTest::newRow("indicator ack") << Received << 12 << WithCrc(Hex("03 00 E0 00"))
                                       << "Индикатор: запись подтверждена" << -1 << false;
        QTest::newRow("indicator refusal")
            << Received << 13 << WithCrc(Hex("03 83 01"))
            << "Отказ (03), код 1: Код запроса не поддерживается" << -1 << true;
        // An indicator kind with a Modbus frame (a request of another page sent before the
        // indicator's reply came) is told as Modbus.
        QTest::newRow("modbus frame under an indicator kind")
            << Sent << 13 << read << "Чтение (03): рег. 0, кол-во 62" << 1 << false;
        // The read frame with its last byte changed from 1A to 1B fails the check. The text counts
        // the frame's 8 bytes and gives no address.
        QTest::newRow("damaged reply") << Received << 0 << Hex("01 03 00 00 00 3E C4 1B")
                                       << "Ошибка контрольной суммы, 8 байт" << -1 << true;
        QTest::newRow("short reply") << Received << 0 << Hex("01 03 00")
                                     << "Ошибка контрольной суммы, 3 байта" << -1 << true;
        // An empty frame stands for a failed read, which is reported apart from a checksum error.
        QTest::newRow("read failed")
            << Received << 0 << QByteArray() << "Ошибка приема" << -1 << true;
        // A time-out is summarised from the request that went unanswered: the Modbus one keeps its
        // address 1, the indicator one gets -1.
        QTest::newRow("time-out") << Timeout << 0 << read << "Нет ответа от устройства" << 1
                                  << true;
        QTest::newRow("indicator time-out")
            << Timeout << 13 << Hex("03 00 F0 81 84") << "Нет ответа от устройства" << -1 << true;
    }

    void summary() {
        QFETCH(int, row);
        QFETCH(int, kind);
        QFETCH(QByteArray, frame);
        // Time-out rows go to SummariseTimeout, which takes no direction; the other two map onto
        // FrameDirection. The kind is narrowed to quint8 for both calls.
        const FrameSummary s =
            row == Timeout
                ? SummariseTimeout(quint8(kind), frame)
                : SummariseFrame(row == Sent ? FrameDirection::Sent : FrameDirection::Received,
                                 quint8(kind), frame);
        QTEST(s.text, "text");
        QTEST(s.address, "address");
        QTEST(s.error, "error");
    }

    void infoPackets_data() {
        QTest::addColumn<int>("packets");
        QTest::addColumn<int>("damaged");
        QTest::addColumn<QByteArray>("lastGood");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("address");
        QTest::addColumn<bool>("error");
        // Seven packets take the plural form "пакетов"; the address 5 and version 17 come from the
        // last good packet.
        QTest::newRow("good run") << 7 << 0 << InfoPacket(5, 17, 0)
                                  << "Информационный канал: 7 пакетов, версия 17, норма" << 5
                                  << false;
        QTest::newRow("device error and a bad packet")
            << 2 << 1 << InfoPacket(1, 21, 0xFF)
            << "Информационный канал: 2 пакета, с ошибкой CRC: 1, версия 21, ошибка -1" << 1
            << true;
        // With no good packet there is no version or status to show, the address is -1, and the
        // damaged count makes it an error.
        QTest::newRow("only bad packets")
            << 1 << 1 << QByteArray() << "Информационный канал: 1 пакет, с ошибкой CRC: 1" << -1
            << true;
    }

    void infoPackets() {
        QFETCH(int, packets);
        QFETCH(int, damaged);
        QFETCH(QByteArray, lastGood);
        const FrameSummary s = SummariseInfoPackets(packets, damaged, lastGood);
        QTEST(s.text, "text");
        QTEST(s.address, "address");
        QTEST(s.error, "error");
    }
};

QObject* MakeFrameSummaryTest() {
    return new FrameSummaryTest;
}

#include "test_framesummary.moc"
