// The clock page and the energy page on a link of their own with the in-memory port, a clock the
// test sets, and reply frames of the device's clock, counters and profiles.
#pragma once

#include "clockpage.h"
#include "decode.h"
#include "energypage.h"
#include "fakeserialport.h"
#include "frames.h"
#include "messages.h"
#include "modbuslink.h"

#include <QList>
#include <bit>
#include <memory>

namespace tarvik {

// A float as the device sends it: four bytes, most significant first.
inline QByteArray FloatBytes(float v) {
    const quint32 bits = std::bit_cast<quint32>(v);
    QByteArray b;
    for (int shift = 24; shift >= 0; shift -= 8)
        b.append(char(quint8(bits >> shift)));
    return b;
}

inline QByteArray Words(std::initializer_list<quint16> words) {
    QByteArray b;
    for (quint16 w : words) {
        b.append(char(quint8(w >> 8)));
        b.append(char(quint8(w)));
    }
    return b;
}

// One profile record: A+, A-, R+, R- and the note word (high byte flags, low byte number).
inline QByteArray ProfileRecordBytes(float ap, float am, float rp, float rm, quint16 note) {
    return FloatBytes(ap) + FloatBytes(am) + FloatBytes(rp) + FloatBytes(rm) + Words({note});
}

// A function 20 reply: address, 14, data length, byte 3 (by default 16 x records, so that
// byte 3 / 16 counts them), reference type 6, the records, CRC.
inline QByteArray Read20Reply(const QList<QByteArray>& records, int byte3 = -1) {
    QByteArray data;
    for (const QByteArray& r : records)
        data += r;
    QByteArray body;
    body.append(char(0x01));
    body.append(char(0x14));
    body.append(char(quint8(data.size() + 2)));
    body.append(char(quint8(byte3 >= 0 ? byte3 : 16 * records.size())));
    body.append(char(0x06));
    body += data;
    return WithCrc(body);
}

// The echo of a function 06 or 16 write: the first six bytes of the request.
inline QByteArray WriteEcho(const QByteArray& request) {
    return WithCrc(request.left(6));
}

struct EnergyBench {
    FakeSerialPort port;
    RecordingMessages messages;
    ModbusLink link{port, messages};
    RegisterDecoder decoder;
    QString address = QStringLiteral("1");
    QDateTime now = QDateTime(QDate(2016, 10, 5), QTime(10, 7, 40));
    std::unique_ptr<EnergyPage> page;
    std::unique_ptr<ClockPage> clock;

    EnergyBench() {
        link.setAddressText([this] { return address; });
        page = std::make_unique<EnergyPage>(link, decoder, messages);
        page->setAddressSource([this] { return address; });
        page->setClock([this] { return now; });
        clock = std::make_unique<ClockPage>(link, messages);
        clock->setAddressSource([this] { return address; });
        clock->setClock([this] { return now; });
    }
    ~EnergyBench() {
        clock.reset();
        page.reset();
    }

    template <typename T = QWidget> T* get(const QString& name) const {
        T* w = page->findChild<T*>(name);
        if (!w) w = clock->findChild<T*>(name);
        if (!w) qFatal("no control %s", qPrintable(name));
        return w;
    }
    QByteArray last() const { return port.lastWritten(); }
};

} // namespace tarvik
