#include "transducer.h"

#include <bit>
#include <cmath>

namespace tarvik::sim {

namespace {

// What a quantity is, for the transformer ratios.
enum class Unit { Voltage, Current, Power, None };
constexpr Unit UnitOf[QuantityCount] = {
    Unit::Voltage, Unit::Voltage, Unit::Voltage, // Ua Ub Uc
    Unit::Current, Unit::Current, Unit::Current, // Ia Ib Ic
    Unit::Voltage, Unit::Voltage, Unit::Voltage, // Uab Ubc Uca
    Unit::Power,   Unit::Power,   Unit::Power,   // Pa Pb Pc
    Unit::Power,   Unit::Power,   Unit::Power,   // Qa Qb Qc
    Unit::Power,   Unit::Power,   Unit::Power,   // Sa Sb Sc
    Unit::None,    Unit::None,    Unit::None,    // PFa PFb PFc
    Unit::Power,   Unit::Power,   Unit::Power,   // P Q S
    Unit::None,    Unit::None,                   // PF F
    Unit::Voltage, Unit::Current, Unit::Voltage, // means
    Unit::Voltage, Unit::Current,                // U0 I0
};

// Without a neutral the device has no phase voltages and so no phase powers: it sends the
// no-information marker for them (the quantities the indicator page empties for three wires).
constexpr Quantity AbsentInThreeWire[] = {Ua, Ub, Uc, Pa, Pb, Pc, Qa, Qb, Qc, UMean, U0};

const float NoInformation = std::bit_cast<float>(0xFFFFFFFFu);

} // namespace

Transducer::Transducer(const TransducerOptions& options,
                       std::function<Measurements(double)> network, std::function<double()> elapsed)
    : network_(std::move(network)), elapsed_(std::move(elapsed)) {
    RegisterBlock block;
    block.name = QStringLiteral("measurements");
    block.first = 0;
    block.count = 2 * QuantityCount;
    block.refresh = [this](std::vector<std::uint16_t>& words) {
        const Measurements m = measurements();
        for (int k = 0; k < QuantityCount; ++k)
            putFloat(words, 2 * k, m[k]);
    };
    map_.add(std::move(block));
    addSettingsBlocks(options);
    addCalibrationBlocks();
}

std::uint16_t Transducer::parameter(int word) const {
    return parameters_->words[word];
}

float Transducer::ratio(int k) const {
    return getFloat(ratios_->words, 2 * k);
}

Measurements Transducer::measurements() {
    // The network at the terminals, seen through the transformers.
    Measurements m = network_(elapsed_());
    calibration_.apply(m);
    const bool three = threeWire();
    if (three && parameter(CurrentMethodWord) == 1) {
        // Current B calculated from A and C, whose phasors stand 240 degrees apart.
        const double a = m[Ia], c = m[Ic];
        m[Ib] = static_cast<float>(std::sqrt(a * a + c * c - a * c));
        m[IMean] = (m[Ia] + m[Ib] + m[Ic]) / 3;
    }
    const double voltage = ratio(0) / FullScaleFactor / ratio(1);
    const double current = ratio(2) / FullScaleFactor / ratio(3);
    const double factor[] = {voltage, current, voltage * current, 1.0};
    for (int k = 0; k < QuantityCount; ++k)
        m[k] = static_cast<float>(m[k] * factor[static_cast<int>(UnitOf[k])]);
    if (three)
        for (const Quantity k : AbsentInThreeWire)
            m[k] = NoInformation;
    return m;
}

InfoPacketSettings Transducer::streamSettings(InfoPacketSettings s,
                                              std::optional<float> voltageLimit,
                                              std::optional<float> currentLimit) const {
    s.address = address();
    s.version = static_cast<std::uint8_t>(programVersion() & 0xFF);
    s.threeWire = threeWire();
    s.voltageLimit = voltageLimit.value_or(float(ratio(0) / FullScaleFactor));
    s.currentLimit = currentLimit.value_or(float(ratio(2) / FullScaleFactor));
    return s;
}

} // namespace tarvik::sim
