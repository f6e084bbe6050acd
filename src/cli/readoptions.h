// The command lines of tarvik-read and tarvik-config: the options that say how to reach the
// transducer are the same for both, with the same exit statuses.
#pragma once

#include "serialport.h"

#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tarvik::cli {

// What the exit status tells a script.
namespace Exit {
inline constexpr int Ok = 0;
inline constexpr int OutputFailed = 1; // standard output cannot be written (a full disk)
inline constexpr int Usage = 2;        // a wrong option or value
inline constexpr int PortFailed = 3;   // the port cannot be used
inline constexpr int NoAnswer = 4;     // no reply in time (a scan: no device answered)
inline constexpr int Damaged = 5;      // a reply came, but damaged or not the answer
inline constexpr int Exception = 6;    // the device refused the request
} // namespace Exit

enum class Format { Table, Csv, Json, Influx };

// Where the transducer is and how to talk to it.
struct ConnectionOptions {
    QString port;         // as given; empty for the settings file's port
    int address = 1;      // 1..247; with a list of them, the first
    QList<qint32> speeds; // empty for the settings file's speed (a scan: all eight)
    std::optional<SerialPort::Parity> parity; // empty for the settings file's parity
    int timeoutMs = 0;                        // 0: the default wait for a reply
};

// Where a gateway publishes its readings, and how.
struct MqttOptions {
    QString host; // empty: no MQTT
    int port = 1883;
    bool tls = false;
    QString user;
    QString password; // read from --mqtt-password-file
    QString caFile;
    QString topic = QStringLiteral("tarvik");
    bool haDiscovery = false;
    int queue = 1000; // readings kept while the broker is away

    bool enabled() const { return !host.isEmpty(); }
};

struct ReadOptions : ConnectionOptions {
    QList<int> addresses{1}; // --address: every device to read, in the order given
    int intervalMs = 0;      // 0: no repetition unless --count asks for it
    int count = 0;           // 0: not given (once, or forever with --interval)
    Format format = Format::Table;
    bool formatGiven = false;
    bool scan = false;
    MqttOptions mqtt;

    // Several devices, or MQTT: a gateway that polls them in rounds until it is stopped.
    bool gateway() const { return addresses.size() > 1 || mqtt.enabled(); }

    // How many reads: once by default, forever (0) with an interval and no count.
    int reads() const { return count > 0 ? count : intervalMs > 0 ? 0 : 1; }
    // The time from the start of one read to the start of the next.
    int periodMs() const { return intervalMs > 0 ? intervalMs : count > 1 ? 1000 : 0; }
};

struct ParsedReadOptions {
    std::optional<ReadOptions> options; // empty on an error, or when --help or --version was asked
    QString text;                       // the help text, the version, or the error
    bool help = false;
    bool version = false;
};

// A list of logical numbers such as "1,2,5-9": each 1 to 247, in the order given, none twice.
// The error text on a wrong list.
std::optional<QList<int>> ParseAddressList(const QString& text, QString* error);

// `arguments` includes the program name, as QCoreApplication::arguments() gives it.
ParsedReadOptions ParseReadOptions(const QStringList& arguments);

// The connection options --port, --address, --speed, --parity and --timeout on a parser.
class ConnectionParser {
public:
    // Adds the options to `parser`.
    explicit ConnectionParser(QCommandLineParser& parser);
    // Reads them from the parsed command line; the error text on a wrong value. `speedList`:
    // --speed may list several speeds (a scan). `addresses`: --address may list several
    // devices, which go there.
    QString read(ConnectionOptions& o, bool speedList, QList<int>* addresses = nullptr) const;
    const QCommandLineOption& address() const { return address_; }

private:
    QCommandLineParser& parser_;
    QCommandLineOption port_, address_, speed_, parity_, timeout_;
};

QString ReadHelpText();

} // namespace tarvik::cli
