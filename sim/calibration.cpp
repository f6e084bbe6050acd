/*
 * Applies calibration state to a simulated network and models the current outputs.
 * Calibration::apply scales the phase values by the channel gains and power trims, then moves
 * totals and means by what the phases moved. CurrentOutputs keeps an error in mA per output and
 * point; trim commands and measured-current writes adjust it, and actual() adds it to the nominal
 * current.
 */
#include "calibration.h"

#include <cmath>

namespace tarvik::sim {

void Calibration::apply(Measurements& m) const {
    // Totals and means move by what the phases moved, so an uncalibrated device passes the
    // network through untouched.
    const Measurements before = m;
    for (int p = 0; p < 3; ++p) {
        // gain holds phase voltages at p, line voltages at 3 + p and currents at 6 + p; powers
        // scale by both u and i.
        const double u = gain[p], i = gain[6 + p];
        m[Ua + p] = static_cast<float>(m[Ua + p] * u);
        m[Ia + p] = static_cast<float>(m[Ia + p] * i);
        m[Uab + p] = static_cast<float>(m[Uab + p] * gain[3 + p]);
        m[Pa + p] = static_cast<float>(m[Pa + p] * u * i * powerGain[p]);
        m[Qa + p] = static_cast<float>(m[Qa + p] * u * i);
        m[Sa + p] = static_cast<float>(m[Sa + p] * u * i);
        m[PFa + p] = static_cast<float>(m[PFa + p] * powerGain[p]);
    }
    const auto moved = [&](int first) {
        double d = 0;
        for (int p = 0; p < 3; ++p)
            d += double(m[first + p]) - before[first + p];
        return d;
    };
    // A total shifts by the summed phase change over `parts`: if Ua moves from 220 to 222, UMean
    // moves by 2/3.
    const auto shift = [&](int total, int first, double parts) {
        m[total] = static_cast<float>(m[total] + moved(first) / parts);
    };
    shift(P, Pa, 1);
    shift(Q, Qa, 1);
    shift(S, Sa, 1);
    shift(UMean, Ua, 3);
    shift(IMean, Ia, 3);
    shift(ULMean, Uab, 3);
    // PF follows the P and S ratios, skipped when the old P or the new S is zero so nothing
    // divides by zero.
    if (before[P] != 0 && m[S] != 0)
        m[PF] = static_cast<float>(before[PF] * (double(m[P]) / before[P]) *
                                   (double(before[S]) / m[S]));
}

void Calibration::trimPower(int code, bool up) {
    // code 4 up: wide step, phase 1, powerGain[1] *= 1.002; down divides, so up then down cancels.
    const double step = 1 + PowerTrimStep[code / 3];
    powerGain[code % 3] *= up ? step : 1 / step;
}

CurrentOutputs::CurrentOutputs() {
    // A device fresh from the factory is a little off, differently at every output and point.
    for (int o = 0; o < 3; ++o)
        for (int p = 0; p < 3; ++p)
            error_[o][p] = 0.004 * (o + 1) * (p == 1 ? 1 : -1) + 0.002 * p;
}

double CurrentOutputs::reference(int variant, int point) {
    static constexpr double Points[2][3] = {{5, 0, -5}, {20, 12, 4}};
    return Points[variant == 0 ? 0 : 1][point];
}

double CurrentOutputs::actual(int variant, int output, int point) const {
    return reference(variant, point) + error_[output][point];
}

bool CurrentOutputs::trim(std::uint16_t code, bool up, int mode) {
    // x1 at the middle point, x1 at the upper or lower point, x10 and x100 at the middle.
    static constexpr struct {
        int base;
        int steps;
        bool middle;
    } Codes[] = {{0, 1, true}, {3, 1, false}, {10, 10, true}, {20, 100, true}};
    for (const auto& c : Codes) {
        // code 21 falls in base 20: output 1, middle point, 100 steps, 0.1 mA.
        if (code < c.base || code > c.base + 2) continue;
        const int point = c.middle ? 1 : (mode == 3 ? 2 : 0);
        error_[code - c.base][point] += (up ? 1 : -1) * c.steps * OutputTrimStep;
        return true;
    }
    return false;
}

bool CurrentOutputs::acceptsMeasured(int variant, int point, double mA) const {
    const double span = variant == 0 ? 10.0 : 16.0;
    // The window is 10% of the span: 1 mA for -5..+5, 1.6 mA for 4..20.
    return std::abs(mA - reference(variant, point)) <= 0.1 * span;
}

void CurrentOutputs::measured(int variant, int output, int point, double mA) {
    // Reading 12.006 at nominal 12 with error 0.006 leaves the error at 0.
    error_[output][point] -= mA - reference(variant, point);
}

} // namespace tarvik::sim
