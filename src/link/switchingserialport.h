// The program's one port when port numbers may stand for serial devices or for TCP
// connections: a serial port for "/dev/ttyUSB0" or "COM3", a TCP port for "tcp://HOST:PORT".
// Which of the two carries the requests is decided when the port is opened (after its number
// changed, or when the one in use has failed), by what the number stands for then: the
// settings file may have been edited meanwhile.
#pragma once

#include "qtserialport.h"
#include "serialport.h"
#include "tcpserialport.h"

#include <functional>

namespace tarvik {

class SwitchingSerialPort : public SerialPort {
    Q_OBJECT
public:
    using Resolver = std::function<QString(int portNumber)>;

    explicit SwitchingSerialPort(Resolver resolver, QObject* parent = nullptr);

    bool setPortNumber(int number) override;
    int portNumber() const override { return portNumber_; }
    QString deviceName() const override { return active_->deviceName(); }
    bool setBaudRate(qint32 baud) override;
    qint32 baudRate() const override { return serial_.baudRate(); }
    bool setParity(Parity parity) override;
    Parity parity() const override { return serial_.parity(); }
    bool setDataBits(int bits) override;
    int dataBits() const override { return serial_.dataBits(); }
    bool setStopBits(int bits) override;
    int stopBits() const override { return serial_.stopBits(); }

    qint64 bytesAvailable() const override { return active_->bytesAvailable(); }
    qint64 read(char* data, qint64 maxLength) override { return active_->read(data, maxLength); }
    int peek(int n) const override { return active_->peek(n); }
    bool flushInput() override { return choose().flushInput(); }
    bool flushOutput() override { return choose().flushOutput(); }
    bool write(const QByteArray& data) override { return choose().write(data); }

    Problem problem() const override { return active_->problem(); }
    QString problemDetail() const override { return active_->problemDetail(); }

    // The one carrying the requests now.
    bool usesTcp() const { return active_ == &tcp_; }
    QtSerialPort& serial() { return serial_; }
    TcpSerialPort& tcp() { return tcp_; }

private:
    SerialPort& choose();

    Resolver resolver_;
    QtSerialPort serial_;
    TcpSerialPort tcp_;
    SerialPort* active_ = &serial_;
    int portNumber_ = 0;
    bool decided_ = false;
};

} // namespace tarvik
