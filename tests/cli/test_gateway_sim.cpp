// tarvik-read as a gateway against tarvik-sim with several transducers on one pseudo-terminal
// and Debian's mosquitto broker on a free loopback port, mosquitto_sub as the client: every
// address publishes its 31 quantities and its availability, a broker killed and started again
// gets them all back, a transducer that goes silent goes offline without holding up the
// others and comes back, SIGTERM leaves "offline" behind; the influx lines without a broker.
#include "simprocess.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvik;

namespace {

// Debian puts the broker in /usr/sbin, which a user's PATH may lack.
QString Program(const char* name) {
    const QString found = QStandardPaths::findExecutable(QLatin1String(name));
    if (!found.isEmpty()) return found;
    const QString sbin = QStringLiteral("/usr/sbin/") + QLatin1String(name);
    return QFile::exists(sbin) ? sbin : QString();
}

// A broker of the test's own on 127.0.0.1: nothing leaves loopback.
class Broker {
public:
    explicit Broker(const QString& dir) : config_(dir + QStringLiteral("/mosquitto.conf")) {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        port_ = probe.serverPort();
    }
    ~Broker() { stop(); }

    // `extra`: lines for the listener (TLS, passwords); anonymous clients are let in without.
    bool start(const QString& extra = QStringLiteral("allow_anonymous true\n")) {
        QFile f(config_);
        if (!f.open(QIODevice::WriteOnly)) return false;
        // Run by root, the broker would become the user mosquitto, who cannot read the test's
        // private folder; "user root" keeps it as it is (and means nothing to anyone else).
        f.write(QStringLiteral("listener %1 127.0.0.1\npersistence false\nuser root\n%2")
                    .arg(port_)
                    .arg(extra)
                    .toUtf8());
        f.close();
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(Program("mosquitto"), {QStringLiteral("-c"), config_});
        if (!process_.waitForStarted(5000)) return false;
        // Ready when it takes a connection.
        for (int i = 0; i < 100; ++i) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port_);
            if (s.waitForConnected(100)) return true;
            QTest::qWait(50);
        }
        qWarning("mosquitto: %s", process_.readAll().constData());
        return false;
    }
    // Killed, as a crash or a power cut would end it: no goodbye to its clients.
    void kill() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(3000)) kill();
    }
    quint16 port() const { return port_; }
    QString url() const { return QStringLiteral("mqtt://127.0.0.1:%1").arg(port_); }

private:
    QString config_;
    quint16 port_ = 0;
    QProcess process_;
};

// mosquitto_sub -v: one line a message, the topic, a blank, the payload.
class Subscriber {
public:
    void start(quint16 port, const QStringList& topics, const QStringList& extra = {}) {
        QStringList args =
            QStringList{"-h", "127.0.0.1", "-p", QString::number(port), "-v"} + extra;
        for (const QString& t : topics)
            args << "-t" << t;
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] {
            buffer_ += process_.readAllStandardOutput();
            qsizetype end;
            while ((end = buffer_.indexOf('\n')) >= 0) {
                const QByteArray line = buffer_.left(end);
                buffer_.remove(0, end + 1);
                const qsizetype blank = line.indexOf(' ');
                messages_.append({QString::fromUtf8(line.left(blank)), line.mid(blank + 1)});
            }
        });
        process_.start(Program("mosquitto_sub"), args);
        process_.waitForStarted(5000);
    }
    ~Subscriber() {
        process_.kill();
        process_.waitForFinished(3000);
    }
    // The payloads that came on `topic`, in order.
    QList<QByteArray> on(const QString& topic) const {
        QList<QByteArray> out;
        for (const auto& [t, payload] : messages_)
            if (t == topic) out.append(payload);
        return out;
    }
    QByteArray last(const QString& topic) const { return on(topic).value(on(topic).size() - 1); }
    int count(const QString& prefix) const {
        int n = 0;
        for (const auto& m : messages_)
            n += m.first.startsWith(prefix);
        return n;
    }
    void clear() { messages_.clear(); }

private:
    QProcess process_;
    QByteArray buffer_;
    QList<std::pair<QString, QByteArray>> messages_;
};

// tarvik-read running as a gateway, its messages kept.
class Gateway {
public:
    explicit Gateway(const QString& ini) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TARVIK_INI"), ini);
        process_.setProcessEnvironment(env);
    }
    ~Gateway() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
    void start(const QStringList& arguments) {
        process_.start(QStringLiteral(TARVIK_READ_PATH), arguments);
        process_.waitForStarted(5000);
    }
    QString log() {
        log_ += QString::fromUtf8(process_.readAllStandardError());
        return log_;
    }
    bool running() const { return process_.state() == QProcess::Running; }
    // SIGKILL: no last word of its own.
    void kill() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    // SIGTERM, as systemd stops a service; the exit status, -1 for a crash or a hang.
    int terminate() {
        process_.terminate();
        if (!process_.waitForFinished(10000)) return -1;
        log();
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }

private:
    QProcess process_;
    QString log_;
};

// Runs a program to its end; true when it succeeded.
bool Run(const QString& program, const QStringList& arguments, const QString& dir) {
    QProcess p;
    p.setWorkingDirectory(dir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        qWarning("%s: %s", qPrintable(program), p.readAll().constData());
        return false;
    }
    return true;
}

// A certificate authority of the test's own and the broker's certificate for 127.0.0.1, signed
// by it: ca.pem, server.pem, server.key in `dir`.
bool MakeCertificates(const QString& dir) {
    QFile ext(dir + QStringLiteral("/san.ext"));
    if (!ext.open(QIODevice::WriteOnly)) return false;
    ext.write("subjectAltName=IP:127.0.0.1\n");
    ext.close();
    const QString openssl = QStringLiteral("openssl");
    return Run(openssl,
               {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out",
                "ca.pem", "-days", "2", "-subj", "/CN=tarvik test CA"},
               dir) &&
           Run(openssl,
               {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out",
                "server.csr", "-subj", "/CN=127.0.0.1"},
               dir) &&
           Run(openssl,
               {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "san.ext"},
               dir);
}

int Lines(const QString& log, const QString& text) {
    return int(log.count(text));
}

} // namespace

class GatewaySimTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        for (const char* program : {"mosquitto", "mosquitto_sub"})
            if (Program(program).isEmpty())
                QFAIL(qPrintable(QStringLiteral("%1 is not installed (scripts/install-deps.sh "
                                                "installs it)")
                                     .arg(QLatin1String(program))));
    }

    // Three transducers on one line: each publishes its readings with the 31 quantities, is
    // online, announced to Home Assistant; SIGTERM leaves every one and the gateway offline.
    void everyAddressPublishes() {
        QTemporaryDir dir;
        Broker broker(dir.path());
        QVERIFY(broker.start());
        Subscriber sub;
        sub.start(broker.port(), {"tarvik/#", "homeassistant/#"});
        SimProcess sim;
        QVERIFY2(sim.start(TARVIK_SIM_PATH, {"--devices", "3", "--address", "4"}),
                 qPrintable(sim.error()));
        Gateway gw(dir.filePath("Tarvik.ini"));
        gw.start({"--port", sim.modbusPath(), "--address", "4-6", "--interval", "300", "--timeout",
                  "500", "--mqtt", broker.url(), "--ha-discovery"});

        for (int address : {4, 5, 6}) {
            const QString state = QStringLiteral("tarvik/%1/state").arg(address);
            QTRY_VERIFY_WITH_TIMEOUT(sub.on(state).size() >= 2, 15000);
            const QJsonObject o = QJsonDocument::fromJson(sub.last(state)).object();
            QCOMPARE(o["address"].toInt(), address);
            QCOMPARE(o["quantities"].toObject().size(), 31);
            QVERIFY(o["quantities"]["Ua"]["value"].toDouble() > 0);
            QVERIFY(o["time"].toString().endsWith('Z'));
            QTRY_COMPARE_WITH_TIMEOUT(
                sub.last(QStringLiteral("tarvik/%1/availability").arg(address)),
                QByteArray("online"), 5000);
        }
        QCOMPARE(sub.last("tarvik/availability"), QByteArray("online"));
        QTRY_COMPARE_WITH_TIMEOUT(sub.count("homeassistant/sensor/"), 93, 5000);

        QCOMPARE(gw.terminate(), 0);
        for (int address : {4, 5, 6})
            QTRY_COMPARE_WITH_TIMEOUT(
                sub.last(QStringLiteral("tarvik/%1/availability").arg(address)),
                QByteArray("offline"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(sub.last("tarvik/availability"), QByteArray("offline"), 5000);
        // The journal gets a line a change, not a line a poll.
        const QString log = gw.log();
        QCOMPARE(Lines(log, "online"), 3);
        QCOMPARE(Lines(log, "MQTT: connected"), 1);
        QVERIFY2(!log.contains("lost"), qPrintable(log)); // its own goodbye is no loss
    }

    // The broker killed mid-run and started again: the gateway goes on polling, keeps the
    // newest readings in its bounded queue, says how many it dropped, reconnects, and the
    // new broker learns every availability again.
    void brokerRestart() {
        QTemporaryDir dir;
        Broker broker(dir.path());
        QVERIFY(broker.start());
        SimProcess sim;
        QVERIFY2(sim.start(TARVIK_SIM_PATH, {"--devices", "2"}), qPrintable(sim.error()));
        Gateway gw(dir.filePath("Tarvik.ini"));
        gw.start({"--port", sim.modbusPath(), "--address", "1,2", "--interval", "100", "--timeout",
                  "500", "--mqtt", broker.url(), "--queue", "4"});
        QTRY_VERIFY_WITH_TIMEOUT(gw.log().contains("MQTT: connected"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(gw.log().contains("address 2: online"), 10000);

        broker.kill();
        QTRY_VERIFY_WITH_TIMEOUT(gw.log().contains("is lost"), 10000);
        QTest::qWait(1500); // some 30 readings: the queue keeps 4
        QVERIFY(gw.running());
        QVERIFY(broker.start());
        // A fresh broker knows no retained message: the gateway says them again.
        Subscriber sub;
        sub.start(broker.port(), {"tarvik/#"});
        QTRY_VERIFY_WITH_TIMEOUT(gw.log().count("MQTT: connected") == 2, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(sub.last("tarvik/availability"), QByteArray("online"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(sub.last("tarvik/1/availability"), QByteArray("online"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(sub.last("tarvik/2/availability"), QByteArray("online"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(sub.on("tarvik/2/state").size() >= 2, 5000);
        static const QRegularExpression backlog(
            QStringLiteral("(\\d+) readings kept while the "
                           "broker was away sent, (\\d+) older"));
        const QRegularExpressionMatch m = backlog.match(gw.log());
        QVERIFY2(m.hasMatch(), qPrintable(gw.log()));
        QVERIFY(m.captured(1).toInt() <= 4);
        QVERIFY2(m.captured(2).toInt() > 0, qPrintable(gw.log()));
        QCOMPARE(gw.terminate(), 0);
    }

    // One transducer of three stops answering: it goes offline after three missed reads, the
    // others keep publishing meanwhile, and it is online again at its first answer.
    void silentDeviceOfflineAndBack() {
        QTemporaryDir dir;
        const QString silent = dir.filePath("silent");
        Broker broker(dir.path());
        QVERIFY(broker.start());
        Subscriber sub;
        sub.start(broker.port(), {"tarvik/#"});
        SimProcess sim;
        QVERIFY2(sim.start(TARVIK_SIM_PATH, {"--devices", "3", "--silent-file", silent}),
                 qPrintable(sim.error()));
        Gateway gw(dir.filePath("Tarvik.ini"));
        gw.start({"--port", sim.modbusPath(), "--address", "1-3", "--interval", "200", "--timeout",
                  "300", "--mqtt", broker.url()});
        QTRY_COMPARE_WITH_TIMEOUT(sub.last("tarvik/2/availability"), QByteArray("online"), 10000);

        QFile f(silent);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("2\n");
        f.close();
        QTRY_COMPARE_WITH_TIMEOUT(sub.last("tarvik/2/availability"), QByteArray("offline"), 15000);
        QVERIFY(gw.log().contains("address 2: offline, 3 missed reads in a row (the last: no "
                                  "answer)"));
        // The others are not held up by the silent one.
        sub.clear();
        QTRY_VERIFY_WITH_TIMEOUT(sub.on("tarvik/1/state").size() >= 5, 5000);
        QVERIFY(sub.on("tarvik/3/state").size() >= 4);
        QVERIFY(sub.on("tarvik/2/state").isEmpty());

        QVERIFY(QFile::remove(silent));
        QTRY_COMPARE_WITH_TIMEOUT(sub.last("tarvik/2/availability"), QByteArray("online"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!sub.on("tarvik/2/state").isEmpty(), 5000);
        QCOMPARE(gw.terminate(), 0);
        const QString log = gw.log();
        QCOMPARE(Lines(log, "address 2: offline"), 1);
        QCOMPARE(Lines(log, "address 2: online"), 2);
    }

    // A gateway that dies without a word: the broker publishes its will, "offline".
    void willWhenTheGatewayDies() {
        QTemporaryDir dir;
        Broker broker(dir.path());
        QVERIFY(broker.start());
        Subscriber sub;
        sub.start(broker.port(), {"tarvik/#"});
        SimProcess sim;
        QVERIFY2(sim.start(TARVIK_SIM_PATH, {}), qPrintable(sim.error()));
        Gateway gw(dir.filePath("Tarvik.ini"));
        gw.start({"--port", sim.modbusPath(), "--mqtt", broker.url()});
        QTRY_COMPARE_WITH_TIMEOUT(sub.last("tarvik/1/availability"), QByteArray("online"), 10000);
        QCOMPARE(sub.last("tarvik/availability"), QByteArray("online"));
        gw.kill();
        QTRY_COMPARE_WITH_TIMEOUT(sub.last("tarvik/availability"), QByteArray("offline"), 10000);
    }

    // A broker that speaks TLS only, with a certificate of the test's own authority, and lets
    // in only a user with a password: the gateway given the authority, the user and the
    // password file publishes; without the password it is refused and says so, once.
    void tlsAndPassword() {
        QTemporaryDir dir;
        QVERIFY(MakeCertificates(dir.path()));
        const QString passwords = dir.filePath("passwords");
        QVERIFY(Run(Program("mosquitto_passwd"), {"-c", "-b", passwords, "gateway", "s3cret word"},
                    dir.path()));
        QFile pw(dir.filePath("pw"));
        QVERIFY(pw.open(QIODevice::WriteOnly));
        pw.write("s3cret word\n");
        pw.close();
        Broker broker(dir.path());
        QVERIFY(broker.start(QStringLiteral("cafile %1/ca.pem\ncertfile %1/server.pem\nkeyfile "
                                            "%1/server.key\nallow_anonymous false\n"
                                            "password_file %2\n")
                                 .arg(dir.path(), passwords)));
        Subscriber sub;
        sub.start(broker.port(), {"tarvik/#"},
                  {"--cafile", dir.filePath("ca.pem"), "-u", "gateway", "-P", "s3cret word"});
        SimProcess sim;
        QVERIFY2(sim.start(TARVIK_SIM_PATH, {}), qPrintable(sim.error()));
        const QString url = QStringLiteral("mqtts://127.0.0.1:%1").arg(broker.port());

        Gateway refused(dir.filePath("Tarvik.ini"));
        refused.start({"--port", sim.modbusPath(), "--mqtt", url, "--mqtt-cafile",
                       dir.filePath("ca.pem"), "--mqtt-user", "gateway"});
        QTRY_VERIFY_WITH_TIMEOUT(refused.log().contains("refused the connection"), 10000);
        QTest::qWait(1500); // another try or two
        QCOMPARE(Lines(refused.log(), "refused"), 1);
        QCOMPARE(refused.terminate(), 0);
        QVERIFY(sub.on("tarvik/1/state").isEmpty());

        Gateway gw(dir.filePath("Tarvik.ini"));
        gw.start({"--port", sim.modbusPath(), "--mqtt", url, "--mqtt-cafile",
                  dir.filePath("ca.pem"), "--mqtt-user", "gateway", "--mqtt-password-file",
                  dir.filePath("pw")});
        QTRY_VERIFY_WITH_TIMEOUT(sub.on("tarvik/1/state").size() >= 2, 10000);
        QCOMPARE(gw.terminate(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(sub.last("tarvik/1/availability"), QByteArray("offline"), 5000);
    }

    // Without a broker: InfluxDB's line protocol, a line a device and reading, rounds counted.
    void influxLines() {
        QTemporaryDir dir;
        SimProcess sim;
        QVERIFY2(sim.start(TARVIK_SIM_PATH, {"--devices", "3"}), qPrintable(sim.error()));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TARVIK_INI"), dir.filePath("Tarvik.ini"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TARVIK_READ_PATH), {"--port", sim.modbusPath(), "--address", "1-3",
                                                   "--count", "2", "--format", "influx"});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        const QStringList lines =
            QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 6);
        static const QRegularExpression form(
            QStringLiteral("^tarvik,address=([123]) Ua=[0-9.e+-]+(,\\w+=[0-9.e+-]+){30} \\d{19}$"));
        for (int i = 0; i < 6; ++i) {
            const QRegularExpressionMatch m = form.match(lines[i]);
            QVERIFY2(m.hasMatch(), qPrintable(lines[i]));
            QCOMPARE(m.captured(1).toInt(), i % 3 + 1);
        }
    }
};

QTEST_GUILESS_MAIN(GatewaySimTest)
#include "test_gateway_sim.moc"
