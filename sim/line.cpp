#include "line.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace tarvik::sim {

namespace {

// A paced line hands its bytes over in pieces of this long, as a USB serial adapter passes on
// what came in during its latency time: the master sees a reply grow, and neither side wakes
// for every byte. The last byte of a piece always arrives exactly when it is due.
constexpr double ChunkMs = 4.0;
} // namespace

Line::Line(int baud, QObject* parent) : QObject(parent), baud_(baud) {
    timerFd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    timerNotifier_ = new QSocketNotifier(timerFd_, QSocketNotifier::Read, this);
    connect(timerNotifier_, &QSocketNotifier::activated, this, [this] {
        quint64 expirations = 0;
        [[maybe_unused]] const auto n = ::read(timerFd_, &expirations, sizeof expirations);
        waking_ = false;
        pump();
    });
}

Line::~Line() {
    delete timerNotifier_;
    if (timerFd_ >= 0) ::close(timerFd_);
}

double Line::now() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void Line::send(const QByteArray& bytes, double pauseMs, bool follow) {
    const double t = now();
    queue_.push_back({bytes, pauseMs, follow ? lineFreeAt_ : t});
    if (!waking_) pump();
}

void Line::dropQueued() {
    const bool started = !queue_.empty() && pieceStart_ >= 0 && written_ > 0;
    while (queue_.size() > (started ? 1u : 0u))
        queue_.pop_back();
    if (!started) {
        pieceStart_ = -1;
        stopWaking();
    }
}

void Line::wakeAt(double atMs) {
    const double ns = std::max(atMs, 1e-6) * 1e6;
    itimerspec due{};
    due.it_value.tv_sec = static_cast<time_t>(ns / 1e9);
    due.it_value.tv_nsec = static_cast<long>(std::fmod(ns, 1e9));
    if (due.it_value.tv_sec == 0 && due.it_value.tv_nsec == 0) due.it_value.tv_nsec = 1;
    ::timerfd_settime(timerFd_, TFD_TIMER_ABSTIME, &due, nullptr);
    waking_ = true;
}

void Line::stopWaking() {
    const itimerspec off{};
    ::timerfd_settime(timerFd_, 0, &off, nullptr);
    waking_ = false;
}

void Line::pump() {
    bool sentSomething = false;
    while (!queue_.empty()) {
        const Piece& piece = queue_.front();
        const double t = now();
        // The piece's place on the line's own time: after what went before and its pause,
        // whenever this call happens to run.
        if (pieceStart_ < 0) pieceStart_ = std::max(piece.queuedAt, lineFreeAt_) + piece.pauseMs;
        // On a paced line byte j has arrived (stop bit included) at start + (j + 1) byte times.
        const double byteMs = baud_ > 0 ? 10000.0 / baud_ : 0;
        const qsizetype size = piece.bytes.size();
        const double lastDue = pieceStart_ + static_cast<double>(size) * byteMs;
        // Nothing has arrived when a piece starts: its first bytes are handed over a chunk later.
        if (t < pieceStart_)
            return wakeAt(baud_ > 0 ? std::min(lastDue, pieceStart_ + ChunkMs) : pieceStart_);

        const qsizetype due =
            baud_ > 0 && t < lastDue
                ? std::min(size, static_cast<qsizetype>((t - pieceStart_) / byteMs))
                : size;
        while (written_ < due) {
            const qint64 n = writeSome(piece.bytes.constData() + written_, due - written_);
            if (n > 0)
                written_ += n;
            else if (n == 0)
                return wakeAt(t + 5); // full for now; try again shortly
            else
                written_ = size; // the line is gone: the piece is lost, as on a real line
        }
        if (written_ < size) {
            // The next piece of bytes a chunk later, the last byte exactly when it is due.
            const double nextDue = pieceStart_ + static_cast<double>(written_ + 1) * byteMs;
            return wakeAt(std::min(lastDue, std::max(nextDue, t + ChunkMs)));
        }

        lineFreeAt_ = baud_ > 0 ? lastDue : t;
        queue_.pop_front();
        written_ = 0;
        pieceStart_ = -1;
        sentSomething = true;
    }
    if (sentSomething) emit drained();
}

} // namespace tarvik::sim
