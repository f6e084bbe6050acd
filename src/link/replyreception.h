// The reception of one reply from what the line brings: the bytes of the port go in as they
// come, in pieces; out come the answer to the request, the frames that are not its answer and
// the bytes that form no frame, each once.
//
// There is no silence to tell where a frame ends (a USB adapter hands the bytes over in pieces),
// so the frames are found by what their first bytes announce and by their CRC. The head of what
// has arrived is either the start of a frame whose end has not come yet (wait for it), the start
// of an intact frame (judge it), or no frame at all (noise, a damaged frame): then the bytes go
// one at a time until a frame starts. While the head waits for its end, the answer may already
// lie intact further on (noise in front of it announcing a long frame): it is taken from there.
//
// Inside noise only the answer itself is looked for, not frames of other devices: a stretch of
// noise or a damaged frame then counts as one damaged reply, however many bytes it has and
// whatever they happen to look like. No I/O and no time here: the link feeds the bytes and
// acts on the events.
#pragma once

#include "replycheck.h"

#include <QByteArray>
#include <deque>
#include <optional>
#include <vector>

namespace tarvik {

class ReplyReception {
public:
    // What is held at most: a talker on the line must not fill the memory.
    static constexpr qsizetype Capacity = 4096;

    struct Event {
        enum Type {
            // Bytes that are not the answer begin: a damaged reply, to be counted once.
            DamageBegins,
            // Bytes passed over, with what they were, for the traffic monitor: a damaged stretch
            // once it has ended; from finish(), the bytes left when the wait ends.
            PassedOver,
            // An intact frame that is not the answer: a damaged reply of its own.
            Rejected,
            // The answer; the wait is over.
            Answer,
        };
        Type type;
        QByteArray bytes;
        ReplyVerdict verdict;
    };

    // A new wait for the answer `expected` describes; what was held is forgotten.
    void start(ReplyExpectation expected);
    // No answer is awaited any more; what was held is forgotten.
    void stop();
    bool active() const { return active_; }
    const ReplyExpectation& expectation() const { return expected_; }

    // Bytes held and not judged yet.
    qsizetype buffered() const { return buffer_.size() - head_; }
    // How many more bytes it takes now.
    qsizetype room() const { return Capacity - buffered(); }
    // Bytes from the line, at most room() of them.
    void append(QByteArrayView bytes);

    // The next thing the bytes held tell, or nothing until more come. After the answer, nothing
    // more: the bytes behind it are left for finish().
    std::optional<Event> next();

    // The wait ends (answer, time-out or another request): what is left, for the traffic
    // monitor, and nothing held any more. A damaged stretch already counted, the beginning of a
    // frame whose end did not come, the bytes behind the answer.
    std::vector<Event> finish();

private:
    // What the head of the bytes held is.
    enum class Head { Waiting, Frame, NoFrame };
    Head judgeHead(qsizetype& frameLength);
    // The answer intact somewhere behind the head: its offset and length.
    bool findAnswerBehindHead(qsizetype& offset, qsizetype& length);
    // Passes over `count` bytes at the head as noise; `likeAnswer`: they had the answer's shape.
    void dropNoise(qsizetype count, bool likeAnswer);
    void endNoise();
    void takeFrame(qsizetype length);
    QByteArrayView held() const { return QByteArrayView(buffer_).sliced(head_); }
    bool intact(QByteArrayView bytes) const;

    ReplyExpectation expected_;
    bool active_ = false;
    bool answered_ = false;
    QByteArray buffer_;
    qsizetype head_ = 0; // bytes before it are judged
    // The damaged stretch being passed over, and whether the answer's shape was in it.
    QByteArray noise_;
    qsizetype noiseBytes_ = 0;
    bool noiseLikeAnswer_ = false;
    bool headLikeAnswer_ = false; // the head judged last had the answer's shape, damaged
    std::deque<Event> events_;
    QList<qsizetype> lengths_; // scratch
};

} // namespace tarvik
