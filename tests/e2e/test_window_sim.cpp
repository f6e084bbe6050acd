// The whole window, offscreen, on the real serial port against tarvik-sim: the measurement page
// read once and polled, missing replies, and the information channel's stream.
#include "backdropstyle.h"
#include "iconcolour.h"
#include "livewindow.h"
#include "measurepage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>

#include <csignal>
#include <memory>

using namespace tarvik;

namespace {

const QString NoAnswer = QStringLiteral("  Нет ответа от устройства !");
const QString CrcError = QStringLiteral("  Ошибка контрольной суммы !");

} // namespace

class WindowSimTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // The window starts in the theme its settings file names, its controls drawn in it from
    // the start (the bus scan's magnifier stayed black on a dark theme), and reads as usual.
    // The theme is no style sheet on the whole application (that put every widget under Qt's
    // style sheet style and doubled the start): the values read are drawn by the program's
    // style, and only the banner carries the theme's sheet.
    void startsInTheStoredTheme() {
        LiveWindow w;
        w.moreSettings = QStringLiteral("[Скины]\nSkinName=Terminal4bit (internal)\n");
        QVERIFY2(w.start({}), qPrintable(w.sim.error()));
        QCOMPARE(w.form->currentSkin(), QStringLiteral("Terminal4bit (internal)"));
        const QColor text = QApplication::palette().color(QPalette::ButtonText);
        QCOMPARE(StrokeColour(w.find<QToolButton>("ButtonBusScan")->icon()), text);
        auto* start = w.find<QPushButton>("BitBtnStart");
        start->click();
        QVERIFY(w.waitFor([&] { return start->isEnabled(); }, 5000));
        QVERIFY(!w.text("EditUa").isEmpty());
        QCOMPARE(w.messages.texts(), QStringList());
        QCOMPARE(qApp->styleSheet(), QString());
        QVERIFY(qobject_cast<BackdropStyle*>(w.find<QLineEdit>("EditUa")->style()));
        QVERIFY(!w.form->banner()->styleSheet().isEmpty());
    }

    void readOnceFillsAllValues() {
        LiveWindow w;
        QVERIFY2(w.start({"--info"}), qPrintable(w.sim.error()));
        auto* start = w.find<QPushButton>("BitBtnStart");
        QCOMPARE(start->text(), QStringLiteral("     Читать"));
        start->click();
        QVERIFY(!start->isEnabled());
        QVERIFY(w.waitFor([&] { return start->isEnabled(); }, 5000));
        QCOMPARE(w.messages.texts(), QStringList());
        QCOMPARE(w.link().crcErrorCount(), quint16(0));
        QCOMPARE(w.link().noAnswerCount(), quint16(0));

        // Currents in four decimals, everything else in three.
        const QRegularExpression three(QStringLiteral("^-?\\d{1,3}(,\\d{3})*\\.\\d{3}$"));
        const QRegularExpression four(QStringLiteral("^-?\\d{1,3}(,\\d{3})*\\.\\d{4}$"));
        for (const auto& v : MeasurePage::MeasuredValues()) {
            const QString t = w.text(v.edit);
            QVERIFY2((v.code == 4 ? four : three).match(t).hasMatch(),
                     qPrintable(QStringLiteral("%1 = '%2'").arg(v.edit, t)));
        }
        QVERIFY2(qAbs(w.text("EditUa").toDouble() - 57.7) < 5, qPrintable(w.text("EditUa")));
        QVERIFY2(qAbs(w.text("EditUab").toDouble() - 100) < 8, qPrintable(w.text("EditUab")));
        QVERIFY2(qAbs(w.text("EditIa").toDouble() - 5) < 1, qPrintable(w.text("EditIa")));
        QVERIFY2(qAbs(w.text("EditFrec").toDouble() - 50) < 1, qPrintable(w.text("EditFrec")));
        QVERIFY(w.statusTexts.contains(QStringLiteral("  Операция завершена успешно")));
    }

    // At the default period, and at 1 ms on a line paced at 115200 baud, where every tick
    // would come while the link waits: the timer holds from each send, and the next request
    // follows each reply at once.
    void pollingCountsRequestsWithoutErrors_data() {
        QTest::addColumn<QString>("period");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("heldWhileWaiting");
        QTest::newRow("100 ms") << "100" << QStringList() << false;
        QTest::newRow("1 ms, paced line") << "1" << QStringList{"--wire-baud", "115200"} << true;
    }
    void pollingCountsRequestsWithoutErrors() {
        QFETCH(QString, period);
        QFETCH(QStringList, options);
        QFETCH(bool, heldWhileWaiting);
        LiveWindow w;
        QVERIFY2(w.start(options), qPrintable(w.sim.error()));
        w.find<QLineEdit>("EditAuto")->setText(period);
        w.find<QCheckBox>("CheckBoxAuto")->setChecked(true);
        QSignalSpy ticks(&w.form->measurePage()->TimerAuto(), &Timer::timeout);
        auto* start = w.find<QPushButton>("BitBtnStart");
        start->click();
        QCOMPARE(start->text(), QStringLiteral("     Стoп"));
        QVERIFY(w.waitFor([&] { return w.link().requestCount() >= 15; }, 10000));
        if (heldWhileWaiting) {
            // Once an exchange has been timed, the requests follow the replies with no tick
            // at all: only the first one ticks, and finds the link waiting.
            const int before = w.link().requestCount();
            QVERIFY(w.waitFor([&] { return w.link().requestCount() >= before + 10; }, 10000));
            QVERIFY2(ticks.size() <= 2, qPrintable(QString::number(ticks.size())));
        }
        start->click();
        QVERIFY(w.waitFor([&] { return !w.link().awaitingReply(); }, 5000));
        // Stopped: nothing more goes out, not even for a tick that came during the last wait.
        const int sent = w.link().requestCount();
        QTest::qWait(50);
        QCOMPARE(w.link().requestCount(), sent);
        QCOMPARE(w.link().noAnswerCount(), quint16(0));
        QCOMPARE(w.link().crcErrorCount(), quint16(0));
        QCOMPARE(w.find<QLabel>("StaticTextAllEnquiry")->text(),
                 QString::number(w.link().requestCount()));
        QCOMPARE(w.messages.texts(), QStringList());
    }

    void droppedRepliesAreCountedAsMissing() {
        LiveWindow w;
        QVERIFY2(w.start({"--drop-every", "2"}), qPrintable(w.sim.error()));
        w.find<QCheckBox>("CheckBoxAuto")->setChecked(true);
        auto* start = w.find<QPushButton>("BitBtnStart");
        start->click();
        // Requests 2 and 4 go unanswered and each ends at the 3 s time-out.
        QVERIFY(w.waitFor([&] { return w.link().requestCount() >= 4; }, 15000));
        start->click();
        QVERIFY(w.waitFor([&] { return !w.link().awaitingReply(); }, 5000));
        QCOMPARE(int(w.link().noAnswerCount()), w.link().requestCount() / 2);
        QCOMPARE(w.link().crcErrorCount(), quint16(0));
        QVERIFY(w.statusTexts.contains(NoAnswer));
        QCOMPARE(w.find<QLabel>("StaticTextNoAnsw")->text(),
                 QString::number(w.link().noAnswerCount()));
    }

    // "max =" is the longest response time, whole: a reply of more than a second is not the
    // milliseconds beyond the second, and a fast reply after it keeps it.
    void maxResponseTimeIsTheWholeTime() {
        LiveWindow w;
        QVERIFY2(w.start({"--delay", "1100"}), qPrintable(w.sim.error()));
        auto* start = w.find<QPushButton>("BitBtnStart");
        auto* max = w.find<QLabel>("StaticTextMax");
        auto* last = w.find<QLabel>("StaticTextTimeMeasure");
        start->click();
        QVERIFY(w.waitFor([&] { return !w.text("EditUa").isEmpty(); }, 5000));
        QVERIFY2(last->text().startsWith(QStringLiteral("1c ")), qPrintable(last->text()));
        const QString slow = max->text();

        // The same line, now with a device that answers at once.
        w.sim.stop();
        QVERIFY(w.waitFor([&] { return w.port->problem() == SerialPort::Problem::Lost; }, 3000));
        SimProcess fast;
        QVERIFY2(fast.start(TARVIK_SIM_PATH, {"--link", w.modbusLink}), qPrintable(fast.error()));
        w.find<QLineEdit>("EditUa")->clear();
        start->click();
        QVERIFY(w.waitFor([&] { return !w.text("EditUa").isEmpty(); }, 5000));
        QVERIFY2(last->text().startsWith(QStringLiteral("0c ")), qPrintable(last->text()));

        QVERIFY2(slow.endsWith(QStringLiteral("mc")) && slow.chopped(2).toInt() >= 1100,
                 qPrintable(slow));
        QCOMPARE(max->text(), slow);
        QCOMPARE(w.messages.texts(), QStringList());
        w.form.reset(); // before the second simulator goes
    }

    // The adapter goes away while polling at 100 ms: one message, not a box at every tick, the
    // values emptied; the polling waits for the port and says so. Once the adapter is back the
    // polling goes on by itself, and says that too.
    void lostPortWhilePollingComesBack() {
        LiveWindow w;
        QVERIFY2(w.start({}), qPrintable(w.sim.error()));
        w.find<QCheckBox>("CheckBoxAuto")->setChecked(true);
        auto* start = w.find<QPushButton>("BitBtnStart");
        start->click();
        QVERIFY(w.waitFor([&] { return w.link().requestCount() >= 5; }, 5000));
        MeasurePage* page = w.form->measurePage();

        w.sim.stop();
        QVERIFY(w.waitFor([&] { return page->waitingForPort(); }, 6000));
        QTest::qWait(1500); // ticks that would have reopened the box
        // The message names the device the port number stands for, and what became of it.
        QCOMPARE(w.messages.texts(),
                 QStringList{QStringLiteral("Ошибка при чтении номера порта: COM 1 (%1) — "
                                            "устройство отключено")
                                 .arg(w.modbusLink)});
        QVERIFY(page->autoPolling());
        QCOMPARE(start->text(), QStringLiteral("     Стoп"));
        QVERIFY(w.text("EditUa").isEmpty());
        const QString waiting = QStringLiteral("  Порт Comm1 (%1) недоступен").arg(w.modbusLink);
        QVERIFY2(std::any_of(w.statusTexts.begin(), w.statusTexts.end(),
                             [&](const QString& t) { return t.startsWith(waiting); }),
                 qPrintable(w.statusTexts.join('|')));
        const quint16 requestsWhileAway = w.link().requestCount();

        SimProcess again;
        QVERIFY2(again.start(TARVIK_SIM_PATH, {"--link", w.modbusLink}), qPrintable(again.error()));
        QVERIFY(w.waitFor([&] { return w.link().requestCount() >= requestsWhileAway + 5; }, 5000));
        QVERIFY(w.waitFor([&] { return !w.text("EditUa").isEmpty(); }, 2000));
        QVERIFY(!page->waitingForPort());
        QVERIFY(w.statusTexts.contains(
            QStringLiteral("  Порт Comm1 (%1) снова доступен: опрос продолжается")
                .arg(w.modbusLink)));
        QCOMPARE(w.messages.entries.size(), 1);

        start->click(); // "Стоп" still stops it
        QVERIFY(!page->autoPolling());
        w.form.reset(); // before the second simulator goes
    }

    // "Стоп" while the polling waits for its port ends the waiting too.
    void stopWhileWaitingForThePort() {
        LiveWindow w;
        QVERIFY2(w.start({}), qPrintable(w.sim.error()));
        w.find<QCheckBox>("CheckBoxAuto")->setChecked(true);
        auto* start = w.find<QPushButton>("BitBtnStart");
        start->click();
        QVERIFY(w.waitFor([&] { return w.link().requestCount() >= 2; }, 5000));
        w.sim.stop();
        MeasurePage* page = w.form->measurePage();
        QVERIFY(w.waitFor([&] { return page->waitingForPort(); }, 6000));
        start->click();
        QVERIFY(!page->autoPolling());
        QVERIFY(!page->waitingForPort());
        QCOMPARE(start->text(), QStringLiteral("     Читать"));
        SimProcess again;
        QVERIFY2(again.start(TARVIK_SIM_PATH, {"--link", w.modbusLink}), qPrintable(again.error()));
        const quint16 requests = w.link().requestCount();
        QTest::qWait(1500);
        QCOMPARE(w.link().requestCount(), requests);
        w.form.reset();
    }

    void informationChannelShowsTheStream() {
        LiveWindow w;
        QVERIFY2(w.start({"--info"}), qPrintable(w.sim.error()));
        w.form->pages()->setCurrentIndex(TForm1::PageInfoChan);
        QVERIFY(w.link().infoChanMode());
        auto* port4 = w.find<QComboBox>("ComboBoxPort4");
        port4->setCurrentIndex(1); // Comm2: the simulator's second interface
        auto* ua = w.find<QLineEdit>("EditChanUa");
        QVERIFY(w.waitFor([&] { return !ua->text().isEmpty(); }, 2000));
        QVERIFY2(qAbs(ua->text().toDouble() - 57.7) < 5, qPrintable(ua->text()));
        QVERIFY2(qAbs(w.text("EditChanFrec").toDouble() - 50) < 1,
                 qPrintable(w.text("EditChanFrec")));
        QCOMPARE(w.text("sEditNetAddr"), QStringLiteral("1"));
        // A healthy stream, read as it comes, never gives a checksum error.
        QTest::qWait(1500);
        QVERIFY(!w.statusTexts.contains(CrcError));
        QVERIFY(!ua->text().isEmpty());

        // The stream stops: the watchdog blanks the page within about a second.
        ::kill(pid_t(w.sim.pid()), SIGUSR1);
        auto* mess = w.find<QLabel>("LabelChanInfoMess");
        QVERIFY(w.waitFor([&] { return mess->text() == QStringLiteral("информация отсутствует"); },
                          3000));
        QVERIFY(ua->text().isEmpty());

        // And it comes back.
        ::kill(pid_t(w.sim.pid()), SIGUSR1);
        QVERIFY(w.waitFor([&] { return !ua->text().isEmpty(); }, 3000));
        QCOMPARE(mess->text(), QString());

        // The adapter goes and comes back: the page finds it again by itself.
        QStringList statuses;
        QObject::connect(&w.link(), &ModbusLink::statusText,
                         [&](const QString& t) { statuses << t; });
        w.sim.stop();
        QVERIFY(w.waitFor([&] { return mess->text() == QStringLiteral("информация отсутствует"); },
                          3000));
        QVERIFY(w.waitFor(
            [&] {
                return statuses.contains(
                    QStringLiteral("  Порт Comm2 недоступен: ожидание подключения"));
            },
            3000));
        SimProcess again;
        QVERIFY2(again.start(TARVIK_SIM_PATH,
                             {"--info", "--link", w.modbusLink, "--info-link", w.infoLink}),
                 qPrintable(again.error()));
        QVERIFY(w.waitFor([&] { return !ua->text().isEmpty(); }, 4000));
        QCOMPARE(w.form->pages()->currentIndex(), int(TForm1::PageInfoChan));
        QVERIFY(w.messages.entries.isEmpty());
        w.form.reset();
    }
};

QTEST_MAIN(WindowSimTest)
#include "test_window_sim.moc"
