// The calibration addresses of the transducer: channel values from 1792, power trims 640/641,
// current-output trims 642/643 and measured currents from 1920 (the calibration mode 766 and
// the store command 767 are in the settings area's command block).
#include "transducer.h"

#include <cmath>

namespace tarvik::sim {

namespace {

RegisterBlock floatBlock(const char* name, std::uint16_t first, int floats) {
    RegisterBlock b;
    b.name = QString::fromLatin1(name);
    b.first = first;
    b.count = static_cast<std::uint16_t>(2 * floats);
    b.step = 2;
    b.writable = true;
    return b;
}

bool knownOutputTrim(std::uint16_t code) {
    return code <= 5 || (code >= 10 && code <= 12) || (code >= 20 && code <= 22);
}

} // namespace

std::optional<float> Transducer::channelReading(int channel) {
    if (channel == 7 && threeWire() && parameter(CurrentMethodWord) == 1)
        return std::nullopt; // Ib is calculated, there is no channel to calibrate
    const float reading = measurements()[CalibrationChannel[channel]];
    if (!(reading > 0)) return std::nullopt; // no signal, or no such value in this scheme
    return reading;
}

void Transducer::addCalibrationBlocks() {
    // Calibration values: the true value of the signal now on a channel, in the units the
    // block shows. The device moves the channel's gain so that it reads that value.
    RegisterBlock& values = map_.add(floatBlock("calibration", 1792, 9));
    values.accept = floatRules([this](int channel, float v) -> std::optional<float> {
        const std::optional<float> reading = channelReading(channel);
        if (!reading || std::abs(v / *reading - 1) > CalibrationTolerance) return std::nullopt;
        return v;
    });
    values.written = [this, &values](int index, int count) {
        for (int k = index / 2; k < (index + count) / 2; ++k) {
            const float target = getFloat(values.words, 2 * k);
            calibration_.gain[k] *= target / *channelReading(k);
            tell(QStringLiteral("channel %1 calibrated to %2").arg(k).arg(target));
        }
    };

    // Trim commands, one address unit each: 640 power up, 641 power down (code 0..5),
    // 642 current output up, 643 down (codes as the current-output page sends them).
    RegisterBlock trims;
    trims.name = QStringLiteral("trims");
    trims.first = 640;
    trims.count = 4;
    trims.writable = true;
    const WordRule outputCode = [](std::uint16_t v) -> std::optional<std::uint16_t> {
        if (!knownOutputTrim(v)) return std::nullopt;
        return v;
    };
    trims.accept = wordRules({inRange(0, 5), inRange(0, 5), outputCode, outputCode});
    RegisterBlock& t = map_.add(std::move(trims));
    t.written = [this, &t](int index, int count) {
        for (int k = index; k < index + count; ++k) {
            const std::uint16_t code = t.words[k];
            if (k < 2)
                calibration_.trimPower(code, k == 0);
            else
                outputs_.trim(code, k == 2, calibrationMode());
            t.words[k] = 0; // commands read back as 0
        }
    };

    // Measured currents of the outputs, 1920 + 12 x point + 4 x output; a read gives what an
    // ammeter on the output would show now.
    RegisterBlock& currents = map_.add(floatBlock("outputs", 1920, 9));
    currents.refresh = [this](std::vector<std::uint16_t>& words) {
        for (int k = 0; k < 9; ++k)
            putFloat(words, 2 * k, float(outputs_.actual(variant(), k % 3, k / 3)));
    };
    currents.accept = floatRules([this](int k, float v) -> std::optional<float> {
        if (!outputs_.acceptsMeasured(variant(), k / 3, v)) return std::nullopt;
        return v;
    });
    currents.written = [this, &currents](int index, int count) {
        for (int k = index / 2; k < (index + count) / 2; ++k)
            outputs_.measured(variant(), k % 3, k / 3, getFloat(currents.words, 2 * k));
    };
}

} // namespace tarvik::sim
