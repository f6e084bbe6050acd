// The command line of tarvik-config: a command, a profile file and the connection options of
// tarvik-read.
#pragma once

#include "readoptions.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tarvik::cli {

struct ConfigOptions : ConnectionOptions {
    enum Command { Save, Diff, Apply };
    Command command = Diff;
    QString file;
    QStringList include; // per-device settings to compare and write: "address", "number"
    bool yes = false;    // apply without asking
};

struct ParsedConfigOptions {
    std::optional<ConfigOptions> options; // empty on an error, or for --help and --version
    QString text;
    bool help = false;
    bool version = false;
};

ParsedConfigOptions ParseConfigOptions(const QStringList& arguments);

QString ConfigHelpText();

} // namespace tarvik::cli
