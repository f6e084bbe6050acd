// The settings a device profile carries: every setting the settings pages read and write, one
// row each. The table drives the read-out, the file, the comparison and the write.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QtGlobal>
#include <vector>

namespace tarvik::profile {

// How a setting's value lies in the device's registers.
enum class Codec {
    Word,         // one register, as it reads and as it is written
    Signed,       // one register, a signed 16-bit number
    Speed,        // read as the rate (115200 as its low 16 bits), written as the list index 0..7
    Scheme,       // reads non-zero for three-wire; written 0 for three-wire, 1 for four-wire
    DeviceNumber, // two registers: the first N mod 10000, the second N div 10000
    Float,        // a float in two registers, the upper half first
    PrimaryFloat, // a primary transformer value: the device keeps 1.3 x the value written
};

// One allowed value of a list setting and what it means.
struct Choice {
    int value;
    QString text;
};

// What carries a setting to the device: a function 06 write of one register, or a function 16
// write of `count` registers from `start` (registers two address units apart).
struct WriteRequest {
    quint16 start = 0;
    quint16 count = 1;
    bool block = false; // function 16
};

struct Setting {
    QString key;  // stable key of the file
    QString name; // Russian name, as the settings pages call it
    quint16 reg = 0;
    Codec codec = Codec::Word;
    double min = 0, max = 0;     // allowed values, bounds included; for floats min is excluded
    std::vector<Choice> choices; // when not empty, the only allowed values
    // Per-device settings are kept for the record but written only when asked by this name.
    QString include;
    WriteRequest write;
    // The device answers at another speed or address once it is written: such writes go last.
    bool changesLink = false;
    // The external indicator's, not the transducer's: carried by the indicator's own frames (no
    // register; read and written as one group of all its rows) and optional in a profile.
    bool indicator = false;

    bool isFloat() const { return codec == Codec::Float || codec == Codec::PrimaryFloat; }
    bool perDevice() const { return !include.isEmpty(); }
    // Null when the value is one this setting allows; otherwise why not (Russian).
    QString refusal(double value) const;
    // The value as the file and the messages write it, and its meaning for a list setting
    // ("4 (четырехпроводная)" in messages, "4" in the file).
    QString valueText(double value) const;
    QString describe(double value) const;
    // Whether two values are the same setting: floats as the device holds them (single
    // precision, the primary values through the factor 1.3).
    bool same(double a, double b) const;
};

// The table, in the order of the file and of the writes: settings that change the link last.
const std::vector<Setting>& Settings();
const Setting* FindSetting(const QString& key);

// The external indicator's rows, in the order of the table.
QList<const Setting*> IndicatorRows();

// The names --include takes: "address" and "number".
QStringList IncludeNames();

// The register of the program version, kept in a profile for the record.
inline constexpr quint16 ProgramVersionRegister = 512;

// Values by key.
using Values = QMap<QString, double>;

// Whether the values hold the external indicator's part (a profile holds all its rows or none).
bool HasIndicator(const Values& values);

} // namespace tarvik::profile
