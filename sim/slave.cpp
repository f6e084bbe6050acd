#include "slave.h"

#include "simcrc.h"

#include <random>

namespace tarvik::sim {

namespace {

std::uint8_t byteAt(QByteArrayView frame, qsizetype i) {
    return static_cast<std::uint8_t>(frame[i]);
}

std::uint16_t wordAt(QByteArrayView frame, qsizetype i) {
    return static_cast<std::uint16_t>(byteAt(frame, i) << 8 | byteAt(frame, i + 1));
}

void appendWord(QByteArray& frame, std::uint16_t word) {
    frame.append(static_cast<char>(word >> 8));
    frame.append(static_cast<char>(word & 0xFF));
}

qsizetype fixedEight(QByteArrayView) {
    return 8;
}

// Function 16: address, function, start, count, byte count, data, CRC.
qsizetype writeMultipleLength(QByteArrayView head) {
    return head.size() < 7 ? 0 : 9 + byteAt(head, 6);
}

// Function 20 in the device's own layout: address, 14, 0C, file, first record, 8 x count,
// CRC. Another byte count is taken as the standard layout's length, to be refused whole.
qsizetype readFileLength(QByteArrayView head) {
    if (head.size() < 3) return 0;
    return byteAt(head, 2) == 0x0C ? 11 : 5 + byteAt(head, 2);
}

// The device sends at most this many profile records in one reply (its byte counts are bytes).
constexpr int MaxFileRecords = 14;
constexpr int FileRecordBytes = 18;

bool hits(int number, int every) {
    return every > 0 && number % every == 0;
}

void invertCrc(QByteArray& frame) {
    frame[frame.size() - 2] = static_cast<char>(~frame[frame.size() - 2]);
    frame[frame.size() - 1] = static_cast<char>(~frame[frame.size() - 1]);
}

// Another count than asked, in a reply that is otherwise whole (its CRC is made again): a read
// of more than 5 registers gets 5, a smaller one one more; a profile reply announces a record
// more than it holds. False for a reply that carries no count.
bool miscount(QByteArray& reply) {
    switch (byteAt(reply, 1)) {
    case 0x03: {
        const int bytes = byteAt(reply, 2);
        const int wrong = bytes > 10 ? 10 : bytes + 2;
        QByteArray data = reply.sliced(3, bytes);
        data.resize(wrong, '\0');
        reply = reply.first(2) + static_cast<char>(wrong) + data + reply.last(2);
        return true;
    }
    case 0x14:
        reply[3] = static_cast<char>(byteAt(reply, 3) + 16);
        return true;
    default:
        return false;
    }
}

// Noise on the line: 1 to 16 bytes, the same ones for the same request number.
QByteArray noiseFor(int number) {
    std::minstd_rand random(static_cast<std::uint32_t>(number));
    QByteArray bytes(1 + static_cast<int>(random() % 16), Qt::Uninitialized);
    for (char& b : bytes)
        b = static_cast<char>(random() & 0xFF);
    return bytes;
}

} // namespace

const Slave::Function* Slave::function(std::uint8_t code) {
    // The functions the transducer answers. Adding one is adding a row.
    static const Function functions[] = {
        {0x03, fixedEight, &Slave::readHolding},
        {0x06, fixedEight, &Slave::writeSingle},
        {0x10, writeMultipleLength, &Slave::writeMultiple},
        {0x14, readFileLength, &Slave::readFile},
    };
    for (const Function& f : functions)
        if (f.code == code) return &f;
    return nullptr;
}

Slave::Slave(SlaveOptions options, RegisterMap& registers)
    : options_(options), registers_(registers) {}

qsizetype Slave::requestLength() const {
    if (peer_) {
        const qsizetype n = peer_->frameLength(buffer_);
        if (n >= 0) return n;
    }
    if (buffer_.size() < 2) return 0;
    const Function* f = function(byteAt(buffer_, 1));
    return f ? f->length(buffer_) : -1;
}

std::vector<Exchange> Slave::receive(QByteArrayView bytes) {
    buffer_.append(bytes);
    std::vector<Exchange> out;
    // Requests of known length are cut out as soon as they are complete; a frame whose CRC does
    // not check at that length is left for lineIdle(), which sees it whole.
    for (;;) {
        const qsizetype length = requestLength();
        if (length <= 0 || buffer_.size() < length || !crcIsValid(buffer_.first(length))) break;
        const QByteArray frame = buffer_.first(length);
        buffer_.remove(0, length);
        take(frame, out);
    }
    return out;
}

std::vector<Exchange> Slave::lineIdle() {
    std::vector<Exchange> out;
    const QByteArray frame = std::exchange(buffer_, {});
    if (crcIsValid(frame)) take(frame, out);
    return out;
}

bool Slave::isPeerFrame(QByteArrayView frame) const {
    return peer_ && peer_->frameLength(frame) == frame.size();
}

void Slave::take(QByteArrayView frame, std::vector<Exchange>& out) {
    QByteArray reply;
    if (isPeerFrame(frame)) {
        // A peer that does not answer (not connected) is not on the line at all.
        reply = peer_->answer(frame);
        if (reply.isEmpty()) return;
    } else {
        // Only requests to this slave count. Function codes with the top bit set are
        // exception replies, never requests: they are ignored, so that a line echoing our own
        // replies back to us cannot start an endless exchange.
        if (frame.size() < 4 || byteAt(frame, 0) != options_.address || byteAt(frame, 1) == 0 ||
            byteAt(frame, 1) >= 0x80)
            return;
        reply = refusesWrite(frame) ? exception(byteAt(frame, 1), SlaveDeviceFailure)
                                    : answer(frame);
    }
    Exchange e;
    e.number = ++requests_;
    e.request = frame.toByteArray();
    e.reply = std::move(reply);
    applyFaults(e, isPeerFrame(frame));
    out.push_back(std::move(e));
}

bool Slave::refusesWrite(QByteArrayView frame) const {
    const std::uint8_t function = byteAt(frame, 1);
    if (options_.refusedWrite < 0 || (function != 0x06 && function != 0x10)) return false;
    return (byteAt(frame, 2) << 8 | byteAt(frame, 3)) == options_.refusedWrite;
}

void Slave::applyFaults(Exchange& e, bool peer) const {
    const SlaveOptions& o = options_;
    // Busy instead of the answer: a request of this slave's, not a peer's.
    if (!e.reply.isEmpty() && !peer && hits(e.number, o.busyEvery)) {
        e.busy = true;
        e.reply = exception(byteAt(e.request, 1), SlaveDeviceBusy);
    }
    if (hits(e.number, o.dropEvery)) {
        e.dropped = !e.reply.isEmpty();
        e.reply.clear();
    }
    if (e.reply.isEmpty()) return;
    // Intact frames that are not the answer, as another device or a confused one sends them.
    if (!peer) {
        e.wrongAddress = hits(e.number, o.wrongAddressEvery);
        if (e.wrongAddress) e.reply[0] = static_cast<char>(o.address % 247 + 1);
        e.wrongFunction = hits(e.number, o.wrongFunctionEvery);
        if (e.wrongFunction) {
            const std::uint8_t f = byteAt(e.reply, 1);
            e.reply[1] = static_cast<char>((f & 0x80) | ((f + 1) & 0x7F));
        }
        e.wrongCount = hits(e.number, o.wrongCountEvery) && miscount(e.reply);
        if (e.wrongAddress || e.wrongFunction || e.wrongCount) {
            e.reply.chop(2);
            appendCrc(e.reply);
        }
    }
    if (hits(e.number, o.corruptEvery)) {
        e.corrupted = true;
        invertCrc(e.reply);
    }
    if (hits(e.number, o.damagedFirstEvery)) {
        e.damagedFirst = true;
        QByteArray damaged = e.reply;
        invertCrc(damaged);
        e.reply.prepend(damaged);
    }
    if (hits(e.number, o.garbageEvery)) {
        e.garbage = true;
        e.reply = o.garbageAfter ? e.reply + o.garbage : o.garbage + e.reply;
    }
    if (hits(e.number, o.noiseEvery)) {
        e.noise = true;
        e.reply.prepend(noiseFor(e.number));
    }
}

QByteArray Slave::answer(QByteArrayView frame) {
    if (frame.size() < 4 || !crcIsValid(frame) || byteAt(frame, 0) != options_.address) return {};
    const std::uint8_t code = byteAt(frame, 1);
    if (code == 0 || code >= 0x80) return {};
    const Function* f = function(code);
    if (!f) return exception(code, IllegalFunction);
    return (this->*(f->handle))(frame);
}

QByteArray Slave::exception(std::uint8_t function, Exception code) const {
    QByteArray reply;
    reply.append(static_cast<char>(options_.address));
    reply.append(static_cast<char>(function | 0x80));
    reply.append(static_cast<char>(code));
    appendCrc(reply);
    return reply;
}

QByteArray Slave::readHolding(QByteArrayView frame) {
    if (frame.size() != 8) return {};
    const int count = wordAt(frame, 4);
    if (count < 1 || count > 125) return exception(0x03, IllegalDataValue);
    std::vector<std::uint16_t> words;
    if (const Exception e = registers_.read(wordAt(frame, 2), count, words))
        return exception(0x03, e);
    QByteArray reply;
    reply.append(static_cast<char>(options_.address));
    reply.append('\x03');
    reply.append(static_cast<char>(2 * count));
    for (const std::uint16_t w : words)
        appendWord(reply, w);
    appendCrc(reply);
    return reply;
}

QByteArray Slave::writeSingle(QByteArrayView frame) {
    if (frame.size() != 8) return {};
    if (const Exception e = registers_.write(wordAt(frame, 2), {wordAt(frame, 4)}))
        return exception(0x06, e);
    return frame.toByteArray(); // the echo of the request
}

QByteArray Slave::writeMultiple(QByteArrayView frame) {
    if (frame.size() < 9) return {};
    const int count = wordAt(frame, 4);
    const int byteCount = byteAt(frame, 6);
    if (count < 1 || count > 123 || byteCount != 2 * count || frame.size() != 9 + byteCount)
        return exception(0x10, IllegalDataValue);
    std::vector<std::uint16_t> values;
    for (int k = 0; k < count; ++k)
        values.push_back(wordAt(frame, 7 + 2 * k));
    if (const Exception e = registers_.write(wordAt(frame, 2), values)) return exception(0x10, e);
    QByteArray reply = frame.first(6).toByteArray();
    appendCrc(reply);
    return reply;
}

QByteArray Slave::readFile(QByteArrayView frame) {
    if (frame.size() != 11) return exception(0x14, IllegalDataValue);
    const int length = wordAt(frame, 7); // 8 registers a record, as the program asks
    const int count = length / 8;
    if (length % 8 != 0 || count < 1 || count > MaxFileRecords)
        return exception(0x14, IllegalDataValue);
    QByteArray records;
    if (const Exception e = registers_.readFile(wordAt(frame, 3), wordAt(frame, 5), count, records))
        return exception(0x14, e);
    if (records.size() != count * FileRecordBytes) return exception(0x14, SlaveDeviceFailure);
    // The header counts the record length the request gave (8 registers, the standard's
    // 1 + 2 x length for the file and one more byte for the reference type); the records
    // follow with their ninth register, the note word: 18 bytes each.
    QByteArray reply;
    reply.append(static_cast<char>(options_.address));
    reply.append('\x14');
    reply.append(static_cast<char>(2 * length + 2));
    reply.append(static_cast<char>(2 * length + 1));
    reply.append('\x06');
    reply.append(records);
    appendCrc(reply);
    return reply;
}

} // namespace tarvik::sim
