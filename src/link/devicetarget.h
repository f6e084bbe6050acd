// The transducer the pages address: the port it is on and the logical number it answers to, and
// its device number once a read-out has shown it. What the pages read belongs to this device;
// when the port or the logical number changes, or the port is lost, it may belong to another.
#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace tarvik {

class DeviceTarget : public QObject {
    Q_OBJECT
public:
    explicit DeviceTarget(QObject* parent = nullptr) : QObject(parent) {}

    // The port in use ("Comm1") and the device it stands for ("/dev/ttyUSB0", "tcp://...").
    void setPort(const QString& name, const QString& device);
    // The logical number the pages send to; 0 when none is set.
    void setAddress(int address);
    // The device itself took a new logical number and the program follows it there: the values
    // read stay the device's.
    void followAddress(int address);
    // The port went away: whatever answers when it is back may be another device.
    void portLost();
    // The device number the read-out showed for this device.
    void setDeviceNumber(quint32 number) { deviceNumber_ = number; }

    QString portName() const { return portName_; }
    QString portDevice() const { return portDevice_; }
    int address() const { return address_; }
    std::optional<quint32> deviceNumber() const { return deviceNumber_; }
    // Counts the changes: a request sent at one count and answered at another was sent to a
    // device the pages no longer address.
    quint32 generation() const { return generation_; }

    // "порт Comm1 (/dev/ttyUSB0)"; empty before a port is chosen.
    QString portDescription() const;
    // The device as a question names it: "логический номер 5, номер прибора 123456, порт Comm1
    // (/dev/ttyUSB0)"; what is not known is left out.
    QString description() const;

signals:
    // Another device may be addressed from now on: values read before are not its values.
    void changed();
    // Another line, or the same one after the port was lost: devices that answer frames of
    // their own, whatever the logical number (the external indicator), may be others too.
    // Comes after changed().
    void lineChanged();

private:
    void forget(bool line);

    QString portName_;
    QString portDevice_;
    int address_ = 0;
    std::optional<quint32> deviceNumber_;
    quint32 generation_ = 0;
};

} // namespace tarvik
