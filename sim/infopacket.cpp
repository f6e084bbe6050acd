/*
 * Builds the information-channel packets in this order: header, status byte, the two limits,
 * address, version, one four-byte word per quantity, then the CRC. Each measured value is divided
 * by a limit chosen by its scale class. The result is then replaced by the no-value pattern or by
 * a configured marker where needed, and written in stream word order. InfoStream wraps
 * buildInfoPacket with a packet counter. The counter decides which packets get inverted CRC bytes
 * and after which ones the caller should keep the line quiet. pauseAfterLastPacket answers for the
 * packet that nextPacket built last.
 */
#include "infopacket.h"

#include "simcrc.h"

#include <bit>

namespace tarvik::sim {

namespace {

// How the receiver scales a value: by which limit, and by 1.25 for voltages.
enum class Scale { Voltage, Current, LineVoltage, PhasePower, TotalPower, Frequency, None };

// Indexed by quantity number k, so its order must match the order of the measurements.
constexpr Scale ScaleOf[QuantityCount] = {
    Scale::Voltage,     Scale::Voltage,     Scale::Voltage,     // Ua Ub Uc
    Scale::Current,     Scale::Current,     Scale::Current,     // Ia Ib Ic
    Scale::LineVoltage, Scale::LineVoltage, Scale::LineVoltage, // Uab Ubc Uca
    Scale::PhasePower,  Scale::PhasePower,  Scale::PhasePower,  // Pa Pb Pc
    Scale::PhasePower,  Scale::PhasePower,  Scale::PhasePower,  // Qa Qb Qc
    Scale::PhasePower,  Scale::PhasePower,  Scale::PhasePower,  // Sa Sb Sc
    Scale::None,        Scale::None,        Scale::None,        // PFa PFb PFc
    Scale::TotalPower,  Scale::TotalPower,  Scale::TotalPower,  // P Q S
    Scale::None,        Scale::Frequency,                       // PF F
    Scale::Voltage,     Scale::Current,     Scale::LineVoltage, // means
    Scale::Voltage,     Scale::Current,                         // U0 I0
};

// Used for line voltages and, in the three-wire scheme, for total powers.
constexpr float SqrtThree = 1.7321f; // the receiver's own rounding

} // namespace

// 1.0f (3F800000) goes out as 00 00 3F 80.
void appendStreamWord(QByteArray& packet, std::uint32_t pattern) {
    packet.append(static_cast<char>(pattern >> 8 & 0xFF));
    packet.append(static_cast<char>(pattern & 0xFF));
    packet.append(static_cast<char>(pattern >> 24));
    packet.append(static_cast<char>(pattern >> 16 & 0xFF));
}

float normalise(int k, float value, const InfoPacketSettings& s) {
    const float phasePower = s.voltageLimit * s.currentLimit;
    // The limits are derived from the two packet limits. With the defaults of 100 V and 5 A, the
    // phase power is 500. Four-wire gives a line-voltage limit of 173.21 and a total power of
    // 1500. Three-wire takes 100 as the line voltage and gives a total of 866.05.
    const float lineVoltage = s.threeWire ? s.voltageLimit : s.voltageLimit * SqrtThree;
    const float totalPower = s.threeWire ? phasePower * SqrtThree : phasePower * 3;
    switch (ScaleOf[k]) {
    case Scale::Voltage:
        // Voltages get 25 % headroom, so 220 V with a limit of 100 sends 220 / 125 = 1.76.
        return value / (s.voltageLimit * 1.25f);
    case Scale::Current:
        return value / s.currentLimit;
    case Scale::LineVoltage:
        return value / (lineVoltage * 1.25f);
    case Scale::PhasePower:
        return value / phasePower;
    case Scale::TotalPower:
        return value / totalPower;
    case Scale::Frequency:
        // Maps 45..55 Hz onto 0..1, so 50 Hz sends 0.5.
        return (value - 45.0f) / 10.0f;
    case Scale::None:
        break;
    }
    return value;
}

QByteArray buildInfoPacket(const InfoPacketSettings& s, const Measurements& m) {
    QByteArray packet(InfoHeader, InfoHeaderLength);
    packet.append(static_cast<char>(s.status));
    appendStreamWord(packet, std::bit_cast<std::uint32_t>(s.voltageLimit));
    appendStreamWord(packet, std::bit_cast<std::uint32_t>(s.currentLimit));
    packet.append(static_cast<char>(s.address));
    packet.append(static_cast<char>(s.version));
    for (int k = 0; k < QuantityCount; ++k) {
        // Value 0 as "no value" is what tells the receiver the scheme is three-wire; any value
        // the device has no information for goes the same way.
        const bool none =
            std::bit_cast<std::uint32_t>(m[k]) == 0xFFFFFFFF || (s.threeWire && k == Ua);
        std::uint32_t pattern = none ? static_cast<std::uint32_t>(InfoMarker::NoValue)
                                     : std::bit_cast<std::uint32_t>(normalise(k, m[k], s));
        // A configured marker wins over both the value and the no-value pattern.
        if (const auto marker = s.markers.find(k); marker != s.markers.end())
            pattern = static_cast<std::uint32_t>(marker->second);
        appendStreamWord(packet, pattern);
    }
    appendCrc(packet);
    return packet;
}

InfoStream::InfoStream(InfoStreamOptions options) : options_(options) {}

QByteArray InfoStream::nextPacket(const InfoPacketSettings& settings, const Measurements& m) {
    ++packets_;
    QByteArray packet = buildInfoPacket(settings, m);
    // The counter is raised first, so numbering starts at 1. With badCrcEvery = 3, packets 3, 6, 9
    // and so on are hit.
    if (options_.badCrcEvery > 0 && packets_ % options_.badCrcEvery == 0) {
        // Fixed positions: these are the CRC bytes only while the packet is InfoPacketLength bytes
        // long.
        packet[InfoPacketLength - 2] = static_cast<char>(~packet[InfoPacketLength - 2]);
        packet[InfoPacketLength - 1] = static_cast<char>(~packet[InfoPacketLength - 1]);
    }
    return packet;
}

int InfoStream::pauseAfterLastPacket() const {
    const bool pause =
        options_.pauseAfter > 0 && packets_ > 0 && packets_ % options_.pauseAfter == 0;
    return pause ? options_.pauseMs : 0;
}

} // namespace tarvik::sim
