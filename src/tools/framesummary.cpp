#include "framesummary.h"

#include "infochanpacket.h"
#include "inquiry.h"
#include "modbuslink.h"
#include "quantities.h"
#include "russiancount.h"

namespace tarvik {

namespace {

// The external indicator's frames: a read request 03 00 F0 + CRC answered by 65 bytes, a write
// request of 65 bytes (03 00 E0 ...) answered by 6.
constexpr qsizetype IndicatorSettingsSize = 65;
constexpr qsizetype IndicatorAckSize = 6;
constexpr qsizetype IndicatorLineSize = 17;
constexpr qsizetype IndicatorSchemeAt = 62;

// Status, limits, address and version of an information-channel packet, from its first byte.
constexpr qsizetype InfoStatusAt = 5;
constexpr qsizetype InfoAddressAt = 14;
constexpr qsizetype InfoVersionAt = 15;

struct Bytes {
    QByteArrayView f;
    bool has(qsizetype n) const { return f.size() >= n; }
    int at(qsizetype i) const { return quint8(f[i]); }
    int word(qsizetype i) const { return (at(i) << 8) | at(i + 1); }
};

QString ByteCount(qsizetype n) {
    return Counted(n, "байт", "байта", "байт");
}

QString Function(int code) {
    return QStringLiteral("%1").arg(code, 2, 10, QLatin1Char('0'));
}

QString RequestText(Bytes b) {
    const int fn = b.at(1);
    switch (fn) {
    case 0x03:
        if (b.has(8))
            return QStringLiteral("Чтение (03): рег. %1, кол-во %2").arg(b.word(2)).arg(b.word(4));
        break;
    case 0x06:
        if (b.has(8))
            return QStringLiteral("Запись (06): рег. %1 = %2").arg(b.word(2)).arg(b.word(4));
        break;
    case 0x10:
        if (b.has(9))
            return QStringLiteral("Запись (16): рег. %1, кол-во %2").arg(b.word(2)).arg(b.word(4));
        break;
    case 0x14:
        if (b.has(11))
            return QStringLiteral("Чтение файла (20): файл %1, запись %2, длина %3")
                .arg(b.word(3))
                .arg(b.word(5))
                .arg(b.word(7));
        break;
    default:
        break;
    }
    return QStringLiteral("Функция %1, %2").arg(Function(fn), ByteCount(b.f.size()));
}

QString ReplyText(Bytes b) {
    const int fn = b.at(1);
    switch (fn) {
    case 0x03:
        return QStringLiteral("Ответ (03): %1 данных").arg(ByteCount(b.at(2)));
    case 0x06:
        if (b.has(8))
            return QStringLiteral("Ответ (06): рег. %1 = %2").arg(b.word(2)).arg(b.word(4));
        break;
    case 0x10:
        if (b.has(8))
            return QStringLiteral("Ответ (16): рег. %1, кол-во %2").arg(b.word(2)).arg(b.word(4));
        break;
    case 0x14:
        return QStringLiteral("Ответ (20): %1 данных").arg(ByteCount(b.at(2)));
    default:
        break;
    }
    return QStringLiteral("Ответ, функция %1, %2").arg(Function(fn), ByteCount(b.f.size()));
}

// A refusal: the function with its top bit set and the code. The program shows the text of the
// code taken as a signed byte, so codes from 128 on have none.
QString Refusal(Bytes b) {
    const int code = b.at(2);
    const QString text = ModbusLink::ExceptionText(qint8(code));
    QString out = QStringLiteral("Отказ (%1), код %2").arg(Function(b.at(1) & 0x7F)).arg(code);
    if (!text.isEmpty()) out += QStringLiteral(": ") + text;
    return out;
}

// The quantity that an indicator line shows, by the parameter byte of its line block.
QString IndicatorParameter(int index) {
    return index < QuantityCount ? Quantity(index).name : QStringLiteral("—");
}

QString IndicatorSettings(Bytes b) {
    QStringList lines;
    for (int line = 0; line < 3; ++line)
        lines << IndicatorParameter(b.at(3 + line * IndicatorLineSize));
    const QString scheme = b.at(IndicatorSchemeAt) == 0 ? QStringLiteral("трехпроводная")
                                                        : QStringLiteral("четырехпроводная");
    return QStringLiteral("%1; схема %2").arg(lines.join(QStringLiteral(", ")), scheme);
}

bool IsIndicator(quint8 kind) {
    return kind == KindNumber(Request::IndicatorWrite) ||
           kind == KindNumber(Request::IndicatorRead);
}

// The indicator's own frames; empty when the frame is not one of them.
QString IndicatorFrame(FrameDirection direction, quint8 kind, Bytes b) {
    if (direction == FrameDirection::Sent) {
        if (b.at(0) != 0x03 || b.at(1) != 0x00) return {};
        if (b.f.size() == 5 && b.at(2) == 0xF0) return QStringLiteral("Индикатор: чтение настроек");
        if (b.f.size() == IndicatorSettingsSize && b.at(2) == 0xE0)
            return QStringLiteral("Индикатор: запись настроек: ") + IndicatorSettings(b);
        return {};
    }
    if (kind == KindNumber(Request::IndicatorRead) && b.f.size() == IndicatorSettingsSize)
        return QStringLiteral("Индикатор: настройки: ") + IndicatorSettings(b);
    if (kind == KindNumber(Request::IndicatorWrite) && b.f.size() == IndicatorAckSize)
        return QStringLiteral("Индикатор: запись подтверждена");
    return QStringLiteral("Индикатор: ответ, ") + ByteCount(b.f.size());
}

} // namespace

FrameSummary SummariseFrame(FrameDirection direction, quint8 kind, QByteArrayView frame) {
    const Bytes b{frame};
    if (direction == FrameDirection::Received) {
        // As the link judges a reply: at least four bytes and a CRC of 0 over all of them.
        if (frame.isEmpty()) return {QStringLiteral("Ошибка приема"), -1, true};
        if (frame.size() < 4 ||
            ModbusCrc16(reinterpret_cast<const quint8*>(frame.data()), frame.size()) != 0)
            return {QStringLiteral("Ошибка контрольной суммы, ") + ByteCount(frame.size()), -1,
                    true};
        // The same rule as the dispatch: a function byte above 0x80 is a refusal, whatever the
        // request was.
        if (b.at(1) > 0x80) return {Refusal(b), IsIndicator(kind) ? -1 : b.at(0), true};
        if (IsIndicator(kind)) return {IndicatorFrame(direction, kind, b), -1, false};
        return {ReplyText(b), b.at(0), false};
    }
    if (frame.size() < 2) return {QStringLiteral("Кадр, ") + ByteCount(frame.size()), -1, false};
    if (IsIndicator(kind)) {
        const QString text = IndicatorFrame(direction, kind, b);
        if (!text.isEmpty()) return {text, -1, false};
    }
    return {RequestText(b), b.at(0), false};
}

FrameSummary SummariseNotTaken(quint8 kind, QByteArrayView frame, const ReplyVerdict& verdict) {
    const QString why = QStringLiteral("Не принят: ") + verdict.text();
    switch (verdict.kind) {
    case ReplyVerdict::BadCrc:
    case ReplyVerdict::Surplus:
    case ReplyVerdict::Incomplete:
        // No frame to tell anything of: only how much there was.
        return {why + QStringLiteral(", ") + ByteCount(frame.size()), -1, true};
    default:
        break;
    }
    // An intact frame: what it says, and from whom when it is a Modbus one.
    const FrameSummary said = SummariseFrame(FrameDirection::Received, kind, frame);
    return {why + QStringLiteral(" — ") + said.text, said.address, true};
}

FrameSummary SummariseTimeout(quint8 kind, QByteArrayView request) {
    const int address = IsIndicator(kind) || request.isEmpty() ? -1 : quint8(request[0]);
    return {QStringLiteral("Нет ответа от устройства"), address, true};
}

FrameSummary SummariseInfoPackets(int packets, int damaged, QByteArrayView lastGood) {
    QString text =
        QStringLiteral("Информационный канал: ") + Counted(packets, "пакет", "пакета", "пакетов");
    if (damaged > 0) text += QStringLiteral(", с ошибкой CRC: %1").arg(damaged);
    int address = -1;
    if (lastGood.size() >= InfoChanPacketSize) {
        const Bytes b{lastGood};
        address = b.at(InfoAddressAt);
        const int status = qint8(b.at(InfoStatusAt));
        text += QStringLiteral(", версия %1, ").arg(b.at(InfoVersionAt));
        text += status == 0 ? QStringLiteral("норма") : QStringLiteral("ошибка %1").arg(status);
    }
    return {text, address, damaged > 0};
}

QString InquiryKindName(quint8 kind) {
    return QString::fromUtf8(RequestName(Request(kind)));
}

QString HexText(QByteArrayView bytes) {
    return QString::fromLatin1(bytes.toByteArray().toHex(' ').toUpper());
}

} // namespace tarvik
