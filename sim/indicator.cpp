/*
 * Encodes and decodes the indicator's floats, builds its 60-byte settings image, and answers its
 * frames on the shared line. frameLength classifies the first bytes received: 0 while more bytes
 * are needed, -1 once they cannot be an indicator frame, otherwise the full length. answer accepts
 * a frame only when the indicator is connected, the CRC checks and the length is exact. A read
 * gets the settings image; a write replaces it. line and scheme read that stored image back.
 */
#include "indicator.h"

#include "simcrc.h"

#include <bit>

namespace tarvik::sim {

namespace {

constexpr char ReadHeader[] = "\x03\x00\xF0";
constexpr char WriteHeader[] = "\x03\x00\xE0";
// The literals hold a 00 byte, so their length is given explicitly rather than taken up to the
// first zero.
constexpr int HeaderLength = 3;
// One parameter byte and four floats of four bytes each: 1 + 16 = 17.
constexpr int LineBlockLength = 17;

// Goes through uint8_t so that bytes such as F0 compare as 0xF0 even where char is signed.
std::uint8_t at(QByteArrayView bytes, qsizetype i) {
    return static_cast<std::uint8_t>(bytes[i]);
}

} // namespace

void appendIndicatorFloat(QByteArray& frame, float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    // Shift 0 goes first, so 1.0f (3F800000) is appended as 00 00 80 3F.
    for (int shift = 0; shift < 32; shift += 8)
        frame.append(static_cast<char>(bits >> shift & 0xFF));
}

float indicatorFloat(QByteArrayView bytes, qsizetype offset) {
    std::uint32_t bits = 0;
    // Starts at offset + 3 and shifts each byte in, so the byte at offset ends up lowest. Four
    // bytes must exist from offset.
    for (int i = 3; i >= 0; --i)
        bits = bits << 8 | at(bytes, offset + i);
    return std::bit_cast<float>(bits);
}

Indicator::Indicator(bool threeWire) {
    // Line blocks: parameter, the two fixed floats 1.0 and -1.0, upper and lower setpoint.
    const IndicatorLine lines[3] = {{0, 1.30f, 0.0f}, {3, 1.20f, 0.0f}, {9, 1.20f, -1.20f}};
    // Three blocks of 17 bytes, then two floats and the scheme byte: 51 + 8 + 1 = 60 bytes. With
    // the 3-byte header and the CRC, that fills the 65-byte frame.
    for (const IndicatorLine& l : lines) {
        settings_.append(static_cast<char>(l.parameter));
        appendIndicatorFloat(settings_, 1.0f);
        appendIndicatorFloat(settings_, -1.0f);
        appendIndicatorFloat(settings_, l.upper);
        appendIndicatorFloat(settings_, l.lower);
    }
    appendIndicatorFloat(settings_, 1.0f);
    appendIndicatorFloat(settings_, 1.0f);
    // Lands at offset 3 x 17 + 8 = 59, where scheme() reads it.
    settings_.append(static_cast<char>(threeWire ? 0 : 1));
}

qsizetype Indicator::frameLength(QByteArrayView head) const {
    // Its frames start 03 00: a Modbus request for address 3 has a function code there, never
    // 0, so the two cannot be taken for each other.
    if (head.isEmpty()) return 0;
    if (at(head, 0) != 0x03) return -1;
    if (head.size() < 2) return 0;
    if (at(head, 1) != 0x00) return -1;
    if (head.size() < HeaderLength) return 0;
    switch (at(head, 2)) {
    case 0xF0:
        return IndicatorReadLength;
    case 0xE0:
        return IndicatorFrameLength;
    default:
        return -1;
    }
}

QByteArray Indicator::answer(QByteArrayView frame) {
    // Comparing frameLength with the size rejects, for example, a 65-byte frame whose third byte
    // says F0. A disconnected indicator returns nothing, so the line stays silent.
    if (!connected_ || !crcIsValid(frame) || frameLength(frame) != frame.size()) return {};
    QByteArray reply;
    if (frame.size() == IndicatorReadLength) {
        reply = QByteArray(ReadHeader, HeaderLength) + settings_;
    } else {
        // Takes exactly settings_.size() bytes after the header, so the CRC is not stored, and the
        // next read returns them byte for byte.
        settings_ = frame.sliced(HeaderLength, settings_.size()).toByteArray();
        reply = QByteArray(WriteHeader, HeaderLength);
        reply.append('\0');
    }
    appendCrc(reply);
    return reply;
}

IndicatorLine Indicator::line(int n) const {
    // Block n starts at 17n. Its floats are 1.0 at +1, -1.0 at +5, upper at +9 and lower at +13.
    // For n = 2, upper is at 43 and lower at 47.
    const qsizetype base = n * LineBlockLength;
    return {at(settings_, base), indicatorFloat(settings_, base + 9),
            indicatorFloat(settings_, base + 13)};
}

} // namespace tarvik::sim
