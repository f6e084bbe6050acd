#include "replyreception.h"

#include "inquiry.h"

namespace tarvik {

namespace {
// The shortest frame that carries anything: address, function and the CRC.
constexpr qsizetype ShortestFrame = 4;
} // namespace

void ReplyReception::start(ReplyExpectation expected) {
    expected_ = std::move(expected);
    active_ = true;
    answered_ = false;
    buffer_.clear();
    head_ = 0;
    noise_.clear();
    noiseBytes_ = 0;
    noiseLikeAnswer_ = false;
    events_.clear();
}

void ReplyReception::stop() {
    start({});
    active_ = false;
}

void ReplyReception::append(QByteArrayView bytes) {
    if (head_ > 0) {
        buffer_.remove(0, head_);
        head_ = 0;
    }
    buffer_.append(bytes.first(std::min(bytes.size(), room())));
}

bool ReplyReception::intact(QByteArrayView bytes) const {
    return bytes.size() >= ShortestFrame &&
           ModbusCrc16(reinterpret_cast<const quint8*>(bytes.data()), bytes.size()) == 0;
}

std::optional<ReplyReception::Event> ReplyReception::next() {
    while (events_.empty() && active_ && !answered_ && buffered() > 0) {
        qsizetype length = 0;
        const Head head = judgeHead(length);
        if (head == Head::Frame) {
            takeFrame(length);
        } else if (head == Head::NoFrame) {
            dropNoise(1, headLikeAnswer_);
        } else if (qsizetype offset = 0; findAnswerBehindHead(offset, length)) {
            dropNoise(offset, false);
            takeFrame(length);
        } else if (room() == 0) {
            dropNoise(1, false); // a frame longer than all that can be held is none
        } else {
            break; // the head's end has not come
        }
    }
    if (events_.empty()) return std::nullopt;
    Event e = std::move(events_.front());
    events_.pop_front();
    return e;
}

ReplyReception::Head ReplyReception::judgeHead(qsizetype& frameLength) {
    const QByteArrayView bytes = held();
    lengths_.clear();
    expected_.answerLengths(bytes, lengths_);
    const qsizetype answerLengths = lengths_.size();
    // Frames of other devices are looked for where a frame may start, not inside noise; and a
    // head that starts the answer is not cut short as another device's frame.
    if (noiseBytes_ == 0 && (expected_.ownLayout() || answerLengths == 0))
        AnyFrameLengths(bytes, lengths_);
    bool waiting = false;
    headLikeAnswer_ = false;
    for (qsizetype i = 0; i < lengths_.size(); ++i) {
        const qsizetype length = lengths_[i];
        if (length > Capacity) continue;
        if (length == 0 || length > bytes.size()) {
            waiting = true;
        } else if (intact(bytes.first(length))) {
            frameLength = length;
            return Head::Frame;
        } else if (i < answerLengths) {
            // A frame of a layout of its own has the answer's length wherever it starts: only
            // one that starts as the request did looks like the answer, damaged.
            headLikeAnswer_ = headLikeAnswer_ || !expected_.ownLayout() ||
                              (!bytes.isEmpty() && quint8(bytes[0]) == expected_.address());
        }
    }
    return waiting ? Head::Waiting : Head::NoFrame;
}

bool ReplyReception::findAnswerBehindHead(qsizetype& offset, qsizetype& length) {
    const QByteArrayView bytes = held();
    for (qsizetype at = 1; at + ShortestFrame <= bytes.size(); ++at) {
        const QByteArrayView rest = bytes.sliced(at);
        lengths_.clear();
        expected_.answerLengths(rest, lengths_);
        for (const qsizetype n : std::as_const(lengths_)) {
            if (n < ShortestFrame || n > rest.size()) continue;
            const QByteArrayView frame = rest.first(n);
            if (intact(frame) && CheckReply(expected_, frame).taken()) {
                offset = at;
                length = n;
                return true;
            }
        }
    }
    return false;
}

void ReplyReception::dropNoise(qsizetype count, bool likeAnswer) {
    if (count <= 0) return;
    if (noiseBytes_ == 0) events_.push_back({Event::DamageBegins, {}, {}});
    // The traffic monitor shows a long stretch cut to what is held at most.
    const qsizetype kept = std::min(count, Capacity - noise_.size());
    if (kept > 0) noise_.append(held().first(kept));
    noiseBytes_ += count;
    noiseLikeAnswer_ = noiseLikeAnswer_ || likeAnswer;
    head_ += count;
}

void ReplyReception::endNoise() {
    if (noiseBytes_ == 0) return;
    const ReplyVerdict verdict{noiseLikeAnswer_ ? ReplyVerdict::BadCrc : ReplyVerdict::Surplus, 0};
    events_.push_back({Event::PassedOver, std::exchange(noise_, {}), verdict});
    noiseBytes_ = 0;
    noiseLikeAnswer_ = false;
}

void ReplyReception::takeFrame(qsizetype length) {
    endNoise();
    QByteArray frame = held().first(length).toByteArray();
    head_ += length;
    const ReplyVerdict verdict = CheckReply(expected_, frame);
    answered_ = verdict.taken();
    events_.push_back({answered_ ? Event::Answer : Event::Rejected, std::move(frame), verdict});
}

std::vector<ReplyReception::Event> ReplyReception::finish() {
    std::vector<Event> out;
    // What next() has not handed out was never counted: only its bytes are worth showing.
    for (Event& e : events_)
        if (e.type != Event::DamageBegins) out.push_back(std::move(e));
    events_.clear();
    endNoise();
    for (Event& e : events_)
        out.push_back(std::move(e));
    if (buffered() > 0) {
        const ReplyVerdict verdict{answered_ ? ReplyVerdict::Surplus : ReplyVerdict::Incomplete, 0};
        out.push_back({Event::PassedOver, held().toByteArray(), verdict});
    }
    stop();
    return out;
}

} // namespace tarvik
