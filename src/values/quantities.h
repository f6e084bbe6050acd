// The 31 measured quantities by their names and units as the measurement page shows them beside
// its edits ("Ua, B = " gives the name "Ua" and the unit "B"), for the recording, the trend and
// the monitor.
#pragma once

#include <QString>

namespace tarvik {

inline constexpr int QuantityCount = 31;

struct QuantityLabel {
    QString name; // "Ua", "Kpa"
    QString unit; // "B", "Bт"; empty for the power factors
    // "Ua, B", or the name alone when there is no unit
    QString caption() const { return unit.isEmpty() ? name : name + QStringLiteral(", ") + unit; }
};

// Quantity i in the order of the measurement block (0 = Ua ... 30 = Io).
const QuantityLabel& Quantity(int i);
// The decimals the page shows for quantity i (four for the currents, three for the rest).
int QuantityDecimals(int i);

} // namespace tarvik
