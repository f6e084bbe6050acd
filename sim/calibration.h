// What calibration changes in the transducer: the gain of each measuring channel, the trims of
// the power channels, and the three current outputs at their three calibration points.
#pragma once

#include "measurements.h"

#include <array>
#include <cstdint>

namespace tarvik::sim {

// The measuring channels in the order of the calibration addresses 1792 + 4 x channel.
inline constexpr Quantity CalibrationChannel[9] = {Ua, Ub, Uc, Uab, Ubc, Uca, Ia, Ib, Ic};

// A written calibration value further than this from the reading is refused.
inline constexpr double CalibrationTolerance = 0.10;

// One step of a power trim, relative: narrow button, wide button.
inline constexpr double PowerTrimStep[2] = {0.0002, 0.002};

// One step of a current-output trim, mA.
inline constexpr double OutputTrimStep = 0.001;

struct Calibration {
    std::array<double, 9> gain{1, 1, 1, 1, 1, 1, 1, 1, 1}; // by channel
    std::array<double, 3> powerGain{1, 1, 1};              // active power by phase

    // The channel gains and power trims applied to a network as the terminals give it: the
    // phase values, the powers built from them, and the totals and means that follow.
    void apply(Measurements& m) const;
    // A power trim command: code 0..5 (phase, + 3 for the wide step), up or down.
    void trimPower(int code, bool up);
};

// The three current outputs. Points: 0 upper, 1 middle, 2 lower limit.
class CurrentOutputs {
public:
    CurrentOutputs();
    // The nominal current of a point for the hardware variant (0: -5..+5 mA, 1: 4..20 mA).
    static double reference(int variant, int point);
    // What an ammeter on output `output` reads at `point`, mA.
    double actual(int variant, int output, int point) const;
    // A trim command to 642 (up) or 643 (down): the code names the output and the step
    // (output, output + 3, + 10, + 20 as the program sends them); false for a code the device
    // does not know. `mode` is the calibration mode 766 (1 upper, 2 middle, 3 lower).
    bool trim(std::uint16_t code, bool up, int mode);
    // The current measured on an output at a point: false (refused) when it is too far from
    // the point's nominal current to be a measurement of it.
    bool acceptsMeasured(int variant, int point, double mA) const;
    // The output learns that it gave `mA` where it meant the nominal current, and corrects.
    void measured(int variant, int output, int point, double mA);

private:
    std::array<std::array<double, 3>, 3> error_; // [output][point], mA
};

} // namespace tarvik::sim
