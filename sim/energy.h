// The transducer's energy counters and its two power profiles, kept second by second.
#pragma once

#include <QtGlobal>
#include <array>
#include <cstdint>
#include <map>

namespace tarvik::sim {

// The counters in the order of the registers: active +, active -, reactive +, reactive -.
using EnergyValues = std::array<double, 4>;

// One record of a profile file as the device sends it: the mean powers of the interval (W,
// var; import and export apart) and the note word (high byte flags, low byte a number).
struct ProfileRecord {
    std::array<float, 4> power{};
    std::uint16_t note = 0;
};

// Note word flags and the number that says "switched off" (no data for the interval).
inline constexpr std::uint16_t NoteSummer = 0x0100;   // bit 0 of the high byte
inline constexpr std::uint16_t NoteComplete = 0x0200; // bit 1: the whole interval measured
inline constexpr std::uint16_t NoteSwitchedOff = 0x00FF;

// The two profile files: 3-minute (file 0) and 30-minute (file 0A) intervals.
inline constexpr int ProfileSeconds[2] = {180, 1800};

// Calendar second at which interval k before the one holding `now` starts.
qint64 intervalStart(int profile, qint64 now, int k);

class EnergyMeter {
public:
    // `seconds` of measurement (1 unless told) ending at `deviceTime` (calendar seconds of the
    // device's clock) with the total active and reactive power p, q.
    void add(qint64 deviceTime, double p, double q, int seconds = 1);
    // Clearing: counters to 0 and the profiles emptied.
    void clear();
    // The clock was set back: what the profiles hold from `deviceTime` on lies in the future
    // now and is dropped.
    void dropFrom(qint64 deviceTime);

    const EnergyValues& counters() const { return counters_; }
    // Record k of profile `profile` (0 or 1): the interval k intervals before the one that
    // holds `now`. `summer`: daylight-saving time at the interval's start.
    ProfileRecord record(int profile, qint64 now, int k, bool summer) const;
    // Seconds measured in that interval (0 for none).
    int measuredSeconds(int profile, qint64 now, int k) const;

private:
    struct Interval {
        EnergyValues energy{}; // Wh, varh
        int seconds = 0;
    };
    const Interval* find(int profile, qint64 now, int k) const;

    EnergyValues counters_{};
    std::array<std::map<qint64, Interval>, 2> profiles_; // by interval number
};

} // namespace tarvik::sim
