/*
 * Builds Modbus RTU request frames: Head starts each with address and function code, Put16 appends
 * the 16-bit fields high byte first, and AppendCrc closes the frame with the CRC computed from two
 * tables made at compile time.
 */
#include "inquiry.h"

#include <array>

namespace tarvik {

namespace {

// The two tables of the Modbus RTU CRC (reflected polynomial 0xA001): entry i of the reflected
// CRC table split into the byte that goes first on the wire (High) and the one that follows (Low).
struct CrcTables {
    std::array<quint8, 256> High{};
    std::array<quint8, 256> Low{};
};

constexpr CrcTables MakeCrcTables() {
    CrcTables t;
    for (int i = 0; i < 256; ++i) {
        // Eight shift-and-xor steps per byte value give the reflected CRC of that byte alone.
        quint16 crc = quint16(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
        // The low byte of that CRC goes into High, the table whose byte is sent first.
        t.High[i] = quint8(crc & 0xFF);
        t.Low[i] = quint8(crc >> 8);
    }
    return t;
}

constexpr CrcTables Tables = MakeCrcTables();
static_assert(Tables.High[1] == 0xC1 && Tables.Low[1] == 0xC0 && Tables.High[255] == 0x40 &&
              Tables.Low[255] == 0x40);

void Put16(QByteArray& f, quint16 v) {
    f.append(char(v >> 8));
    f.append(char(v & 0xFF));
}

QByteArray Head(quint8 address, quint8 function) {
    QByteArray f;
    f.reserve(32);
    f.append(char(address));
    f.append(char(function));
    return f;
}

} // namespace

quint16 ModbusCrc16(const quint8* bytes, qsizetype length) {
    quint8 hi = 0xFF;
    quint8 lo = 0xFF;
    for (qsizetype n = 0; n < length; ++n) {
        // The table index is the running first byte mixed with the next data byte; the second byte
        // moves into first place.
        const quint8 i = hi ^ bytes[n];
        hi = lo ^ Tables.High[i];
        lo = Tables.Low[i];
    }
    // The byte sent first is the high byte of the result, so Put16 in AppendCrc puts the two CRC
    // bytes on the wire in the order the tables built them.
    return quint16(hi << 8 | lo);
}

quint16 ModbusCrc16(const QByteArray& bytes) {
    return ModbusCrc16(reinterpret_cast<const quint8*>(bytes.constData()), bytes.size());
}

void AppendCrc(QByteArray& frame) {
    Put16(frame, ModbusCrc16(frame));
}

QByteArray FrameRead03(quint8 address, const InquiryRecord& r) {
    QByteArray f = Head(address, 0x03);
    // Example: address 1, start 0x0010, count 2 gives 01 03 00 10 00 02 and two CRC bytes, 8 bytes
    // in all.
    Put16(f, r.StartRegister);
    Put16(f, r.RegisterCount);
    AppendCrc(f);
    return f;
}

QByteArray FrameWrite06(quint8 address, const InquiryRecord& r) {
    QByteArray f = Head(address, 0x06);
    Put16(f, r.StartRegister);
    Put16(f, r.Value16);
    AppendCrc(f);
    return f;
}

QByteArray FrameWrite16Long(quint8 address, const InquiryRecord& r) {
    QByteArray f = Head(address, 0x10);
    Put16(f, r.StartRegister);
    Put16(f, r.RegisterCount);
    f.append(char(quint8(r.RegisterCount * 2)));
    // The high word of Value32 goes first, then the low word.
    Put16(f, quint16(r.Value32 >> 16));
    Put16(f, quint16(r.Value32 & 0xFFFF));
    AppendCrc(f);
    return f;
}

QByteArray FrameWrite16(quint8 address, const InquiryRecord& r) {
    QByteArray f = Head(address, 0x10);
    Put16(f, r.StartRegister);
    Put16(f, r.RegisterCount);
    f.append(char(quint8(r.RegisterCount * 2)));
    for (int i = 0; i < r.RegisterCount; ++i)
        Put16(f, r.Words ? r.Words[i] : 0);
    AppendCrc(f);
    return f;
}

QByteArray FrameRead20(quint8 address, const InquiryRecord& r) {
    QByteArray f = Head(address, 0x14);
    f.append(char(0x0C));
    Put16(f, r.FileNumber);
    Put16(f, r.RecordNumber);
    // The length field is eight times RecordCount.
    Put16(f, quint16(r.RecordCount * 8));
    AppendCrc(f);
    return f;
}

} // namespace tarvik
