/*
 * Judges whether a frame cut from the line answers a request, using only the request bytes and the
 * frame. ReplyExpectation derives from the request the answer's length and the lengths a partial
 * head may announce, which the reception uses to cut frames. For a function it does not know, it
 * falls back on AnyFrameLengths. CheckReply then tests a whole frame in order: size, CRC, address,
 * function, and finally the function's own length or echo fields. ReplyVerdict::text puts the
 * result in the user's words.
 */
#include "replycheck.h"

#include "inquiry.h"

namespace tarvik {

namespace {

// Set on the function code when a device refuses a request, so 0x03 comes back as 0x83.
constexpr quint8 Refusal = 0x80;
constexpr qsizetype RefusalLength = 5; // address, function | 0x80, code, CRC
constexpr qsizetype WriteReplyLength = 8;
// The transducer's profile reply: five header bytes, 18 bytes a record, the CRC; its byte 3 is
// 16 x the records it holds (and 1).
constexpr qsizetype ProfileRecordBytes = 18;
constexpr qsizetype ProfileReplyExtra = 7;

// A byte past the end reads as 0, so fields of short heads need no bounds check. Callers that must
// tell a real 0 from a missing byte check the size first.
quint8 at(QByteArrayView bytes, qsizetype i) {
    return i < bytes.size() ? quint8(bytes[i]) : 0;
}

// Big-endian, as Modbus sends it: bytes 0x00 0x0A give 10.
int word(QByteArrayView bytes, qsizetype i) {
    return at(bytes, i) << 8 | at(bytes, i + 1);
}

qsizetype profileReplyLength(int records) {
    // Two records give 18 x 2 + 7 = 43 bytes.
    return ProfileRecordBytes * records + ProfileReplyExtra;
}

// Records a profile reply holds, by its byte 3.
int profileRecords(QByteArrayView reply) {
    // The integer division drops the extra 1: byte 3 of 0x21 (33) gives 2 records.
    return at(reply, 3) / 16;
}

// The length byte `i` of `head` announces plus `extra`, or 0 while it has not come.
qsizetype announced(QByteArrayView head, qsizetype i, qsizetype extra) {
    // A read reply whose byte 2 is 20 gives 20 + 5 = 25 bytes.
    return head.size() > i ? at(head, i) + extra : 0;
}

QString functionText(int code) {
    // The refusal bit is masked off and the code padded to two digits, so 0x83 shows as "03".
    return QStringLiteral("%1").arg(code & 0x7F, 2, 10, QLatin1Char('0'));
}

} // namespace

ReplyExpectation ReplyExpectation::Modbus(QByteArray request) {
    ReplyExpectation e;
    e.request_ = std::move(request);
    return e;
}

ReplyExpectation ReplyExpectation::OwnLayout(QByteArray request, qsizetype length) {
    ReplyExpectation e;
    e.request_ = std::move(request);
    // Clamped to at least 1 so that ownLayout() stays true even for a length of 0 or less.
    e.ownLength_ = std::max<qsizetype>(length, 1);
    return e;
}

qsizetype ReplyExpectation::replyLength() const {
    if (ownLayout()) return ownLength_;
    switch (function()) {
    case 0x03: {
        // The register count sits in request bytes 4–5: 10 registers give 20 + 5 = 25 bytes. Above
        // 127 registers the count no longer fits the reply's single byte-count byte.
        const int bytes = 2 * word(request_, 4);
        return bytes <= 0xFF ? bytes + 5 : 0; // more has no byte count: only a refusal fits
    }
    case 0x06:
    case 0x10:
        return WriteReplyLength;
    case 0x14:
        // The word at bytes 7–8 divided by 8 gives the records: 32 gives 4 records, so 79 bytes.
        return profileReplyLength(word(request_, 7) / 8);
    default:
        return 0;
    }
}

void ReplyExpectation::answerLengths(QByteArrayView head, QList<qsizetype>& out) const {
    if (ownLayout()) {
        out << ownLength_;
        if (head.size() < 2) {
            // A head of fewer than 2 bytes from the asked address may still grow into a refusal,
            // so its length is yet to be told.
            if (head.isEmpty() || at(head, 0) == address()) out << 0;
        } else if (at(head, 0) == address() && (at(head, 1) & Refusal)) {
            out << RefusalLength;
        }
        return;
    }
    if (head.isEmpty()) {
        out << 0;
        return;
    }
    // No lengths for a foreign address, which lets the reception try AnyFrameLengths on it.
    if (at(head, 0) != address()) return;
    if (head.size() < 2) {
        out << 0;
        return;
    }
    const quint8 f = at(head, 1);
    if (f == (function() | Refusal)) {
        out << RefusalLength;
        return;
    }
    if (f != function()) return;
    switch (f) {
    case 0x03:
        out << announced(head, 2, 5);
        break;
    case 0x06:
    case 0x10:
        out << WriteReplyLength;
        break;
    case 0x14:
        out << (head.size() > 3 ? profileReplyLength(profileRecords(head)) : 0);
        break;
    default:
        AnyFrameLengths(head, out);
        break;
    }
}

bool ReplyExpectation::beginsAnswer(QByteArrayView head) const {
    if (ownLayout() || head.isEmpty() || at(head, 0) != address()) return false;
    if (head.size() > 1 && at(head, 1) != function()) return false;
    // For a read, the announced byte count must be the one asked for.
    if (head.size() > 2 && function() == 0x03 && at(head, 2) != replyLength() - 5) return false;
    // A replyLength of 0 makes this false.
    return head.size() < replyLength();
}

void AnyFrameLengths(QByteArrayView head, QList<qsizetype>& out) {
    if (head.size() < 2) {
        out << 0;
        return;
    }
    const quint8 f = at(head, 1);
    if (f & Refusal) {
        out << RefusalLength;
        return;
    }
    switch (f) {
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04:
        out << announced(head, 2, 5) << 8; // the reply, the request
        break;
    case 0x05:
    case 0x06:
        out << 8;
        break;
    case 0x0F:
    case 0x10:
        // A write request's byte 6 counts its data, and 9 more bytes frame it.
        out << WriteReplyLength << announced(head, 6, 9);
        break;
    case 0x14:
        out << (head.size() > 3 ? profileReplyLength(profileRecords(head)) : 0) << 11;
        break;
    default:
        break;
    }
}

QString ReplyVerdict::text() const {
    switch (kind) {
    case Taken:
        return {};
    case BadCrc:
        return QStringLiteral("ошибка CRC");
    case Surplus:
        return QStringLiteral("лишние байты");
    case Incomplete:
        return QStringLiteral("неполный кадр");
    case WrongAddress:
        return QStringLiteral("чужой адрес %1").arg(value);
    case WrongFunction:
        return (value & Refusal ? QStringLiteral("отказ по функции %1")
                                : QStringLiteral("не та функция %1"))
            .arg(functionText(value));
    case WrongByteCount:
        return QStringLiteral("неверное число байт %1").arg(value);
    case WrongRecords:
        return QStringLiteral("неверное число записей %1").arg(value);
    case WrongLength:
        return QStringLiteral("неверная длина %1").arg(value);
    case NotTheEcho:
        return QStringLiteral("ответ не повторяет запрос");
    }
    return {};
}

ReplyVerdict CheckReply(const ReplyExpectation& expected, QByteArrayView frame) {
    using V = ReplyVerdict;
    const qsizetype size = frame.size();
    // Fewer than 4 bytes cannot hold an address, a function and a CRC.
    if (size < 4) return {V::Surplus, 0};
    if (ModbusCrc16(reinterpret_cast<const quint8*>(frame.data()), size) != 0)
        return {V::BadCrc, 0};
    const quint8 address = at(frame, 0);
    const quint8 f = at(frame, 1);

    if (expected.ownLayout()) {
        // A refusal in the Modbus way, from the address the frame was sent to.
        if (size == RefusalLength && (f & Refusal) && address == expected.address()) return {};
        // Any 5-byte refusal from the asked address is taken, whatever the expected length.
        if (size != expected.replyLength()) return {V::WrongLength, int(size)};
        if (f & Refusal) return {V::WrongFunction, f};
        return {};
    }

    if (address != expected.address()) return {V::WrongAddress, address};
    if (f == (expected.function() | Refusal))
        return size == RefusalLength ? V{} : V{V::WrongLength, int(size)};
    if (f != expected.function()) return {V::WrongFunction, f};
    const QByteArray& request = expected.request();
    switch (f) {
    case 0x03:
        if (at(frame, 2) != expected.replyLength() - 5) return {V::WrongByteCount, at(frame, 2)};
        break;
    case 0x06:
        // The echo is compared only at 8 bytes; any other size fails the length check below.
        if (size == WriteReplyLength && frame != request) return {V::NotTheEcho, 0};
        break;
    case 0x10:
        // The acknowledgement repeats the start register and the quantity written.
        if (size == WriteReplyLength && frame.first(6) != QByteArrayView(request).first(6))
            return {V::NotTheEcho, 0};
        break;
    case 0x14:
        if (profileRecords(frame) != word(request, 7) / 8)
            return {V::WrongRecords, profileRecords(frame)};
        break;
    default:
        // A matching function of no known layout is taken without a length check.
        return {};
    }
    if (size != expected.replyLength()) return {V::WrongLength, int(size)};
    return {};
}

} // namespace tarvik
