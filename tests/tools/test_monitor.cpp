// The traffic monitor: the table keeps the newest rows and takes them in batches, the window
// lists what the link and the information channel do while it is open and nothing once closed,
// copies and saves its rows; the banner's buttons make the windows when first asked for.
#include "busscanwindow.h"
#include "calibrationrecordswindow.h"
#include "csvrecording.h"
#include "fakeserialport.h"
#include "form1.h"
#include "frames.h"
#include "infochanpage.h"
#include "modbuslink.h"
#include "profilewindow.h"
#include "recordwindow.h"
#include "trafficmonitor.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvik;

namespace {

// The same bytes that Bench::poll() puts on the line, as the Bytes column of the first row in
// listsTheLineWhileOpen shows.
const QByteArray ReadFrame = Hex("01 03 00 00 00 3E C4 1A");

// A row told apart only by its bytes, the decimal text of n, so the tests can see which rows
// survived trimming.
TrafficRow Numbered(int n) {
    TrafficRow r;
    r.bytes = QByteArray::number(n);
    return r;
}

// A good channel packet from address 1 with version 17 and status 0, summarised as "версия 17,
// норма".
QByteArray InfoPacket() {
    QByteArray p = Hex("55 AA 01 80 8E 00");
    p.append(8, '\0');
    p.append(char(1));  // address
    p.append(char(17)); // version
    p.append(124, '\0');
    return WithCrc(p);
}

// The monitor on a link of its own, with the information channel's page it listens to.
struct Bench {
    // Members are built in declaration order. The link needs the port and messages, and the
    // monitor needs the page's feed, so infoChan must come before monitor.
    FakeSerialPort port;
    RecordingMessages messages;
    ModbusLink link{port, messages};
    InfoChanPage infoChan{link, messages};
    TrafficMonitor monitor{link, infoChan.feed(), messages};
    // The link's clock reads this value, so a test moves time by adding to it; the 42 ms added
    // before the first reply shows up as "42" in Elapsed.
    qint64 nowMs = QDateTime(QDate(2024, 5, 17), QTime(14, 3, 7)).toMSecsSinceEpoch();

    Bench() {
        // A fixed clock makes the Time and Elapsed columns predictable; the Time check matches
        // only seconds and milliseconds, "07.042".
        link.setClock([this] { return QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC); });
    }
    TrafficModel& model() { return monitor.model(); }
    QString cell(int row, int column) { return model().text(row, column); }
    void poll() {
        InquiryRecord r;
        r.Address = 1;
        r.RegisterCount = 62;
        // 62 registers are 124 data bytes. With the address, function, byte count and two check
        // bytes the reply is 129 bytes, the length a damaged reply is reported with.
        r.ExpectedLength = 129;
        link.SendInquiry(r);
    }
};

} // namespace

class MonitorTest : public QObject {
    Q_OBJECT

private slots:
    // MaxRows + 50 rows come in one batch, so after the flush the oldest 50 are gone and row 0 is
    // "50". Five more push out five more: row 0 becomes "55" and the last row "20004".
    void tableKeepsTheNewestRows() {
        TrafficModel model;
        for (int n = 0; n < TrafficModel::MaxRows + 50; ++n)
            model.add(Numbered(n));
        // add only queues; nothing reaches the table until flush.
        QCOMPARE(model.rowCount(), 0); // the batch is not in yet
        model.flush();
        QCOMPARE(model.rowCount(), TrafficModel::MaxRows);
        QCOMPARE(model.row(0).bytes, "50");
        for (int n = 0; n < 5; ++n)
            model.add(Numbered(20000 + n));
        model.flush();
        QCOMPARE(model.rowCount(), TrafficModel::MaxRows);
        QCOMPARE(model.row(0).bytes, "55");
        QCOMPARE(model.row(TrafficModel::MaxRows - 1).bytes, "20004");
    }

    // While the model is paused, flush leaves new rows queued; unpausing takes them in at once,
    // with no flush.
    void pauseHoldsTheTable() {
        TrafficModel model;
        model.add(Numbered(1));
        model.flush();
        model.setPaused(true);
        model.add(Numbered(2));
        model.flush();
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.queued(), 1);
        model.setPaused(false);
        QCOMPARE(model.rowCount(), 2);
        model.clear();
        QCOMPARE(model.rowCount(), 0);
    }

    // Packets within a second of the first share a row; a bad one is counted in it.
    void channelPacketsInRuns() {
        TrafficModel model;
        const QByteArray packet = InfoPacket();
        for (int n = 0; n <= 10; ++n)
            model.addInfoPacket(150 * n, n == 2 ? QByteArray(142, 'x') : packet, n != 2);
        // Closes the open run, so the second run becomes a row at the flush.
        model.finishInfoRun();
        model.flush();
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.text(0, TrafficModel::Summary),
                 "Информационный канал: 7 пакетов, с ошибкой CRC: 1, версия 17, норма");
        QCOMPARE(model.text(1, TrafficModel::Summary),
                 "Информационный канал: 4 пакета, версия 17, норма");
        // The run's address comes from its good packets.
        QCOMPARE(model.text(1, TrafficModel::Address), "1");

        // A frame on the line ends a run: the rows keep the order of time.
        model.addInfoPacket(2000, packet, true);
        TrafficRow frame = Numbered(1);
        frame.atMs = 2100;
        model.add(frame);
        model.flush();
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(model.row(2).type, TrafficRow::InfoChannel);
        QCOMPARE(model.row(3).atMs, 2100);
    }

    void listsTheLineWhileOpen() {
        Bench b;
        QVERIFY(!b.monitor.listening());
        b.monitor.show();
        QVERIFY(b.monitor.listening());

        b.poll(); // answered after 42 ms
        b.nowMs += 42;
        b.port.feed(Read03Reply(1, QByteArray(124, '\0')));
        b.poll(); // no answer
        // The time-out row keeps the request's address but has no bytes, as checked at row 3
        // below.
        b.link.TimerWaitAnsw().fire();
        b.poll(); // refused
        b.port.feed(Hex("01 83 02 C0 F1"));
        b.poll(); // damaged
        QByteArray damaged = Read03Reply(1, QByteArray(124, '\0'));
        // Flipping the lowest bit of byte 128, the last of 129, breaks the check. The reply is not
        // taken, and the time-out then adds a second row for the same request.
        damaged[128] = char(damaged[128] ^ 1);
        b.port.feed(damaged);
        b.link.TimerWaitAnsw().fire();
        b.poll(); // another device's reply, noise, then the answer
        // One feed carries three parts that become three rows: a reply from address 2, summarised
        // with its content but not taken; 4 bytes of noise; then the accepted answer.
        b.port.feed(Read03Reply(2, QByteArray(124, '\0')) + Hex("DE AD BE EF") +
                    Read03Reply(1, QByteArray(124, '\0')));
        b.model().flush();

        // Each request has its own row, and each outcome adds at least one more: the damaged reply
        // adds two and the mixed feed three.
        const QStringList summaries{
            "Чтение (03): рег. 0, кол-во 62",
            "Ответ (03): 124 байта данных",
            "Чтение (03): рег. 0, кол-во 62",
            "Нет ответа от устройства",
            "Чтение (03): рег. 0, кол-во 62",
            "Отказ (03), код 2: Адрес данных указанный в запросе недоступен",
            "Чтение (03): рег. 0, кол-во 62",
            "Не принят: ошибка CRC, 129 байт",
            "Нет ответа от устройства",
            "Чтение (03): рег. 0, кол-во 62",
            "Не принят: чужой адрес 2 — Ответ (03): 124 байта данных",
            "Не принят: лишние байты, 4 байта",
            "Ответ (03): 124 байта данных",
        };
        QCOMPARE(b.model().rowCount(), summaries.size());
        for (int r = 0; r < summaries.size(); ++r)
            QCOMPARE(b.cell(r, TrafficModel::Summary), summaries[r]);
        QCOMPARE(b.cell(0, TrafficModel::Direction), "→");
        QCOMPARE(b.cell(1, TrafficModel::Direction), "←");
        // The Kind column names the request kind; a default InquiryRecord shows as "0 измерения".
        QCOMPARE(b.cell(0, TrafficModel::Kind), "0 измерения");
        QCOMPARE(b.cell(0, TrafficModel::Address), "1");
        QCOMPARE(b.cell(0, TrafficModel::Bytes), "01 03 00 00 00 3E C4 1A");
        // Only replies carry an elapsed time, here the 42 ms that nowMs was moved by.
        QCOMPARE(b.cell(0, TrafficModel::Elapsed), "");
        QCOMPARE(b.cell(1, TrafficModel::Elapsed), "42");
        QCOMPARE(b.cell(3, TrafficModel::Address), "1"); // the request that got no reply
        QCOMPARE(b.cell(3, TrafficModel::Bytes), "");
        QVERIFY(QRegularExpression("^\\d\\d:\\d\\d:07\\.042$")
                    .match(b.cell(1, TrafficModel::Time))
                    .hasMatch());
        QCOMPARE(b.cell(10, TrafficModel::Address), "2"); // who sent what was not taken
        // The error rows are: no answer, refusal, CRC error, the second no answer, the foreign
        // address and the extra bytes. Both accepted answers are not errors.
        for (int r : {3, 5, 7, 8, 10, 11})
            QVERIFY(b.model().row(r).summary.error);
        for (int r : {1, 12})
            QVERIFY(!b.model().row(r).summary.error);

        // Closed, it hears nothing more.
        b.monitor.close();
        QVERIFY(!b.monitor.listening());
        b.poll();
        b.port.feed(Read03Reply(1, QByteArray(124, '\0')));
        b.model().flush();
        QCOMPARE(b.model().rowCount(), summaries.size());
    }

    // The channel's packets come from the page's own reception, which goes on as before.
    void channelPackets() {
        Bench b;
        b.monitor.show();
        // In channel mode the link passes packets to the page. The two packets from one feed make
        // one run, and the page still decodes the version.
        b.link.setInfoChanMode(true);
        b.port.feed(InfoPacket() + InfoPacket());
        b.model().finishInfoRun();
        b.model().flush();
        QCOMPARE(b.model().rowCount(), 1);
        QCOMPARE(b.cell(0, TrafficModel::Summary),
                 "Информационный канал: 2 пакета, версия 17, норма");
        QCOMPARE(b.infoChan.Data().Version, quint8(17));
    }

    void copyAndSave() {
        Bench b;
        b.monitor.show();
        // Three answered polls give six rows alternating request and reply, so row 1 is a reply
        // and row 4 a request.
        for (int n = 0; n < 3; ++n) {
            b.poll();
            b.port.feed(Read03Reply(1, QByteArray(124, '\0')));
        }
        b.model().flush();
        QItemSelectionModel* selection = b.monitor.view()->selectionModel();
        for (int r : {1, 4})
            selection->select(b.model().index(r, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        b.monitor.copySelection();
        const QStringList copied =
            QApplication::clipboard()->text().split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(copied.size(), 2);
        // Each copied row is tab-separated, with one field per column.
        QCOMPARE(copied[0].split(u'\t').size(), int(TrafficModel::ColumnCount));
        QVERIFY(copied[0].contains("Ответ (03)"));
        QVERIFY(copied[1].contains("Чтение (03)"));

        QTemporaryDir dir;
        const QString path = dir.filePath("обмен.txt");
        QVERIFY(b.monitor.saveTo(path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
        // The header plus six rows. The header's second field, the direction column, has no title.
        QCOMPARE(lines.size(), 7);
        QCOMPARE(lines[0], "Время\t\tЗапрос\tАдрес\tСодержание\tОтвет, мс\tБайты");

        // A missing folder makes saveTo return false and adds exactly one message.
        QVERIFY(!b.monitor.saveTo(dir.filePath("missing/обмен.txt")));
        QCOMPARE(b.messages.entries.size(), 1);
        QVERIFY(b.messages.texts()[0].startsWith("Не удалось сохранить файл"));
    }

    // The windows are made by their buttons only, and end with the main window: the recording
    // is closed, the link has no listener left.
    void bannerButtons() {
        QTemporaryDir dir;
        FakeSerialPort port;
        RecordingMessages messages;
        TForm1 form(port, messages, dir.filePath("Tarvik.ini"));
        // Counted after the form is built, so only the clicks and the close are checked for new
        // messages.
        const auto startMessages = messages.entries.size();
        QCOMPARE(form.monitorButton()->text(), "Монитор");
        QCOMPARE(form.recordButton()->text(), "Запись");
        QCOMPARE(form.monitorButton()->parentWidget(), form.banner());
        QVERIFY(!form.findChild<TrafficMonitor*>());
        QVERIFY(!form.findChild<RecordWindow*>());

        form.monitorButton()->click();
        form.recordButton()->click();
        QVERIFY(form.trafficMonitor() && form.trafficMonitor()->isVisible());
        QVERIFY(form.trafficMonitor()->listening());
        RecordWindow* record = form.recordWindow();
        QVERIFY(record && record->isVisible());
        const QString csv = dir.filePath("values.csv");
        record->setRecordPathChooser([csv] { return csv; });
        record->recordClicked();
        QVERIFY(record->recorder().recording());

        // Closing the main window ends both the recording and the monitor's listening without a
        // message.
        form.close();
        QVERIFY(!form.trafficMonitor()->listening());
        QVERIFY(!form.trafficMonitor()->isVisible());
        QVERIFY(!record->recorder().recording());
        QCOMPARE(messages.entries.size(), startMessages);
    }

    // The tool windows open on the screen, beside the main window where there is room, and no
    // larger than the screen's free area; a window moved by the user opens where it was left.
    void toolWindowsOpenOnScreen() {
        QTemporaryDir dir;
        FakeSerialPort port;
        RecordingMessages messages;
        TForm1 form(port, messages, dir.filePath("Tarvik.ini"));
        // Placed at the top-left, so any free room is to its right.
        form.move(0, 0);
        form.show();
        const QRect room = form.screen()->availableGeometry();
        form.ShowTrafficMonitor();
        form.ShowRecordWindow();
        for (QWidget* tool : QList<QWidget*>{form.trafficMonitor(), form.recordWindow()}) {
            QVERIFY2(room.contains(tool->geometry()), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                                                                     .arg(tool->objectName())
                                                                     .arg(tool->x())
                                                                     .arg(tool->y())
                                                                     .arg(tool->width())
                                                                     .arg(tool->height())));
            // The tool must avoid overlapping the main window only when the screen is wide enough
            // for both frames side by side.
            if (room.width() >= form.frameGeometry().width() + tool->frameGeometry().width())
                QVERIFY(!tool->geometry().intersects(form.geometry()));
        }
        // Moved off its default spot, closed and shown again, the monitor must come back to
        // exactly this point.
        form.trafficMonitor()->move(room.topLeft() + QPoint(5, 7));
        form.trafficMonitor()->close();
        form.ShowTrafficMonitor();
        QCOMPARE(form.trafficMonitor()->pos(), room.topLeft() + QPoint(5, 7));
    }

    // Each tool window can be made as small as its controls allow and no smaller: at its
    // smallest, every control shows whole; made larger, its table or chart takes the room.
    void toolWindowsShrinkToTheirControls() {
        QTemporaryDir dir;
        FakeSerialPort port;
        RecordingMessages messages;
        TForm1 form(port, messages, dir.filePath("Tarvik.ini"));
        form.show();
        form.ShowTrafficMonitor();
        form.ShowRecordWindow();
        form.ShowBusScan();
        form.ShowProfileWindow();
        form.ShowCalibrationRecords();
        for (QWidget* tool :
             QList<QWidget*>{form.trafficMonitor(), form.recordWindow(), form.busScanWindow(),
                             form.profileWindow(), form.calibrationRecordsWindow()}) {
            QVERIFY(tool && tool->isVisible());
            // If the minimum and maximum sizes were equal, the window could not be resized and the
            // shrink and grow checks below would test nothing.
            QVERIFY2(tool->minimumSize() != tool->maximumSize(), qPrintable(tool->objectName()));
            // Resizing to 1×1 leaves the window at its minimum size; processEvents lets the
            // layouts place the controls before they are measured.
            tool->resize(1, 1);
            QApplication::processEvents();
            for (QWidget* control : tool->findChildren<QWidget*>()) {
                if (!control->isVisibleTo(tool) || control->isWindow()) continue;
                // Only buttons, labels, combo boxes, line edits and spin boxes are checked; other
                // widgets, such as tables, are skipped.
                if (!qobject_cast<QAbstractButton*>(control) && !qobject_cast<QLabel*>(control) &&
                    !qobject_cast<QComboBox*>(control) && !qobject_cast<QLineEdit*>(control) &&
                    !qobject_cast<QAbstractSpinBox*>(control))
                    continue;
                // The control's rectangle in the tool's coordinates must lie inside the tool, and
                // the control must be no narrower than its minimum size hint.
                const QRect at(control->mapTo(tool, QPoint(0, 0)), control->size());
                const QString what = tool->objectName() + QLatin1Char('/') + control->objectName() +
                                     QLatin1Char(' ') + control->metaObject()->className();
                QVERIFY2(tool->rect().contains(at), qPrintable(what + QStringLiteral(" cut")));
                QVERIFY2(control->width() >= control->minimumSizeHint().width(),
                         qPrintable(what + QStringLiteral(" narrower than its text")));
            }
            // The widest visible scroll area stands for the table or chart. A tool without one
            // returns an invalid size and skips the growth check.
            const auto grows = [tool] {
                QWidget* largest = nullptr;
                for (QWidget* w : tool->findChildren<QAbstractScrollArea*>())
                    if (w->isVisibleTo(tool) && (!largest || w->width() > largest->width()))
                        largest = w;
                return largest ? largest->size() : QSize();
            };
            const QSize small = grows();
            // The extra 200 pixels each way must reach that area in both width and height.
            tool->resize(tool->minimumSize() + QSize(200, 200));
            QApplication::processEvents();
            if (small.isValid()) {
                QVERIFY2(grows().width() > small.width() && grows().height() > small.height(),
                         qPrintable(tool->objectName()));
            }
        }
    }
};

QObject* MakeMonitorTest() {
    return new MonitorTest;
}

#include "test_monitor.moc"
