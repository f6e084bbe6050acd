// A serial line reached through an Ethernet serial server in transparent mode: the same RTU
// frames travel unchanged over a TCP connection to "tcp://HOST:PORT". Speed and parity are the
// server's own settings; the port keeps what the program sets only to show it.
//
// Like the serial port, it connects lazily, at the first flush or write after its number
// changed or after the connection was lost. The wait for the connection is bounded (a second
// by default), so a server that does not answer costs the window a moment, never a hang; a
// refused connection is known at once.
#pragma once

#include "serialport.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <functional>
#include <optional>

namespace tarvik {

class TcpSerialPort : public SerialPort {
    Q_OBJECT
public:
    using Resolver = std::function<QString(int portNumber)>;

    // Why the last connection failed, finer than Problem.
    enum class Failure { None, BadAddress, HostNotFound, Refused, TimedOut, Lost, Other };

    struct Endpoint {
        QString host;
        quint16 port = 0;
    };
    // "tcp://HOST:PORT" (an IPv6 host in brackets); empty when the text is not such an address.
    static std::optional<Endpoint> ParseAddress(const QString& text);
    // The text names a TCP connection rather than a serial device.
    static bool IsTcpAddress(const QString& device);

    static constexpr int DefaultConnectWaitMs = 1000;
    // After an attempt that ran out of time, the next is made no sooner than this: a watchdog
    // that tries the port every second would otherwise hold the window most of the time.
    static constexpr int RetryAfterTimeoutMs = 5000;

    explicit TcpSerialPort(Resolver resolver, QObject* parent = nullptr);

    bool setPortNumber(int number) override;
    int portNumber() const override { return portNumber_; }
    QString deviceName() const override;
    bool setBaudRate(qint32 baud) override;
    qint32 baudRate() const override { return baud_; }
    bool setParity(Parity parity) override;
    Parity parity() const override { return parity_; }
    bool setDataBits(int bits) override;
    int dataBits() const override { return dataBits_; }
    bool setStopBits(int bits) override;
    int stopBits() const override { return stopBits_; }

    qint64 bytesAvailable() const override;
    qint64 read(char* data, qint64 maxLength) override;
    int peek(int n) const override;
    bool flushInput() override;
    bool flushOutput() override;
    bool write(const QByteArray& data) override;

    Problem problem() const override { return problem_; }
    QString problemDetail() const override;
    Failure failure() const { return failure_; }
    // The socket's own text of the last error.
    QString errorText() const { return socket_.errorString(); }

    // How long a connection attempt may hold the caller.
    void setConnectWait(int ms) { connectWaitMs_ = ms; }
    int connectWait() const { return connectWaitMs_; }

    // As for the serial port: what a talker sends beyond this while nobody reads waits in the
    // connection.
    static constexpr qint64 ReadBufferSize = 16384;

private:
    bool ensureOpen();
    void close();
    void fail(Failure failure);
    void onDisconnected();

    Resolver resolver_;
    mutable QTcpSocket socket_;
    int portNumber_ = 0;
    qint32 baud_ = 9600;
    Parity parity_ = Parity::None;
    int dataBits_ = 8;
    int stopBits_ = 1;
    int connectWaitMs_ = DefaultConnectWaitMs;
    Problem problem_ = Problem::None;
    Failure failure_ = Failure::None;
    bool closing_ = false;     // the program closes the connection itself: not a loss
    QElapsedTimer timedOutAt_; // the last attempt that ran out of time
};

} // namespace tarvik
