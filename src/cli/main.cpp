// tarvik-read: the measured values of a Tarvik transducer from a shell, a script or a
// monitoring system, on the same link core and decoding as the window and without widgets.
#include "busscan.h"
#include "connection.h"
#include "gateway.h"
#include "messages.h"
#include "modbuslink.h"
#include "mqttpublisher.h"
#include "output.h"
#include "portresolver.h"
#include "reader.h"
#include "readoptions.h"
#include "settingsfile.h"
#include "switchingserialport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace tarvik;
using namespace tarvik::cli;

namespace {

void say(const QString& text) {
    // The journal names the program on every line already.
    static const bool toJournal = qEnvironmentVariableIsSet("JOURNAL_STREAM");
    const QString line = (toJournal ? QString() : QStringLiteral("tarvik-read: ")) + text + '\n';
    std::fputs(line.toUtf8().constData(), stderr);
}

// Prints to standard output at once. A full disk or a closed file must not pass for readings
// logged: on a failure it says so and asks the event loop to end with Exit::OutputFailed, and
// the caller stops there.
bool out(const QString& text) {
    if (text.isEmpty()) return true;
    errno = 0;
    const bool written =
        std::fputs(text.toUtf8().constData(), stdout) >= 0 && std::fflush(stdout) == 0;
    if (written) return true;
    say(QStringLiteral("cannot write the output: %1")
            .arg(QString::fromLocal8Bit(errno != 0 ? std::strerror(errno) : "write error")));
    QCoreApplication::exit(Exit::OutputFailed);
    return false;
}

// SIGTERM and SIGINT ask a gateway to stop; the event loop looks at the flag.
volatile std::sig_atomic_t stopAsked = 0;

extern "C" void askToStop(int) {
    stopAsked = 1;
}

// The addresses as the user would write them back: "1, 2, 5-9".
QString addressesText(const QList<int>& addresses) {
    QStringList parts;
    for (qsizetype i = 0; i < addresses.size();) {
        qsizetype j = i;
        while (j + 1 < addresses.size() && addresses[j + 1] == addresses[j] + 1)
            ++j;
        parts << (j > i + 1 ? QStringLiteral("%1-%2").arg(addresses[i]).arg(addresses[j])
                            : QString::number(addresses[i]));
        if (j == i + 1) parts << QString::number(addresses[j]);
        i = j + 1;
    }
    return parts.join(QStringLiteral(", "));
}

// One run of tarvik-read: the line set up, the reads or the scan made, the exit status.
class ReadCommand {
public:
    ReadCommand(const ReadOptions& options, const Line& line)
        : options_(options), line_(line), connection_(options, line), port_(connection_.port()),
          link_(connection_.link()) {
        if (options.timeoutMs > 0 && !options.scan) link_.setDefaultReplyTimeout(options.timeoutMs);
    }

    int run() { return options_.scan ? scan() : options_.gateway() ? gateway() : read(); }

private:
    bool overTcp() const { return connection_.overTcp(); }
    QString where() const { return connection_.where(); }

    int portFailed() {
        say(connection_.portProblem());
        return Exit::PortFailed;
    }

    int read() {
        MeasurementReader reader(link_);
        const int reads = options_.reads();
        int done = 0;
        int status = Exit::Ok;
        bool headerDone = false;
        QElapsedTimer clock;
        qint64 startedAt = 0;
        const auto next = [&] {
            startedAt = clock.elapsed();
            reader.read(options_.address);
        };
        QObject::connect(&reader, &MeasurementReader::done, [&](const ReadResult& r) {
            const int address = options_.address;
            switch (r.status) {
            case ReadResult::Ok:
                // The header comes with the first reading: a run that reads nothing leaves
                // standard output empty.
                if (!headerDone && !out(ReadingsHeader(options_.format))) return;
                headerDone = true;
                if (!out(FormatReading(options_.format, {r.at, address, r.data}, reads != 1)))
                    return;
                break;
            case ReadResult::NoAnswer:
                say(QStringLiteral("no answer from address %1 on %2").arg(address).arg(where()));
                status = Exit::NoAnswer;
                break;
            case ReadResult::Damaged:
                if (r.rejected.isEmpty())
                    say(QStringLiteral("damaged reply (CRC error) from address %1 on %2")
                            .arg(address)
                            .arg(where()));
                else
                    say(QStringLiteral("no valid reply from address %1 on %2: frames that do "
                                       "not answer the request came (%3)")
                            .arg(address)
                            .arg(where(), r.rejected.join(QStringLiteral(", "))));
                status = Exit::Damaged;
                break;
            case ReadResult::Exception: {
                const QString text = ModbusLink::ExceptionText(r.exception);
                say(QStringLiteral("the transducer at address %1 refused the request: "
                                   "exception %2%3")
                        .arg(address)
                        .arg(r.exception)
                        .arg(text.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(text)));
                status = Exit::Exception;
                break;
            }
            case ReadResult::PortFailed:
                QCoreApplication::exit(portFailed());
                return;
            }
            if (reads > 0 && ++done >= reads) {
                QCoreApplication::exit(status);
                return;
            }
            const qint64 wait = startedAt + options_.periodMs() - clock.elapsed();
            QTimer::singleShot(int(std::max<qint64>(0, wait)), next);
        });
        clock.start();
        QTimer::singleShot(0, next);
        return QCoreApplication::exec();
    }

    int gateway() {
        std::unique_ptr<MqttPublisher> mqtt;
        if (options_.mqtt.enabled()) {
            mqtt = std::make_unique<MqttPublisher>(options_.mqtt, options_.addresses, say);
            QString error;
            if (!mqtt->start(&error)) {
                say(error);
                return Exit::Usage;
            }
        }
        Gateway gateway(link_, options_.addresses, options_.intervalMs, options_.count);
        // With MQTT, standard output carries the readings only when a format is asked for.
        const bool print = !mqtt || options_.formatGiven;
        bool headerDone = false;
        QObject::connect(&gateway, &Gateway::reading,
                         [&](const QDateTime& at, int address, const QByteArray& data) {
                             if (mqtt) mqtt->publishReading(at, address, data);
                             if (!print) return;
                             if (!headerDone && !out(ReadingsHeader(options_.format))) return;
                             headerDone = true;
                             out(FormatReading(options_.format, {at, address, data}, true));
                         });
        QObject::connect(&gateway, &Gateway::wentOnline, [&](int address) {
            say(QStringLiteral("address %1: online").arg(address));
            if (mqtt) mqtt->setAvailable(address, true);
        });
        QObject::connect(&gateway, &Gateway::wentOffline, [&](int address, const QString& why) {
            say(QStringLiteral("address %1: offline, %2 missed reads in a row (the last: %3)")
                    .arg(address)
                    .arg(Roster::OfflineAfter)
                    .arg(why));
            if (mqtt) mqtt->setAvailable(address, false);
        });
        QObject::connect(&gateway, &Gateway::finished, [&](int status) {
            if (status == Exit::PortFailed) say(connection_.portProblem());
            QCoreApplication::exit(status);
        });
        // A service is stopped with SIGTERM: the exchange on the line ends first.
        stopAsked = 0;
        std::signal(SIGTERM, askToStop);
        std::signal(SIGINT, askToStop);
#ifdef SIGPIPE
        // A reader of standard output that goes away is a write that fails, said and ended
        // with its status, not a silent death that leaves the broker without the last word.
        std::signal(SIGPIPE, SIG_IGN);
#endif
        QTimer stopWatch;
        QObject::connect(&stopWatch, &QTimer::timeout, [&] {
            if (!stopAsked) return;
            stopWatch.stop();
            say(QStringLiteral("stopping"));
            gateway.stop();
        });
        stopWatch.start(100);

        say(QStringLiteral("polling address%1 %2 on %3")
                .arg(options_.addresses.size() > 1 ? QStringLiteral("es") : QString(),
                     addressesText(options_.addresses), where()));
        QTimer::singleShot(0, &gateway, &Gateway::start);
        const int status = QCoreApplication::exec();
        if (mqtt) mqtt->finish();
        return status;
    }

    int scan() {
        BusScan scan(link_);
        QList<qint32> speeds = options_.speeds.isEmpty() ? BusScan::AllSpeeds() : options_.speeds;
        // Over TCP the speed is the serial server's: one pass is all there is to try.
        if (overTcp() && options_.speeds.isEmpty()) speeds = {line_.baud};
        scan.setSpeeds(BusScan::ScanOrder(speeds));
        if (options_.timeoutMs > 0) scan.setReplyTimeout(options_.timeoutMs);

        QObject::connect(&scan, &BusScan::asking, [&](int, int, qint32 baud, int address) {
            if (address != BusScan::FirstAddress) return;
            say(overTcp() ? QStringLiteral("scanning addresses 1 to 247 on %1").arg(where())
                          : QStringLiteral("scanning addresses 1 to 247 at %1 baud").arg(baud));
        });
        // As with the readings, the header comes with the first device found.
        QObject::connect(&scan, &BusScan::found, [&](const ScanHit& hit) {
            if (scan.hits().size() <= 1 && !out(ScanHeader(options_.format))) return;
            out(FormatHit(options_.format, hit)); // a failure ends the loop, the scan with it
        });
        QObject::connect(&scan, &BusScan::finished, [&](BusScan::Outcome outcome) {
            // JSON's list is printed whole at the end: empty when the line was scanned and
            // nothing answered, not at all when the port could not be used.
            if ((outcome != BusScan::Outcome::PortFailed || !scan.hits().isEmpty()) &&
                !out(ScanFooter(options_.format, scan.hits())))
                return;
            const ScanTally& t = scan.tally();
            say(QStringLiteral("asked %1, answered %2, no answer %3, damaged %4")
                    .arg(t.asked)
                    .arg(t.answered)
                    .arg(t.noAnswer)
                    .arg(t.damaged));
            if (outcome == BusScan::Outcome::PortFailed) {
                QCoreApplication::exit(portFailed());
            } else if (scan.hits().isEmpty()) {
                QStringList tried;
                for (qint32 s : scan.speeds())
                    tried << QString::number(s);
                say(QStringLiteral("no device answered on %1 (addresses 1 to 247, %2 baud)")
                        .arg(connection_.portLabel(), tried.join(QStringLiteral(", "))));
                QCoreApplication::exit(Exit::NoAnswer);
            } else {
                QCoreApplication::exit(Exit::Ok);
            }
        });
        QTimer::singleShot(0, [&scan] { scan.start(); });
        return QCoreApplication::exec();
    }

    const ReadOptions& options_;
    const Line& line_;
    Connection connection_;
    SwitchingSerialPort& port_;
    ModbusLink& link_;
};

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvik-read"));
    const ParsedReadOptions parsed = ParseReadOptions(QCoreApplication::arguments());
    if (parsed.help || parsed.version) return out(parsed.text) ? Exit::Ok : Exit::OutputFailed;
    if (!parsed.options) {
        say(parsed.text + QStringLiteral("\nTry 'tarvik-read --help' for more information."));
        return Exit::Usage;
    }
    QString error;
    const std::optional<Line> line = LineFor(*parsed.options, &error);
    if (!line) {
        say(error);
        return Exit::Usage;
    }
    ReadCommand command(*parsed.options, *line);
    return command.run();
}
