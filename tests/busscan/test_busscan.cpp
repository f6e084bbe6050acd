// The bus scan on the in-memory port: what it asks, what it finds, how it gives the link back
// (cancelled, refused, the port gone); its window; and the window in the program: opened from
// the measurement page, refused while polling, a device chosen becomes the program's.
#include "appfixture.h"
#include "busscan.h"
#include "busscanwindow.h"
#include "frames.h"
#include "measurepage.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <set>

using namespace tarvik;

Q_DECLARE_METATYPE(tarvik::BusScan::Outcome)

namespace {

// The device's answer to a request for address `address` at `baud`; empty for silence.
using Bus = std::function<QByteArray(int address, qint32 baud)>;

QByteArray Bytes(std::initializer_list<int> bytes) {
    QByteArray out;
    for (int b : bytes)
        out.append(char(b));
    return out;
}

QByteArray VersionReply(int address, quint16 version) {
    return Read03Reply(quint8(address), Bytes({version >> 8, version & 0xFF}));
}

// Transducers that answer at their address and speed only.
Bus Devices(QList<ScanHit> devices) {
    return [devices](int address, qint32 baud) -> QByteArray {
        for (const ScanHit& d : devices)
            if (d.address == address && d.baud == baud)
                return d.version ? VersionReply(address, *d.version)
                                 : WithCrc(Bytes({address, 0x83, d.exception}));
        return {};
    };
}

// Plays the line until the scan ends: the reply when the bus has one, else the time-out.
void Drive(FakeSerialPort& port, ModbusLink& link, const BusScan& scan, const Bus& bus,
           std::set<int>* timeouts = nullptr) {
    for (int guard = 0; scan.running() && guard < 100000; ++guard) {
        if (link.awaitingReply()) {
            if (timeouts) timeouts->insert(link.TimerWaitAnsw().interval());
            const QByteArray reply = bus(quint8(port.lastWritten().at(0)), port.baudRate());
            if (reply.isEmpty())
                link.TimerWaitAnsw().fire();
            else
                port.feed(reply);
        }
        QCoreApplication::processEvents(); // the scan asks the next address from the loop
    }
}

struct Line {
    FakeSerialPort port;
    RecordingMessages messages;
    ModbusLink link{port, messages};
    Line() { port.setBaudRate(4800); }
};

} // namespace

class BusScanTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void order() {
        QCOMPARE(BusScan::ScanOrder(BusScan::AllSpeeds()),
                 (QList<qint32>{9600, 19200, 38400, 57600, 115200, 4800, 2400, 1200}));
    }

    // Every address at every speed, one request at a time; each device that answers is found
    // at its own speed, one that refuses register 512 too; the port and the link are as
    // before afterwards.
    void findsEveryDeviceAtItsSpeed() {
        Line l;
        BusScan scan(l.link);
        scan.setSpeeds({9600, 19200});
        QSignalSpy finished(&scan, &BusScan::finished);
        QVERIFY(scan.start());
        QCOMPARE(l.port.lastWritten(), Hex("01 03 02 00 00 01 85 B2"));
        std::set<int> timeouts;
        Drive(l.port, l.link, scan, Devices({{5, 19200, 17, 0}, {200, 9600, {}, 2}}), &timeouts);

        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].value<BusScan::Outcome>(), BusScan::Outcome::Completed);
        QCOMPARE(scan.hits(), (QList<ScanHit>{{200, 9600, {}, 2}, {5, 19200, 17, 0}}));
        QCOMPARE(l.port.written.size(), 2 * 247);
        QCOMPARE(l.port.written.at(246), WithCrc(Hex("F7 03 02 00 00 01")));
        QCOMPARE(timeouts,
                 (std::set<int>{BusScan::ReplyTimeoutMs(9600), BusScan::ReplyTimeoutMs(19200)}));
        QCOMPARE(l.port.baudRate(), 4800);
        QCOMPARE(l.link.defaultReplyTimeout(), ModbusLink::DefaultReplyTimeoutMs);
        QVERIFY(!l.link.awaitingReply());
        // The refusal is the device's word, shown as for any request.
        QCOMPARE(l.messages.texts(),
                 QStringList{QStringLiteral("Адрес данных указанный в запросе недоступен")});
    }

    // A reply that comes late, while the next address is asked, names its own address.
    void lateReplyCountsForItsSender() {
        Line l;
        BusScan scan(l.link);
        scan.setSpeeds({9600});
        scan.setAddresses(1, 10);
        QVERIFY(scan.start());
        Drive(l.port, l.link, scan,
              [](int address, qint32) { return address == 8 ? VersionReply(7, 3) : QByteArray(); });
        QCOMPARE(scan.hits(), (QList<ScanHit>{{7, 9600, 3, 0}}));
    }

    // The scan never talks over another request.
    void refusedWhileAReplyIsAwaited() {
        Line l;
        InquiryRecord r;
        r.Address = 1;
        r.RegisterCount = 62;
        r.ExpectedLength = 129;
        l.link.SendInquiry(r);
        BusScan scan(l.link);
        QVERIFY(!scan.start());
        QCOMPARE(l.port.written.size(), 1);
        QCOMPARE(l.port.baudRate(), 4800);
    }

    // Cancel: nothing more goes out, the request awaited is given up, the link is free now.
    void cancelStopsAtOnce() {
        Line l;
        BusScan scan(l.link);
        scan.setSpeeds({19200});
        QSignalSpy finished(&scan, &BusScan::finished);
        QVERIFY(scan.start());
        for (int i = 0; i < 3; ++i) {
            l.link.TimerWaitAnsw().fire();
            QCoreApplication::processEvents();
        }
        QCOMPARE(l.port.written.size(), 4);
        QVERIFY(l.link.awaitingReply());

        scan.cancel();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].value<BusScan::Outcome>(), BusScan::Outcome::Cancelled);
        QVERIFY(!scan.running());
        QVERIFY(!l.link.awaitingReply());
        QCOMPARE(l.port.baudRate(), 4800);
        QCOMPARE(l.link.TimerWaitAnsw().interval(), ModbusLink::DefaultReplyTimeoutMs);
        l.link.TimerWaitAnsw().fire();
        l.port.feed(VersionReply(4, 1)); // the late reply: nobody's any more
        QCoreApplication::processEvents();
        QCOMPARE(l.port.written.size(), 4);
        QVERIFY(scan.hits().isEmpty());
    }

    // A port that cannot be used ends the scan, at the start or on the way.
    void portFailureEndsTheScan_data() {
        QTest::addColumn<int>("failAfter"); // requests answered before the port goes
        QTest::newRow("at the start") << 0;
        QTest::newRow("on the way") << 5;
    }
    void portFailureEndsTheScan() {
        QFETCH(int, failAfter);
        Line l;
        BusScan scan(l.link);
        QSignalSpy finished(&scan, &BusScan::finished);
        l.port.unusable = failAfter == 0;
        QVERIFY(scan.start());
        for (int i = 0; i < failAfter; ++i) {
            l.link.TimerWaitAnsw().fire();
            QCoreApplication::processEvents();
        }
        l.port.unusable = true;
        l.link.TimerWaitAnsw().fire(); // its flush finds the port gone
        QCoreApplication::processEvents();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].value<BusScan::Outcome>(), BusScan::Outcome::PortFailed);
        QCOMPARE(l.port.baudRate(), 4800);
    }

    // ---- The window.

    void windowRefusesWhileTheLinkIsBusy() {
        Line l;
        BusScanWindow w(l.link, {[] { return QStringLiteral("Идёт автоопрос"); }, {}});
        w.findChild<QPushButton*>("ButtonScanStart")->click();
        QCOMPARE(w.findChild<QLabel*>("LabelScanState")->text(), QStringLiteral("Идёт автоопрос"));
        QVERIFY(l.port.written.isEmpty());
        QVERIFY(!w.scan().running());
    }

    // The ticked speeds are scanned; the list shows what answered; a double click chooses.
    void windowListsAndChooses() {
        Line l;
        QList<std::pair<int, qint32>> chosen;
        BusScanWindow w(l.link, {{}, [&](int address, qint32 baud) {
                                     chosen.append({address, baud});
                                 }});
        for (QCheckBox* box : w.findChildren<QCheckBox*>())
            box->setChecked(box->text() == QLatin1String("38400"));
        auto* start = w.findChild<QPushButton*>("ButtonScanStart");
        auto* cancel = w.findChild<QPushButton*>("ButtonScanCancel");
        start->click();
        QVERIFY(w.scan().running());
        QVERIFY(!start->isEnabled() && cancel->isEnabled());
        QCOMPARE(w.scan().speeds(), QList<qint32>{38400});
        Drive(l.port, l.link, w.scan(), Devices({{12, 38400, 21, 0}, {99, 9600, 5, 0}}));

        auto* table = w.findChild<QTableWidget*>("TableScanFound");
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("12"));
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("38400"));
        QCOMPARE(table->item(0, 2)->text(), QStringLiteral("21"));
        auto* progress = w.findChild<QProgressBar*>("ProgressBarScan");
        QCOMPARE(progress->value(), progress->maximum());
        QVERIFY(start->isEnabled() && !cancel->isEnabled());
        QCOMPARE(w.findChild<QLabel*>("LabelScanState")->text(),
                 QStringLiteral("Поиск завершён. Найдено устройств: 1"));

        w.TableScanFoundDoubleClick(0);
        QCOMPARE(chosen, (QList<std::pair<int, qint32>>{{12, 38400}}));
    }

    void windowSaysWhenNothingAnswered() {
        Line l;
        BusScanWindow w(l.link, {});
        for (QCheckBox* box : w.findChildren<QCheckBox*>())
            box->setChecked(box->text() == QLatin1String("9600"));
        w.ButtonScanStartClick();
        Drive(l.port, l.link, w.scan(), Devices({}));
        QCOMPARE(w.findChild<QLabel*>("LabelScanState")->text(),
                 QStringLiteral("Ни одно устройство не ответило (адреса 1–247, скорости 9600)"));
        QCOMPARE(w.findChild<QTableWidget*>("TableScanFound")->rowCount(), 0);
    }

    // ---- In the program.

    // The button of the measurement page's link group opens the window; while polling runs the
    // button is off, and the window refuses to take the line.
    void openedFromTheMeasurementPageNotWhilePolling() {
        AppFixture f;
        f.start();
        auto* button = f.find<QToolButton>("ButtonBusScan");
        QVERIFY(button && button->isEnabled());
        button->click();
        BusScanWindow* w = f.form->busScanWindow();
        QVERIFY(w && w->isVisible() && w->isModal());
        w->close();

        f.find<QCheckBox>("CheckBoxAuto")->setChecked(true);
        f.find<QPushButton>("BitBtnStart")->click();
        QVERIFY(!button->isEnabled());
        f.port.feed(Read03Reply(1, QByteArray(124, 0))); // the first poll is answered
        f.form->ShowBusScan();
        const qsizetype before = f.port.written.size();
        w->ButtonScanStartClick();
        QCOMPARE(w->findChild<QLabel*>("LabelScanState")->text(),
                 QStringLiteral("Идёт автоопрос: остановите его кнопкой «Стоп»"));
        QCOMPARE(f.port.written.size(), before);
        f.find<QPushButton>("BitBtnStart")->click(); // stop
        QVERIFY(button->isEnabled());
    }

    // A device found and chosen: its logical number on every page, its speed on the page's
    // combo, the port and in the settings file.
    void chosenDeviceBecomesTheProgramsOwn() {
        AppFixture f;
        f.start();
        f.form->ShowBusScan();
        BusScanWindow* w = f.form->busScanWindow();
        for (QCheckBox* box : w->findChildren<QCheckBox*>())
            box->setChecked(box->text() == QLatin1String("19200"));
        w->ButtonScanStartClick();
        Drive(f.port, f.form->link(), w->scan(), Devices({{12, 19200, 17, 0}}));
        QCOMPARE(f.port.baudRate(), 9600); // back to the page's speed after the scan

        w->TableScanFoundDoubleClick(0);
        QCOMPARE(f.logicalNumbers(), QStringList(3, QStringLiteral("12")));
        QCOMPARE(f.form->linkControls(TForm1::PageMeasure).baud->currentText(),
                 QStringLiteral("19200"));
        QCOMPARE(f.port.baudRate(), 19200);
        QVERIFY2(f.iniText().contains(QStringLiteral("Скорость=19200")), qPrintable(f.iniText()));
    }
};

QTEST_MAIN(BusScanTest)
#include "test_busscan.moc"
