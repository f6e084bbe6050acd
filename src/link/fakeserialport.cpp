/*
 * A SerialPort for tests: the input buffer is filled by feed or feedQuietly and drained by read,
 * while flags set by the test make port changes, flushes, writes and reads fail on demand.
 */
#include "fakeserialport.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>

namespace tarvik {

bool FakeSerialPort::setPortNumber(int number) {
    if (refusePortNumber) return false;
    portNumber_ = number;
    // A new port number leaves the port closed until a flush succeeds.
    isOpen = false;
    return true;
}

QString FakeSerialPort::deviceName() const {
    return portNumber_ > 0 ? QStringLiteral("/dev/fake%1").arg(portNumber_) : QString();
}

bool FakeSerialPort::setBaudRate(qint32 baud) {
    baud_ = baud;
    return true;
}

bool FakeSerialPort::setParity(Parity parity) {
    parity_ = parity;
    return true;
}

bool FakeSerialPort::setDataBits(int bits) {
    dataBits_ = bits;
    return true;
}

bool FakeSerialPort::setStopBits(int bits) {
    stopBits_ = bits;
    return true;
}

qint64 FakeSerialPort::read(char* data, qint64 maxLength) {
    // A failing read leaves the input untouched.
    if (readFails) return -1;
    const qint64 n = std::min<qint64>(maxLength, input_.size());
    std::memcpy(data, input_.constData(), size_t(n));
    input_.remove(0, n);
    return n;
}

int FakeSerialPort::peek(int n) const {
    // n counts from 1: peek(1) is the next byte read, and anything past the buffer gives -1.
    if (n < 1 || n > input_.size()) return -1;
    return quint8(input_.at(n - 1));
}

bool FakeSerialPort::flushInput() {
    // Counted before the checks, so failed flushes count too.
    ++flushInputCount;
    // Port number 0 fails like an unusable port.
    if (unusable || portNumber_ == 0) return false;
    isOpen = true;
    input_.clear();
    return true;
}

bool FakeSerialPort::flushOutput() {
    if (unusable || portNumber_ == 0) return false;
    isOpen = true;
    return true;
}

bool FakeSerialPort::write(const QByteArray& data) {
    if (unusable || portNumber_ == 0) return false;
    // Each call is one entry, so a frame sent in two writes shows as two blocks.
    written.append(data);
    return true;
}

void FakeSerialPort::feed(const QByteArray& bytes) {
    input_.append(bytes);
    // The total waiting, not the number just added: with 3 bytes waiting, feeding 2 emits 5.
    emit dataAvailable(int(input_.size()));
    // The event loop's next pass: listeners connected queued (the link) run now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

} // namespace tarvik
