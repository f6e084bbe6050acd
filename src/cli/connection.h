// The line a command-line program talks on: the port and its settings from the options and the
// settings file, the link on it, and the words for what went wrong with the port.
#pragma once

#include "messages.h"
#include "modbuslink.h"
#include "readoptions.h"
#include "switchingserialport.h"

#include <QString>
#include <functional>
#include <optional>

namespace tarvik::cli {

// Where and how to talk: the options, and the settings file for what they leave open.
struct Line {
    int portNumber = 1;
    std::function<QString(int)> resolver;
    QString name; // for the messages: "Comm2", "/dev/ttyUSB0", "tcp://..."
    qint32 baud = 9600;
    SerialPort::Parity parity = SerialPort::Parity::None;
};

// The line the options and the settings file ($TARVIK_INI, as the window reads it) give; the
// error text when --port names no port the program has.
std::optional<Line> LineFor(const ConnectionOptions& o, QString* error);

// The window shows boxes; here each outcome gets its own message on stderr instead.
class SilentMessages : public Messages {
public:
    void plain(const QString&) override {}
    void information(const QString&) override {}
    void error(const QString&) override {}
};

// The port set up for the line, and the link on it.
class Connection {
public:
    Connection(const ConnectionOptions& options, const Line& line);

    SwitchingSerialPort& port() { return port_; }
    ModbusLink& link() { return link_; }
    const Line& line() const { return line_; }
    bool overTcp() const;
    // The port as the messages name it: "Comm2 (/dev/ttyUSB1)", "/dev/ttyUSB0".
    QString portLabel() const;
    // The port and its speed: "/dev/ttyUSB0 at 9600 baud".
    QString where() const;
    // Why the port cannot be used: "cannot use Comm2: in use by another program".
    QString portProblem();
    // The speed changed: the port follows (the device's first port was given another speed).
    void setBaud(qint32 baud);

private:
    Line line_;
    SilentMessages messages_;
    SwitchingSerialPort port_;
    ModbusLink link_;
};

} // namespace tarvik::cli
