#include "currentoutputs.h"

#include "decode.h"

namespace tarvik {

std::optional<quint16> CurrentTrimValue(TrimSize size, int point, int output) {
    const bool middle = point == MiddlePoint;
    switch (size) {
    case TrimSize::One:
        return quint16(middle ? output : output + 3);
    case TrimSize::Ten:
        if (middle) return quint16(output + 10);
        break;
    case TrimSize::Hundred:
        if (middle) return quint16(output + 20);
        break;
    }
    return std::nullopt;
}

QString CurrentReferenceText(int variant, int point) {
    static constexpr double Currents[2][3] = {{5, 0, -5}, {20, 12, 4}};
    const int row = variant == 0 ? 0 : 1;
    const int column = point == UpperPoint || point == MiddlePoint ? point : LowerPoint;
    // In the regional format, so that "Ввод" reads the field back as it stands.
    return FormatNumber(Currents[row][column], 1, false);
}

PointControls ControlsAtPoint(int point) {
    switch (point) {
    case MiddlePoint:
        return {true, false, true};
    case UpperPoint:
        return {false, true, true};
    default: // lower: neither trims nor measured values
        return {false, false, false};
    }
}

} // namespace tarvik
