// The calibration of the three current outputs as data: the registers, the trim values, the
// addresses of the measured currents, the nominal current of each calibration point and which
// controls each point offers.
#pragma once

#include "paramcodes.h"

#include <QString>
#include <optional>

namespace tarvik {

// Calibration points, as the radio group "Пределы" orders them; the device's calibration mode
// is the point + 1 (0 is off).
enum CurrentPoint : int { UpperPoint = 0, MiddlePoint = 1, LowerPoint = 2 };

inline constexpr quint16 CurrentVariantRegister = 530; // hardware variant, written
inline constexpr quint16 CurrentModeRegister = 766;    // 0 off, point + 1 calibrating
inline constexpr quint16 CurrentTrimUpRegister = 642;
inline constexpr quint16 CurrentTrimDownRegister = 643;
inline constexpr quint16 CurrentStoreRegister = StoreCommandRegister;

// The measured current of `output` (0..2) at `point`, as a float of two registers.
inline constexpr quint16 MeasuredCurrentAddress(int point, int output) {
    return quint16(1920 + 12 * point + 4 * output);
}

// The three trim controls of an output: one step, ten steps, a hundred steps.
enum class TrimSize { One, Ten, Hundred };
// The value a trim writes to 642 (up) or 643 (down) for `output` at `point`: the output, + 3
// for one step off the middle point, + 10 and + 20 for ten and a hundred steps, which only the
// middle point has. Nothing where the trim does nothing.
std::optional<quint16> CurrentTrimValue(TrimSize size, int point, int output);

// The nominal current of a point for the hardware variant (0: -5..+5 mA, any other: 4..20 mA)
// as the measured-value fields show it (one decimal, regional separator). A point other than
// upper and middle counts as lower.
QString CurrentReferenceText(int variant, int point);

// What a calibration point offers: the ten- and hundred-step trims, the measured-value fields
// with their "Ввод", the one-step trims.
struct PointControls {
    bool coarseTrims;
    bool measured;
    bool fineTrims;
};
PointControls ControlsAtPoint(int point);

} // namespace tarvik
