// Which device a port number Comm1 .. Comm16 stands for on this computer, and where the
// program's settings file is.
#pragma once

#include <QString>
#include <QStringList>

namespace tarvik {

// How the system names its serial ports.
enum class PortNaming {
    Unix,    // device files: /dev/ttyUSB0, /dev/ttyS0
    Windows, // COM1, COM2, ...: port N is COMN, as the program has always numbered them
};
// The naming of the system the program was built for.
PortNaming HostPortNaming();

// The serial devices in the order the port numbers count them: USB adapters (ttyUSB*, then
// ttyACM*) first, then the rest, each group in natural order (ttyUSB2 before ttyUSB10).
QStringList OrderSerialDevices(QStringList devices);

// The device for port number n when the settings file maps none: COMn on Windows; elsewhere
// the n-th of `present` (ordered by OrderSerialDevices), empty when there are fewer.
QString DefaultPortDevice(int n, const QStringList& present, PortNaming naming);

// The device for port number n: the entry "Comm<n>" of section "Порты" of the settings file
// when present (a device, or "tcp://HOST:PORT" for a serial server on the network), otherwise
// DefaultPortDevice; empty when there is none.
QString ResolvePortDevice(int n, const QString& iniPath, const QStringList& present,
                          PortNaming naming = HostPortNaming());

// The same with the serial ports present on the computer now.
QString ResolvePortDevice(int n, const QString& iniPath);

// "Comm3" (any case) as 3; 0 when the text is not a port name of the program.
int PortNumberOfName(const QString& name);

// The settings file: $TARVIK_INI when set, else Tarvik.ini in the user's configuration folder.
QString SettingsFilePath();

} // namespace tarvik
