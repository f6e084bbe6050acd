/*
 * Keeps the addressed port and logical number; every change that may point at another device goes
 * through forget, which starts a new generation, drops the device number and signals it.
 */
#include "devicetarget.h"

#include <QStringList>

namespace tarvik {

// The first port and the first logical number are where the program starts: nothing has been
// read yet, so there is nothing to forget.
void DeviceTarget::setPort(const QString& name, const QString& device) {
    // Setting the same port again changes nothing and emits no signal.
    if (name == portName_ && device == portDevice_) return;
    const bool first = portName_.isEmpty();
    portName_ = name;
    portDevice_ = device;
    if (!first) forget(true);
}

void DeviceTarget::setAddress(int address) {
    if (address == address_) return;
    // Only a change away from a nonzero number forgets: 0 to 5 keeps everything, while 5 to 7
    // starts a new generation without lineChanged.
    const bool first = address_ == 0;
    address_ = address;
    if (!first) forget(false);
}

void DeviceTarget::followAddress(int address) {
    // No forget: the generation, the device number and the signals stay as they are.
    address_ = address;
}

void DeviceTarget::portLost() {
    forget(true);
}

void DeviceTarget::forget(bool line) {
    ++generation_;
    deviceNumber_.reset();
    // changed is emitted before lineChanged.
    emit changed();
    if (line) emit lineChanged();
}

QString DeviceTarget::portDescription() const {
    if (portName_.isEmpty()) return {};
    return portDevice_.isEmpty() ? QStringLiteral("порт %1").arg(portName_)
                                 : QStringLiteral("порт %1 (%2)").arg(portName_, portDevice_);
}

QString DeviceTarget::description() const {
    QStringList parts;
    if (address_ > 0) parts << QStringLiteral("логический номер %1").arg(address_);
    if (deviceNumber_) parts << QStringLiteral("номер прибора %1").arg(*deviceNumber_);
    if (!portName_.isEmpty()) parts << portDescription();
    // Empty when nothing is known; with only a port set it is the port description alone.
    return parts.join(QStringLiteral(", "));
}

} // namespace tarvik
