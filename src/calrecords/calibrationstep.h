// One step of a calibration as the calibration pages saw it: the channel, what was done to it,
// the reference value given to the device, and the device's reading of the channel before and
// after the step. What a page does not know stays empty: the current outputs, for one, report
// no reading of their own.
#pragma once

#include <QString>
#include <optional>

namespace tarvik {

struct CalibrationStep {
    QString channel; // "Ua", "Iab", "Токовый выход 2"
    QString action; // what was done: "номинал", "значение", "подстройка ..."
    std::optional<double> reference; // the value the device was told the channel has
    std::optional<double> before;    // the reading shown when the step was made
    std::optional<double> after;     // the first reading after the device took the step
};

// How far `reading` lies from `reference`, in percent of the reference. Nothing when either is
// unknown or the reference is 0 (no percentage of nothing).
std::optional<double> DeviationPercent(std::optional<double> reference,
                                       std::optional<double> reading);

// A single float as a double with the digits the float holds (57.73502, not 57.735019683...).
double FromSingle(float value);

} // namespace tarvik
