// The whole window on the program's own port against tarvik-sim: the simulator, a settings
// file that maps Comm1 and Comm2 to its terminals (Comm1 to its address when it serves over
// TCP), and the window.
#pragma once

#include "calibrationlog.h"
#include "calibrationrecorder.h"
#include "form1.h"
#include "messages.h"
#include "modbuslink.h"
#include "portresolver.h"
#include "simprocess.h"
#include "switchingserialport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace tarvik {

// Message boxes recorded; with holdMs set, each box also stays open that long as a modal box
// does, the event loop running underneath.
struct ModalMessages : RecordingMessages {
    int holdMs = 0;
    void hold() const {
        if (holdMs <= 0) return;
        QEventLoop loop;
        QTimer::singleShot(holdMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    void plain(const QString& text) override {
        RecordingMessages::plain(text);
        hold();
    }
    void information(const QString& text) override {
        RecordingMessages::information(text);
        hold();
    }
};

// The simulator, a settings file that maps Comm1 and Comm2 to its terminals, and the window.
struct LiveWindow {
    SimProcess sim;
    QTemporaryDir dir;
    QString iniPath = dir.filePath(QStringLiteral("Tarvik.ini"));
    ModalMessages messages;
    std::unique_ptr<SwitchingSerialPort> port;
    std::unique_ptr<TForm1> form;
    QStringList statusTexts;

    // The simulator's Modbus terminal is reached through this symlink, so that a simulator
    // started again later is found at the same place.
    QString modbusLink = dir.filePath(QStringLiteral("modbus"));
    QString infoLink = dir.filePath(QStringLiteral("info"));
    // More of the settings file, after the ports ("[Вид]\nВсеСтраницы = 1\n" for every page).
    QString moreSettings;

    bool start(const QStringList& options) {
        // A serial server over TCP (--tcp) has no terminal to link to: Comm1 is its address.
        const bool tcp = options.contains(QStringLiteral("--tcp"));
        QStringList all = options;
        if (!tcp) all << "--link" << modbusLink;
        if (options.contains(QStringLiteral("--info"))) all << "--info-link" << infoLink;
        if (!sim.start(TARVIK_SIM_PATH, all)) return false;
        QFile ini(iniPath);
        if (!ini.open(QIODevice::WriteOnly)) return false;
        ini.write(QStringLiteral("[Соединение]\nПорт = 1\nСкорость = 9600\nПаритет = 0\n\n"
                                 "[Порты]\nComm1 = %1\nComm2 = %2\n\n%3")
                      .arg(tcp ? sim.modbusPath() : modbusLink, infoLink, moreSettings)
                      .toUtf8());
        ini.close();
        port = std::make_unique<SwitchingSerialPort>(
            [path = iniPath](int n) { return ResolvePortDevice(n, path); });
        form = std::make_unique<TForm1>(*port, messages, iniPath);
        // Calibration records of the tests stay out of the user's data folder.
        form->calibrationRecorder().setLog(
            CalibrationLog(dir.filePath(QStringLiteral("calibration"))));
        QObject::connect(&form->link(), &ModbusLink::statusText,
                         [this](const QString& t) { statusTexts << t; });
        return true;
    }
    ~LiveWindow() {
        form.reset();
        port.reset();
    }

    template <typename T = QWidget> T* find(const char* name) const {
        return form->findChild<T*>(QLatin1String(name));
    }
    QString text(const char* edit) const { return find<QLineEdit>(edit)->text(); }
    ModbusLink& link() const { return form->link(); }

    template <typename F> bool waitFor(F done, int timeoutMs) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < timeoutMs)
            QTest::qWait(20);
        return done();
    }
};

} // namespace tarvik
