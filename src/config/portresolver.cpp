/*
 * Turns a port number into a device name. A Comm<n> entry in the settings file wins. Otherwise
 * Windows uses COMn, and other systems take the n-th present serial device after sorting USB
 * adapters first and trailing numbers by value. Also finds the settings file path and reads Comm
 * port names.
 */
#include "portresolver.h"

#include "settingsfile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QStandardPaths>
#include <algorithm>
#include <utility>

namespace tarvik {

namespace {

// Rank for sorting: ttyUSB devices 0, ttyACM 1, anything else 2. Only the file name counts, so
// /dev/ttyUSB0 ranks as ttyUSB0.
int group(const QString& device) {
    const QString name = QFileInfo(device).fileName();
    if (name.startsWith(QLatin1String("ttyUSB"))) return 0;
    if (name.startsWith(QLatin1String("ttyACM"))) return 1;
    return 2;
}

// "ttyUSB10" as ("ttyUSB", 10), so that numbers count as numbers.
std::pair<QString, qlonglong> splitNumber(const QString& device) {
    qsizetype i = device.size();
    while (i > 0 && device.at(i - 1).isDigit())
        --i;
    const qsizetype digits = device.size() - i;
    // With no trailing number, or more than nine digits, the whole name compares as text paired
    // with -1. So "ttyS" sorts before "ttyS0", whose pair is ("ttyS", 0).
    if (digits == 0 || digits > 9) return {device, -1};
    return {device.left(i), device.mid(i).toLongLong()};
}

} // namespace

PortNaming HostPortNaming() {
#ifdef Q_OS_WIN
    return PortNaming::Windows;
#else
    return PortNaming::Unix;
#endif
}

QStringList OrderSerialDevices(QStringList devices) {
    // A stable sort keeps the input order of names that compare equal, such as the same name
    // listed twice.
    std::stable_sort(devices.begin(), devices.end(), [](const QString& a, const QString& b) {
        const int ga = group(a), gb = group(b);
        if (ga != gb) return ga < gb;
        return splitNumber(a) < splitNumber(b);
    });
    return devices;
}

QString DefaultPortDevice(int n, const QStringList& present, PortNaming naming) {
    if (n < 1) return {};
    if (naming == PortNaming::Windows) return QStringLiteral("COM%1").arg(n);
    const QStringList ordered = OrderSerialDevices(present);
    // Example: present ttyS0, ttyUSB1, ttyUSB0 orders as ttyUSB0, ttyUSB1, ttyS0, so n = 2 gives
    // ttyUSB1 and n = 4 gives an empty name.
    return n <= ordered.size() ? ordered.at(n - 1) : QString();
}

namespace {

// The entry "Comm<n>" of section "Порты", empty when there is none.
QString MappedPortDevice(int n, const QString& iniPath) {
    SettingsFile file(iniPath, nullptr); // the window reports a file it cannot read
    if (!file.open()) return {};
    const QByteArray key = QStringLiteral("Comm%1").arg(n).toUtf8();
    return file.readString(SettingsFile::Ports, key.constData(), QString()).trimmed();
}

} // namespace

QString ResolvePortDevice(int n, const QString& iniPath, const QStringList& present,
                          PortNaming naming) {
    if (n < 1) return {};
    const QString mapped = MappedPortDevice(n, iniPath);
    return mapped.isEmpty() ? DefaultPortDevice(n, present, naming) : mapped;
}

QString ResolvePortDevice(int n, const QString& iniPath) {
    if (n < 1) return {};
    // A mapped port needs no look at the system, which takes a while (udev on Linux), nor does
    // any port on Windows, where port N is COMN whatever is present.
    const QString mapped = MappedPortDevice(n, iniPath);
    if (!mapped.isEmpty()) return mapped;
    QStringList present;
    if (HostPortNaming() != PortNaming::Windows)
        for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
            present << info.systemLocation();
    return DefaultPortDevice(n, present, HostPortNaming());
}

int PortNumberOfName(const QString& name) {
    // Accepts 1 to 99 without a leading zero, so "Comm0" and "Comm05" give 0. Blanks around the
    // name are trimmed before matching.
    static const QRegularExpression comm(QStringLiteral("^comm([1-9][0-9]?)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = comm.match(name.trimmed());
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString SettingsFilePath() {
    const QString fromEnvironment = qEnvironmentVariable("TARVIK_INI");
    // An empty TARVIK_INI counts as unset and falls through to the default location.
    if (!fromEnvironment.isEmpty()) return fromEnvironment;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Tarvik.ini"));
}

} // namespace tarvik
