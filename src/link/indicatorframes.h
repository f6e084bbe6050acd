// The external indicator's own frames. The indicator sits on the transducer's RS-485 line but
// does not speak Modbus: a 5-byte read answered by 65 bytes, a 65-byte write answered by 6 bytes,
// each ending in the Modbus CRC, with IEEE single floats sent least significant byte first.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <optional>

namespace tarvik {

constexpr int IndicatorReadReplyLength = 65;
constexpr int IndicatorWriteReplyLength = 6;
constexpr int IndicatorLineCount = 3;
// The parameter byte of a line that shows nothing.
constexpr quint8 IndicatorNoQuantity = 255;
// The indicator talks at this speed only.
constexpr qint32 IndicatorBaud = 9600;

// One line of the indicator: the quantity shown (its position in the quantity list; 255 for
// none) and its two setpoints in percent.
struct IndicatorLine {
    quint8 parameter = 0;
    double upperPercent = 0;
    double lowerPercent = 0;
};

struct IndicatorSettings {
    std::array<IndicatorLine, IndicatorLineCount> lines{};
    quint8 scheme = 1; // 0 three-wire, 1 four-wire
};

// 03 00 F0 and the CRC.
QByteArray IndicatorReadRequest();

// 03 00 E0, the three line blocks (parameter, 1.0, -1.0, upper and lower setpoint as fractions),
// 1.0, 1.0, the scheme, the CRC: 65 bytes.
QByteArray IndicatorWriteRequest(const IndicatorSettings& settings);

// The lines and the scheme of a read reply (the CRC is the link's business). The setpoints come
// as the fractions read times 100. Nothing for a frame shorter than a read reply.
std::optional<IndicatorSettings> ParseIndicatorReply(QByteArrayView frame);

} // namespace tarvik
