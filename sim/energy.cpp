#include "energy.h"

namespace tarvik::sim {

namespace {

// How far back the device keeps its profiles: a day of 3-minute, a month of 30-minute intervals.
constexpr std::size_t KeptIntervals[2] = {480, 1488};

qint64 intervalOf(qint64 time, int profile) {
    const int length = ProfileSeconds[profile];
    return time >= 0 ? time / length : (time - length + 1) / length;
}

} // namespace

qint64 intervalStart(int profile, qint64 now, int k) {
    return (intervalOf(now, profile) - k) * ProfileSeconds[profile];
}

void EnergyMeter::add(qint64 deviceTime, double p, double q, int seconds) {
    // The time ending at deviceTime belongs to the interval its last second started in.
    const double hours = seconds / 3600.0;
    const EnergyValues energy = {p > 0 ? p * hours : 0, p < 0 ? -p * hours : 0,
                                 q > 0 ? q * hours : 0, q < 0 ? -q * hours : 0};
    for (int k = 0; k < 4; ++k)
        counters_[k] += energy[k];
    for (int f = 0; f < 2; ++f) {
        Interval& in = profiles_[f][intervalOf(deviceTime - 1, f)];
        for (int k = 0; k < 4; ++k)
            in.energy[k] += energy[k];
        in.seconds += seconds;
        while (profiles_[f].size() > KeptIntervals[f])
            profiles_[f].erase(profiles_[f].begin());
    }
}

void EnergyMeter::clear() {
    counters_ = {};
    for (auto& p : profiles_)
        p.clear();
}

void EnergyMeter::dropFrom(qint64 deviceTime) {
    for (int f = 0; f < 2; ++f)
        profiles_[f].erase(profiles_[f].lower_bound(intervalOf(deviceTime, f)), profiles_[f].end());
}

const EnergyMeter::Interval* EnergyMeter::find(int profile, qint64 now, int k) const {
    const auto in = profiles_[profile].find(intervalOf(now, profile) - k);
    return in == profiles_[profile].end() || in->second.seconds == 0 ? nullptr : &in->second;
}

int EnergyMeter::measuredSeconds(int profile, qint64 now, int k) const {
    const Interval* in = find(profile, now, k);
    return in ? in->seconds : 0;
}

ProfileRecord EnergyMeter::record(int profile, qint64 now, int k, bool summer) const {
    ProfileRecord r;
    const Interval* in = find(profile, now, k);
    const std::uint16_t flags = summer ? NoteSummer : 0;
    if (!in) {
        r.note = flags | NoteSwitchedOff;
        return r;
    }
    // Mean power over the seconds measured: energy x 3600 / seconds.
    for (int i = 0; i < 4; ++i)
        r.power[i] = static_cast<float>(in->energy[i] * 3600 / in->seconds);
    const int length = ProfileSeconds[profile];
    const qint64 number = intervalOf(now, profile) - k;
    // The number: the interval within the hour (3 minutes) or within the day (30 minutes).
    const int perCycle = profile == 0 ? 3600 / length : 86400 / length;
    r.note = flags | (in->seconds >= length ? NoteComplete : 0) |
             static_cast<std::uint16_t>(((number % perCycle) + perCycle) % perCycle);
    return r;
}

} // namespace tarvik::sim
