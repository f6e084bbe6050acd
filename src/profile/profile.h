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

// Why a profile read from a device has no part of the external indicator.
enum class IndicatorAbsence {
    NoAnswer, // asked, and nothing answered: no indicator on the line, or it is switched off
    NotAsked, // the line runs at another speed than the indicator's
};

struct Profile {
    // Every setting of the table by key; the external indicator's rows all or none.
    Values values;
    quint16 programVersion = 0; // the device's program version, for the record
    QDateTime readAt;           // when the settings were read
    // When the values hold no indicator rows, why (a device read).
    IndicatorAbsence indicatorAbsence = IndicatorAbsence::NoAnswer;
};

// The file: UTF-8 text, one "key = value" a line with the setting's Russian name and register in
// a comment after it.
QByteArray FormatProfile(const Profile& profile);

struct ParsedProfile {
    std::optional<Profile> profile;
    QString error; // names the line: "строка 7: ..."
};
// Refuses, naming the line, a wrong or missing format version, an unknown or repeated key, a
// value the device cannot hold, a file that lacks a setting and one with only some of the
// external indicator's rows (it may have all of them or none).
ParsedProfile ParseProfile(const QByteArray& text);

struct Difference {
    // Null for the file's indicator part when the device read has none: nothing to compare it
    // with, and nothing it could be written to.
    const Setting* setting = nullptr;
    double device = 0;
    double file = 0;
    IndicatorAbsence absence = IndicatorAbsence::NoAnswer; // why, when the setting is null

    // As the messages and the window's table show it (Russian).
    QString name() const;
    QString deviceText() const;
    QString fileText() const;
    // One line: "Яркость: в приборе 1 (средняя), в файле 2 (низкая)".
    QString text() const;
};

// The settings whose values differ, in the order of the table. Per-device settings take part
// only when `include` names them. The indicator's rows are compared when both sides have
// them; a file with them against a device read without them is one difference, a device read
// with them against a file without them none (the file says nothing about the indicator).
QList<Difference> Compare(const Profile& device, const Values& file,
                          const QStringList& include = {});

// "address,number" into its names; nothing on a name that is not one of IncludeNames().
std::optional<QStringList> ParseIncludeList(const QString& text);

} // namespace tarvik::profile
