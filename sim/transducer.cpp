#include "transducer.h"

namespace tarvik::sim {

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
}

std::uint16_t Transducer::parameter(int word) const {
    return parameters_->words[word];
}

float Transducer::ratio(int k) const {
    return getFloat(ratios_->words, 2 * k);
}

Measurements Transducer::measurements() {
    return network_(elapsed_());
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
