/*
 * Builds and parses the indicator's frames byte by byte; the parser reads the lines and the scheme
 * at the same offsets the write request puts them.
 */
#include "indicatorframes.h"

#include "inquiry.h"

#include <bit>

namespace tarvik {

namespace {

// After the three header bytes each line block is a parameter byte and four floats, 1 + 4 * 4 = 17
// bytes.
constexpr int LineBlockOffset = 3;
constexpr int LineBlockSize = 17;
// 3 + 3 * 17 = 54, plus the two trailing floats' 8 bytes gives 62; the scheme byte there and the
// two CRC bytes make 65.
constexpr int SchemeOffset = 62;

void appendFloat(QByteArray& frame, float value) {
    const auto bits = std::bit_cast<quint32>(value);
    // Least significant byte first, as the indicator expects.
    for (int shift = 0; shift < 32; shift += 8)
        frame.append(char(quint8(bits >> shift)));
}

float floatAt(QByteArrayView frame, qsizetype offset) {
    quint32 bits = 0;
    for (int i = 3; i >= 0; --i)
        bits = bits << 8 | quint8(frame[offset + i]);
    return std::bit_cast<float>(bits);
}

} // namespace

QByteArray IndicatorReadRequest() {
    QByteArray frame("\x03\x00\xF0", 3);
    AppendCrc(frame);
    return frame;
}

QByteArray IndicatorWriteRequest(const IndicatorSettings& settings) {
    QByteArray frame("\x03\x00\xE0", 3);
    for (const IndicatorLine& line : settings.lines) {
        frame.append(char(line.parameter));
        // The indicator expects these two fixed values in every line block.
        appendFloat(frame, 1.0f);
        appendFloat(frame, -1.0f);
        // Percent goes out as a fraction: 80 becomes 0.8f; after the float round trip a setpoint
        // read back may differ slightly from the one written.
        appendFloat(frame, float(line.upperPercent * 0.01));
        appendFloat(frame, float(line.lowerPercent * 0.01));
    }
    appendFloat(frame, 1.0f);
    appendFloat(frame, 1.0f);
    frame.append(char(settings.scheme));
    AppendCrc(frame);
    return frame;
}

std::optional<IndicatorSettings> ParseIndicatorReply(QByteArrayView frame) {
    // Only the length is checked; a longer frame is parsed from its start.
    if (frame.size() < IndicatorReadReplyLength) return std::nullopt;
    IndicatorSettings s;
    for (int n = 0; n < IndicatorLineCount; ++n) {
        const qsizetype block = LineBlockOffset + n * LineBlockSize;
        IndicatorLine& line = s.lines[size_t(n)];
        line.parameter = quint8(frame[block]);
        // Bytes 1..8 of the block are the indicator's own and are not shown.
        line.upperPercent = double(floatAt(frame, block + 9)) * 100;
        line.lowerPercent = double(floatAt(frame, block + 13)) * 100;
    }
    s.scheme = quint8(frame[SchemeOffset]);
    return s;
}

} // namespace tarvik
