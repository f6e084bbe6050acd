// A terminal of tarvik-sim opened for reading, as a receiver of its information channel opens
// it; closed when it goes out of scope.
#pragma once

#include <QString>
#include <fcntl.h>
#include <unistd.h>

namespace tarvik::sim::test {

struct StreamReader {
    explicit StreamReader(const QString& path)
        : fd(::open(qPrintable(path), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {}
    ~StreamReader() {
        if (fd >= 0) ::close(fd);
    }
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;
    const int fd;
};

} // namespace tarvik::sim::test
