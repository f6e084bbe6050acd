// tarvik-read's command line and what it prints: the options and their refusals, and a reading
// (with a value the device marks as not available and one that is no number) in the three
// formats, read back as a script would.
#include "measuredvalues.h"
#include "output.h"
#include "readoptions.h"
#include "sampleblock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>
#include <QTimeZone>

using namespace tarvik;
using namespace tarvik::cli;

namespace {

// Renders every parsed field on one line, so each data row checks them all at once. Parity is its
// enum number or "-" when not given. reads() and periodMs() are methods, so derived values are
// checked too; for example, a count alone gives a 1000 ms period.
QString Describe(const ReadOptions& o) {
    QStringList speeds;
    for (qint32 s : o.speeds)
        speeds << QString::number(s);
    // Indexed by the Format value, so these names must stay in the enum's order.
    const char* formats[] = {"table", "csv", "json", "influx"};
    return QStringLiteral("port=%1 address=%2 speeds=%3 parity=%4 reads=%5 period=%6 timeout=%7 "
                          "format=%8 scan=%9")
        .arg(o.port)
        .arg(o.address)
        .arg(speeds.join(','))
        .arg(o.parity ? QString::number(int(*o.parity)) : QStringLiteral("-"))
        .arg(o.reads())
        .arg(o.periodMs())
        .arg(o.timeoutMs)
        .arg(QLatin1String(formats[int(o.format)]))
        .arg(o.scan);
}

} // namespace

class CliTest : public QObject {
    Q_OBJECT

private slots:
    // A row holds either a whole Describe() line, when parsing succeeds, or the start of the error
    // text.
    void options_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("parsed"); // Describe(), or the start of the error
        // No arguments: the port is empty, the address is 1 and there is one read with no period.
        QTest::newRow("defaults")
            << QStringList{}
            << "port= address=1 speeds= parity=- reads=1 period=0 timeout=0 format=table scan=0";
        // "Even" gives parity 2, the enum's number, and a count with an interval keeps both as
        // given.
        QTest::newRow("every option")
            << QStringList{"--port",     "tcp://192.0.2.7:4001",
                           "--address",  "247",
                           "--speed",    "19200",
                           "--parity",   "Even",
                           "--interval", "500",
                           "--count",    "3",
                           "--format",   "json",
                           "--timeout",  "800"}
            << "port=tcp://192.0.2.7:4001 address=247 speeds=19200 parity=2 reads=3 period=500 "
               "timeout=800 format=json scan=0";
        QTest::newRow("short names")
            << QStringList{"-p", "Comm2", "-a", "5", "-s", "1200", "-f", "csv"}
            << "port=Comm2 address=5 speeds=1200 parity=- reads=1 period=0 timeout=0 format=csv "
               "scan=0";
        // Four reads with no interval get 1000 ms between them.
        QTest::newRow("a count alone: a second apart")
            << QStringList{"--count", "4"}
            << "port= address=1 speeds= parity=- reads=4 period=1000 timeout=0 format=table scan=0";
        // An interval alone gives reads=0, which repeats until interrupted.
        QTest::newRow("an interval alone: until interrupted")
            << QStringList{"--interval", "250"}
            << "port= address=1 speeds= parity=- reads=0 period=250 timeout=0 format=table scan=0";
        // The repeated 19200 is dropped while the first-seen order is kept.
        QTest::newRow("scan with speeds")
            << QStringList{"--scan", "--speed", "19200,9600,19200"}
            << "port= address=1 speeds=19200,9600 parity=- reads=1 period=0 timeout=0 "
               "format=table scan=1";
        // Addresses run from 1 to 247; 0 and 248 are both refused.
        QTest::newRow("address 0") << QStringList{"--address", "0"} << "--address expects";
        QTest::newRow("address 248") << QStringList{"-a", "248"} << "--address expects";
        QTest::newRow("speed list without scan")
            << QStringList{"--speed", "9600,19200"} << "--speed takes a list only with --scan";
        // Only the transducer's eight speeds: anything else could never get an answer.
        const QString speeds = "--speed expects one of 1200, 2400, 4800, 9600, 19200, 38400, "
                               "57600, 115200 (baud), not ";
        QTest::newRow("speed not a number") << QStringList{"--speed", "fast"} << speeds + "'fast'";
        QTest::newRow("speed 12345") << QStringList{"--speed", "12345"} << speeds + "'12345'";
        QTest::newRow("speed 600") << QStringList{"-s", "600"} << speeds + "'600'";
        QTest::newRow("speed 230400") << QStringList{"-s", "230400"} << speeds + "'230400'";
        QTest::newRow("scan with one unknown speed")
            << QStringList{"--scan", "--speed", "9600,14400"} << speeds + "'14400'";
        // 115200 is the top of the accepted list.
        QTest::newRow("fastest speed")
            << QStringList{"-s", "115200"}
            << "port= address=1 speeds=115200 parity=- reads=1 period=0 timeout=0 format=table "
               "scan=0";
        QTest::newRow("parity mark") << QStringList{"--parity", "mark"} << "--parity expects";
        QTest::newRow("format xml") << QStringList{"--format", "xml"} << "--format expects";
        // The interval must be above zero, and the count must not be negative.
        QTest::newRow("interval 0") << QStringList{"--interval", "0"} << "--interval expects";
        QTest::newRow("count -1") << QStringList{"--count", "-1"} << "--count expects";
        QTest::newRow("scan with an address")
            << QStringList{"--scan", "--address", "3"} << "--address does not go with --scan";
        QTest::newRow("scan with a count")
            << QStringList{"--scan", "--count", "3"} << "--count does not go with --scan";
        // The repeat is caught across the short and long names of one option.
        QTest::newRow("an option twice")
            << QStringList{"-a", "3", "--address", "4"} << "--address is given more than once";
        // A port of only whitespace counts as empty.
        QTest::newRow("empty port") << QStringList{"--port", " "} << "--port is empty";
        // The TCP form needs a host and a nonzero port number with nothing after it, even with the
        // scheme written in capitals.
        QTest::newRow("tcp without a port number")
            << QStringList{"--port", "tcp://192.0.2.7"} << "--port expects tcp://HOST:PORT";
        QTest::newRow("tcp port 0")
            << QStringList{"-p", "TCP://192.0.2.7:0"} << "--port expects tcp://HOST:PORT";
        QTest::newRow("tcp with a path")
            << QStringList{"-p", "tcp://host:4001/x"} << "--port expects tcp://HOST:PORT";
        // A host name is accepted as well as a numeric address.
        QTest::newRow("tcp host name")
            << QStringList{"-p", "tcp://moxa-7.local:4001"}
            << "port=tcp://moxa-7.local:4001 address=1 speeds= parity=- reads=1 period=0 "
               "timeout=0 format=table scan=0";
        // A positional argument and an unknown option are both errors rather than ignored.
        QTest::newRow("stray argument") << QStringList{"/dev/ttyUSB0"} << "unexpected argument";
        QTest::newRow("unknown option") << QStringList{"--baud", "9600"} << "Unknown option";
    }
    // The program name goes in front, as argv[0], because the parser expects the whole command
    // line. No row asks for help or version.
    void options() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, parsed);
        const ParsedReadOptions r = ParseReadOptions(QStringList{"tarvik-read"} + arguments);
        QVERIFY(!r.help && !r.version);
        if (r.options)
            QCOMPARE(Describe(*r.options), parsed);
        else
            QVERIFY2(r.text.startsWith(parsed), qPrintable(r.text));
    }

    // --help gives text and no options. The text must name each option, the TCP form and the exit
    // statuses.
    void help() {
        const ParsedReadOptions r = ParseReadOptions({"tarvik-read", "--help"});
        QVERIFY(r.help && !r.options);
        for (const char* text : {"--port", "--address", "--speed", "--parity", "--interval",
                                 "--count", "--format", "--scan", "tcp://HOST:PORT", "Exit status"})
            QVERIFY2(r.text.contains(QLatin1String(text)), text);
    }

    // The names are what scripts key on: one each.
    void namesAreUnique() {
        // A duplicate key would shrink the set below the 31 values.
        QSet<QString> keys;
        for (const MeasuredValue& v : MeasuredValues())
            keys.insert(QString::fromLatin1(v.key));
        QCOMPARE(keys.size(), 31);
    }

    // One nonempty line per value, 31 in all. Each line is name, value, unit and quantity;
    // simplified() folds the padding into single spaces.
    void table() {
        const QStringList lines = FormatReading(Format::Table, {SampleTime, 1, SampleBlock()})
                                      .split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 31);
        const auto line = [&lines](const QString& name) {
            for (const QString& l : lines)
                if (l.section(' ', 0, 0) == name) return l.simplified();
            return QString();
        };
        // Voltages show three decimals; the current below shows four.
        QCOMPARE(line("Ua"), QStringLiteral("Ua 220.500 V phase voltage A"));
        QCOMPARE(line("Ia"), QStringLiteral("Ia 0.5000 A current A"));
        // A value the device marks as not available prints "-" in place of a number.
        QCOMPARE(line("Uo"), QStringLiteral("Uo - V zero-sequence voltage"));
        // Kpa has no unit, so only the value and quantity follow the name.
        QCOMPARE(line("Kpa"), QStringLiteral("Kpa 0.000 power factor A"));
        // Repeated reads carry when and from where.
        QVERIFY(FormatReading(Format::Table, {SampleTime, 7, SampleBlock()}, true)
                    .startsWith(QStringLiteral("# 2025-03-01T12:00:00.250+03:00, address 7\n")));
    }

    // The window's recording's dialect (its own tests hold the details).
    void csv() {
        const QString header = ReadingsHeader(Format::Csv);
        // The header starts with U+FEFF; mid(1) drops it and chopped(2) drops the CR LF.
        QVERIFY(header.startsWith(QChar(0xFEFF)));
        const QStringList columns = header.mid(1).chopped(2).split(u';');
        const QString line = FormatReading(Format::Csv, {SampleTime, 7, SampleBlock()});
        QVERIFY(line.endsWith(QStringLiteral("\r\n")));
        const QStringList row = line.chopped(2).split(u';');
        // 33 columns: time, address and the 31 values.
        QCOMPARE(columns.size(), 33);
        QCOMPARE(row.size(), 33);
        const auto field = [&](const QString& column) { return row.at(columns.indexOf(column)); };
        QCOMPARE(field("Время"), SampleTime.toLocalTime().toString("yyyy-MM-ddTHH:mm:ss.zzz"));
        QCOMPARE(field("Адрес"), QStringLiteral("7"));
        // The decimal comma, with trailing zeros dropped: 220.5 becomes "220,5".
        QCOMPARE(field("Ua, В"), QStringLiteral("220,5"));
        QCOMPARE(field("Ia, А"), QStringLiteral("0,5"));
        // A not-available value is an empty field.
        QCOMPARE(field("Uo, В"), QString());
        QCOMPARE(field("Kp"), QStringLiteral("0"));
    }

    void json() {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(
            FormatReading(Format::Json, {SampleTime, 7, SampleBlock()}).toUtf8(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonObject reading = doc.object();
        // One JSON object per reading, with the address, the ISO time with its offset, and the
        // values.
        QCOMPARE(reading["address"].toInt(), 7);
        QCOMPARE(reading["time"].toString(), QStringLiteral("2025-03-01T12:00:00.250+03:00"));
        const QJsonArray values = reading["values"].toArray();
        QCOMPARE(values.size(), 31);
        const auto value = [&values](const QString& name) {
            for (const QJsonValue& v : values)
                if (v["name"].toString() == name) return v.toObject();
            return QJsonObject();
        };
        QCOMPARE(value("Ua")["value"].toDouble(), 220.5);
        QCOMPARE(value("Ua")["unit"].toString(), QStringLiteral("V"));
        QCOMPARE(value("Ua")["quantity"].toString(), QStringLiteral("phase voltage A"));
        QVERIFY(value("Uo")["value"].isNull()); // not available
        QVERIFY(value("F")["value"].isNull());  // a NaN pattern: JSON has no such number
        // A value without a unit has an empty unit string.
        QCOMPARE(value("Kpa")["unit"].toString(), QString());
    }

    void scanResults() {
        // The fields are address, speed, version and exception. The second hit has no version and
        // exception 2.
        const QList<ScanHit> hits{{5, 19200, 17, 0}, {200, 9600, {}, 2}};
        QString table = ScanHeader(Format::Table), csv = ScanHeader(Format::Csv);
        for (const ScanHit& h : hits) {
            table += FormatHit(Format::Table, h);
            csv += FormatHit(Format::Csv, h);
        }
        // The table right-aligns address and speed. A missing version shows "-" with the exception
        // in brackets.
        QCOMPARE(table, QStringLiteral("address   speed  version\n"
                                       "      5   19200  17\n"
                                       "    200    9600  - (exception 2)\n"));
        QCOMPARE(csv,
                 QStringLiteral("address,speed,version,exception\n5,19200,17,\n200,9600,,2\n"));
        QCOMPARE(ScanFooter(Format::Table, hits), QString());
        // JSON comes whole in the footer, not hit by hit, with keys in alphabetical order.
        // Exception 0 leaves its key out, while a missing version is written as null.
        QCOMPARE(ScanFooter(Format::Json, hits),
                 QStringLiteral("[{\"address\":5,\"speed\":19200,\"version\":17},"
                                "{\"address\":200,\"exception\":2,\"speed\":9600,\"version\":null}]"
                                "\n"));
    }
};

// A test main with no GUI application.
QTEST_GUILESS_MAIN(CliTest)
#include "test_cli.moc"
