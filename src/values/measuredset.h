// The 31 values of one reply, as the program took them from the device.
#pragma once

#include <array>

namespace tarvik {

// The floats, and for each whether the device sent its no-information marker instead.
struct MeasuredSet {
    std::array<float, 31> values{};
    std::array<bool, 31> noInfo{};
};

} // namespace tarvik
