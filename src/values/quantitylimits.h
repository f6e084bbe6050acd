// The 31 measured quantities that a display line can show, on the transducer's own display and on
// the external indicator, with the setpoint limits of each and what the three-wire connection
// (no neutral) means for it. The position in the table is the quantity's number in the device's
// registers and in the indicator's frames. The indication settings of the transducer and the
// external indicator's page both take their lists and their limits from here.
#pragma once

#include <QString>
#include <QStringList>

#include <array>

namespace tarvik {

// Setpoints are percent of the quantity's full scale.
struct SetpointLimits {
    int resetUpper; // written when the quantity is chosen
    int resetLower;
    int clampUpper; // the upper setpoint at most
    int clampLower; // the lower setpoint at least
};

struct DisplayQuantity {
    const char* name;          // as the transducer's indication settings list it
    const char* indicatorName; // as the external indicator's list has it; null: the same
    SetpointLimits limits;
    // Without a neutral the external indicator has nothing to show for it: its line is emptied.
    bool emptiedInThreeWire;
    // The external indicator cannot be written with it on a line in the three-wire scheme.
    bool blocksIndicatorSaveInThreeWire;
};

constexpr int DisplayQuantityCount = 31;

const std::array<DisplayQuantity, DisplayQuantityCount>& DisplayQuantities();

// The quantity at a list position; null for no selection (-1) or a position beyond the table.
const DisplayQuantity* DisplayQuantityAt(int index);

// The items of the transducer's indication lists and of the external indicator's lists.
QStringList IndicationQuantityNames();
QStringList IndicatorQuantityNames();

} // namespace tarvik
