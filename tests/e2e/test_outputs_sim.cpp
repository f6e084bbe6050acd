// The current-output calibration on the real serial port against tarvik-sim, on a line paced at
// 9600 baud: clicks while a write is on its way to the device, and a point the device does not
// take. What the device received, and at which of its calibration points, is read from the
// simulator's own log of requests (--verbose).
#include "decimalspinedit.h"
#include "livewindow.h"
#include "radiogroupbox.h"
#include "settingspage.h"
#include "spinbutton.h"

#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QToolButton>

using namespace tarvik;

namespace {

constexpr int Upper = 0, Middle = 1;

// The simulator's log read back: every trim (642, 643) and every measured current (from 1920)
// it received, with the calibration mode it was in at the time, and its mode now.
struct DeviceLog {
    struct Write {
        quint16 reg;
        int mode;
    };
    QList<Write> writes;
    int mode = 0;

    void read(const QByteArray& text) {
        writes.clear();
        mode = 0;
        static const QRegularExpression request(QStringLiteral("#\\d+ <- ([0-9A-F ]+)"));
        static const QRegularExpression told(
            QStringLiteral("^device: current-output calibration mode (\\d)"));
        for (const QByteArray& line : text.split('\n')) {
            const QString l = QString::fromLatin1(line);
            // The device notes its new mode as it takes the write, before the request's line.
            if (const auto m = told.match(l); m.hasMatch()) mode = m.captured(1).toInt();
            const auto m = request.match(l);
            if (!m.hasMatch()) continue;
            const QByteArray f = QByteArray::fromHex(m.captured(1).toLatin1());
            if (f.size() < 4) continue;
            const int function = quint8(f[1]);
            const quint16 reg = quint16(quint8(f[2]) << 8 | quint8(f[3]));
            if ((function == 0x06 && (reg == 642 || reg == 643)) ||
                (function == 0x10 && reg >= 1920 && reg < 1956))
                writes << Write{reg, mode};
        }
    }
    QString describe() const {
        QStringList all;
        for (const Write& w : writes)
            all << QStringLiteral("%1 in mode %2").arg(w.reg).arg(w.mode);
        return QStringLiteral("device in mode %1; writes: %2").arg(mode).arg(all.join(", "));
    }
};

struct OutputsWindow : LiveWindow {
    QList<QByteArray> sent; // every frame written since the start
    QList<quint8> handled;  // the kind of every reply handled
    QByteArray simLog;
    DeviceLog device;

    bool open(QStringList options) {
        options << "--outputs-4-20"
                << "--wire-baud"
                << "9600"
                << "--verbose";
        if (!start(options)) return false;
        QObject::connect(&link(), &ModbusLink::frameSent,
                         [this](const QDateTime&, const QByteArray& f) { sent << f; });
        QObject::connect(&link(), &ModbusLink::replyHandled,
                         [this](quint8 kind) { handled << kind; });
        form->pages()->setCurrentIndex(TForm1::PageSettings);
        form->settingsPage()->PageControlSetAllParam->setCurrentWidget(find("TSSetCurrent"));
        return true;
    }
    void readDevice() {
        simLog += sim.readStandardError();
        device.read(simLog);
    }
    RadioGroupBox* group() const { return find<RadioGroupBox>("sRadioGroupHwCurr"); }
    int shownPoint() const { return group()->itemIndex(); }
    // A click as the user's: on a control that is locked, nothing happens.
    void clickPoint(int point) const { group()->findChildren<QRadioButton*>().at(point)->click(); }
    void click(const char* button) const { find<QPushButton>(button)->click(); }
    int polls() const { return int(handled.count(34)); }
    // Started, the device at the middle point and the page polling it.
    bool calibrating() {
        click("sBitBtnSetCurr");
        return waitFor([this] { return polls() >= 1 && group()->isEnabled(); }, 10000);
    }
    // Right after the reply to the request sent as number `n`, before the next tick.
    bool afterReply(int n) {
        return waitFor([&] { return sent.size() == n && !link().awaitingReply(); }, 10000);
    }
};

} // namespace

class OutputsSimTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // The user chooses the upper limit while the device is still being put into calibration
    // mode, then enters the current measured there. The point group never shows a point the
    // device is not on, and the value lands in the upper limit's register with the device at
    // the upper limit. (A click lost with the write's reply would leave the group showing the
    // upper limit with the device at the middle, and "Ввод" would write the middle point's
    // current into the upper limit's register.)
    void pointClickedWhileTheModeIsWritten() {
        OutputsWindow w;
        QVERIFY2(w.open({"--delay", "400"}), qPrintable(w.sim.error()));
        w.click("sBitBtnSetCurr");
        QVERIFY(w.waitFor(
            [&] {
                return w.sent.size() == 2 && quint8(w.sent[1][1]) == 0x06 &&
                       w.link().awaitingReply();
            },
            10000));
        w.clickPoint(Upper);
        QVERIFY(w.waitFor([&] { return w.polls() >= 1; }, 10000));

        // Where the group did not take the click, the user clicks again once it can be used.
        auto* enter = w.find<QPushButton>("sBitBtnEnterCurr1");
        QVERIFY(w.waitFor(
            [&] {
                if (w.group()->isEnabled() && w.shownPoint() != Upper) w.clickPoint(Upper);
                return enter->isEnabled();
            },
            15000));
        QCOMPARE(w.shownPoint(), Upper);
        w.find<DecimalSpinEdit>("sDecimalSpinEditCurr1")->setText(QStringLiteral("20.006"));
        enter->click();
        QVERIFY(w.waitFor([&] { return w.handled.contains(15); }, 10000));
        w.readDevice();
        QVERIFY2(w.device.writes.size() == 1, qPrintable(w.device.describe()));
        QCOMPARE(w.device.writes[0].reg, quint16(1920));
        QVERIFY2(w.device.writes[0].mode == 1, qPrintable(w.device.describe()));
        QCOMPARE(w.device.mode, w.shownPoint() + 1);
        QVERIFY2(w.messages.texts().isEmpty(), qPrintable(w.messages.texts().join('|')));
    }

    // Two clicks in one breath, both before the tick sends the first: every trim the page took
    // reaches the device, at the point the group showed when it was clicked, and the group ends
    // on the device's point. (The sequencer holds one request: the second click must not
    // replace the first, nor a trim take the place of a point the group already shows.)
    void twoClicksBeforeTheTick_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("trim, trim") << "trim"
                                    << "trim";
        QTest::newRow("trim, point") << "trim"
                                     << "point";
        QTest::newRow("point, trim") << "point"
                                     << "trim";
    }
    void twoClicksBeforeTheTick() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        OutputsWindow w;
        QVERIFY2(w.open({}), qPrintable(w.sim.error()));
        QVERIFY(w.calibrating());
        QVERIFY(w.afterReply(w.sent.size()));
        QList<int> trimsAt; // the point shown at each trim the page could take
        auto* arrow = w.find<SpinButton>("sUpDownCurr1")->upButton();
        for (const QString& click : {first, second}) {
            if (click == "point") {
                w.clickPoint(Upper);
            } else {
                if (arrow->isEnabled()) trimsAt << w.shownPoint();
                arrow->click();
            }
        }
        const int polled = w.polls();
        QVERIFY(w.waitFor([&] { return w.polls() >= polled + 2; }, 15000));
        w.readDevice();
        QVERIFY2(w.device.writes.size() == trimsAt.size(), qPrintable(w.device.describe()));
        for (int i = 0; i < trimsAt.size(); ++i) {
            QCOMPARE(w.device.writes[i].reg, quint16(642));
            QVERIFY2(w.device.writes[i].mode == trimsAt[i] + 1, qPrintable(w.device.describe()));
        }
        QCOMPARE(w.device.mode, w.shownPoint() + 1);
        QVERIFY2(w.messages.texts().isEmpty(), qPrintable(w.messages.texts().join('|')));
    }

    // The device does not take the upper limit: its reply is lost, or it refuses it as busy.
    // The group goes back to the middle point, the device is told the middle point again, and
    // the two agree: a refused point is not dropped for the metrology polling while the group
    // keeps showing it.
    void pointNotTaken_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("no reply") << "--drop-every" << QStringList();
        QTest::newRow("refused") << "--busy-every"
                                 << QStringList{"Подчиненный занят обработкой команды"};
    }
    void pointNotTaken() {
        QFETCH(QString, fault);
        QFETCH(QStringList, boxes);
        OutputsWindow w;
        // Request 5 is the point: 534, the mode, two polls, then the click.
        QVERIFY2(w.open({fault, "5"}), qPrintable(w.sim.error()));
        QVERIFY(w.calibrating());
        QVERIFY(w.afterReply(4));
        w.clickPoint(Upper);
        QCOMPARE(w.shownPoint(), Upper);
        QVERIFY(w.waitFor([&] { return w.sent.size() >= 5 && !w.link().awaitingReply(); }, 10000));
        QVERIFY2(w.waitFor([&] { return w.shownPoint() == Middle; }, 2000),
                 qPrintable(QString::number(w.shownPoint())));
        QVERIFY(w.waitFor([&] { return w.handled.contains(35); }, 10000));
        QCOMPARE(w.shownPoint(), Middle);
        w.readDevice();
        QVERIFY2(w.device.mode == 2, qPrintable(w.device.describe()));
        QVERIFY(w.find<SpinButton>("sUpDownFast1")->isEnabled());
        QCOMPARE(w.messages.texts(), boxes);
    }
};

QTEST_MAIN(OutputsSimTest)
#include "test_outputs_sim.moc"
