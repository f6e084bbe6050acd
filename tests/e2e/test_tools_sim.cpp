// The monitor and the recording on the real serial port against tarvik-sim: what the monitor
// lists and what the file holds match, request for request, what the simulator took and what it
// did to each reply; the information channel's packets come in runs while the page goes on
// showing them.
#include "csvrecording.h"
#include "decode.h"
#include "livewindow.h"
#include "measurepage.h"
#include "recordwindow.h"
#include "trafficmonitor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>

using namespace tarvik;

namespace {

// The window against tarvik-sim telling what it does (-v): "#N <- request" for every request
// it takes, with "(reply dropped)" or, on the reply's line, "(CRC inverted)".
struct ToolsWindow : LiveWindow {
    QByteArray log;

    bool start(const QStringList& options) {
        return LiveWindow::start(QStringList{"-v"} + options);
    }
    void readLog() { log += sim.readStandardError(); }
    int requests() const { return int(log.count(" <- ")); }
    int count(const char* tag) const { return int(log.count(tag)); }
    int rowsOf(TrafficRow::Type type, bool error) const {
        TrafficModel& m = form->trafficMonitor()->model();
        int n = 0;
        for (int r = 0; r < m.rowCount(); ++r)
            n += m.row(r).type == type && m.row(r).summary.error == error;
        return n;
    }
};

// The file's lines, after the byte-order mark that tells a spreadsheet it is UTF-8.
QStringList CsvLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QByteArray bytes = f.readAll();
    if (!bytes.startsWith("\xEF\xBB\xBF")) return {};
    QStringList lines = QString::fromUtf8(bytes.sliced(3)).split(QStringLiteral("\r\n"));
    if (lines.last().isEmpty()) lines.removeLast();
    return lines;
}

} // namespace

class ToolsSimTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void monitorAndFileMatchTheSimulator() {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        ToolsWindow w;
        QVERIFY(w.start({"--drop-every", "9", "--corrupt-every", "7"}));
        // A missing reply costs a second instead of three.
        w.form->link().setDefaultReplyTimeout(1000);
        w.form->monitorButton()->click();
        w.form->recordButton()->click();
        RecordWindow* record = w.form->recordWindow();
        const QString csv = w.dir.filePath(QStringLiteral("values.csv"));
        record->setRecordPathChooser([csv] { return csv; });
        record->recordClicked();
        QVERIFY(record->recorder().recording());

        w.find<QCheckBox>("CheckBoxAuto")->setChecked(true);
        auto* start = w.find<QPushButton>("BitBtnStart");
        start->click();
        QVERIFY(w.waitFor([&] { return w.form->link().requestCount() >= 40; }, 60000));
        start->click();
        QVERIFY(w.waitFor([&] { return !w.form->link().awaitingReply(); }, 5000));
        record->recordClicked();
        QVERIFY(!record->recorder().recording());
        w.form->trafficMonitor()->close(); // the last batch goes in
        const int sent = w.form->link().requestCount();
        QVERIFY(w.waitFor(
            [&] {
                w.readLog();
                return w.requests() >= sent;
            },
            3000));

        const int requests = w.requests();
        const int dropped = w.count("(reply dropped)");
        const int damaged = w.count("(CRC inverted)");
        QCOMPARE(requests, sent);
        QVERIFY(dropped >= 3 && damaged >= 3);

        QCOMPARE(w.rowsOf(TrafficRow::Sent, false), requests);
        QCOMPARE(w.rowsOf(TrafficRow::Received, false), requests - dropped - damaged);
        QCOMPARE(w.rowsOf(TrafficRow::Received, true), damaged);
        QCOMPARE(w.rowsOf(TrafficRow::TimedOut, true), dropped + damaged);

        const QStringList lines = CsvLines(csv);
        QCOMPARE(lines.size(), 1 + requests);
        QVERIFY(lines[0].startsWith(QStringLiteral("Время;Адрес;Ua, В;")));
        const QString empty = QStringLiteral(";1") + QString(31, u';');
        int gaps = 0;
        for (const QString& line : lines.sliced(1)) {
            QCOMPARE(line.count(u';'), 32);
            gaps += line.endsWith(empty);
        }
        QCOMPARE(gaps, dropped + damaged);
        // The last row holds what the page shows, to all the digits the device sent.
        const QStringList last = lines.last().split(u';');
        const auto& table = MeasurePage::MeasuredValues();
        const QLocale russian(QLocale::Russian);
        for (std::size_t i = 0; i < table.size(); ++i) {
            const QString field = last[qsizetype(i) + 2];
            bool number = false;
            const double value = russian.toDouble(field, &number);
            QVERIFY2(number, qPrintable(field));
            // Read back as a float it is the device's float, which the page rounds.
            QCOMPARE(FormatNumber(double(float(value)), table[i].code == 4 ? 4 : 3),
                     w.find<QLineEdit>(table[i].edit)->text());
        }
        QVERIFY(w.messages.entries.isEmpty());
    }

    void channelPacketsInRuns() {
        ToolsWindow w;
        QVERIFY(w.start({"--info"}));
        w.form->monitorButton()->click();
        w.form->pages()->setCurrentIndex(TForm1::PageInfoChan);
        w.find<QComboBox>("ComboBoxPort4")->setCurrentIndex(1); // Comm2
        auto* ua = w.find<QLineEdit>("EditChanUa");
        QVERIFY(w.waitFor([&] { return !ua->text().isEmpty(); }, 3000));
        QTest::qWait(2500);
        w.form->trafficMonitor()->close();

        TrafficModel& m = w.form->trafficMonitor()->model();
        QVERIFY2(m.rowCount() >= 2, qPrintable(QString::number(m.rowCount())));
        int packets = 0;
        for (int r = 0; r < m.rowCount(); ++r) {
            const TrafficRow& row = m.row(r);
            QCOMPARE(row.type, TrafficRow::InfoChannel);
            QCOMPARE(row.damaged, 0);
            QCOMPARE(row.summary.address, 1);
            packets += row.packets;
        }
        // About seven packets a second at 9600 baud, a row a second.
        QVERIFY2(packets >= 2 * m.rowCount(), qPrintable(QString::number(packets)));
        QVERIFY(!ua->text().isEmpty());
        QVERIFY(w.messages.entries.isEmpty());
    }
};

QTEST_MAIN(ToolsSimTest)
#include "test_tools_sim.moc"
