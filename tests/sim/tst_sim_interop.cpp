// The built tarvik-sim against mbpoll, a Modbus master nobody here wrote, and its information
// channel read straight from the terminal.
#include "infopacket.h"
#include "measurements.h"
#include "simcrc.h"
#include "streamreader.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <bit>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace tarvik::sim;
using tarvik::sim::test::StreamReader;

namespace {

// One running tarvik-sim; stopped (and if need be killed) when it goes out of scope.
class Sim {
public:
    explicit Sim(const QStringList& arguments) {
        process_.setProgram(QStringLiteral(TARVIK_SIM_PATH));
        process_.setArguments(arguments);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
    }
    ~Sim() { stop(); }

    // Reads the lines "modbus: PATH" (and "info: PATH" when `info`) the program prints.
    bool waitForPaths(bool info) {
        while (modbus.isEmpty() || (info && this->info.isEmpty())) {
            if (!process_.canReadLine() && !process_.waitForReadyRead(5000)) return false;
            while (process_.canReadLine()) {
                const QString line = QString::fromLocal8Bit(process_.readLine()).trimmed();
                if (line.startsWith("modbus: "))
                    modbus = line.mid(8);
                else if (line.startsWith("info: "))
                    this->info = line.mid(6);
            }
        }
        return true;
    }

    void signal(int number) { ::kill(static_cast<pid_t>(process_.processId()), number); }

    // SIGTERM, then the exit code (-1 when it had to be killed).
    int stop() {
        if (process_.state() == QProcess::NotRunning)
            return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
        process_.terminate();
        if (process_.waitForFinished(3000) && process_.exitStatus() == QProcess::NormalExit)
            return process_.exitCode();
        process_.kill();
        process_.waitForFinished(3000);
        return -1;
    }

    QString modbus;
    QString info;

private:
    QProcess process_;
};

struct MbpollResult {
    int exitCode = -1;
    QString output; // stdout and stderr
};

// `written`: values to write, which mbpoll takes after the device.
MbpollResult mbpoll(const QString& path, const QStringList& arguments,
                    const QStringList& written = {}) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStandardPaths::findExecutable("mbpoll"),
            QStringList{"-m", "rtu", "-b", "9600", "-P", "none", "-1", "-o", "1"} + arguments +
                QStringList{path} + written);
    MbpollResult r;
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
        r.output = "mbpoll did not finish";
        return r;
    }
    r.exitCode = p.exitCode();
    r.output = QString::fromLocal8Bit(p.readAll());
    return r;
}

// The values of mbpoll's "[ref]: value" lines, by reference.
QMap<int, double> values(const QString& output) {
    QMap<int, double> out;
    static const QRegularExpression line(R"(^\[(\d+)\]:\s+(\S+)\s*$)",
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(output); it.hasNext();) {
        const auto m = it.next();
        out[m.captured(1).toInt()] = m.captured(2).toDouble();
    }
    return out;
}

// The 31 floats of the measurement block, read with one request.
bool readBlock(const QString& path, int address, Measurements& m, QString& output) {
    const MbpollResult r = mbpoll(
        path, {"-a", QString::number(address), "-t", "4:float", "-B", "-r", "1", "-c", "31"});
    output = r.output;
    const QMap<int, double> v = values(r.output);
    if (r.exitCode != 0 || v.size() != QuantityCount) return false;
    for (int k = 0; k < QuantityCount; ++k)
        m[k] = static_cast<float>(v.value(1 + 2 * k));
    return true;
}

// Waits for a packet with a good CRC on the information channel; empty after `ms` without one.
QByteArray readPacket(int fd, int ms) {
    QByteArray buffer;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char chunk[512];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) buffer.append(chunk, n);
        for (qsizetype at = buffer.indexOf(QByteArray(InfoHeader, InfoHeaderLength));
             at >= 0 && at + InfoPacketLength <= buffer.size();
             at = buffer.indexOf(QByteArray(InfoHeader, InfoHeaderLength), at + 1)) {
            if (crcIsValid(buffer.sliced(at, InfoPacketLength)))
                return buffer.sliced(at, InfoPacketLength);
        }
    }
    return {};
}

// True when nothing arrives for `quietMs`, watched for at most `ms`.
bool goesQuiet(int fd, int quietMs, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, quietMs) == 0) return true;
        char chunk[512];
        [[maybe_unused]] const ssize_t n = ::read(fd, chunk, sizeof chunk);
    }
    return false;
}

// Writes `request` to the terminal and collects what comes back within `ms`, stopping early
// once `length` bytes are in.
QByteArray exchange(int fd, const QByteArray& request, int length, int ms) {
    [[maybe_unused]] const ssize_t n = ::write(fd, request.constData(), request.size());
    QByteArray reply;
    QElapsedTimer clock;
    clock.start();
    while (reply.size() < length && clock.elapsed() < ms) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        char chunk[256];
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got > 0) reply.append(chunk, got);
    }
    return reply;
}

float streamFloat(const QByteArray& p, int offset) {
    const auto b = [&](int i) { return std::uint32_t(static_cast<std::uint8_t>(p[offset + i])); };
    return std::bit_cast<float>(b(2) << 24 | b(3) << 16 | b(0) << 8 | b(1));
}

bool near(double a, double b) {
    return std::abs(a - b) <= 1e-4 * std::abs(b) + 1e-4;
}

} // namespace

class TestSimInterop : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void mbpollReadsTheBlock_data();
    void mbpollReadsTheBlock();
    void mbpollSeesTheDevice_data();
    void mbpollSeesTheDevice();
    void mbpollReadsAndWritesSettings();
    void infoStreamAgreesWithModbus();
    void indicatorSharesTheModbusLine();
    void signalStopsAndRestartsTheStream();
    void lateReaderLosesNothing();
    void secondInterfaceSwitchesToModbus();
    void linksFollowTheTerminals();
};

void TestSimInterop::initTestCase() {
    if (QStandardPaths::findExecutable("mbpoll").isEmpty())
        QFAIL("mbpoll is not installed (Debian package mbpoll); the interop tests need it");
}

void TestSimInterop::mbpollReadsTheBlock_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("address");
    QTest::newRow("plain") << QStringList{} << 1;
    QTest::newRow("address 9") << QStringList{"--address", "9"} << 9;
    QTest::newRow("split replies") << QStringList{"--split", "20"} << 1;
    QTest::newRow("paced at 19200 baud") << QStringList{"--wire-baud", "19200"} << 1;
    QTest::newRow("delayed replies") << QStringList{"--delay", "100"} << 1;
}

void TestSimInterop::mbpollReadsTheBlock() {
    QFETCH(QStringList, options);
    QFETCH(int, address);
    Sim sim(options);
    QVERIFY(sim.waitForPaths(false));

    Measurements m{};
    QString output;
    QVERIFY2(readBlock(sim.modbus, address, m, output), qPrintable(output));
    for (int p = 0; p < 3; ++p) {
        QVERIFY2(m[Ua + p] > 55 && m[Ua + p] < 60.5, qPrintable(output));
        QVERIFY2(m[Ia + p] > 4.5 && m[Ia + p] < 5.5, qPrintable(output));
        QVERIFY2(m[Uab + p] > 95 && m[Uab + p] < 105, qPrintable(output));
        QVERIFY2(m[PFa + p] > 0.8 && m[PFa + p] < 0.97, qPrintable(output));
    }
    QVERIFY2(m[F] > 49.8 && m[F] < 50.2, qPrintable(output));
    QVERIFY2(near(m[P], double(m[Pa]) + m[Pb] + m[Pc]), qPrintable(output));
    QVERIFY2(m[U0] >= 0 && m[U0] < 2, qPrintable(output));
}

void TestSimInterop::mbpollSeesTheDevice_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("request");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("expected");
    // mbpoll's references are 1-based: reference 61 is register 60.
    QTest::newRow("last two registers")
        << QStringList{} << QStringList{"-t", "4:hex", "-r", "61", "-c", "2"} << 0 << "[62]:";
    QTest::newRow("register 62 does not exist")
        << QStringList{} << QStringList{"-r", "63"} << 1 << "Illegal data address";
    // mbpoll leaves with 0 after a failed "report slave id"; only its message tells.
    QTest::newRow("unknown function")
        << QStringList{} << QStringList{"-u"} << 0 << "Illegal function";
    QTest::newRow("another slave address")
        << QStringList{} << QStringList{"-a", "2", "-o", "0.2"} << 1 << "timed out";
    QTest::newRow("corrupted CRC")
        << QStringList{"--corrupt-every", "1"} << QStringList{"-r", "1"} << 1 << "Invalid CRC";
}

void TestSimInterop::mbpollSeesTheDevice() {
    QFETCH(QStringList, options);
    QFETCH(QStringList, request);
    QFETCH(int, exitCode);
    QFETCH(QString, expected);
    Sim sim(options);
    QVERIFY(sim.waitForPaths(false));
    const MbpollResult r = mbpoll(sim.modbus, request);
    QVERIFY2(r.output.contains(expected), qPrintable(r.output));
    QCOMPARE(r.exitCode, exitCode);
}

void TestSimInterop::mbpollReadsAndWritesSettings() {
    Sim sim({"--program-version", "21", "--device-number", "123456", "--three-wire",
             "--current-transformer", "100/5"});
    QVERIFY(sim.waitForPaths(false));

    // mbpoll numbers what it reads one by one from its reference; the device counts two
    // address units a register, so reference 513 + k is the register at 512 + 2k.
    MbpollResult r = mbpoll(sim.modbus, {"-r", "513", "-c", "17"});
    QCOMPARE(r.exitCode, 0);
    QMap<int, double> v = values(r.output);
    const QList<double> parameters = {21, 31, 1, 0, 3456, 12, 9600, 0, 1,
                                      0,  0,  0, 0, 0,    0,  9600, 0};
    for (int k = 0; k < parameters.size(); ++k)
        QVERIFY2(v.value(513 + k, -1) == parameters[k], qPrintable(r.output));

    r = mbpoll(sim.modbus, {"-t", "4:float", "-B", "-r", "2049", "-c", "4"});
    v = values(r.output);
    QVERIFY2(r.exitCode == 0 && v.size() == 4, qPrintable(r.output));
    QCOMPARE(v.values(), (QList<double>{130, 100, 130, 5}));

    // A new logical number: acknowledged, then the device answers there only.
    r = mbpoll(sim.modbus, {"-r", "517"}, {"9"});
    QVERIFY2(r.exitCode == 0, qPrintable(r.output));
    r = mbpoll(sim.modbus, {"-a", "9", "-r", "517"});
    QVERIFY2(r.exitCode == 0 && values(r.output).value(517) == 9, qPrintable(r.output));
    r = mbpoll(sim.modbus, {"-a", "1", "-r", "517", "-o", "0.2"});
    QVERIFY2(r.exitCode != 0 && r.output.contains("timed out"), qPrintable(r.output));

    // A speed index out of range is refused.
    r = mbpoll(sim.modbus, {"-a", "9", "-r", "525"}, {"8"});
    QVERIFY2(r.exitCode != 0 && r.output.contains("Illegal data value"), qPrintable(r.output));

    // The clock, 0900h on: seconds .. year, day of the week; it runs with the PC's.
    r = mbpoll(sim.modbus, {"-a", "9", "-r", "2305", "-c", "7"});
    v = values(r.output);
    const QDate today = QDate::currentDate();
    QVERIFY2(r.exitCode == 0 && v.value(2310) == today.year() && v.value(2309) == today.month() &&
                 v.value(2311) >= 1 && v.value(2311) <= 7,
             qPrintable(r.output));
}

void TestSimInterop::infoStreamAgreesWithModbus() {
    Sim sim({"--no-drift", "--address", "3", "--info", "--info-voltage-limit", "120"});
    QVERIFY(sim.waitForPaths(true));
    const StreamReader reader(sim.info);
    const int fd = reader.fd;
    QVERIFY(fd >= 0);

    const QByteArray packet = readPacket(fd, 3000);
    QCOMPARE(packet.size(), InfoPacketLength);
    QCOMPARE(int(packet[14]), 3);
    QCOMPARE(streamFloat(packet, 6), 120.0f);
    QCOMPARE(streamFloat(packet, 10), 5.0f);

    Measurements m{};
    QString output;
    QVERIFY2(readBlock(sim.modbus, 3, m, output), qPrintable(output));
    const auto value = [&](int k) { return streamFloat(packet, 16 + 4 * k); };
    // A few values of each scale group, scaled back with the packet's four-wire limits.
    QVERIFY(near(value(Ua) * 120 * 1.25, m[Ua]));
    QVERIFY(near(value(Ic) * 5, m[Ic]));
    QVERIFY(near(value(Ubc) * 120 * 1.7321 * 1.25, m[Ubc]));
    QVERIFY(near(value(Qb) * 120 * 5, m[Qb]));
    QVERIFY(near(value(S) * 120 * 5 * 3, m[S]));
    QVERIFY(near(value(F) * 10 + 45, m[F]));
    QVERIFY(near(value(PF), m[PF]));
}

void TestSimInterop::indicatorSharesTheModbusLine() {
    // Disconnected at the start: its read goes unanswered until SIGUSR2 connects it.
    Sim sim({"--indicator-silent", "--address", "3"});
    QVERIFY(sim.waitForPaths(false));
    const int fd = ::open(qPrintable(sim.modbus), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(fd >= 0);
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });

    const QByteArray read = QByteArray::fromHex("0300F08184");
    QVERIFY(exchange(fd, read, 65, 500).isEmpty());
    sim.signal(SIGUSR2);
    QByteArray reply;
    for (int tries = 0; tries < 10 && reply.isEmpty(); ++tries)
        reply = exchange(fd, read, 65, 500);
    QCOMPARE(reply.size(), 65);
    QVERIFY(crcIsValid(reply));
    QCOMPARE(reply.at(62), '\x01'); // four-wire

    // The transducer at the same address 3 still answers its own requests.
    Measurements m{};
    QString output;
    QVERIFY2(readBlock(sim.modbus, 3, m, output), qPrintable(output));
}

void TestSimInterop::signalStopsAndRestartsTheStream() {
    Sim sim({"--info"});
    QVERIFY(sim.waitForPaths(true));
    const StreamReader reader(sim.info);
    const int fd = reader.fd;
    QVERIFY(fd >= 0);

    QCOMPARE(readPacket(fd, 3000).size(), InfoPacketLength);
    sim.signal(SIGUSR1);
    // Packets follow each other without a gap, so a quiet half second means the stream stopped.
    QVERIFY(goesQuiet(fd, 500, 5000));
    sim.signal(SIGUSR1);
    QCOMPARE(readPacket(fd, 3000).size(), InfoPacketLength);
}

// A reader that is late for a moment finds every byte of the stream waiting for it, as a serial
// port's input buffer would keep them; one that does not read at all does not find the terminal
// stuffed with old packets. At 115200 baud a tenth of a second is eight packets.
void TestSimInterop::lateReaderLosesNothing() {
    Sim sim({"--info", "--info-baud", "115200"});
    QVERIFY(sim.waitForPaths(true));
    const StreamReader reader(sim.info);
    const int fd = reader.fd;
    QVERIFY(fd >= 0);
    QCOMPARE(readPacket(fd, 3000).size(), InfoPacketLength);

    // Not reading from here on: what waits in the terminal grows, then is thrown away.
    int most = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1500) {
        int waiting = 0;
        if (::ioctl(fd, FIONREAD, &waiting) == 0) most = std::max(most, waiting);
        QTest::qSleep(5);
    }
    QVERIFY2(most > 8 * InfoPacketLength, qPrintable(QString::number(most)));
    QVERIFY2(most < 4000, qPrintable(QString::number(most)));
}

void TestSimInterop::secondInterfaceSwitchesToModbus() {
    Sim sim({"--info", "--address", "4"});
    QVERIFY(sim.waitForPaths(true));
    const StreamReader reader(sim.info);
    const int fd = reader.fd;
    QVERIFY(fd >= 0);
    QCOMPARE(readPacket(fd, 3000).size(), InfoPacketLength);

    // Rs485_2 set to "Modbus": the stream stops and the interface answers Modbus.
    MbpollResult r = mbpoll(sim.modbus, {"-a", "4", "-r", "541"}, {"1"});
    QVERIFY2(r.exitCode == 0, qPrintable(r.output));
    QVERIFY(goesQuiet(fd, 500, 5000));
    r = mbpoll(sim.info, {"-a", "4", "-r", "513", "-c", "2"});
    QVERIFY2(r.exitCode == 0 && values(r.output).value(514) == 31, qPrintable(r.output));

    // Back to "Информ." through the interface itself: the stream returns.
    r = mbpoll(sim.info, {"-a", "4", "-r", "541"}, {"0"});
    QVERIFY2(r.exitCode == 0, qPrintable(r.output));
    QCOMPARE(readPacket(fd, 3000).size(), InfoPacketLength);
}

void TestSimInterop::linksFollowTheTerminals() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString modbusLink = dir.filePath("tarvik");
    const QString infoLink = dir.filePath("tarvik-info");
    auto sim = std::make_unique<Sim>(QStringList{"--link", modbusLink, "--info-link", infoLink});
    QVERIFY(sim->waitForPaths(true));
    QCOMPARE(QFileInfo(modbusLink).symLinkTarget(), sim->modbus);
    QCOMPARE(QFileInfo(infoLink).symLinkTarget(), sim->info);

    Measurements m{};
    QString output;
    QVERIFY2(readBlock(modbusLink, 1, m, output), qPrintable(output));

    QCOMPARE(sim->stop(), 0);
    QVERIFY(!QFileInfo(modbusLink).isSymLink());
    QVERIFY(!QFileInfo(infoLink).isSymLink());
}

QTEST_GUILESS_MAIN(TestSimInterop)
#include "tst_sim_interop.moc"
