// tarvik-bench-client: the benchmark's baselines, masters with nothing but the C library under
// them, polling the measurement block (registers 0..61 of slave 1) of a transducer on a terminal.
//
//   libmodbus PATH SECONDS BAUD [SIMPID]  libmodbus's RTU client, back to back
//   raw PATH SECONDS BAUD [SIMPID]        write the request, read until the reply is whole: the
//                                          fastest a master can be, so the line's own pace
//   stream PATH SECONDS                    read a stream and count its bytes
//
// Prints one line of key=value pairs: polls (or bytes), wall and CPU seconds of the measured
// stretch, the simulator's CPU seconds meanwhile, and failures.
#include "proccpu.h"

#include <modbus.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int WarmUpPolls = 10;
constexpr int ReplyLength = 129; // 62 registers: address, function, count, 124 bytes, CRC

struct Stretch {
    double wallStart = 0, cpuStart = 0, simStart = 0;
    long simPid = 0;
    void begin() {
        wallStart = benchclock::wallSeconds();
        cpuStart = benchclock::selfCpuSeconds();
        simStart = benchclock::processCpuSeconds(simPid);
    }
    void print(const char* what, long count, long failures, double extra = 0) const {
        std::printf("%s=%ld wall=%.6f cpu=%.6f simcpu=%.6f failures=%ld extra=%.6f\n", what, count,
                    benchclock::wallSeconds() - wallStart, benchclock::selfCpuSeconds() - cpuStart,
                    benchclock::processCpuSeconds(simPid) - simStart, failures, extra);
    }
};

int runLibmodbus(const char* path, double seconds, int baud, long simPid) {
    modbus_t* ctx = modbus_new_rtu(path, baud, 'N', 8, 1);
    if (!ctx || modbus_set_slave(ctx, 1) != 0 || modbus_connect(ctx) != 0) {
        std::fprintf(stderr, "libmodbus: cannot use %s: %s\n", path, modbus_strerror(errno));
        return 1;
    }
    modbus_set_response_timeout(ctx, 3, 0);
    uint16_t regs[62];
    for (int i = 0; i < WarmUpPolls; ++i)
        modbus_read_registers(ctx, 0, 62, regs);
    Stretch s{.simPid = simPid};
    s.begin();
    long polls = 0, failures = 0;
    while (benchclock::wallSeconds() - s.wallStart < seconds) {
        if (modbus_read_registers(ctx, 0, 62, regs) == 62)
            ++polls;
        else
            ++failures;
    }
    s.print("polls", polls, failures);
    modbus_close(ctx);
    modbus_free(ctx);
    return 0;
}

int openRaw(const char* path) {
    const int fd = ::open(path, O_RDWR | O_NOCTTY);
    if (fd < 0) {
        std::fprintf(stderr, "cannot open %s: %s\n", path, std::strerror(errno));
        return -1;
    }
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    return fd;
}

// Reads until `want` bytes are in or a second of silence; the count read.
int readAll(int fd, unsigned char* buffer, int want) {
    int got = 0;
    while (got < want) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0) break;
        const ssize_t n = ::read(fd, buffer + got, size_t(want - got));
        if (n <= 0) break;
        got += int(n);
    }
    return got;
}

int runRaw(const char* path, double seconds, int baud, long simPid) {
    const int fd = openRaw(path);
    if (fd < 0) return 1;
    static const unsigned char request[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x3E, 0xC4, 0x1A};
    unsigned char reply[ReplyLength];
    const auto poll = [&] {
        if (::write(fd, request, sizeof request) != sizeof request) return false;
        return readAll(fd, reply, ReplyLength) == ReplyLength;
    };
    for (int i = 0; i < WarmUpPolls; ++i)
        poll();
    Stretch s{.simPid = simPid};
    s.begin();
    long polls = 0, failures = 0;
    double roundTrips = 0;
    while (benchclock::wallSeconds() - s.wallStart < seconds) {
        const double t0 = benchclock::wallSeconds();
        if (poll()) {
            ++polls;
            roundTrips += benchclock::wallSeconds() - t0;
        } else {
            ++failures;
        }
    }
    // extra: the mean time from the request written to the reply whole, over the time the
    // request, the 3.5 characters of silence and the reply take on the line.
    const double wire = (sizeof request * 10 + 35 + ReplyLength * 10) / double(baud);
    s.print("polls", polls, failures, polls ? roundTrips / polls / wire : 0);
    ::close(fd);
    return 0;
}

int runStream(const char* path, double seconds) {
    const int fd = openRaw(path);
    if (fd < 0) return 1;
    unsigned char buffer[4096];
    // Wait for the stream, then count from the end of the first read, so the measured bytes
    // all arrived inside the measured time.
    if (readAll(fd, buffer, 1) != 1) return 1;
    ::tcflush(fd, TCIFLUSH);
    readAll(fd, buffer, 1);
    Stretch s;
    s.begin();
    long bytes = 0;
    double last = s.wallStart;
    while (benchclock::wallSeconds() - s.wallStart < seconds) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0) break;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        bytes += n;
        last = benchclock::wallSeconds();
    }
    s.print("bytes", bytes, 0, last - s.wallStart);
    ::close(fd);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: %s libmodbus|raw PATH SECONDS BAUD [SIMPID]\n"
                     "       %s stream PATH SECONDS\n",
                     argv[0], argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const char* path = argv[2];
    const double seconds = std::atof(argv[3]);
    const int baud = argc > 4 ? std::atoi(argv[4]) : 0;
    const long simPid = argc > 5 ? std::atol(argv[5]) : 0;
    if (mode == "libmodbus") return runLibmodbus(path, seconds, baud, simPid);
    if (mode == "raw") return runRaw(path, seconds, baud, simPid);
    if (mode == "stream") return runStream(path, seconds);
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}
