// The whole window, offscreen, on the program's own port (serial or TCP by what the settings
// file maps) against a tarvik-sim started by the test.
#pragma once

#include "form1.h"
#include "modbuslink.h"
#include "portresolver.h"
#include "simprocess.h"
#include "switchingserialport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace tarvik {

struct SimWindow {
    SimProcess sim;
    QTemporaryDir dir;
    QString iniPath = dir.filePath(QStringLiteral("Tarvik.ini"));
    RecordingMessages messages;
    std::unique_ptr<SwitchingSerialPort> port;
    std::unique_ptr<TForm1> form;

    // Starts the simulator and the window, with Comm1 mapped to the simulator's Modbus line.
    bool start(const QStringList& options) {
        if (!sim.start(TARVIK_SIM_PATH, options)) return false;
        QFile ini(iniPath);
        if (!ini.open(QIODevice::WriteOnly)) return false;
        ini.write(QStringLiteral("[Соединение]\nПорт = 1\nСкорость = 9600\nПаритет = 0\n\n"
                                 "[Порты]\nComm1 = %1\n")
                      .arg(sim.modbusPath())
                      .toUtf8());
        ini.close();
        port = std::make_unique<SwitchingSerialPort>(
            [path = iniPath](int n) { return ResolvePortDevice(n, path); });
        form = std::make_unique<TForm1>(*port, messages, iniPath);
        return true;
    }
    ~SimWindow() {
        form.reset();
        port.reset();
    }

    template <typename T = QWidget> T* find(const char* name) const {
        return form->findChild<T*>(QLatin1String(name));
    }
    QString text(const char* edit) const { return find<QLineEdit>(edit)->text(); }
    ModbusLink& link() const { return form->link(); }

    template <typename F> static bool waitFor(F done, int timeoutMs) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < timeoutMs)
            QTest::qWait(20);
        return done();
    }
};

} // namespace tarvik
