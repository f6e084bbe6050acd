// "Поиск устройства" on the real serial port against tarvik-sim: a transducer at an unknown
// address that hears only 19200 baud is found; chosen, it is what the measurement page reads
// from then on. A scan cancelled gives the line back at once.
#include "busscanwindow.h"
#include "livewindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

using namespace tarvik;

namespace {

// Opens the scan window from the measurement page with only `speeds` ticked, waiting
// `replyTimeoutMs` an address. A pseudo-terminal answers at once: a short wait keeps the test
// short, but a scan that must find the device waits longer, so that a busy machine holding
// the simulator up for a moment does not make it miss the reply.
BusScanWindow* OpenScan(LiveWindow& w, const QStringList& speeds, int replyTimeoutMs) {
    w.find<QToolButton>("ButtonBusScan")->click();
    BusScanWindow* scan = w.form->busScanWindow();
    for (QCheckBox* box : scan->findChildren<QCheckBox*>())
        box->setChecked(speeds.contains(box->text()));
    scan->scan().setReplyTimeout(replyTimeoutMs);
    return scan;
}

} // namespace

class BusScanSimTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void findsChoosesAndReads() {
        LiveWindow w;
        QVERIFY2(w.start({"--address", "3", "--line-speed", "19200", "--program-version", "23"}),
                 qPrintable(w.sim.error()));
        BusScanWindow* scan = OpenScan(w, {"19200"}, 100);
        scan->findChild<QPushButton*>("ButtonScanStart")->click();
        QVERIFY(w.waitFor([&] { return !scan->scan().running(); }, 60000));

        auto* table = scan->findChild<QTableWidget*>("TableScanFound");
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("3"));
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("19200"));
        QCOMPARE(table->item(0, 2)->text(), QStringLiteral("23"));
        QCOMPARE(w.port->baudRate(), 9600); // the page's speed again

        scan->TableScanFoundDoubleClick(0);
        scan->close();
        QCOMPARE(w.text("Edit1"), QStringLiteral("3"));
        QCOMPARE(w.form->linkControls(TForm1::PageMeasure).baud->currentText(),
                 QStringLiteral("19200"));

        // At 9600 the simulator would not hear it: the read works because the port took 19200.
        w.link().ButtonStatClearClick();
        auto* start = w.find<QPushButton>("BitBtnStart");
        start->click();
        QVERIFY(w.waitFor([&] { return start->isEnabled(); }, 5000));
        QCOMPARE(w.link().noAnswerCount(), quint16(0));
        QVERIFY2(qAbs(w.text("EditUa").toDouble() - 57.7) < 5, qPrintable(w.text("EditUa")));
        QCOMPARE(w.messages.texts(), QStringList());
    }

    // The scan's requests and the addresses that do not answer are the scan's own statistics:
    // the measurement page's counters stay as they were.
    void scanKeepsToItsOwnStatistics() {
        LiveWindow w;
        QVERIFY2(w.start({"--address", "3"}), qPrintable(w.sim.error()));
        w.find<QLineEdit>("Edit1")->setText(QStringLiteral("3"));
        auto* start = w.find<QPushButton>("BitBtnStart");
        start->click();
        QVERIFY(w.waitFor([&] { return !w.text("EditUa").isEmpty(); }, 5000));
        const auto counters = [&] {
            QStringList texts;
            for (const char* name :
                 {"StaticTextAllEnquiry", "StaticTextNoAnsw", "StaticTextErrCRC"})
                texts << w.find<QLabel>(name)->text();
            return texts;
        };
        const QStringList before = counters();
        QCOMPARE(before, (QStringList{"1", "", ""}));

        BusScanWindow* scan = OpenScan(w, {"9600"}, 300);
        scan->scan().setAddresses(1, 12);
        scan->findChild<QPushButton*>("ButtonScanStart")->click();
        QVERIFY(w.waitFor([&] { return !scan->scan().running(); }, 30000));
        QCOMPARE(scan->findChild<QTableWidget*>("TableScanFound")->rowCount(), 1);
        QCOMPARE(scan->findChild<QLabel*>("LabelScanTally")->text(),
                 QStringLiteral("Запросов: 12, ответов: 1, нет ответа: 11, искажённых: 0"));
        QCOMPARE(counters(), before);
        QCOMPARE(w.link().noAnswerCount(), quint16(0));
        QCOMPARE(w.link().crcErrorCount(), quint16(0));
    }

    void cancelGivesTheLineBackAtOnce() {
        LiveWindow w;
        QVERIFY2(w.start({"--address", "200"}), qPrintable(w.sim.error()));
        BusScanWindow* scan = OpenScan(w, {"9600", "19200"}, 40);
        scan->findChild<QPushButton*>("ButtonScanStart")->click();
        auto* progress = scan->findChild<QProgressBar*>("ProgressBarScan");
        QVERIFY(w.waitFor([&] { return progress->value() >= 5; }, 10000));
        QCOMPARE(w.port->baudRate(), 9600); // the first sweep

        scan->findChild<QPushButton*>("ButtonScanCancel")->click();
        QVERIFY(!scan->scan().running());
        QVERIFY(!w.link().awaitingReply());
        QCOMPARE(scan->findChild<QLabel*>("LabelScanState")->text(),
                 QStringLiteral("Поиск прерван. Найдено устройств: 0"));
        const int asked = progress->value();
        QTest::qWait(300);
        QCOMPARE(progress->value(), asked);
        QCOMPARE(w.link().defaultReplyTimeout(), ModbusLink::DefaultReplyTimeoutMs);
        QVERIFY(scan->findChild<QPushButton*>("ButtonScanStart")->isEnabled());
    }
};

QTEST_MAIN(BusScanSimTest)
#include "test_busscan_sim.moc"
