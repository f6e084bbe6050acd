/*
 * Turns tarvik-read's command line into ReadOptions, or into the help text, the version or an
 * error message. ParseReadOptions registers ConnectionParser's connection options and its own on
 * one QCommandLineParser, then checks in order: parse errors, help, version, stray arguments,
 * repeated options, the connection values, the numeric options, the format, the MQTT group and the
 * options that do not go with a scan. The first failure returns at once with only its text set, so
 * one message is shown. wholeNumber bounds every number, and ParseAddressList expands the address
 * lists.
 */
#include "readoptions.h"

#include "busscan.h"
#include "tcpserialport.h"

#include <QCommandLineParser>
#include <QFile>
#include <QRegularExpression>

namespace tarvik::cli {

namespace {

// Holds non-ASCII text, so ReadHelpText decodes it as UTF-8.
const char* const Help = R"(Usage: tarvik-read [OPTION]...
Read the 31 measured values of Tarvik transducers over Modbus RTU and print them with their
names and units: once, or every MS milliseconds. Given several addresses, or --mqtt, it polls
every transducer on the line in turn and publishes or prints each reading: a gateway that runs
until it is stopped. With --scan, list the transducers that answer on the line instead.

  -p, --port PORT        the port: Comm1..Comm16 as the program numbers them (the settings
                         file's [Порты] may map them), a serial device such as /dev/ttyUSB0
                         or COM3, or tcp://HOST:PORT for an Ethernet serial server
  -a, --address LIST     the transducers' logical numbers, 1 to 247 (default 1): one, or a
                         list such as 1,2,5-9
  -s, --speed B          the speed in baud: 1200, 2400, 4800, 9600, 19200, 38400, 57600 or
                         115200 (a scan: a comma-separated list of them)
      --parity P         none, odd or even
  -i, --interval MS      read every MS milliseconds (several addresses: start a round of
                         them every MS), until --count reads or rounds, or stopped
  -c, --count N          read N times, one second apart unless --interval says otherwise
                         (several addresses or --mqtt: N rounds, back to back)
  -f, --format F         table (the default), csv, json (one line a reading) or influx
                         (InfluxDB line protocol, one line a device and reading)
  -t, --timeout MS       wait MS milliseconds for a reply (default 3000; a scan: a short
                         wait fitting each speed)
      --scan             try every address at every speed given (default: all eight, 9600
                         first) and list the devices that answer, with their program version;
                         the count of requests and answers goes to standard error at the end
      --mqtt URL         publish every reading to the MQTT broker at mqtt://HOST[:PORT]
                         (default port 1883) or mqtts://HOST[:PORT] (TLS, default 8883);
                         nothing goes to standard output unless --format is given too
      --mqtt-user NAME   the user name at the broker
      --mqtt-password-file FILE
                         the password at the broker: the first line of FILE
      --mqtt-cafile FILE the certificate authorities that sign the broker's certificate
                         (PEM); implies TLS
      --topic PREFIX     the topics' prefix (default tarvik): PREFIX/ADDRESS/state,
                         PREFIX/ADDRESS/availability, PREFIX/availability
      --ha-discovery     announce every quantity of every transducer to Home Assistant
                         (retained under homeassistant/sensor/...)
      --queue N          readings kept while the broker is away, at most N (default 1000);
                         the oldest are dropped and counted
  -h, --help             show this help and exit
  -V, --version          show the version and exit

Without --port, --speed or --parity the program's settings file gives them, as it gives them
to the window: $TARVIK_INI if set, else ~/.config/Tarvik.ini (port Comm1, 9600 baud, no
parity when it says nothing). Over TCP, speed and parity are the serial server's settings.

A value the transducer marks as not available is empty in csv, null in json and MQTT, absent
in influx and "-" in the table. Messages go to standard error.

Polling several transducers, one that stops answering is asked again after a growing pause
(one round, two, four... at most a minute) instead of on every round; after three missed
reads in a row it is offline, at its first answer online again. Each change is one line on
standard error, and with --mqtt a retained "online" or "offline" on its availability topic.
SIGTERM or SIGINT ends the run after the exchange on the line: every transducer and the
gateway itself are published "offline" (the broker publishes the gateway's "offline" itself
if the gateway vanishes), and the status is 0.

Exit status:
  0  every read succeeded (a scan: at least one device answered; a gateway: stopped by
     SIGTERM or SIGINT)
  1  standard output cannot be written (a full disk)
  2  wrong option or value (a password or certificate file that cannot be read)
  3  the port cannot be used (missing, busy, no permission; over TCP a host not found, a
     connection refused, not made in time or lost)
  4  no answer in time (a scan: no device answered)
  5  a damaged reply (CRC error), or only frames that do not answer the request
     (another address, another function, a wrong length): something answers, wrongly
  6  the transducer refused the request (Modbus exception; its text is printed)
With --count or --interval the status is that of the last read that failed; a port that
cannot be used ends the run at once. Nothing is printed on standard output before the first
good read (a scan: before the first device found; JSON's list comes at the end).

Examples:
  tarvik-read --port /dev/ttyUSB0 --address 5 --speed 19200
  tarvik-read --port tcp://192.0.2.10:4001 --format json --interval 1000
  tarvik-read --port Comm2 --scan --speed 9600,19200
  tarvik-read --port /dev/ttyUSB0 --address 1-10 --interval 1000 --mqtt mqtt://localhost
  tarvik-read --port /dev/ttyUSB0 --address 1,2,5-9 --format influx --interval 10000
)";

// Trims, then needs a whole number inside the inclusive range: " 12 " gives 12, while "", "1.5" or
// 0 with min 1 give nothing.
std::optional<int> wholeNumber(const QString& text, int min, int max) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n < min || n > max) return std::nullopt;
    return n;
}

// The MQTT options, in the order the parser was given them.
struct MqttParser {
    // References to options owned by ParseReadOptions; the struct is built inline for one readMqtt
    // call and must not outlive them.
    const QCommandLineOption &url, &user, &passwordFile, &caFile, &topic, &haDiscovery, &queue;
};

// Without --mqtt any other MQTT option is a usage error, reported by its long name; with it, the
// URL, the user, the files and the topic are checked in turn, stopping at the first error.
QString readMqtt(const QCommandLineParser& parser, const MqttParser& p, MqttOptions& m) {
    if (!parser.isSet(p.url)) {
        for (const QCommandLineOption* o :
             {&p.user, &p.passwordFile, &p.caFile, &p.topic, &p.haDiscovery, &p.queue})
            if (parser.isSet(*o)) return QStringLiteral("--%1 needs --mqtt").arg(o->names().last());
        return {};
    }
    const QString url = parser.value(p.url).trimmed();
    // Captures the scheme, then either a bracketed IPv6 or dotted literal or a host name without
    // colon, slash, blank or bracket, then an optional port of up to five digits and an optional
    // final slash.
    static const QRegularExpression form(
        QStringLiteral("^(mqtts?)://(\\[[0-9A-Fa-f:.]+\\]|[^:/\\s\\[\\]]+)(?::(\\d{1,5}))?/?$"));
    const QRegularExpressionMatch match = form.match(url);
    const int port = match.hasMatch() && !match.captured(3).isEmpty()
                         ? match.captured(3).toInt()
                         : (match.captured(1) == QLatin1String("mqtts") ? 8883 : 1883);
    // Five digits allow up to 99999, and 0 passes the pattern, so the range is checked here.
    if (!match.hasMatch() || port < 1 || port > 65535)
        return QStringLiteral("--mqtt expects mqtt://HOST[:PORT] or mqtts://HOST[:PORT], not '%1'")
            .arg(url);
    m.host = match.captured(2);
    // Strips the brackets, e.g. "[::1]" becomes "::1".
    if (m.host.startsWith('[')) m.host = m.host.mid(1, m.host.size() - 2);
    m.port = port;
    m.tls = match.captured(1) == QLatin1String("mqtts") || parser.isSet(p.caFile);
    m.user = parser.value(p.user);
    // value() gives an empty text both when unset and when given empty, so only an explicit empty
    // user is refused.
    if (parser.isSet(p.user) && m.user.isEmpty()) return QStringLiteral("--mqtt-user is empty");
    if (parser.isSet(p.passwordFile)) {
        if (!parser.isSet(p.user)) return QStringLiteral("--mqtt-password-file needs --mqtt-user");
        QFile file(parser.value(p.passwordFile));
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("cannot read the password file %1: %2")
                .arg(file.fileName(), file.errorString());
        // The first line, without its line end: the password may hold blanks.
        m.password = QString::fromUtf8(file.readLine()).remove('\n').remove('\r');
    }
    if (parser.isSet(p.caFile)) {
        m.caFile = parser.value(p.caFile);
        // Opened only to prove it readable now; only the path is kept.
        QFile file(m.caFile);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("cannot read the certificate file %1: %2")
                .arg(m.caFile, file.errorString());
    }
    if (parser.isSet(p.topic)) {
        m.topic = parser.value(p.topic).trimmed();
        // MQTT's wildcards and an empty level make no topic to publish on.
        static const QRegularExpression bad(QStringLiteral("[#+\\x00]|^/|/$|//"));
        if (m.topic.isEmpty() || bad.match(m.topic).hasMatch())
            return QStringLiteral("--topic expects a topic prefix without + or # and without "
                                  "empty levels, not '%1'")
                .arg(parser.value(p.topic));
    }
    m.haDiscovery = parser.isSet(p.haDiscovery);
    return {};
}

} // namespace

QString ReadHelpText() {
    return QString::fromUtf8(Help);
}

// The options are added to the parser on construction, so a ConnectionParser must exist before the
// command line is parsed.
ConnectionParser::ConnectionParser(QCommandLineParser& parser)
    : parser_(parser), port_({"p", "port"}, {}, "PORT"), address_({"a", "address"}, {}, "N"),
      speed_({"s", "speed"}, {}, "B"), parity_("parity", {}, "P"),
      timeout_({"t", "timeout"}, {}, "MS") {
    parser.addOptions({port_, address_, speed_, parity_, timeout_});
}

// Splits on commas, then each item on one dash: "1,2,5-9" gives 1, 2, 5, 6, 7, 8, 9. A lone number
// has first equal to last; "3-", "-3", "" and "1-2-3" are refused, and "1,1-2" fails as 1 listed
// twice. `error` must not be null.
std::optional<QList<int>> ParseAddressList(const QString& text, QString* error) {
    QList<int> list;
    // Sets the message and yields nullopt, which converts to the function's empty result.
    const auto wrong = [&](const QString& why) {
        *error = QStringLiteral("--address expects 1 to 247 or a list such as 1,2,5-9, not '%1'%2")
                     .arg(text, why.isEmpty() ? QString() : QStringLiteral(": ") + why);
        return std::nullopt;
    };
    for (const QString& item : text.split(',')) {
        const QStringList ends = item.split('-');
        if (ends.size() > 2) return wrong({});
        const auto first = wholeNumber(ends.first(), 1, 247);
        const auto last = wholeNumber(ends.last(), 1, 247);
        if (!first || !last) return wrong({});
        if (*last < *first) return wrong(QStringLiteral("%1 runs backwards").arg(item.trimmed()));
        for (int a = *first; a <= *last; ++a) {
            if (list.contains(a)) return wrong(QStringLiteral("%1 is listed twice").arg(a));
            list << a;
        }
    }
    return list;
}

QString ConnectionParser::read(ConnectionOptions& o, bool speedList, QList<int>* addresses) const {
    // An option given twice is a slip, not a list: say so rather than take one silently.
    for (const QCommandLineOption* option : {&port_, &address_, &speed_, &parity_, &timeout_})
        if (parser_.values(*option).size() > 1)
            return QStringLiteral("--%1 is given more than once").arg(option->names().last());
    // Unset gives an empty port, which means the settings file's port.
    o.port = parser_.value(port_).trimmed();
    if (parser_.isSet(port_) && o.port.isEmpty()) return QStringLiteral("--port is empty");
    // A misspelt address is a wrong value, not a port that cannot be used.
    if (TcpSerialPort::IsTcpAddress(o.port) && !TcpSerialPort::ParseAddress(o.port))
        return QStringLiteral("--port expects tcp://HOST:PORT (PORT 1 to 65535), not '%1'")
            .arg(o.port);
    // With a list target the whole list goes there and its first entry becomes the single address;
    // otherwise only one number is taken.
    if (parser_.isSet(address_) && addresses) {
        QString error;
        const auto list = ParseAddressList(parser_.value(address_), &error);
        if (!list) return error;
        *addresses = *list;
        o.address = list->first();
    } else if (parser_.isSet(address_)) {
        const auto n = wholeNumber(parser_.value(address_), 1, 247);
        if (!n)
            return QStringLiteral("--address expects 1 to 247, not '%1'")
                .arg(parser_.value(address_));
        o.address = *n;
    }
    if (parser_.isSet(speed_)) {
        // Split even without a scan, so "9600,19200" outside a scan is reported as a list rather
        // than as a wrong speed.
        const QStringList texts = parser_.value(speed_).split(',');
        if (texts.size() > 1 && !speedList)
            return QStringLiteral("--speed takes a list only with --scan");
        // The transducer has eight speeds and no other; a speed outside them would only end
        // in "no answer".
        const QList<qint32> supported = BusScan::AllSpeeds();
        for (const QString& t : texts) {
            bool ok = false;
            const qint32 b = t.trimmed().toInt(&ok);
            if (!ok || !supported.contains(b)) {
                QStringList names;
                for (qint32 s : supported)
                    names << QString::number(s);
                return QStringLiteral("--speed expects one of %1 (baud), not '%2'")
                    .arg(names.join(QStringLiteral(", ")), t);
            }
            // Repeats are dropped and the order kept: "9600,19200,9600" gives 9600 then 19200.
            if (!o.speeds.contains(b)) o.speeds << b;
        }
    }
    if (parser_.isSet(parity_)) {
        // Case and surrounding blanks are ignored, so " Even " is even parity.
        const QString p = parser_.value(parity_).trimmed().toLower();
        if (p == QLatin1String("none"))
            o.parity = SerialPort::Parity::None;
        else if (p == QLatin1String("odd"))
            o.parity = SerialPort::Parity::Odd;
        else if (p == QLatin1String("even"))
            o.parity = SerialPort::Parity::Even;
        else
            return QStringLiteral("--parity expects none, odd or even, not '%1'")
                .arg(parser_.value(parity_));
    }
    if (parser_.isSet(timeout_)) {
        // Left at 0 when not given, which means the default wait.
        const auto v = wholeNumber(parser_.value(timeout_), 1, 600000);
        if (!v)
            return QStringLiteral("--timeout expects a whole number from 1 to 600000, not '%1'")
                .arg(parser_.value(timeout_));
        o.timeoutMs = *v;
    }
    return {};
}

ParsedReadOptions ParseReadOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    // Single-dash words are read as long options: "-scan" works like "--scan", and a short
    // option's value must be separate, as in "-p COM3".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Constructed first, so its options are on the parser before parse().
    const ConnectionParser connection(parser);
    const QCommandLineOption interval({"i", "interval"}, {}, "MS");
    const QCommandLineOption count({"c", "count"}, {}, "N");
    const QCommandLineOption format({"f", "format"}, {}, "F");
    const QCommandLineOption scan("scan");
    const QCommandLineOption mqtt("mqtt", {}, "URL");
    const QCommandLineOption mqttUser("mqtt-user", {}, "NAME");
    const QCommandLineOption mqttPasswordFile("mqtt-password-file", {}, "FILE");
    const QCommandLineOption mqttCaFile("mqtt-cafile", {}, "FILE");
    const QCommandLineOption topic("topic", {}, "PREFIX");
    const QCommandLineOption haDiscovery("ha-discovery");
    const QCommandLineOption queue("queue", {}, "N");
    // Spelled as QStringList so the two strings are both names of one option, not a name and a
    // description.
    const QCommandLineOption help(QStringList{"h", "help"});
    const QCommandLineOption version(QStringList{"V", "version"});
    parser.addOptions({interval, count, format, scan, mqtt, mqttUser, mqttPasswordFile, mqttCaFile,
                       topic, haDiscovery, queue, help, version});

    ParsedReadOptions result;
    // The result goes back with text set and options empty, which tells the caller it failed.
    const auto error = [&result](const QString& text) {
        result.text = text;
        return result;
    };
    if (!parser.parse(arguments)) return error(parser.errorText());
    // Help and version come before any value is checked, so they work even beside wrong values.
    if (parser.isSet(help)) {
        result.help = true;
        result.text = ReadHelpText();
        return result;
    }
    if (parser.isSet(version)) {
        result.version = true;
        result.text = QStringLiteral("tarvik-read " TARVIK_VERSION "\n");
        return result;
    }
    if (!parser.positionalArguments().isEmpty())
        return error(
            QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    // The flags --scan and --ha-discovery take no value and are not counted; the connection
    // options are counted in connection.read.
    for (const QCommandLineOption* o : {&interval, &count, &format, &mqtt, &mqttUser,
                                        &mqttPasswordFile, &mqttCaFile, &topic, &queue})
        if (parser.values(*o).size() > 1)
            return error(QStringLiteral("--%1 is given more than once").arg(o->names().last()));

    ReadOptions o;
    o.scan = parser.isSet(scan);
    // A scan is what allows a speed list; the address list is accepted in every mode.
    if (const QString e = connection.read(o, o.scan, &o.addresses); !e.isEmpty()) return error(e);
    // Each row writes its bound number straight into o: --interval 0 and --queue 1000001 are
    // refused with their ranges.
    const struct {
        const QCommandLineOption& option;
        int min, max;
        int* field;
    } numbers[] = {
        {interval, 1, 86400000, &o.intervalMs},
        {count, 1, 1000000000, &o.count},
        {queue, 1, 1000000, &o.mqtt.queue},
    };
    for (const auto& n : numbers) {
        if (!parser.isSet(n.option)) continue;
        const auto v = wholeNumber(parser.value(n.option), n.min, n.max);
        if (!v)
            return error(QStringLiteral("--%1 expects a whole number from %2 to %3, not '%4'")
                             .arg(n.option.names().last())
                             .arg(n.min)
                             .arg(n.max)
                             .arg(parser.value(n.option)));
        *n.field = *v;
    }
    if (parser.isSet(format)) {
        const QString f = parser.value(format).trimmed().toLower();
        if (f == QLatin1String("table"))
            o.format = Format::Table;
        else if (f == QLatin1String("csv"))
            o.format = Format::Csv;
        else if (f == QLatin1String("json"))
            o.format = Format::Json;
        else if (f == QLatin1String("influx"))
            o.format = Format::Influx;
        else
            return error(QStringLiteral("--format expects table, csv, json or influx, not '%1'")
                             .arg(parser.value(format)));
        // Kept apart from the format itself, since the help says MQTT prints to standard output
        // only when --format is given.
        o.formatGiven = true;
    }
    if (o.scan && o.format == Format::Influx)
        return error(QStringLiteral("--format influx does not go with --scan"));
    // --queue was already range-checked above; here it is still refused without --mqtt.
    if (const QString e = readMqtt(
            parser, {mqtt, mqttUser, mqttPasswordFile, mqttCaFile, topic, haDiscovery, queue},
            o.mqtt);
        !e.isEmpty())
        return error(e);
    // The address belongs to ConnectionParser and is reached through its getter; speed and timeout
    // stay allowed with a scan.
    if (o.scan)
        for (const QCommandLineOption* notWithScan :
             {&connection.address(), &interval, &count, &mqtt, &mqttUser, &mqttPasswordFile,
              &mqttCaFile, &topic, &haDiscovery, &queue})
            if (parser.isSet(*notWithScan))
                return error(QStringLiteral("--%1 does not go with --scan")
                                 .arg(notWithScan->names().last()));
    result.options = o;
    return result;
}

} // namespace tarvik::cli
