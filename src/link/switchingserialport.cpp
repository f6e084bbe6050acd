#include "switchingserialport.h"

namespace tarvik {

SwitchingSerialPort::SwitchingSerialPort(Resolver resolver, QObject* parent)
    : SerialPort(parent), resolver_(resolver), serial_(resolver), tcp_(resolver) {
    // Only the port in use is open, so only it raises data events.
    for (SerialPort* p : {static_cast<SerialPort*>(&serial_), static_cast<SerialPort*>(&tcp_)})
        connect(p, &SerialPort::dataAvailable, this, &SerialPort::dataAvailable);
}

bool SwitchingSerialPort::setPortNumber(int number) {
    if (!serial_.setPortNumber(number)) return false;
    tcp_.setPortNumber(number);
    portNumber_ = number;
    decided_ = false;
    return true;
}

// Both keep the line settings: the serial port applies them, the TCP port only shows them.
bool SwitchingSerialPort::setBaudRate(qint32 baud) {
    return tcp_.setBaudRate(baud) && serial_.setBaudRate(baud);
}

bool SwitchingSerialPort::setParity(Parity parity) {
    return tcp_.setParity(parity) && serial_.setParity(parity);
}

bool SwitchingSerialPort::setDataBits(int bits) {
    return tcp_.setDataBits(bits) && serial_.setDataBits(bits);
}

bool SwitchingSerialPort::setStopBits(int bits) {
    return tcp_.setStopBits(bits) && serial_.setStopBits(bits);
}

SerialPort& SwitchingSerialPort::choose() {
    // A port that works stays in use; the settings file is looked at again only when the
    // port is opened anew.
    if (decided_ && active_->problem() == Problem::None) return *active_;
    const QString device = portNumber_ > 0 && resolver_ ? resolver_(portNumber_) : QString();
    SerialPort* wanted = TcpSerialPort::IsTcpAddress(device) ? static_cast<SerialPort*>(&tcp_)
                                                             : static_cast<SerialPort*>(&serial_);
    if (wanted != active_) active_->setPortNumber(portNumber_); // closes it
    active_ = wanted;
    decided_ = true;
    return *active_;
}

} // namespace tarvik
