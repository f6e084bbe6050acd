// The external indicator: a second device on the transducer's line that does not speak
// Modbus. It is read with 03 00 F0 + CRC and answers with its 65-byte settings frame; it is
// written with a 65-byte frame 03 00 E0 ... + CRC and acknowledges with 6 bytes. Floats travel
// least significant byte first.
#pragma once

#include "slave.h"

#include <QByteArray>
#include <cstdint>

namespace tarvik::sim {

inline constexpr int IndicatorReadLength = 5;
inline constexpr int IndicatorFrameLength = 65;
inline constexpr int IndicatorAckLength = 6;

// One display line as the frames carry it.
struct IndicatorLine {
    std::uint8_t parameter = 0; // index into the list of the 31 quantities
    float upper = 0;            // setpoints in percent x 0.01
    float lower = 0;
};

class Indicator : public LinePeer {
public:
    // The indicator as it comes: lines Ua, Ia and Pa with their default setpoints, four-wire
    // unless `threeWire`.
    explicit Indicator(bool threeWire);

    qsizetype frameLength(QByteArrayView head) const override;
    // A frame whose CRC checks: the read gets the settings, the write is stored and
    // acknowledged. Nothing while the indicator is not connected.
    QByteArray answer(QByteArrayView frame) override;

    bool connected() const { return connected_; }
    void setConnected(bool on) { connected_ = on; }

    // What the indicator holds now.
    IndicatorLine line(int n) const;
    std::uint8_t scheme() const { return std::uint8_t(settings_[59]); }

private:
    // Bytes 3..62 of the frames: three line blocks, two floats, the scheme byte. The indicator
    // keeps them as the last write brought them and sends them back when read.
    QByteArray settings_;
    bool connected_ = true;
};

// A float as the indicator's frames carry it, least significant byte first.
void appendIndicatorFloat(QByteArray& frame, float value);
float indicatorFloat(QByteArrayView bytes, qsizetype at);

} // namespace tarvik::sim
