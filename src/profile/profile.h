// A device profile: the settings read from one transducer with its identity, its text file and
// the comparison of two profiles.
#pragma once

#include "profilesettings.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tarvik::profile {

inline constexpr int FormatVersion = 1;

struct Profile {
    Values values;              // every setting of the table, by key
    quint16 programVersion = 0; // the device's program version, for the record
    QDateTime readAt;           // when the settings were read
};

// The file: UTF-8 text, one "key = value" a line with the setting's Russian name and register in
// a comment after it.
QByteArray FormatProfile(const Profile& profile);

struct ParsedProfile {
    std::optional<Profile> profile;
    QString error; // names the line: "строка 7: ..."
};
// Refuses, naming the line, a wrong or missing format version, an unknown or repeated key, a
// value the device cannot hold and a file that lacks a setting.
ParsedProfile ParseProfile(const QByteArray& text);

struct Difference {
    const Setting* setting;
    double device;
    double file;
};

// The settings whose values differ, in the order of the table. Per-device settings take part
// only when `include` names them.
QList<Difference> Compare(const Values& device, const Values& file,
                          const QStringList& include = {});

// "address,number" into its names; nothing on a name that is not one of IncludeNames().
std::optional<QStringList> ParseIncludeList(const QString& text);

} // namespace tarvik::profile
