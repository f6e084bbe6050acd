// Clocks of the benchmark: the monotonic wall clock, this process's CPU time and another
// process's, all in seconds; and the resident memory of this process or another. Header-only,
// C library and /proc only, so the plain C baselines use it as they are.
#pragma once

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace benchclock {

inline double wallSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// User and system time of every thread of this process.
inline double selfCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The CPU time of another process, all its threads: the kernel's own nanosecond count through
// the process's CPU clock, as this process's own time is counted. Where that clock is refused,
// the clock ticks of /proc/PID/stat, a hundredth of a second each: over a few seconds of a paced
// line that is a fifth of what the simulator spends.
inline double processCpuSeconds(long pid) {
    if (pid <= 0) return 0;
    clockid_t clock{};
    timespec t{};
    if (clock_getcpuclockid(static_cast<pid_t>(pid), &clock) == 0 && clock_gettime(clock, &t) == 0)
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
    FILE* f = std::fopen(stat.c_str(), "r");
    if (!f) return 0;
    char buffer[1024];
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    buffer[n] = 0;
    // Fields 14 and 15 (utime, stime) follow the command name in parentheses.
    const char* p = std::strrchr(buffer, ')');
    unsigned long utime = 0, stime = 0;
    if (!p || std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime,
                          &stime) != 2)
        return 0;
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// The resident memory of a process, in kilobytes (0 when it cannot be read).
inline long residentKb(const char* statusPath) {
    FILE* f = std::fopen(statusPath, "r");
    if (!f) return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
    std::fclose(f);
    return kb;
}

inline long selfResidentKb() {
    return residentKb("/proc/self/status");
}

inline long processResidentKb(long pid) {
    if (pid <= 0) return 0;
    return residentKb(("/proc/" + std::to_string(pid) + "/status").c_str());
}

} // namespace benchclock
