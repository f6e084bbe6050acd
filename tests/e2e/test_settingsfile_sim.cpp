// The settings file and the port's state with the whole window, offscreen, on the real serial
// port against tarvik-sim: a settings file written on Windows drives the window, and the status
// bar says why the port cannot be used (busy, no such device, lost).
#include "calibrationlog.h"
#include "calibrationrecorder.h"
#include "form1.h"
#include "modbuslink.h"
#include "portresolver.h"
#include "qtserialport.h"
#include "simprocess.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tarvik;

namespace {

// The names as a settings file written on Windows holds them, in Windows-1251.
const QByteArray CpConnection("\xD1\xEE\xE5\xE4\xE8\xED\xE5\xED\xE8\xE5"); // Соединение
const QByteArray CpPort("\xCF\xEE\xF0\xF2");                               // Порт
const QByteArray CpSpeed("\xD1\xEA\xEE\xF0\xEE\xF1\xF2\xFC");              // Скорость
const QByteArray CpSkins("\xD1\xEA\xE8\xED\xFB");                          // Скины
const QByteArray CpPorts("\xCF\xEE\xF0\xF2\xFB");                          // Порты

// The port message: the program's own words, then the device and the cause.
QString PortMessage(int number, const QString& device, const QString& cause) {
    return QStringLiteral("Ошибка при чтении номера порта: COM %1 (%2) — %3")
        .arg(number)
        .arg(device, cause);
}

template <typename F> bool waitFor(F done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QTest::qWait(20);
    return done();
}

// The window on the real port, with a settings file of its own.
struct Window {
    QTemporaryDir dir;
    QString iniPath = dir.filePath(QStringLiteral("Tarvik.ini"));
    RecordingMessages messages;
    std::unique_ptr<QtSerialPort> port;
    std::unique_ptr<TForm1> form;

    ~Window() {
        form.reset();
        port.reset();
    }
    bool writeIni(const QByteArray& bytes) const {
        QFile f(iniPath);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
    QByteArray ini() const {
        QFile f(iniPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void open() {
        port = std::make_unique<QtSerialPort>(
            [path = iniPath](int n) { return ResolvePortDevice(n, path); });
        form = std::make_unique<TForm1>(*port, messages, iniPath);
        // Calibration records of the tests stay out of the user's data folder.
        form->calibrationRecorder().setLog(
            CalibrationLog(dir.filePath(QStringLiteral("calibration"))));
    }
    QString panel() const { return form->portPanel()->text(); }
    QString text(const char* edit) const {
        return form->findChild<QLineEdit*>(QLatin1String(edit))->text();
    }
    // "Читать" once; true when the read is over (answered, timed out or refused).
    bool readOnce() const {
        auto* start = form->findChild<QPushButton*>(QStringLiteral("BitBtnStart"));
        start->click();
        return waitFor([&] { return start->isEnabled(); }, 5000);
    }
};

} // namespace

class SettingsFileSimTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // A file carried over from Windows: its port map, speed and theme are used, the device
    // answers, and the next save writes the whole file back in UTF-8, the port map with it.
    void windowsSettingsFileDrivesTheWindow() {
        SimProcess sim;
        QVERIFY2(sim.start(TARVIK_SIM_PATH, {}), qPrintable(sim.error()));
        Window w;
        const QByteArray device = sim.modbusPath().toLocal8Bit();
        QVERIFY(w.writeIni("[" + CpConnection + "]\r\n" + CpPort + "=1\r\n" + CpSpeed +
                           "=19200\r\n\r\n[" + CpSkins + "]\r\nSkinName=Wood (internal)\r\n\r\n[" +
                           CpPorts + "]\r\nComm1=" + device + "\r\n"));
        w.open();
        QCOMPARE(w.messages.texts(), QStringList());
        QCOMPARE(w.port->baudRate(), 19200);
        QCOMPARE(w.form->linkControls(TForm1::PageMeasure).baud->currentText(),
                 QStringLiteral("19200"));
        QCOMPARE(w.form->currentSkin(), QStringLiteral("Wood (internal)"));
        QCOMPARE(w.panel(), QStringLiteral("Comm1: ") + sim.modbusPath());

        QVERIFY(w.readOnce());
        QCOMPARE(w.messages.texts(), QStringList());
        QCOMPARE(w.form->link().noAnswerCount(), quint16(0));
        QVERIFY2(qAbs(w.text("EditUa").toDouble() - 57.7) < 5, qPrintable(w.text("EditUa")));

        w.form->linkControls(TForm1::PageMeasure).baud->setCurrentText(QStringLiteral("9600"));
        const QByteArray saved = w.ini();
        QVERIFY(saved.isValidUtf8());
        QVERIFY2(saved.contains("[Соединение]\r\nПорт=1\r\nСкорость=9600\r\n"), saved.constData());
        QVERIFY2(saved.contains("[Порты]\r\nComm1=" + device + "\r\n"), saved.constData());
        QVERIFY(w.readOnce());
        QCOMPARE(w.form->link().requestCount(), quint16(2));
        QCOMPARE(w.form->link().noAnswerCount(), quint16(0));
        QCOMPARE(w.messages.texts(), QStringList());
    }

    // What keeps the real port from working, in the left panel of the status bar and in the
    // message box, which names the device too.
    void portStatusOnTheRealPort() {
        QTemporaryDir links;
        const QString link = links.filePath(QStringLiteral("modbus"));
        SimProcess sim;
        QVERIFY2(sim.start(TARVIK_SIM_PATH, {"--link", link}), qPrintable(sim.error()));
        Window w;
        const QString missing = w.dir.filePath(QStringLiteral("no-such-port"));
        QVERIFY(w.writeIni(
            QStringLiteral("[Порты]\nComm1=%1\nComm2=%2\n").arg(link, missing).toUtf8()));
        w.open();
        const QString comm1 = QStringLiteral("Comm1: ") + link;
        QCOMPARE(w.panel(), comm1);

        {
            QSerialPort otherProgram;
            otherProgram.setPortName(link);
            QVERIFY(otherProgram.open(QIODevice::ReadWrite));
            QVERIFY(w.readOnce());
            QCOMPARE(w.panel(), comm1 + QStringLiteral(" — занят другой программой"));
            QCOMPARE(w.messages.texts(),
                     QStringList{PortMessage(1, link, QStringLiteral("занят другой программой"))});
        }
        // Free again: the read goes through and the panel names the device alone.
        QVERIFY(w.readOnce());
        QCOMPARE(w.form->link().noAnswerCount(), quint16(0));
        QCOMPARE(w.panel(), comm1);
        QCOMPARE(w.messages.texts().size(), 1);

        w.form->linkControls(TForm1::PageMeasure).port->setCurrentIndex(1); // Comm2
        QVERIFY(w.readOnce());
        QCOMPARE(w.panel(), QStringLiteral("Comm2: %1 — устройство не найдено").arg(missing));
        QCOMPARE(w.messages.texts().value(1),
                 PortMessage(2, missing, QStringLiteral("устройство не найдено")));

        // The line goes away while the port is open.
        w.form->linkControls(TForm1::PageMeasure).port->setCurrentIndex(0);
        QVERIFY(w.readOnce());
        QCOMPARE(w.panel(), comm1);
        sim.stop();
        QVERIFY(waitFor([&] { return w.port->problem() == SerialPort::Problem::Lost; }, 5000));
        QVERIFY(w.readOnce());
        QCOMPARE(w.panel(), comm1 + QStringLiteral(" — устройство отключено"));
        QCOMPARE(w.messages.texts().size(), 3);
        QCOMPARE(w.messages.texts().value(2),
                 PortMessage(1, link, QStringLiteral("устройство отключено")));
    }
};

QTEST_MAIN(SettingsFileSimTest)
#include "test_settingsfile_sim.moc"
