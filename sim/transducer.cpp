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
                       std::function<Measurements(double)> network, std::function<double()> elapsed,
                       std::function<QDateTime()> pcClock)
    : network_(std::move(network)), elapsed_(std::move(elapsed)), pcClock_(std::move(pcClock)),
      clockOffset_(options.clockOffset) {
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
    addClockAndEnergyBlocks();

    // The device was cleared historyHours ago and has measured the same network since; that
    // past is taken in steps of 10 s (a divisor of both profile intervals, and short against
    // the network's drift), so that even a week of it is there at once.
    constexpr int Step = 10;
    const qint64 now = deviceTime();
    const qint64 history = qint64(options.historyHours) * 3600;
    clearedAt_ = now - history;
    sampledUpTo_ = static_cast<qint64>(std::floor(elapsed_()));
    for (qint64 s = Step - history; s <= 0; s += Step) {
        const Measurements m = measuredAt(double(sampledUpTo_ + s));
        meter_.add(now + s, m[P], m[Q], Step);
    }
}

void Transducer::advanceEnergy() {
    const qint64 upTo = static_cast<qint64>(std::floor(elapsed_()));
    const qint64 now = deviceTime();
    for (qint64 s = sampledUpTo_ + 1; s <= upTo; ++s) {
        const Measurements m = measuredAt(double(s));
        meter_.add(now - (upTo - s), m[P], m[Q]);
    }
    sampledUpTo_ = std::max(sampledUpTo_, upTo);
}

void Transducer::clearEnergy() {
    advanceEnergy();
    meter_.clear();
    clearedAt_ = deviceTime();
    tell(QStringLiteral("energy cleared"));
}

std::uint16_t Transducer::parameter(int word) const {
    return parameters_->words[word];
}

float Transducer::ratio(int k) const {
    return getFloat(ratios_->words, 2 * k);
}

Measurements Transducer::measuredAt(double seconds) {
    // The network at the terminals, seen through the transformers.
    Measurements m = network_(seconds);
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
