// What a frame on the line means, in a few words for the traffic monitor: the function, the first
// register and the count, the device's refusal with its text, the external indicator's frames
// and the information channel's packets by name. Qt Core only.
#pragma once

#include "replycheck.h"

#include <QByteArrayView>
#include <QString>

namespace tarvik {

enum class FrameDirection { Sent, Received };

struct FrameSummary {
    QString text;
    int address = -1;   // the slave address, -1 for a frame that carries none
    bool error = false; // a damaged reply or a refusal of the device
};

// A frame written or read while a request of `kind` was the current one (the indicator's own
// frames are told by their kinds).
FrameSummary SummariseFrame(FrameDirection direction, quint8 kind, QByteArrayView frame);

// Bytes read while a request of `kind` was awaited that the link did not take as its answer,
// and why: "Не принят: чужой адрес 2 — Ответ (03): 124 байта данных".
FrameSummary SummariseNotTaken(quint8 kind, QByteArrayView frame, const ReplyVerdict& verdict);

// The row of a request of `kind` that got no reply.
FrameSummary SummariseTimeout(quint8 kind, QByteArrayView request);

// A run of information-channel packets: how many came, how many failed their CRC, and what the
// last good one (empty when none) says about its sender.
FrameSummary SummariseInfoPackets(int packets, int damaged, QByteArrayView lastGood);

// A short name of what a request of `kind` is for ("измерения", "индикатор: чтение"), empty for
// a kind no request carries.
QString InquiryKindName(quint8 kind);

// Bytes as upper-case hex pairs separated by blanks.
QString HexText(QByteArrayView bytes);

} // namespace tarvik
