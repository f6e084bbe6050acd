/*
 * Turns the options and the settings file into a Line, sets up a Connection's port and Modbus link
 * on it, and words the port's failures. For each of port, speed and parity, an option wins over
 * the settings file, and the file wins over a fixed default. Connection configures the port from
 * the Line at construction and keeps the Line's baud in step when setBaud changes the speed.
 */
#include "connection.h"

#include "portresolver.h"
#include "settingsfile.h"
#include "tcpserialport.h"

namespace tarvik::cli {

namespace {

// TCP connection failures are named first; with no TCP failure the serial port's problem is named,
// and anything unnamed gets the port's own error text.
QString problemText(SwitchingSerialPort& port) {
    if (port.usesTcp()) {
        TcpSerialPort& tcp = port.tcp();
        switch (tcp.failure()) {
        case TcpSerialPort::Failure::None:
            break;
        case TcpSerialPort::Failure::BadAddress:
            return QStringLiteral("not an address of the form tcp://HOST:PORT");
        case TcpSerialPort::Failure::HostNotFound:
            return QStringLiteral("host not found");
        case TcpSerialPort::Failure::Refused:
            return QStringLiteral("connection refused (is the serial server there and free?)");
        case TcpSerialPort::Failure::TimedOut:
            return QStringLiteral("no connection within %1 ms").arg(tcp.connectWait());
        case TcpSerialPort::Failure::Lost:
            return QStringLiteral("the connection was lost");
        case TcpSerialPort::Failure::Other:
            return tcp.errorText();
        }
    }
    switch (port.problem()) {
    case SerialPort::Problem::None:
    case SerialPort::Problem::Other:
        break;
    case SerialPort::Problem::NoPort:
        return QStringLiteral("no such port: the settings file maps none, and fewer serial ports "
                              "are present");
    case SerialPort::Problem::NoDevice:
        return QStringLiteral("no such device");
    case SerialPort::Problem::NoPermission:
        return QStringLiteral("permission denied (add the user to the group dialout and log "
                              "in again)");
    case SerialPort::Problem::Busy:
        return QStringLiteral("in use by another program");
    case SerialPort::Problem::Lost:
        return QStringLiteral("the device went away");
    }
    return QStringLiteral("cannot be opened: ") + port.serial().errorText();
}

} // namespace

std::optional<Line> LineFor(const ConnectionOptions& o, QString* error) {
    const QString ini = SettingsFilePath();
    SettingsFile settings(ini, nullptr);
    settings.open(); // a file that cannot be read gives the defaults, as in the window
    Line line;
    const int comm = o.port.isEmpty()
                         ? settings.readInteger(SettingsFile::Connection, SettingsFile::Port, 1)
                         : PortNumberOfName(o.port);
    if (o.port.isEmpty() || comm > 0) {
        // A named Comm above 16 is an error, while an out-of-range number from the settings file
        // falls back to Comm1: --port Comm20 fails, but a stored 20 gives Comm1.
        if (!o.port.isEmpty() && comm > 16) {
            *error = QStringLiteral("--port %1: the ports are Comm1 to Comm16").arg(o.port);
            return std::nullopt;
        }
        line.portNumber = comm >= 1 && comm <= 16 ? comm : 1;
        // The resolver maps the Comm number to a device through the settings file whose path it
        // keeps.
        line.resolver = [ini](int n) { return ResolvePortDevice(n, ini); };
        line.name = QStringLiteral("Comm%1").arg(line.portNumber);
    } else {
        // A device name or address is used as given, whatever number the port asks with.
        line.resolver = [device = o.port](int) { return device; };
        line.name = o.port;
    }
    const int speed = settings.readInteger(SettingsFile::Connection, SettingsFile::Speed, 9600);
    // The first --speed wins; otherwise a stored speed between 600 and 115200 is used, and
    // otherwise 9600.
    line.baud = !o.speeds.isEmpty()               ? o.speeds.first()
                : speed >= 600 && speed <= 115200 ? speed
                                                  : 9600;
    const int parity = settings.readInteger(SettingsFile::Connection, SettingsFile::Parity, 0);
    // A stored parity outside 0 to 2 gives none.
    line.parity = o.parity                     ? *o.parity
                  : parity >= 0 && parity <= 2 ? SerialPort::Parity(parity)
                                               : SerialPort::Parity::None;
    return line;
}

Connection::Connection(const ConnectionOptions& options, const Line& line)
    : line_(line), port_(line.resolver), link_(port_, messages_) {
    port_.setPortNumber(line.portNumber);
    port_.setBaudRate(line.baud);
    port_.setParity(line.parity);
    port_.setDataBits(8);
    port_.setStopBits(1);
    // A shell can wait longer for a connection than a window.
    port_.tcp().setConnectWait(options.timeoutMs > 0 ? options.timeoutMs : 3000);
}

bool Connection::overTcp() const {
    return TcpSerialPort::IsTcpAddress(port_.deviceName());
}

QString Connection::portLabel() const {
    const QString device = port_.deviceName();
    return device.isEmpty() || device == line_.name
               ? line_.name
               : QStringLiteral("%1 (%2)").arg(line_.name, device);
}

QString Connection::where() const {
    // Over TCP the baud is left out of the location.
    return overTcp() ? portLabel()
                     : QStringLiteral("%1 at %2 baud").arg(portLabel()).arg(line_.baud);
}

QString Connection::portProblem() {
    return QStringLiteral("cannot use %1: %2").arg(portLabel(), problemText(port_));
}

// line_ follows too, so where() names the new speed.
void Connection::setBaud(qint32 baud) {
    line_.baud = baud;
    port_.setBaudRate(baud);
}

} // namespace tarvik::cli
