// The command line of tarvik-sim: the option names the README, the demo and the end-to-end
// tests rely on, and the refusal of values that make no sense.
#include "options.h"

#include <QTest>

using namespace tarvik::sim;

// Each slot parses a command line in-process through the parse helper below, so no program starts.
// The checks read only the three fields of the result: options, which is empty when the line is
// refused; help; and text, which holds the help or the refusal.
class TestSimOptions : public QObject {
    Q_OBJECT

private slots:
    void defaults();
    void everyOption();
    void refused_data();
    void refused();
    void tcp_data();
    void tcp();
    void help();
};

namespace {
// Puts the program name first, so each test lists only its options, yet parseCommandLine still
// gets a whole command line.
ParsedCommandLine parse(const QStringList& arguments) {
    return parseCommandLine(QStringList{"tarvik-sim"} + arguments);
}
} // namespace

// An empty command line must give options, not help and not a refusal. Several counters are summed
// and compared to zero in a single check.
void TestSimOptions::defaults() {
    const ParsedCommandLine r = parse({});
    QVERIFY(r.options);
    const SimOptions& o = *r.options;
    QCOMPARE(o.slave.address, std::uint8_t(1));
    QCOMPARE(o.slave.dropEvery + o.slave.corruptEvery + o.slave.garbageEvery, 0);
    QCOMPARE(o.splitMs, -1);
    QCOMPARE(o.delayMs + o.wireBaud, 0);
    QVERIFY(!o.info);
    QVERIFY(!o.indicator && !o.indicatorSilent);
    QCOMPARE(o.infoBaud, 9600);
    QVERIFY(!o.voltageLimit && !o.currentLimit); // the packets follow the transformer values
    QCOMPARE(o.packet.status, std::uint8_t(0));
    QCOMPARE(o.device.address, std::uint8_t(1));
    QVERIFY(!o.device.threeWire);
    QCOMPARE(o.device.programVersion, std::uint16_t(17));
    QCOMPARE(o.device.deviceNumber, std::uint32_t(1));
    QCOMPARE(o.device.outputsVariant, std::uint16_t(0));
    QCOMPARE(o.device.voltagePrimary, 100.0f);
    QCOMPARE(o.device.voltageSecondary, 100.0f);
    QCOMPARE(o.device.currentPrimary, 5.0f);
    QCOMPARE(o.device.currentSecondary, 5.0f);
    QCOMPARE(o.device.clockOffset, qint64(0));
    QCOMPARE(o.device.historyHours, 3);
    QVERIFY(o.packet.markers.empty());
}

// All options are given at once, and each is checked where it lands. Several land in two places or
// imply another. --address sets both the slave's and the device's address. Any --info-... option
// turns info on. --info-three-wire and --info-version set device fields. --indicator-silent alone
// also sets indicator. A transformer value "10000/100" splits into a primary and a secondary.
void TestSimOptions::everyOption() {
    const ParsedCommandLine r = parse({"--address",
                                       "7",
                                       "--link",
                                       "/tmp/a",
                                       "--no-drift",
                                       "-v",
                                       "--drop-every",
                                       "3",
                                       "--corrupt-every",
                                       "4",
                                       "--garbage-every",
                                       "5",
                                       "--garbage-after",
                                       "--busy-every",
                                       "9",
                                       "--garbage",
                                       "01 03 ff",
                                       "--noise-every",
                                       "11",
                                       "--wrong-address-every",
                                       "12",
                                       "--wrong-function-every",
                                       "13",
                                       "--wrong-count-every",
                                       "14",
                                       "--damaged-first-every",
                                       "15",
                                       "--line-speed",
                                       "19200",
                                       "--delay",
                                       "200",
                                       "--split",
                                       "30",
                                       "--wire-baud",
                                       "19200",
                                       "--info-link",
                                       "/tmp/b",
                                       "--info-baud",
                                       "4800",
                                       "--info-three-wire",
                                       "--info-above",
                                       "25",
                                       "--info-above",
                                       "3",
                                       "--info-below",
                                       "0",
                                       "--info-status",
                                       "255",
                                       "--info-bad-crc-every",
                                       "6",
                                       "--info-pause-after",
                                       "10",
                                       "--info-pause-ms",
                                       "2500",
                                       "--info-voltage-limit",
                                       "400",
                                       "--info-current-limit",
                                       "1.5",
                                       "--info-version",
                                       "21",
                                       "--voltage-transformer",
                                       "10000/100",
                                       "--current-transformer",
                                       "150.5/1",
                                       "--device-number",
                                       "123456",
                                       "--outputs-4-20",
                                       "--indicator-silent",
                                       "--clock-offset",
                                       "-90",
                                       "--history",
                                       "24"});
    // When parsing refuses, text carries the reason, and it becomes the failure message instead of
    // a bare null check.
    QVERIFY2(r.options, qPrintable(r.text));
    const SimOptions& o = *r.options;
    QCOMPARE(o.slave.address, std::uint8_t(7));
    QCOMPARE(o.device.address, std::uint8_t(7));
    QCOMPARE(o.link, QString("/tmp/a"));
    QVERIFY(o.noDrift && o.verbose);
    QCOMPARE(o.slave.dropEvery, 3);
    QCOMPARE(o.slave.corruptEvery, 4);
    QCOMPARE(o.slave.garbageEvery, 5);
    QVERIFY(o.slave.garbageAfter);
    QCOMPARE(o.slave.busyEvery, 9);
    // The --garbage value is read as space-separated hex, so "01 03 ff" becomes three bytes.
    QCOMPARE(o.slave.garbage, QByteArray("\x01\x03\xFF"));
    QCOMPARE(o.slave.noiseEvery, 11);
    QCOMPARE(o.slave.wrongAddressEvery, 12);
    QCOMPARE(o.slave.wrongFunctionEvery, 13);
    QCOMPARE(o.slave.wrongCountEvery, 14);
    QCOMPARE(o.slave.damagedFirstEvery, 15);
    QCOMPARE(o.lineSpeed, 19200);
    QCOMPARE(o.tcpPort, -1); // on a pseudo-terminal
    QCOMPARE(o.delayMs, 200);
    QCOMPARE(o.splitMs, 30);
    QCOMPARE(o.wireBaud, 19200);
    QVERIFY(o.info); // implied by the --info-... options
    QCOMPARE(o.infoLink, QString("/tmp/b"));
    QCOMPARE(o.infoBaud, 4800);
    QVERIFY(o.device.threeWire); // --info-three-wire is the device's scheme
    // --info-above is given twice (25 and 3) and --info-below once (0). That makes one marker per
    // value index, looked up by index below.
    QCOMPARE(o.packet.markers.size(), size_t(3));
    QVERIFY(o.packet.markers.at(25) == InfoMarker::AboveRange);
    QVERIFY(o.packet.markers.at(3) == InfoMarker::AboveRange);
    QVERIFY(o.packet.markers.at(0) == InfoMarker::BelowRange);
    QCOMPARE(o.packet.status, std::uint8_t(255));
    QCOMPARE(o.stream.badCrcEvery, 6);
    QCOMPARE(o.stream.pauseAfter, 10);
    QCOMPARE(o.stream.pauseMs, 2500);
    // The limits are optionals. value_or(0) turns a missing limit into a failed compare instead of
    // a throw.
    QCOMPARE(o.voltageLimit.value_or(0), 400.0f);
    QCOMPARE(o.currentLimit.value_or(0), 1.5f);
    QCOMPARE(o.device.programVersion, std::uint16_t(21)); // --info-version is the device's
    QCOMPARE(o.device.voltagePrimary, 10000.0f);
    QCOMPARE(o.device.voltageSecondary, 100.0f);
    QCOMPARE(o.device.currentPrimary, 150.5f);
    QCOMPARE(o.device.currentSecondary, 1.0f);
    QCOMPARE(o.device.deviceNumber, std::uint32_t(123456));
    // --outputs-4-20 takes no value. It moves outputsVariant from its default 0 to 1.
    QCOMPARE(o.device.outputsVariant, std::uint16_t(1));
    QVERIFY(o.indicator && o.indicatorSilent);
    QCOMPARE(o.device.clockOffset, qint64(-90));
    QCOMPARE(o.device.historyHours, 24);
}

// refused() checks each row: there must be no options and no help flag, and there must be a
// message. Several rows are one step past a bound that an accepted value sits on. Examples are
// address 0 and 248, status 256 (past a byte), and history 192 hours (eight days).
void TestSimOptions::refused_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("address 0") << QStringList{"--address", "0"};
    // -a is the short form of --address and is held to the same range.
    QTest::newRow("address 248") << QStringList{"-a", "248"};
    // 240 with nine devices reaches 248, one past the 247 allowed for the highest address.
    QTest::newRow("devices past 247") << QStringList{"--address", "240", "--devices", "9"};
    QTest::newRow("no devices") << QStringList{"--devices", "0"};
    QTest::newRow("address not a number") << QStringList{"-a", "one"};
    QTest::newRow("drop every 0") << QStringList{"--drop-every", "0"};
    QTest::newRow("garbage not hex") << QStringList{"--garbage", "01 0G"};
    // Three hex digits leave half a byte over. --garbage must name whole bytes.
    QTest::newRow("garbage of half a byte") << QStringList{"--garbage", "013"};
    QTest::newRow("no garbage") << QStringList{"--garbage", ""};
    QTest::newRow("negative delay") << QStringList{"--delay", "-5"};
    QTest::newRow("value index 31") << QStringList{"--info-above", "31"};
    QTest::newRow("status 256") << QStringList{"--info-status", "256"};
    QTest::newRow("zero voltage limit") << QStringList{"--info-voltage-limit", "0"};
    QTest::newRow("unknown option") << QStringList{"--drop", "2"};
    // A positional argument, even a device path, is refused. The line is chosen by options only.
    QTest::newRow("stray argument") << QStringList{"/dev/ttyS0"};
    QTest::newRow("missing value") << QStringList{"--split"};
    QTest::newRow("transformer without secondary") << QStringList{"--voltage-transformer", "100"};
    QTest::newRow("transformer zero") << QStringList{"--current-transformer", "0/5"};
    QTest::newRow("transformer too big") << QStringList{"--voltage-transformer", "800000/100"};
    QTest::newRow("device number 10^8") << QStringList{"--device-number", "100000000"};
    QTest::newRow("history of 8 days") << QStringList{"--history", "192"};
    QTest::newRow("tcp port 65536") << QStringList{"--tcp", "65536"};
    QTest::newRow("tcp without port") << QStringList{"--tcp", "127.0.0.1:"};
    // --tcp excludes the pseudo-terminal options --link and --line-speed.
    QTest::newRow("tcp with a symlink") << QStringList{"--tcp", "0", "--link", "/tmp/a"};
    QTest::newRow("tcp with a line speed") << QStringList{"--tcp", "0", "--line-speed", "9600"};
}

// --tcp: the loopback address unless another is given.
void TestSimOptions::tcp_data() {
    // Each row gives the value passed to --tcp, then the host and port the parser must make of it.
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("port only: loopback") << "5020"
                                         << "127.0.0.1" << 5020;
    // Port 0 is accepted and kept as 0, not refused like 65536.
    QTest::newRow("any free port") << "0"
                                   << "127.0.0.1" << 0;
    QTest::newRow("all addresses, asked for") << "0.0.0.0:502"
                                              << "0.0.0.0" << 502;
    // Brackets keep the colons of an IPv6 address apart from the one before the port. The host
    // comes back without them.
    QTest::newRow("IPv6 in brackets") << "[::1]:4001"
                                      << "::1" << 4001;
}

// QTEST compares each field with the column of the same name in the current row.
void TestSimOptions::tcp() {
    QFETCH(QString, value);
    const ParsedCommandLine r = parse({"--tcp", value});
    QVERIFY2(r.options, qPrintable(r.text));
    QTEST(r.options->tcpHost, "host");
    QTEST(r.options->tcpPort, "port");
}

// A refusal is told apart from --help by the help flag. Both leave options empty and text
// non-empty.
void TestSimOptions::refused() {
    QFETCH(QStringList, arguments);
    const ParsedCommandLine r = parse(arguments);
    QVERIFY(!r.options);
    QVERIFY(!r.help);
    QVERIFY(!r.text.isEmpty());
}

// Only substring presence is checked in the help text. The list covers the option names and the
// texts 516, 2048, 767 and SIGUSR1, which the help must mention.
void TestSimOptions::help() {
    const ParsedCommandLine r = parse({"--help"});
    QVERIFY(r.help);
    for (const char* name : {"--address",
                             "--link",
                             "--tcp",
                             "--line-speed",
                             "--busy-every",
                             "--drop-every",
                             "--corrupt-every",
                             "--garbage-every",
                             "--split",
                             "--delay",
                             "--wire-baud",
                             "--info",
                             "--info-link",
                             "--info-three-wire",
                             "--info-above",
                             "--info-below",
                             "--info-status",
                             "--info-bad-crc-every",
                             "--info-pause-after",
                             "--info-pause-ms",
                             "--three-wire",
                             "--voltage-transformer",
                             "--current-transformer",
                             "--device-number",
                             "--program-version",
                             "--outputs-4-20",
                             "516",
                             "2048",
                             "767",
                             "SIGUSR1"})
        QVERIFY2(r.text.contains(QLatin1String(name)), name);
}

// Builds main around a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestSimOptions)
#include "tst_sim_options.moc"
