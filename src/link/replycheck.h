// Whether a frame from the line answers the request on it.
//
// On a shared RS-485 line the bytes that arrive while a reply is awaited need not be that reply:
// a late reply of the device asked before, another master's traffic, a frame cut by noise. A
// frame is taken only when its CRC checks and it answers the request: it comes from the address
// asked, with the function asked (or that function with 0x80, the device refusing it), and its
// length fields agree with what was asked. Everything here is a pure function of the request
// and the bytes; the reception (replyreception.h) cuts the frames out of what arrives.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMetaType>
#include <QString>

namespace tarvik {

// What the answer to one request must look like.
class ReplyExpectation {
public:
    // Nothing is asked.
    ReplyExpectation() = default;
    // The answer to a Modbus request frame as this program builds them: function 03, 06, 16 or
    // the transducer's own function 20.
    static ReplyExpectation Modbus(QByteArray request);
    // The answer of a device with a frame layout of its own (the external indicator): `length`
    // bytes ending in the Modbus CRC; what the other bytes carry is the device's business.
    static ReplyExpectation OwnLayout(QByteArray request, qsizetype length);

    const QByteArray& request() const { return request_; }
    bool ownLayout() const { return ownLength_ > 0; }
    quint8 address() const { return at(request_, 0); }
    quint8 function() const { return at(request_, 1); }
    // The length of the answer asked for (a refusal is 5 bytes): 2 x N + 5 for a read of N
    // registers, 8 for a write, 18 x N + 7 for N profile records; 0 when it cannot be told.
    qsizetype replyLength() const;
    // The lengths a frame starting with `head` has if it is this answer or its refusal, as far
    // as its first bytes announce them: appended to `out`, a 0 for one that needs more bytes
    // to tell. Nothing when the head cannot start it (another address, another function).
    void answerLengths(QByteArrayView head, QList<qsizetype>& out) const;
    // True when `head`, shorter than the answer, can be its beginning (not its refusal).
    bool beginsAnswer(QByteArrayView head) const;

private:
    static quint8 at(QByteArrayView bytes, qsizetype i) {
        return i < bytes.size() ? quint8(bytes[i]) : 0;
    }

    QByteArray request_;
    qsizetype ownLength_ = 0;
};

// The lengths a Modbus frame of any device starting with `head` may have, reply or request,
// by its function code: appended to `out`, a 0 for one that needs more bytes to tell. Nothing
// for a function this program does not know.
void AnyFrameLengths(QByteArrayView head, QList<qsizetype>& out);

// What the reception made of bytes from the line while an answer was awaited.
struct ReplyVerdict {
    enum Kind : quint8 {
        Taken,          // the answer (or the device's refusal)
        BadCrc,         // the answer's shape, but its CRC does not check
        Surplus,        // bytes that form no frame: noise, the rest of a cut frame
        Incomplete,     // the beginning of a frame whose end did not come
        WrongAddress,   // value: the address it came from
        WrongFunction,  // value: its function code
        WrongByteCount, // value: the byte count it announced
        WrongRecords,   // value: the profile records it announced
        WrongLength,    // value: its length in bytes
        NotTheEcho,     // a write's acknowledgement that does not repeat the write
    };
    Kind kind = Taken;
    int value = 0;

    bool taken() const { return kind == Taken; }
    // Why the frame was not taken, in the user's words ("чужой адрес 2"); empty when taken.
    QString text() const;

    friend bool operator==(const ReplyVerdict&, const ReplyVerdict&) = default;
};

// The verdict on `frame`, bytes cut from the line as one frame, as the answer that `expected`
// describes.
ReplyVerdict CheckReply(const ReplyExpectation& expected, QByteArrayView frame);

} // namespace tarvik

Q_DECLARE_METATYPE(tarvik::ReplyVerdict)
