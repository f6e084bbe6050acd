#include "portmessage.h"

namespace tarvik {

QString PortProblemText(SerialPort::Problem problem, const QString& detail) {
    using Problem = SerialPort::Problem;
    // A connection to a serial server says itself what went wrong (refused, not in time).
    if (problem != Problem::None && !detail.isEmpty()) return detail;
    switch (problem) {
    case Problem::None:
        break;
    case Problem::NoPort:
    case Problem::NoDevice:
        return QStringLiteral("устройство не найдено");
    case Problem::NoPermission:
        return QStringLiteral("нет доступа (нужна группа dialout)");
    case Problem::Busy:
        return QStringLiteral("занят другой программой");
    case Problem::Lost:
        return QStringLiteral("устройство отключено");
    case Problem::Other:
        return QStringLiteral("не открывается");
    }
    return {};
}

QString PortErrorMessage(const SerialPort& port) {
    // The prefix is the one users of the program know.
    QString text = QStringLiteral("Ошибка при чтении номера порта: COM %1").arg(port.portNumber());
    // A number that stands for nothing has no device to name, as the status bar says too.
    const bool noPort =
        port.problem() == SerialPort::Problem::NoPort && port.problemDetail().isEmpty();
    const QString device = noPort ? QString() : port.deviceName();
    if (!device.isEmpty()) text += QStringLiteral(" (%1)").arg(device);
    QString cause = port.portNumber() == 0 ? QStringLiteral("порт не выбран")
                                           : PortProblemText(port.problem(), port.problemDetail());
    if (cause.isEmpty() && device.isEmpty())
        cause = PortProblemText(SerialPort::Problem::NoPort, {});
    if (!cause.isEmpty()) text += QStringLiteral(" — ") + cause;
    return text;
}

} // namespace tarvik
