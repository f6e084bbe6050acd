// Pictures of the traffic monitor and the trend while the window polls a real port, for a look
// at the result and for the README:
//   tools_screenshots OUTDIR [SECONDS]
// The ports come from the settings file of $TARVIK_INI, as for the program (Comm1 the Modbus
// line, Comm2 the information channel); tests/tools/screenshots.sh sets it up with tarvik-sim.
#include "form1.h"
#include "measurepage.h"
#include "messageboxes.h"
#include "portresolver.h"
#include "qtserialport.h"
#include "recordwindow.h"
#include "trafficmonitor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace tarvik;

namespace {

void poll(TForm1& form, bool on) {
    if (form.measurePage()->autoPolling() == on) return;
    if (on) form.findChild<QCheckBox*>(QStringLiteral("CheckBoxAuto"))->setChecked(true);
    form.findChild<QPushButton*>(QStringLiteral("BitBtnStart"))->click();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvik"));
    const QStringList args = QApplication::arguments().mid(1);
    if (args.isEmpty() || qEnvironmentVariableIsEmpty("TARVIK_INI")) return 2;
    const QDir out(args.first());
    const int seconds = args.size() > 1 ? args[1].toInt() : 30;
    const QString ini = qEnvironmentVariable("TARVIK_INI");

    MessageBoxes messages;
    QtSerialPort port([ini](int n) { return ResolvePortDevice(n, ini); });
    TForm1 form(port, messages, ini);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return 1;

    form.monitorButton()->click();
    form.recordButton()->click();
    TrafficMonitor* monitor = form.trafficMonitor();
    RecordWindow* record = form.recordWindow();
    monitor->setGeometry(10, 720, 1300, 460);
    record->setGeometry(960, 30, 950, 640);
    record->setTicked(3, true); // Ia beside the voltages: a second axis, in amperes
    record->setRecordPathChooser([&out] { return out.filePath(QStringLiteral("record.csv")); });
    record->recordClicked();

    // A few seconds of the information channel, then the polling.
    form.pages()->setCurrentIndex(TForm1::PageInfoChan);
    form.linkControls(TForm1::PageInfoChan).port->setCurrentIndex(1);
    QTest::qWait(2500);
    form.pages()->setCurrentIndex(TForm1::PageMeasure);
    form.linkControls(TForm1::PageMeasure)
        .port->setCurrentIndex(0); // the port is shared: back to Comm1
    poll(form, true);
    QTest::qWait(seconds * 1000);

    // The monitor stands still at the last failure, with the rows around it.
    monitor->findChild<QPushButton*>(QStringLiteral("ButtonMonitorPause"))->click();
    TrafficModel& rows = monitor->model();
    for (int r = rows.rowCount() - 1; r >= 0; --r)
        if (rows.row(r).type == TrafficRow::TimedOut) {
            monitor->view()->scrollTo(rows.index(r, 0), QAbstractItemView::PositionAtCenter);
            break;
        }
    QTest::qWait(200);
    monitor->grab().save(out.filePath(QStringLiteral("monitor.png")));
    // And where it began: the information channel's packets, a row a second.
    monitor->view()->scrollToTop();
    QTest::qWait(200);
    monitor->grab().save(out.filePath(QStringLiteral("monitor-start.png")));
    record->grab().save(out.filePath(QStringLiteral("trend.png")));
    form.grab().save(out.filePath(QStringLiteral("main.png")));
    // Time for a look at the whole screen from outside.
    QTest::qWait(qEnvironmentVariableIntValue("TOOLS_HOLD_MS"));
    poll(form, false);
    return 0;
}
