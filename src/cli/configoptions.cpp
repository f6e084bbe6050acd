/*
 * Parses tarvik-config's arguments into ConfigOptions, or into help, version or error text for
 * main to print. The connection options shared with tarvik-read come from ConnectionParser on the
 * same QCommandLineParser. The command word, FILE, --include and --yes are read and cross-checked
 * here, and the first problem found ends parsing with its message.
 */
#include "configoptions.h"

#include "profile.h"

namespace tarvik::cli {

namespace {

// A raw string, so the lines print exactly as laid out, newlines included.
const char* const Help = R"(Usage: tarvik-config [OPTION]... save|diff|apply FILE
Save the settings of a Tarvik transducer into a profile file, compare a transducer with a
profile, or write a profile into a transducer, over Modbus RTU.

  save FILE              read every setting of the transducer and write them to FILE
  diff FILE              print one line for each setting whose value in the transducer
                         differs from FILE: its name, the transducer's value, the file's value
  apply FILE             print the differences, ask, write only what differs, store it in the
                         transducer's memory, read everything back and compare it with FILE

  -p, --port PORT        the port: Comm1..Comm16 as the program numbers them (the settings
                         file's [Порты] may map them), a serial device such as /dev/ttyUSB0
                         or COM3, or tcp://HOST:PORT for an Ethernet serial server
  -a, --address N        the transducer's logical number, 1 to 247 (default 1)
  -s, --speed B          the speed in baud: 1200, 2400, 4800, 9600, 19200, 38400, 57600 or
                         115200
      --parity P         none, odd or even
  -t, --timeout MS       wait MS milliseconds for each reply (default 3000; 5000 for the
                         writes of the scheme and the current-B method)
      --include LIST     also compare and write the per-device settings LIST names, a
                         comma-separated list of: address (the logical number), number (the
                         device number); without it they are saved but left alone
  -y, --yes              apply without asking
  -h, --help             show this help and exit
  -V, --version          show the version and exit

Without --port, --speed or --parity the program's settings file gives them, as it gives them
to the window: $TARVIK_INI if set, else ~/.config/Tarvik.ini.

apply asks for "да" (or "yes") on the terminal before it writes; without a terminal it writes
only with --yes. A file with an unknown key, another format version or a value the transducer
cannot hold is refused with the number of its line, and nothing is written. A line of progress
goes to standard error when it is a terminal.

Exit status:
  0  save: the file is written; diff: no difference; apply: the transducer now equals the file
  1  save: the file cannot be written; diff: settings differ; apply: the answer was not yes
     (nothing written), or the read-back still differs from the file
  2  wrong option or value, a file refused, or apply without a terminal and without --yes
  3  the port cannot be used
  4  no answer in time
  5  a damaged reply, or only frames that do not answer the request
  6  the transducer refused a request (Modbus exception; its text is printed)
When a write fails midway, what was written and what was not goes to standard error.

Examples:
  tarvik-config --port /dev/ttyUSB0 --address 5 save feeder-5.profile
  tarvik-config --port /dev/ttyUSB0 --address 9 diff feeder-5.profile
  tarvik-config --port /dev/ttyUSB0 --address 9 apply feeder-5.profile
)";

} // namespace

QString ConfigHelpText() {
    return QString::fromUtf8(Help);
}

ParsedConfigOptions ParseConfigOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    // A single dash before a word is read as a long option, so -port works like --port while -p
    // and -a stay short.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Registers the port, address, speed, parity and timeout options shared with tarvik-read on
    // this same parser.
    const ConnectionParser connection(parser);
    const QCommandLineOption include("include", {}, "LIST");
    const QCommandLineOption yes(QStringList{"y", "yes"});
    const QCommandLineOption help(QStringList{"h", "help"});
    const QCommandLineOption version(QStringList{"V", "version"});
    parser.addOptions({include, yes, help, version});

    ParsedConfigOptions result;
    // Each error returns result with only its text set, so options stays empty and main prints the
    // text with a hint.
    const auto error = [&result](const QString& text) {
        result.text = text;
        return result;
    };
    if (!parser.parse(arguments)) return error(parser.errorText());
    // Help is checked before anything else is validated, so "tarvik-config --help apply" prints
    // help even with FILE missing.
    if (parser.isSet(help)) {
        result.help = true;
        result.text = ConfigHelpText();
        return result;
    }
    if (parser.isSet(version)) {
        result.version = true;
        // TARVIK_VERSION is a string literal macro, joined into the text at compile time.
        result.text = QStringLiteral("tarvik-config " TARVIK_VERSION "\n");
        return result;
    }
    ConfigOptions o;
    // The connection options are read and checked before the command words, so their errors come
    // first.
    if (const QString e = connection.read(o, false); !e.isEmpty()) return error(e);
    const QStringList words = parser.positionalArguments();
    // The first positional word is the command and the second is FILE; exactly two are accepted.
    if (words.isEmpty()) return error(QStringLiteral("a command is missing: save, diff or apply"));
    const QString command = words.first();
    if (command == QLatin1String("save"))
        o.command = ConfigOptions::Save;
    else if (command == QLatin1String("diff"))
        o.command = ConfigOptions::Diff;
    else if (command == QLatin1String("apply"))
        o.command = ConfigOptions::Apply;
    else
        return error(QStringLiteral("unknown command '%1': save, diff or apply").arg(command));
    if (words.size() < 2) return error(QStringLiteral("%1 needs a FILE").arg(command));
    if (words.size() > 2) return error(QStringLiteral("unexpected argument '%1'").arg(words[2]));
    o.file = words[1];
    // QCommandLineParser keeps every occurrence, so a repeated --include is caught here instead of
    // silently taking the last one.
    if (parser.values(include).size() > 1)
        return error(QStringLiteral("--include is given more than once"));
    if (parser.isSet(include)) {
        // The list is checked before the command, so a bad list given with save reports the list,
        // not the misplaced option.
        const auto names = profile::ParseIncludeList(parser.value(include));
        if (!names)
            return error(QStringLiteral("--include expects a list of %1, not '%2'")
                             .arg(profile::IncludeNames().join(QStringLiteral(", ")),
                                  parser.value(include)));
        if (o.command == ConfigOptions::Save)
            return error(QStringLiteral("--include goes with diff and apply"));
        o.include = *names;
    }
    // --yes with save or diff is refused rather than ignored.
    o.yes = parser.isSet(yes);
    if (o.yes && o.command != ConfigOptions::Apply)
        return error(QStringLiteral("--yes goes with apply"));
    result.options = o;
    return result;
}

} // namespace tarvik::cli
