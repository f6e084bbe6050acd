// A transducer on a fixed network with its slave, wired as tarvik-sim wires them, for the
// in-process tests: requests in as hex, replies out as hex.
#pragma once

#include "simcrc.h"
#include "slave.h"
#include "transducer.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tarvik::sim::test {

inline QByteArray bytes(const QString& hex) {
    return QByteArray::fromHex(hex.toLatin1());
}

inline QByteArray withCrc(const QString& hex) {
    QByteArray frame = bytes(hex);
    appendCrc(frame);
    return frame;
}

// Value k of the network is 100 + k + 0.25, so every pair is recognisable.
inline Measurements numbered(double = 0) {
    Measurements m{};
    for (int k = 0; k < QuantityCount; ++k)
        m[k] = 100.0f + static_cast<float>(k) + 0.25f;
    return m;
}

inline QString hexOf(const QByteArray& frame) {
    return QString::fromLatin1(frame.toHex(' ').toUpper());
}

struct SimDevice {
    // `pcStart`: the PC's clock at the start, local time (default 10 March 2026, 10:07:40).
    explicit SimDevice(const TransducerOptions& options = {}, SlaveOptions slaveOptions = {},
                       Measurements (*network)(double) = numbered,
                       QDateTime pcStart = QDateTime(QDate(2026, 3, 10), QTime(10, 7, 40)))
        : start(std::move(pcStart)),
          device(
              options, network, [this] { return seconds; },
              [this] { return start.addMSecs(static_cast<qint64>(seconds * 1000)); }),
          slave(withAddress(slaveOptions, options.address), device.registers()) {
        device.addressChanged = [this](std::uint8_t a) { slave.setAddress(a); };
    }

    // The reply to one request (CRC appended here), without its CRC, after the line went idle
    // if the slave waited for that; "(silence)" for none, "(bad CRC)" for a damaged reply.
    QString ask(const QString& request) {
        std::vector<Exchange> out = slave.receive(withCrc(request));
        if (out.empty()) out = slave.lineIdle();
        if (out.empty() || out.front().reply.isEmpty()) return QStringLiteral("(silence)");
        const QByteArray& r = out.front().reply;
        if (!crcIsValid(r)) return QStringLiteral("(bad CRC)");
        return hexOf(r.first(r.size() - 2));
    }

    // Runs "REQUEST > REPLY" steps and returns the replies got, to compare with the steps.
    static QStringList expected(const QStringList& steps) {
        QStringList out;
        for (const QString& step : steps) {
            const QString reply = step.section('>', 1).trimmed();
            out << (reply.startsWith('(') ? reply : hexOf(bytes(reply))); // spacing as hexOf's
        }
        return out;
    }
    QStringList run(const QStringList& steps) {
        QStringList out;
        for (const QString& step : steps)
            out << ask(step.section('>', 0, 0).trimmed());
        return out;
    }

    double seconds = 0; // the program's clock
    QDateTime start;    // the PC's clock at the start
    Transducer device;
    Slave slave;

private:
    static SlaveOptions withAddress(SlaveOptions o, std::uint8_t address) {
        o.address = address;
        return o;
    }
};

} // namespace tarvik::sim::test
