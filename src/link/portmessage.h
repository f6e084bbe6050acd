// What keeps the port from working, in the user's words: one text for the status bar, the
// tooltips of the port lists and the port message box.
#pragma once

#include "serialport.h"

#include <QString>

namespace tarvik {

// The cause ("устройство отключено"); a connection's own words when it gives them; empty when
// nothing is known to be wrong.
QString PortProblemText(SerialPort::Problem problem, const QString& detail);

// The message box of a port that cannot be used: the program's own prefix with the port number,
// then the device or address the number stands for and the cause, as far as they are known:
// "Ошибка при чтении номера порта: COM 1 (/dev/ttyUSB0) — устройство отключено".
QString PortErrorMessage(const SerialPort& port);

} // namespace tarvik
