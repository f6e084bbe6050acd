// The window on a serial server reached over TCP (tarvik-sim --tcp): the measurement page
// polls through it; the server going away mid-poll is said once and stops the polling; when
// it is back, the next read works.
#include "livewindow.h"
#include "measurepage.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

using namespace tarvik;

class TcpSimTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void pollsOverTcpAndRecovers() {
        LiveWindow w;
        QVERIFY2(w.start({"--tcp", "0"}), qPrintable(w.sim.error()));
        const QString server = w.sim.modbusPath();
        w.link().setDefaultReplyTimeout(1000);
        w.find<QCheckBox>("CheckBoxAuto")->setChecked(true);
        auto* start = w.find<QPushButton>("BitBtnStart");
        start->click();
        QVERIFY(w.waitFor([&] { return w.link().requestCount() >= 10; }, 10000));
        QVERIFY(w.port->usesTcp());
        QCOMPARE(w.link().noAnswerCount(), quint16(0));
        QCOMPARE(w.link().crcErrorCount(), quint16(0));
        QVERIFY2(qAbs(w.text("EditUa").toDouble() - 57.7) < 5, qPrintable(w.text("EditUa")));
        QVERIFY2(qAbs(w.text("EditFrec").toDouble() - 50) < 1, qPrintable(w.text("EditFrec")));
        QCOMPARE(w.messages.texts(), QStringList());

        // The server goes mid-poll: one message, the polling waits for it, the status bar says
        // why.
        w.sim.stop();
        QVERIFY(w.waitFor([&] { return w.form->measurePage()->waitingForPort(); }, 8000));
        QTest::qWait(500); // ticks that would have opened the box again
        QCOMPARE(w.messages.texts(),
                 QStringList{QStringLiteral("Ошибка при чтении номера порта: COM 1 (%1) — "
                                            "соединение разорвано")
                                 .arg(server)});
        QCOMPARE(start->text(), QStringLiteral("     Стoп"));
        QCOMPARE(w.form->portPanel()->text(),
                 QStringLiteral("Comm1: %1 — соединение разорвано").arg(server));

        // It comes back on the same address: the polling finds it by itself.
        SimProcess again;
        const QString port = server.section(':', -1);
        QVERIFY2(again.start(TARVIK_SIM_PATH, {"--tcp", port}), qPrintable(again.error()));
        QCOMPARE(again.modbusPath(), server);
        QVERIFY(w.waitFor([&] { return !w.text("EditUa").isEmpty(); }, 8000));
        QVERIFY(w.form->measurePage()->autoPolling());
        QCOMPARE(w.messages.entries.size(), 1);
        QCOMPARE(w.form->portPanel()->text(), QStringLiteral("Comm1: %1").arg(server));
        start->click();
        w.form.reset(); // before the second simulator goes
    }

    // Nobody listens at the mapped address: the port message, and the status bar says the
    // connection was refused; nothing hangs.
    void refusedConnection() {
        LiveWindow w;
        QVERIFY2(w.start({"--tcp", "0"}), qPrintable(w.sim.error()));
        const QString server = w.sim.modbusPath();
        w.sim.stop();
        w.find<QPushButton>("BitBtnStart")->click();
        QCOMPARE(w.messages.texts(),
                 QStringList{QStringLiteral("Ошибка при чтении номера порта: COM 1 (%1) — "
                                            "соединение отклонено")
                                 .arg(server)});
        QCOMPARE(w.form->portPanel()->text(),
                 QStringLiteral("Comm1: %1 — соединение отклонено").arg(server));
        QVERIFY(w.find<QPushButton>("BitBtnStart")->isEnabled());
    }
};

QTEST_MAIN(TcpSimTest)
#include "test_tcp_sim.moc"
