/*
 * Derives a reading's percent deviation from its reference, and widens floats to doubles at their
 * printed precision.
 */
#include "calibrationstep.h"

#include <cmath>

namespace tarvik {

std::optional<double> DeviationPercent(std::optional<double> reference,
                                       std::optional<double> reading) {
    if (!reference || !reading || *reference == 0 || !std::isfinite(*reference) ||
        !std::isfinite(*reading))
        return std::nullopt;
    // Dividing by the absolute reference keeps the sign of the reading's side: reference -200 and
    // reading -210 give -5.
    return (*reading - *reference) / std::abs(*reference) * 100.0;
}

double FromSingle(float value) {
    return QString::number(value, 'g', 7).toDouble();
}

} // namespace tarvik
