#include "qtserialport.h"

#include <QFileInfo>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace tarvik {

QtSerialPort::QtSerialPort(Resolver resolver, QObject* parent)
    : SerialPort(parent), resolver_(std::move(resolver)) {
    port_.setReadBufferSize(ReadBufferSize);
    connect(&port_, &QSerialPort::readyRead, this,
            [this] { emit dataAvailable(int(port_.bytesAvailable())); });
    // An adapter pulled out of the PC (or the far end of a pseudo-terminal gone): close, so the
    // next flush tries to open it again and reports the port instead of writing into nowhere.
    // The driver then fails every read at once, and Qt reports each as a read error in a tight
    // loop until the port is closed; closing from inside the port's own error signal is not
    // safe, so it happens right after.
    connect(&port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if ((e != QSerialPort::ResourceError && e != QSerialPort::ReadError) || !port_.isOpen() ||
            problem_ == Problem::Lost)
            return;
        problem_ = Problem::Lost;
        QTimer::singleShot(0, this, [this] {
            if (port_.isOpen() && problem_ == Problem::Lost) port_.close();
        });
    });
}

bool QtSerialPort::setPortNumber(int number) {
    if (number < 0) return false;
    if (port_.isOpen()) port_.close();
    portNumber_ = number;
    problem_ = Problem::None;
    return true;
}

QString QtSerialPort::deviceName() const {
    return portNumber_ > 0 && resolver_ ? resolver_(portNumber_) : QString();
}

bool QtSerialPort::ensureOpen() {
    // A port lost while open is reported as lost for as long as its device stays away.
    const bool lost = problem_ == Problem::Lost;
    if (port_.isOpen()) {
        if (!lost) return true;
        port_.close(); // try it afresh
    }
    const QString device = deviceName();
    if (device.isEmpty()) {
        problem_ = lost ? Problem::Lost : Problem::NoPort;
        return false;
    }
    port_.setPortName(device);
    if (!port_.open(QIODevice::ReadWrite)) {
        problem_ = problemOfFailedOpen(device);
        if (lost && problem_ == Problem::NoDevice) problem_ = Problem::Lost;
        return false;
    }
    if (!applySettings()) {
        port_.close();
        problem_ = Problem::Other;
        return false;
    }
    problem_ = Problem::None;
    return true;
}

SerialPort::Problem QtSerialPort::problemOfFailedOpen(const QString& device) const {
    switch (port_.error()) {
    case QSerialPort::DeviceNotFoundError:
        return Problem::NoDevice;
    case QSerialPort::PermissionError: {
#ifdef Q_OS_WIN
        // Windows denies a COM port to a second program; any user may open a free one.
        return Problem::Busy;
#endif
        // Qt reports a device held by another program (busy, or its lock file taken) the same
        // way as one this user may not open; the file's permissions tell them apart.
        const QFileInfo file(device);
        if (!file.exists()) return Problem::NoDevice;
        return file.isReadable() && file.isWritable() ? Problem::Busy : Problem::NoPermission;
    }
    default:
#ifdef Q_OS_WIN
        return Problem::Other; // COM ports are no files to look for
#endif
        return QFileInfo::exists(device) ? Problem::Other : Problem::NoDevice;
    }
}

bool QtSerialPort::applySettings() {
    static constexpr QSerialPort::Parity parities[] = {
        QSerialPort::NoParity, QSerialPort::OddParity, QSerialPort::EvenParity};
    return port_.setBaudRate(baud_) && port_.setParity(parities[int(parity_)]) &&
           port_.setDataBits(QSerialPort::DataBits(dataBits_)) &&
           port_.setStopBits(stopBits_ == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) &&
           port_.setFlowControl(QSerialPort::NoFlowControl);
}

bool QtSerialPort::setBaudRate(qint32 baud) {
    if (baud <= 0) return false;
    baud_ = baud;
    return !port_.isOpen() || port_.setBaudRate(baud);
}

bool QtSerialPort::setParity(Parity parity) {
    parity_ = parity;
    return !port_.isOpen() || applySettings();
}

bool QtSerialPort::setDataBits(int bits) {
    if (bits < 5 || bits > 8) return false;
    dataBits_ = bits;
    return !port_.isOpen() || port_.setDataBits(QSerialPort::DataBits(bits));
}

bool QtSerialPort::setStopBits(int bits) {
    if (bits != 1 && bits != 2) return false;
    stopBits_ = bits;
    return !port_.isOpen() ||
           port_.setStopBits(bits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
}

qint64 QtSerialPort::bytesAvailable() const {
    return port_.isOpen() ? port_.bytesAvailable() : 0;
}

qint64 QtSerialPort::read(char* data, qint64 maxLength) {
    if (!port_.isOpen()) return -1;
    return port_.read(data, maxLength);
}

int QtSerialPort::peek(int n) const {
    if (n < 1 || !port_.isOpen()) return -1;
    // The reception peeks at the function byte of every piece of a reply: no allocation.
    char small[16];
    if (n <= int(sizeof small)) return port_.peek(small, n) < n ? -1 : quint8(small[n - 1]);
    const QByteArray head = port_.peek(n);
    return head.size() < n ? -1 : quint8(head.at(n - 1));
}

bool QtSerialPort::flushInput() {
    return ensureOpen() && port_.clear(QSerialPort::Input);
}

bool QtSerialPort::flushOutput() {
    // A frame written by the program waits in QSerialPort's buffer until the event loop passes
    // it to the driver: discarding the output here would lose the request just sent.
    return ensureOpen();
}

bool QtSerialPort::write(const QByteArray& data) {
    if (!ensureOpen()) return false;
#ifdef Q_OS_UNIX
    // The usual case: nothing waits in the port's own buffer and the driver takes the frame
    // whole. Written straight to it, the frame leaves at once without the port's write notifier
    // waking the event loop around it. What the driver does not take, or a failure, goes the
    // port's own way below.
    if (port_.bytesToWrite() == 0) {
        const ssize_t n = ::write(int(port_.handle()), data.constData(), size_t(data.size()));
        if (n == data.size()) return true;
        if (n > 0) {
            const QByteArray rest = data.sliced(n);
            if (port_.write(rest) != rest.size()) return false;
            port_.flush();
            return true;
        }
    }
#endif
    if (port_.write(data) != data.size()) return false;
    // Hand it to the driver now rather than on a later pass of the event loop, so a handler that
    // opens a message box right after sending does not hold the request back.
    port_.flush();
    return true;
}

} // namespace tarvik
