// tarvik-config: commissioning from a shell. The settings of a configured transducer go into a
// profile file; another transducer is compared with it and brought to it, with the same link
// and checks as the window.
#include "configoptions.h"
#include "connection.h"
#include "counted.h"
#include "profile.h"
#include "profilesession.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

using namespace tarvik;
using namespace tarvik::cli;
using namespace tarvik::profile;

namespace {

// Every diagnostic goes to stderr with the program's name in front, which keeps stdout for the
// differences alone.
void say(const QString& text) {
    std::fputs(("tarvik-config: " + text + '\n').toUtf8().constData(), stderr);
}

// True only when the whole text reached stdout and the flush succeeded; a closed pipe makes main
// and compare end with a failure status.
bool out(const QString& text) {
    return std::fputs(text.toUtf8().constData(), stdout) >= 0 && std::fflush(stdout) == 0;
}

bool isTerminal(std::FILE* file) {
    return ::isatty(::fileno(file)) == 1;
}

// Maps each kind of link failure to its exit status from the help text: 3 for the port, 4 for no
// answer, 5 for damaged, 6 for an exception.
int exitOf(const Failure& f) {
    switch (f.kind) {
    case Failure::None:
        return Exit::Ok;
    case Failure::NoAnswer:
        return Exit::NoAnswer;
    case Failure::Damaged:
        return Exit::Damaged;
    case Failure::Exception:
        return Exit::Exception;
    case Failure::PortFailed:
        return Exit::PortFailed;
    }
    return Exit::PortFailed;
}

QString differenceLine(const Difference& d) {
    return d.text() + QLatin1Char('\n');
}

// Gives comma-separated names for the write report, or a dash when the list is empty, so the line
// never ends blank.
QString settingNames(const QList<const Setting*>& settings) {
    QStringList names;
    for (const Setting* s : settings)
        names << s->name;
    return names.isEmpty() ? QStringLiteral("—") : names.join(QStringLiteral(", "));
}

// Runs one save, diff or apply as a chain of callbacks on the event loop. run starts the read of
// the whole device, readDone saves or compares, and compare may start the write that writeDone
// reports. Every path ends in finish, whose status run returns.
class ConfigCommand {
public:
    // connection_ is declared before session_, so the link exists when the session is built on it.
    ConfigCommand(const ConfigOptions& options, const Line& line)
        : options_(options), connection_(options, line), session_(connection_.link()) {
        if (options.timeoutMs > 0) connection_.link().setDefaultReplyTimeout(options.timeoutMs);
        session_.setAddress(options.address);
        // When the session changes the transducer's speed, the port and the Line's baud follow, so
        // later requests and messages use the new speed.
        session_.setSpeedFollower([this](qint32 baud) { connection_.setBaud(baud); });
        // Progress is drawn only on a terminal, and it redraws one line in place; a redirected
        // stderr gets no progress.
        if (isTerminal(stderr))
            QObject::connect(&session_, &ProfileSession::progress,
                             [](int done, int total, const QString& step) {
                                 std::fputs(QStringLiteral("\r\033[K[%1/%2] %3")
                                                .arg(done)
                                                .arg(total)
                                                .arg(step)
                                                .toUtf8()
                                                .constData(),
                                            stderr);
                             });
    }

    int run() {
        std::optional<Profile> file;
        if (options_.command != ConfigOptions::Save) {
            file = load();
            if (!file) return Exit::Usage;
        }
        // file is copied into the lambda and is dereferenced only for diff and apply, where load
        // has succeeded.
        QObject::connect(&session_, &ProfileSession::readDone,
                         [this, file](const Failure& failure, const Profile& device) {
                             endProgress();
                             if (failure) return finish(failed(failure));
                             noteIndicator(device);
                             if (options_.command == ConfigOptions::Save)
                                 return finish(save(device));
                             compare(device, *file);
                         });
        QObject::connect(&session_, &ProfileSession::writeDone,
                         [this](const WriteReport& report) { written(report); });
        // Queued so that the read starts once exec has entered the event loop that delivers the
        // session's signals.
        QTimer::singleShot(0, [this] { session_.read(); });
        return QCoreApplication::exec();
    }

private:
    void finish(int status) { QCoreApplication::exit(status); }

    void endProgress() {
        if (isTerminal(stderr)) std::fputs("\r\033[K", stderr);
    }

    // A port failure is told in the connection's own words; any other failure is told with the
    // logical number and the line it was asked on.
    int failed(const Failure& f) {
        if (f.kind == Failure::PortFailed) {
            say(connection_.portProblem());
            return Exit::PortFailed;
        }
        say(QStringLiteral("%1 (logical number %2 on %3)")
                .arg(f.text())
                .arg(session_.address())
                .arg(connection_.where()));
        return exitOf(f);
    }

    // What the profile read lacks of the external indicator, and why.
    void noteIndicator(const Profile& device) {
        if (HasIndicator(device.values)) return;
        // An indicator left unasked because of the line's speed is noted for every command; one
        // that did not answer is noted only on save.
        if (device.indicatorAbsence == IndicatorAbsence::NotAsked)
            say(QStringLiteral("the external indicator was not asked: it answers at %1 baud only, "
                               "and the line runs at %2")
                    .arg(IndicatorBaud)
                    .arg(connection_.port().baudRate()));
        else if (options_.command == ConfigOptions::Save)
            say(QStringLiteral("no external indicator answered: the profile has no settings of "
                               "one"));
    }

    std::optional<Profile> load() {
        QFile f(options_.file);
        if (!f.open(QIODevice::ReadOnly)) {
            say(QStringLiteral("cannot read %1: %2").arg(options_.file, f.errorString()));
            return std::nullopt;
        }
        // A refused file prints the parser's error after the file name and yields no profile, so
        // run stops before anything is read from the device.
        const ParsedProfile parsed = ParseProfile(f.readAll());
        if (!parsed.profile) say(QStringLiteral("%1: %2").arg(options_.file, parsed.error));
        return parsed.profile;
    }

    int save(const Profile& device) {
        QSaveFile f(options_.file);
        // QSaveFile writes to a temporary file and replaces FILE only on commit, so a failed save
        // leaves any earlier FILE as it was.
        if (!f.open(QIODevice::WriteOnly) || f.write(FormatProfile(device)) < 0 || !f.commit()) {
            say(QStringLiteral("cannot write %1: %2").arg(options_.file, f.errorString()));
            return 1;
        }
        return Exit::Ok;
    }

    void compare(const Profile& device, const Profile& file) {
        file_ = file;
        // Kept in members because the write started below outlives this callback.
        differences_ = Compare(device, file.values, options_.include);
        for (const Difference& d : differences_)
            if (!out(differenceLine(d))) return finish(1);
        if (differences_.isEmpty()) return finish(Exit::Ok);
        if (options_.command == ConfigOptions::Diff) return finish(1);
        // The file's indicator part, with no indicator heard to write it to, is all that differs.
        if (PlanWrites(differences_, file_.values).isEmpty()) {
            say(QStringLiteral("nothing written: the external indicator's settings have no "
                               "indicator to go to"));
            return finish(1);
        }
        // Without --yes the question needs a terminal on stdin; a pipe gives status 2 rather than
        // an answer read from it.
        if (!options_.yes) {
            if (!isTerminal(stdin)) {
                say(QStringLiteral("nothing written: no terminal to ask on; --yes writes "
                                   "without asking"));
                return finish(Exit::Usage);
            }
            if (!confirmed()) {
                say(QStringLiteral("nothing written"));
                return finish(1);
            }
        }
        session_.write(differences_, file_.values, options_.include);
    }

    bool confirmed() {
        // What can be written: not the file's indicator part when no indicator was heard.
        const int n = int(std::count_if(differences_.begin(), differences_.end(),
                                        [](const Difference& d) { return d.setting; }));
        std::fputs(QStringLiteral("Записать %1 в прибор с логическим номером %2 на %3? "
                                  "(да/нет) ")
                       .arg(Counted(n, "настройку", "настройки", "настроек"))
                       .arg(options_.address)
                       .arg(connection_.portLabel())
                       .toUtf8()
                       .constData(),
                   stderr);
        // Reads at most 63 bytes; end of input counts as no.
        char answer[64] = {};
        if (!std::fgets(answer, sizeof answer, stdin)) return false;
        // Trimmed and lowercased, so "YES\n" and " Да " both count as yes.
        const QString a = QString::fromUtf8(answer).trimmed().toLower();
        return a == QStringLiteral("да") || a == QLatin1String("yes");
    }

    void written(const WriteReport& report) {
        endProgress();
        if (report.failure) {
            const int status = failed(report.failure);
            // The written and unwritten lists are printed only when the failure is not flagged as
            // a read-back failure and something was planned. Settings that were written but not
            // stored get a warning.
            if (!report.readBack && (!report.notWritten.isEmpty() || !report.written.isEmpty())) {
                say(QStringLiteral("written: %1").arg(settingNames(report.written)));
                say(QStringLiteral("not written: %1").arg(settingNames(report.notWritten)));
                if (!report.written.isEmpty() && !report.stored)
                    say(QStringLiteral("the settings written are not stored in the "
                                       "transducer's memory"));
            }
            return finish(status);
        }
        // A write with no failure whose read-back still differs ends with status 1, and each
        // remaining difference goes to stderr.
        if (!report.remaining.isEmpty()) {
            say(QStringLiteral("read back, the transducer still differs from the file:"));
            for (const Difference& d : report.remaining)
                say(differenceLine(d).trimmed());
            return finish(1);
        }
        say(QStringLiteral("%1 written and stored; read back, the transducer equals the file")
                .arg(settingNames(report.written)));
        finish(Exit::Ok);
    }

    // This is a reference, so the options must outlive the command, as main's parsed result does.
    const ConfigOptions& options_;
    Connection connection_;
    ProfileSession session_;
    Profile file_;
    QList<Difference> differences_;
};

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvik-config"));
    const ParsedConfigOptions parsed = ParseConfigOptions(QCoreApplication::arguments());
    // Help and version text go to stdout, and the exit status depends on whether that text was
    // written.
    if (parsed.help || parsed.version) return out(parsed.text) ? Exit::Ok : Exit::OutputFailed;
    if (!parsed.options) {
        say(parsed.text + QStringLiteral("\nTry 'tarvik-config --help' for more information."));
        return Exit::Usage;
    }
    QString error;
    // The port, speed and parity are settled before any connection object exists; a bad --port
    // stops here with status 2.
    const std::optional<Line> line = LineFor(*parsed.options, &error);
    if (!line) {
        say(error);
        return Exit::Usage;
    }
    ConfigCommand command(*parsed.options, *line);
    return command.run();
}
