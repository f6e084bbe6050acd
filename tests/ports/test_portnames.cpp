// What a port number stands for: Windows' COMN, the serial ports present elsewhere, and the
// settings file's [Порты], which may name a serial server on the network.
#include "portresolver.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvik;

// Registering PortNaming as a metatype lets it be used as a QTest data column and read back with
// QFETCH.
Q_DECLARE_METATYPE(PortNaming)

class PortNamesTest : public QObject {
    Q_OBJECT

private slots:
    void defaultDevice_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<PortNaming>("naming");
        QTest::addColumn<QString>("device");
        // The list puts /dev/ttyS0 before /dev/ttyUSB0, so the Unix rows show that USB adapters
        // are numbered first whatever order the present devices come in.
        const QStringList two{"/dev/ttyS0", "/dev/ttyUSB0"};
        QTest::newRow("Windows: Comm1 is COM1")
            << 1 << QStringList() << PortNaming::Windows << "COM1";
        QTest::newRow("Windows: COM12 whatever is present")
            << 12 << two << PortNaming::Windows << "COM12";
        // Port numbers start at 1: number 0 gives an empty device name, as does a Unix number
        // beyond the present list (3 of two).
        QTest::newRow("Windows: no port 0") << 0 << QStringList() << PortNaming::Windows << "";
        QTest::newRow("Linux: USB adapters first")
            << 1 << two << PortNaming::Unix << "/dev/ttyUSB0";
        QTest::newRow("Linux: the second present") << 2 << two << PortNaming::Unix << "/dev/ttyS0";
        QTest::newRow("Linux: fewer present") << 3 << two << PortNaming::Unix << "";
    }
    void defaultDevice() {
        QFETCH(int, n);
        QFETCH(QStringList, present);
        QFETCH(PortNaming, naming);
        // QTEST compares the result with the "device" column of the current row.
        QTEST(DefaultPortDevice(n, present, naming), "device");
    }

    // The settings file's mapping goes first on either system; an unmapped number falls back.
    void mappedPorts_data() {
        QTest::addColumn<PortNaming>("naming");
        QTest::newRow("Linux") << PortNaming::Unix;
        QTest::newRow("Windows") << PortNaming::Windows;
    }
    void mappedPorts() {
        QFETCH(PortNaming, naming);
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("Tarvik.ini"));
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The blank after the address checks that the value is trimmed; Comm5 = COM7 shows that a
        // mapping is taken as written even under Unix naming.
        file.write("[Порты]\nComm2 = tcp://192.0.2.7:4001 \nComm5 = COM7\n");
        file.close();
        const QStringList present{"/dev/ttyUSB0"};
        QCOMPARE(ResolvePortDevice(2, ini, present, naming),
                 QStringLiteral("tcp://192.0.2.7:4001"));
        QCOMPARE(ResolvePortDevice(5, ini, present, naming), QStringLiteral("COM7"));
        // Comm1 has no mapping, so it falls back to the default device for the same present list.
        QCOMPARE(ResolvePortDevice(1, ini, present, naming), naming == PortNaming::Windows
                                                                 ? QStringLiteral("COM1")
                                                                 : QStringLiteral("/dev/ttyUSB0"));
    }

    // A name counts only in the CommN form, in any case and with blanks around it; 0 means "no
    // port number".
    void portNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("number");
        QTest::newRow("Comm3") << "Comm3" << 3;
        QTest::newRow("any case, blanks") << " COMM16 " << 16;
        QTest::newRow("Comm0") << "Comm0" << 0;
        QTest::newRow("a Windows name is a device") << "COM3" << 0;
        QTest::newRow("no number") << "Comm" << 0;
        QTest::newRow("a path") << "/dev/ttyS0" << 0;
    }
    void portNames() {
        QFETCH(QString, name);
        QTEST(PortNumberOfName(name), "number");
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(PortNamesTest)
#include "test_portnames.moc"
