#include "line.h"

#include <algorithm>
#include <cmath>

namespace tarvik::sim {

Line::Line(int baud, QObject* parent) : QObject(parent), baud_(baud) {
    pumpTimer_.setSingleShot(true);
    pumpTimer_.setTimerType(Qt::PreciseTimer);
    connect(&pumpTimer_, &QTimer::timeout, this, &Line::pump);
    clock_.start();
}

void Line::send(const QByteArray& bytes, double pauseMs) {
    queue_.push_back({bytes, pauseMs});
    if (!pumpTimer_.isActive()) pump();
}

void Line::dropQueued() {
    const bool started = !queue_.empty() && pieceStart_ >= 0 && written_ > 0;
    while (queue_.size() > (started ? 1u : 0u))
        queue_.pop_back();
    if (!started) {
        pieceStart_ = -1;
        pumpTimer_.stop();
    }
}

void Line::arm(double ms) {
    pumpTimer_.start(std::max(0, static_cast<int>(std::ceil(ms))));
}

void Line::pump() {
    bool sentSomething = false;
    while (!queue_.empty()) {
        const Piece& piece = queue_.front();
        const double t = now();
        if (pieceStart_ < 0) pieceStart_ = std::max(t, lineFreeAt_) + piece.pauseMs;
        if (t < pieceStart_) return arm(pieceStart_ - t);

        // On a paced line byte j has arrived (stop bit included) at start + (j + 1) byte times.
        const double byteMs = baud_ > 0 ? 10000.0 / baud_ : 0;
        const qsizetype size = piece.bytes.size();
        const qsizetype due =
            baud_ > 0 ? std::min(size, static_cast<qsizetype>((t - pieceStart_) / byteMs)) : size;
        while (written_ < due) {
            const qint64 n = writeSome(piece.bytes.constData() + written_, due - written_);
            if (n > 0)
                written_ += n;
            else if (n == 0)
                return arm(5); // full for now; try again shortly
            else
                written_ = size; // the line is gone: the piece is lost, as on a real line
        }
        if (written_ < size)
            return arm(pieceStart_ + static_cast<double>(written_ + 1) * byteMs - t);

        lineFreeAt_ = baud_ > 0 ? pieceStart_ + static_cast<double>(size) * byteMs : t;
        queue_.pop_front();
        written_ = 0;
        pieceStart_ = -1;
        sentSomething = true;
    }
    if (sentSomething) emit drained();
}

} // namespace tarvik::sim
