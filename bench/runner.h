// The benchmark's run: starts the simulators, runs the measured pieces and the baselines in
// alternation, and prints the table of ratios with the goals.
#pragma once

namespace tarvik::bench {

struct Settings {
    bool shortRun = false;
    bool verbose = false;
};

// 0 when every piece ran (whether or not the goals are met), 1 otherwise.
int run(const Settings& settings);

} // namespace tarvik::bench
