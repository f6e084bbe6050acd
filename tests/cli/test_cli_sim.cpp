// tarvik-read as a script runs it, against tarvik-sim on a pseudo-terminal and over TCP: the
// three outputs read back and carry the simulator's values; each failure its exit status and
// message; the scan finds the simulator at its address and speed, and says so when nothing
// answers.
#include "simprocess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvik;

namespace {

struct Run {
    int status = -1;
    QString out, err;
};

// tarvik-read with a settings file of the test's own (empty unless written).
struct Reader {
    QTemporaryDir dir;
    QString ini = dir.filePath(QStringLiteral("Tarvik.ini"));

    // `output`: a file for standard output instead of the pipe read back into Run::out.
    Run run(const QStringList& arguments, const QString& output = {}) const {
        QProcess p;
        if (!output.isEmpty()) p.setStandardOutputFile(output);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TARVIK_INI"), ini);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TARVIK_READ_PATH), arguments);
        if (!p.waitForFinished(60000)) p.kill();
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
};

// The values of one reading, by name, whatever the format.
QHash<QString, double> Values(const QString& format, const QString& out) {
    QHash<QString, double> values;
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    if (format == QLatin1String("table")) {
        for (const QString& line : lines)
            values[line.section(' ', 0, 0)] = line.simplified().section(' ', 1, 1).toDouble();
    } else if (format == QLatin1String("csv")) {
        const QStringList header = lines.value(0).trimmed().split(';');
        const QStringList row = lines.value(1).trimmed().split(';');
        for (qsizetype i = 2; i < header.size() && i < row.size(); ++i)
            values[header[i].section(',', 0, 0)] = QString(row[i]).replace(',', '.').toDouble();
    } else {
        const QJsonArray list =
            QJsonDocument::fromJson(lines.value(0).toUtf8())["values"].toArray();
        for (const QJsonValue& v : list)
            values[v["name"].toString()] = v["value"].toDouble();
    }
    return values;
}

// A TCP port nobody listens on.
QString FreeTcpAddress() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return QStringLiteral("tcp://127.0.0.1:%1").arg(s.serverPort());
}

} // namespace

class CliSimTest : public QObject {
    Q_OBJECT

private slots:
    void outputs_data() {
        QTest::addColumn<bool>("tcp");
        QTest::addColumn<QString>("format");
        for (const bool tcp : {false, true})
            for (const char* format : {"table", "csv", "json"})
                QTest::addRow("%s, %s", tcp ? "tcp" : "terminal", format) << tcp << format;
    }
    void outputs() {
        QFETCH(bool, tcp);
        QFETCH(QString, format);
        SimProcess sim;
        QStringList options{"--address", "7"};
        if (tcp)
            options << "--tcp"
                    << "0";
        QVERIFY2(sim.start(TARVIK_SIM_PATH, options), qPrintable(sim.error()));
        Reader reader;
        const Run r =
            reader.run({"--port", sim.modbusPath(), "--address", "7", "--format", format});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QCOMPARE(r.err, QString());
        const QHash<QString, double> v = Values(format, r.out);
        QCOMPARE(v.size(), 31);
        QVERIFY2(qAbs(v["Ua"] - 57.7) < 5, qPrintable(r.out));
        QVERIFY2(qAbs(v["Uab"] - 100) < 8, qPrintable(r.out));
        QVERIFY2(qAbs(v["Ia"] - 5) < 1, qPrintable(r.out));
        QVERIFY2(qAbs(v["F"] - 50) < 1, qPrintable(r.out));
    }

    // The port Comm3 of the settings file, its speed and the reads repeated.
    void settingsFilePortRepeated() {
        SimProcess sim;
        QVERIFY2(sim.start(TARVIK_SIM_PATH, {}), qPrintable(sim.error()));
        Reader reader;
        QFile ini(reader.ini);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(
            QStringLiteral("[Соединение]\nПорт = 3\nСкорость = 19200\n\n[Порты]\nComm3 = %1\n")
                .arg(sim.modbusPath())
                .toUtf8());
        ini.close();
        const Run r = reader.run({"--format", "csv", "--count", "3", "--interval", "100"});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4); // the header and three readings
        // (QString::fromUtf8 has already taken the byte-order mark off.)
        QVERIFY2(lines[0].startsWith(QStringLiteral("Время;Адрес;Ua, В;")), qPrintable(lines[0]));
    }

    // Each failure has the exit status the manual page gives it and says what it is; a run that
    // read nothing prints nothing, not even the CSV header.
    void failures_data() {
        QTest::addColumn<QStringList>("simulator"); // empty: no simulator
        QTest::addColumn<QString>("port");          // empty: the simulator's
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing port") << QStringList() << "/dev/tarvik-test-no-such-port" << 3
                                      << "cannot use /dev/tarvik-test-no-such-port: no such device";
        QTest::newRow("nobody listens") << QStringList() << "TCP" << 3 << "connection refused";
        // A serial server by a name the system cannot resolve is a port that cannot be used.
        QTest::newRow("host not found")
            << QStringList() << "tcp://tarvik-test-no-such-host.invalid:4001" << 3
            << "cannot use tcp://tarvik-test-no-such-host.invalid:4001: ";
        QTest::newRow("scan of a missing port")
            << QStringList() << "scan /dev/tarvik-test-no-such-port" << 3
            << "cannot use /dev/tarvik-test-no-such-port: no such device";
        QTest::newRow("no answer")
            << QStringList{"--drop-every", "1"} << "" << 4 << "no answer from address 1 on ";
        QTest::newRow("damaged") << QStringList{"--corrupt-every", "1"} << "" << 5
                                 << "damaged reply (CRC error) from address 1";
        // Another device answers in its place: something answers, but not the values asked for.
        QTest::newRow("another address answers")
            << QStringList{"--wrong-address-every", "1"} << "" << 5
            << "frames that do not answer the request came (чужой адрес 2)";
        QTest::newRow("device exception")
            << QStringList{"--busy-every", "1"} << "" << 6
            << "refused the request: exception 6 (Подчиненный занят обработкой команды)";
        QTest::newRow("wrong option") << QStringList() << "/dev/null" << 2 << "Unknown option";
    }
    void failures() {
        QFETCH(QStringList, simulator);
        QFETCH(QString, port);
        QFETCH(int, status);
        QFETCH(QString, message);
        SimProcess sim;
        if (!simulator.isEmpty()) {
            QVERIFY2(sim.start(TARVIK_SIM_PATH, simulator), qPrintable(sim.error()));
            port = sim.modbusPath();
        }
        if (port == QLatin1String("TCP")) port = FreeTcpAddress();
        const bool scan = port.startsWith(QLatin1String("scan "));
        if (scan) port = port.mid(5);
        QStringList arguments{"--port", port, "--timeout", "500", "--format", "csv"};
        if (scan) arguments << "--scan";
        if (status == 2) arguments << "--bogus";
        const Run r = Reader().run(arguments);
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.startsWith(QStringLiteral("tarvik-read: ")) && r.err.contains(message),
                 qPrintable(r.err));
        QCOMPARE(r.out, QString());
    }

    // Readings that cannot be written (a full disk) are a failure, not a success.
    void fullDisk() {
        SimProcess sim;
        QVERIFY2(sim.start(TARVIK_SIM_PATH, {}), qPrintable(sim.error()));
        const Run r = Reader().run(
            {"--port", sim.modbusPath(), "--format", "csv", "--count", "3", "--interval", "100"},
            QStringLiteral("/dev/full"));
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.startsWith(QStringLiteral("tarvik-read: cannot write the output: ")),
                 qPrintable(r.err));
    }

    // Reading on after a failure; the status tells the last failure.
    void repeatedReadsGoOnAfterAFailure() {
        SimProcess sim;
        QVERIFY2(sim.start(TARVIK_SIM_PATH, {"--drop-every", "2"}), qPrintable(sim.error()));
        const Run r = Reader().run({"--port", sim.modbusPath(), "--format", "json", "--count", "3",
                                    "--interval", "100", "--timeout", "400"});
        QCOMPARE(r.status, 4);
        QCOMPARE(r.out.count('\n'), 2);
        QCOMPARE(r.err.count(QStringLiteral("no answer")), 1);
    }

    // A transducer at address 30 that hears only 19200 baud: found there, with its program
    // version; at 9600 nothing answers, and that is said. Where the device is to be found, the
    // wait for each address leaves room for a busy machine; where nothing answers, it is short.
    void scan_data() {
        QTest::addColumn<QString>("speed");
        QTest::addColumn<QString>("timeout");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::newRow("found at its speed")
            << "19200"
            << "100" << 0 << "[{\"address\":30,\"speed\":19200,\"version\":23}]\n";
        QTest::newRow("nothing at another") << "9600"
                                            << "40" << 4 << "[]\n";
    }
    void scan() {
        QFETCH(QString, speed);
        QFETCH(QString, timeout);
        QFETCH(int, status);
        SimProcess sim;
        QVERIFY2(sim.start(TARVIK_SIM_PATH,
                           {"--address", "30", "--line-speed", "19200", "--program-version", "23"}),
                 qPrintable(sim.error()));
        const Run r = Reader().run({"--port", sim.modbusPath(), "--scan", "--speed", speed,
                                    "--timeout", timeout, "--format", "json"});
        QCOMPARE(r.status, status);
        QTEST(r.out, "out");
        // What the scan's requests came to.
        QVERIFY2(r.err.contains(QStringLiteral("asked 247, answered %1, no answer %2, damaged 0")
                                    .arg(status == 0 ? 1 : 0)
                                    .arg(status == 0 ? 246 : 247)),
                 qPrintable(r.err));
        QVERIFY2(
            r.err.contains(QStringLiteral("scanning addresses 1 to 247 at %1 baud").arg(speed)),
            qPrintable(r.err));
        if (status != 0)
            QVERIFY2(r.err.contains(QStringLiteral("no device answered on %1 (addresses 1 to 247, "
                                                   "9600 baud)")
                                        .arg(sim.modbusPath())),
                     qPrintable(r.err));
    }

    // Over TCP the speed is the server's: one pass.
    void scanOverTcp() {
        SimProcess sim;
        QVERIFY2(sim.start(TARVIK_SIM_PATH, {"--tcp", "0", "--address", "3"}),
                 qPrintable(sim.error()));
        const Run r = Reader().run(
            {"--port", sim.modbusPath(), "--scan", "--timeout", "40", "--format", "csv"});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QCOMPARE(r.out, QStringLiteral("address,speed,version,exception\n3,9600,17,\n"));
        QCOMPARE(r.err.count(QStringLiteral("scanning")), 1);
    }
};

QTEST_GUILESS_MAIN(CliSimTest)
#include "test_cli_sim.moc"
