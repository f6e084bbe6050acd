// The port on a TCP connection to a serial server, against a server in this process: the bytes
// both ways, and a connection refused, lost and come back, and not made in time; the switching
// port that picks serial or TCP by what the port number stands for.
#include "switchingserialport.h"
#include "tcpserialport.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <memory>
#include <vector>

using namespace tarvik;

Q_DECLARE_METATYPE(TcpSerialPort::Failure)

namespace {

// The serial server's side: listens on the loopback address, takes the program's connection.
struct Server {
    QTcpServer server;
    QTcpSocket* peer = nullptr;

    bool listen(quint16 port = 0) { return server.listen(QHostAddress::LocalHost, port); }
    QString address() const {
        return QStringLiteral("tcp://127.0.0.1:%1").arg(server.serverPort());
    }
    bool accept() {
        if (!server.hasPendingConnections() && !server.waitForNewConnection(5000)) return false;
        peer = server.nextPendingConnection();
        return peer != nullptr;
    }
    QByteArray receive() {
        if (!peer->bytesAvailable()) peer->waitForReadyRead(5000);
        return peer->readAll();
    }
};

const QByteArray Request = QByteArray::fromHex("010300000002C40B");
const QByteArray Reply = QByteArray::fromHex("01030442640000FE4C");

} // namespace

class TcpPortTest : public QObject {
    Q_OBJECT

private slots:
    void addresses_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host"); // empty: not an address
        QTest::addColumn<int>("port");
        QTest::newRow("IPv4") << "tcp://192.0.2.7:4001"
                              << "192.0.2.7" << 4001;
        QTest::newRow("name, any case, blanks") << " TCP://moxa.local:502 "
                                                << "moxa.local" << 502;
        QTest::newRow("IPv6") << "tcp://[::1]:4001"
                              << "::1" << 4001;
        QTest::newRow("trailing slash") << "tcp://host:1/"
                                        << "host" << 1;
        QTest::newRow("no port") << "tcp://host"
                                 << "" << 0;
        QTest::newRow("port 0") << "tcp://host:0"
                                << "" << 0;
        QTest::newRow("port too big") << "tcp://host:70000"
                                      << "" << 0;
        QTest::newRow("no host") << "tcp://:502"
                                 << "" << 0;
        QTest::newRow("a path") << "tcp://host:502/ttyS0"
                                << "" << 0;
        QTest::newRow("a serial device") << "/dev/ttyUSB0"
                                         << "" << 0;
        QTest::newRow("Windows port") << "COM3"
                                      << "" << 0;
    }
    void addresses() {
        QFETCH(QString, text);
        QFETCH(QString, host);
        const auto endpoint = TcpSerialPort::ParseAddress(text);
        QCOMPARE(bool(endpoint), !host.isEmpty());
        if (!endpoint) return;
        QCOMPARE(endpoint->host, host);
        QTEST(int(endpoint->port), "port");
    }

    // The frames pass unchanged both ways; speed and parity are only kept.
    void bytesBothWays() {
        Server s;
        QVERIFY(s.listen());
        TcpSerialPort port([a = s.address()](int) { return a; });
        port.setPortNumber(1);
        QVERIFY(port.setBaudRate(19200));
        QVERIFY(port.setParity(SerialPort::Parity::Even));
        QVERIFY(port.flushOutput());
        QVERIFY(s.accept());
        QCOMPARE(port.problem(), SerialPort::Problem::None);

        QVERIFY(port.write(Request));
        QCOMPARE(s.receive(), Request);

        QSignalSpy data(&port, &SerialPort::dataAvailable);
        s.peer->write(Reply);
        s.peer->flush();
        QTRY_COMPARE(port.bytesAvailable(), qint64(Reply.size()));
        QVERIFY(!data.isEmpty());
        QCOMPARE(port.peek(2), 0x03);
        QByteArray got(Reply.size(), 0);
        QCOMPARE(port.read(got.data(), got.size()), qint64(Reply.size()));
        QCOMPARE(got, Reply);

        // Emptying the input drops what came, never what the program wrote.
        s.peer->write("noise");
        s.peer->flush();
        QTRY_VERIFY(port.bytesAvailable() > 0);
        QVERIFY(port.flushInput());
        QCOMPARE(port.bytesAvailable(), qint64(0));
        QCOMPARE(port.baudRate(), 19200);
        QCOMPARE(port.parity(), SerialPort::Parity::Even);
    }

    // What the port says when it cannot be used.
    void unusable_data() {
        QTest::addColumn<QString>("address"); // "REFUSED": a port nobody listens on
        QTest::addColumn<SerialPort::Problem>("problem");
        QTest::addColumn<TcpSerialPort::Failure>("failure");
        QTest::addColumn<QString>("detail");
        QTest::newRow("refused") << "REFUSED" << SerialPort::Problem::NoDevice
                                 << TcpSerialPort::Failure::Refused << "соединение отклонено";
        QTest::newRow("not an address")
            << "tcp://127.0.0.1" << SerialPort::Problem::NoPort
            << TcpSerialPort::Failure::BadAddress << "адрес не вида tcp://узел:порт";
        QTest::newRow("nothing mapped")
            << "" << SerialPort::Problem::NoPort << TcpSerialPort::Failure::None << "";
    }
    void unusable() {
        QFETCH(QString, address);
        if (address == QLatin1String("REFUSED")) {
            Server s; // a port that was free a moment ago
            QVERIFY(s.listen());
            address = s.address();
        }
        TcpSerialPort port([address](int) { return address; });
        port.setPortNumber(1);
        QVERIFY(!port.flushOutput());
        QVERIFY(!port.write(Request));
        QTEST(port.problem(), "problem");
        QTEST(port.failure(), "failure");
        QTEST(port.problemDetail(), "detail");
    }

    // The server goes away: the port is lost, stays lost while the server is away, and works
    // again when it is back, without a new port number.
    void lostAndBack() {
        Server s;
        QVERIFY(s.listen());
        const quint16 number = s.server.serverPort();
        const QString address = s.address();
        TcpSerialPort port([address](int) { return address; });
        port.setPortNumber(1);
        QVERIFY(port.flushOutput());
        QVERIFY(s.accept());

        s.peer->close();
        s.server.close();
        QTRY_COMPARE(port.problem(), SerialPort::Problem::Lost);
        QVERIFY(!port.flushInput()); // refused now, but still reported as lost
        QCOMPARE(port.problem(), SerialPort::Problem::Lost);
        QCOMPARE(port.problemDetail(), QStringLiteral("соединение разорвано"));

        Server again;
        QVERIFY(again.listen(number));
        QVERIFY(port.flushOutput());
        QCOMPARE(port.problem(), SerialPort::Problem::None);
        QVERIFY(again.accept());
        QVERIFY(port.write(Request));
        QCOMPARE(again.receive(), Request);
    }

    // A server that takes no connection: the attempt ends after the wait set, not never.
    void connectionNotMadeInTime() {
        Server s;
        s.server.setListenBacklogSize(0);
        QVERIFY(s.listen());
        s.server.pauseAccepting();
        // Fill the server's queue until the system stops answering new connections.
        std::vector<std::unique_ptr<QTcpSocket>> fillers;
        bool full = false;
        for (int i = 0; i < 8 && !full; ++i) {
            fillers.push_back(std::make_unique<QTcpSocket>());
            fillers.back()->connectToHost(QHostAddress::LocalHost, s.server.serverPort());
            full = !fillers.back()->waitForConnected(300);
        }
        if (!full) QSKIP("this system answers connections beyond the listen queue");

        TcpSerialPort port([a = s.address()](int) { return a; });
        port.setConnectWait(300);
        port.setPortNumber(1);
        QVERIFY(!port.flushOutput());
        QCOMPARE(port.failure(), TcpSerialPort::Failure::TimedOut);
        QCOMPARE(port.problem(), SerialPort::Problem::Other);
        QCOMPARE(port.problemDetail(), QStringLiteral("нет соединения за 300 мс"));
    }

    // One port for the program: TCP where the number stands for tcp://, serial elsewhere, and
    // the choice made again when the one in use has failed.
    void switchesByWhatTheNumberStandsFor() {
        Server s;
        QVERIFY(s.listen());
        QString second = QStringLiteral("/dev/tarvik-test-no-such-device");
        SwitchingSerialPort port([&](int n) { return n == 1 ? s.address() : second; });
        port.setBaudRate(4800);

        port.setPortNumber(1);
        QVERIFY(port.flushOutput());
        QVERIFY(port.usesTcp());
        QVERIFY(s.accept());
        QSignalSpy data(&port, &SerialPort::dataAvailable);
        s.peer->write(Reply);
        s.peer->flush();
        QTRY_VERIFY(!data.isEmpty());
        QCOMPARE(port.bytesAvailable(), qint64(Reply.size()));

        port.setPortNumber(2);
        QVERIFY(!port.flushOutput());
        QVERIFY(!port.usesTcp());
        QCOMPARE(port.problem(), SerialPort::Problem::NoDevice);
        QCOMPARE(port.deviceName(), second);
        QCOMPARE(port.baudRate(), 4800);

        // The settings file now maps Comm2 to the server too.
        second = s.address();
        QVERIFY(port.flushOutput());
        QVERIFY(port.usesTcp());
        QCOMPARE(port.problem(), SerialPort::Problem::None);
    }
};

QTEST_GUILESS_MAIN(TcpPortTest)
#include "test_tcpport.moc"
