// The clock, pulse-output and energy pages of the whole window, offscreen, on the real serial
// port against tarvik-sim: the clock read and written, the pulse mode, the counters and their
// clearing, both profile readings into their tables and charts, the stop button, and readings
// that lose a reply.
#include "clockpage.h"
#include "energypage.h"
#include "livewindow.h"
#include "profilechart.h"
#include "profilegrid.h"
#include "radiogroupbox.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <ctime>

using namespace tarvik;

namespace {

const QString Done = QStringLiteral("  Операция завершена успешно");
const QString NoAnswer = QStringLiteral("  Нет ответа от устройства !");

// The window with every page shown.
struct EnergyWindow : LiveWindow {
    EnergyWindow() { moreSettings = QStringLiteral("[Вид]\nВсеСтраницы = 1\n"); }

    template <typename T = QWidget> T* find(const char* name) const {
        T* w = LiveWindow::find<T>(name);
        if (!w) qFatal("no control %s", name);
        return w;
    }
    QString label(const char* name) const { return find<QLabel>(name)->text(); }
    void click(const char* name) const { find<QPushButton>(name)->click(); }
    EnergyPage* energy() const { return form->energyPage(); }
    // The boxes shown, less the confirmations of acknowledged writes (their handling belongs
    // to the settings pages' writes, whether it is in place or not).
    QStringList problems() const {
        QStringList out = messages.texts();
        out.removeAll(QStringLiteral("Информация записана "));
        return out;
    }

    // Clicks a button and waits until its request is answered (or has ended in another way).
    bool exchange(const char* button, int timeoutMs = 5000) {
        click(button);
        return waitFor([this] { return !link().awaitingReply(); }, timeoutMs);
    }
    bool readProfile(Profile p, int timeoutMs) {
        find<QTabWidget>("sPageControlEn")->setCurrentIndex(p == Profile::ThreeMinute ? 0 : 1);
        click("sBitBtn4");
        return waitFor([this] { return !energy()->profileReading(); }, timeoutMs);
    }
};

// "05.10.2016 09:03:07" as a local date and time.
QDateTime Parse(const QString& text, const QString& format) {
    return QDateTime::fromString(text, format);
}

} // namespace

class EnergySimTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // The device runs 2 min 15 s ahead: a read shows its time and that difference; a write
    // sets it, and the next read finds the time written.
    void clockReadAndWrite() {
        EnergyWindow w;
        QVERIFY2(w.start({"--clock-offset", "135"}), qPrintable(w.sim.error()));
        QVERIFY(w.exchange("sBitBtnReadTime"));
        const QDateTime device = Parse(w.label("sLabelTimeRW"), "dd.MM.yyyy hh:mm:ss");
        QVERIFY2(device.isValid(), qPrintable(w.label("sLabelTimeRW")));
        QVERIFY(qAbs(device.secsTo(QDateTime::currentDateTime()) + 135) <= 2);
        // The device counts whole seconds, and the difference is taken when the reply is shown:
        // a reply in the last part of a second on a busy machine shows a second less.
        QVERIFY2(QStringList({"00:02:13", "00:02:14", "00:02:15", "00:02:16"})
                     .contains(w.label("sLabelDifTime")),
                 qPrintable(w.label("sLabelDifTime")));
        QCOMPARE(w.find<QSpinBox>("sSpinEditHour")->value(), device.time().hour());

        w.find<QCalendarWidget>("sMonthCalendar")->setSelectedDate(QDate(2016, 10, 5));
        w.find<QSpinBox>("sSpinEditHour")->setValue(9);
        w.find<QSpinBox>("sSpinEditMin")->setValue(3);
        w.find<QSpinBox>("sSpinEditSek")->setValue(7);
        QVERIFY(w.exchange("sBitBtnWriteTime"));
        QVERIFY(w.find<QPushButton>("sBitBtnWriteTime")->isEnabled());
        QCOMPARE(w.link().noAnswerCount(), quint16(0));
        QVERIFY(w.exchange("sBitBtnReadTime"));
        QVERIFY2(QRegularExpression("^05\\.10\\.2016 09:03:0[789]$")
                     .match(w.label("sLabelTimeRW"))
                     .hasMatch(),
                 qPrintable(w.label("sLabelTimeRW")));
        QCOMPARE(w.problems(), QStringList());
    }

    void pulseMode() {
        EnergyWindow w;
        QVERIFY2(w.start({}), qPrintable(w.sim.error()));
        auto* modes = w.find<RadioGroupBox>("RGImpuls");
        modes->setItemIndex(3);
        QVERIFY(w.exchange("sBitBtnSaveImpuls"));
        modes->setItemIndex(0);
        QVERIFY(w.exchange("sBitBtnReadImpuls"));
        QCOMPARE(modes->itemIndex(), 3);
        QCOMPARE(w.problems(), QStringList());
        QVERIFY(w.statusTexts.contains(Done));
    }

    // Three hours of measurement: the counters are well above zero, the clearing empties them
    // and its time is now.
    void countersAndClearing() {
        EnergyWindow w;
        QVERIFY2(w.start({"--history", "3"}), qPrintable(w.sim.error()));
        QVERIFY(w.exchange("sBitBtnReadEnergy"));
        const double activeBefore = w.label("sLabelsEnergyAp").toDouble();
        QVERIFY2(activeBefore > 1, qPrintable(w.label("sLabelsEnergyAp")));
        QVERIFY(QRegularExpression("^\\d+\\.\\d{4}$").match(w.label("sLabelsEnergyRp")).hasMatch());

        QVERIFY(w.exchange("sBitBtnReadClrEnergyTime"));
        const QDateTime cleared = Parse(w.label("sLabelClrEnergyTime"), "dd.MM.yyyy  hh:mm:ss");
        QVERIFY2(qAbs(cleared.secsTo(QDateTime::currentDateTime()) - 3 * 3600) <= 5,
                 qPrintable(w.label("sLabelClrEnergyTime")));

        w.click("sBitBtnEnClear");
        QCOMPARE(w.statusTexts.last(), QStringLiteral("  Ждите. Идет очистка информации..."));
        QVERIFY(!w.find<QPushButton>("sBitBtnEnClear")->isEnabled());
        QVERIFY(w.waitFor([&] { return !w.link().awaitingReply(); }, 12000));
        QCOMPARE(w.link().noAnswerCount(), quint16(0));

        QVERIFY(w.exchange("sBitBtnReadEnergy"));
        QVERIFY2(w.label("sLabelsEnergyAp").toDouble() < activeBefore / 100,
                 qPrintable(w.label("sLabelsEnergyAp")));
        QVERIFY(w.exchange("sBitBtnReadClrEnergyTime"));
        const QDateTime now = Parse(w.label("sLabelClrEnergyTime"), "dd.MM.yyyy  hh:mm:ss");
        QVERIFY(qAbs(now.secsTo(QDateTime::currentDateTime())) <= 5);
        QCOMPARE(w.problems(), QStringList());
    }

    // One hour of 3-minute intervals: 20 rows labelled back from the present interval, the
    // notes numbering the intervals of the hour, and the chart with every interval.
    void threeMinuteProfile() {
        EnergyWindow w;
        QVERIFY2(w.start({"--history", "3"}), qPrintable(w.sim.error()));
        const qint64 startedAt = QDateTime::currentSecsSinceEpoch();
        QVERIFY(w.readProfile(Profile::ThreeMinute, 10000));
        ProfileGrid* g = w.energy()->grid(Profile::ThreeMinute);
        QCOMPARE(g->RowCount(), 21);
        QCOMPARE(w.link().noAnswerCount(), quint16(0));
        QVERIFY(!w.find<QPushButton>("sBitBtnStopReadEn")->isEnabled());

        // Row 1 is the interval that held the moment of the read (a boundary may pass while
        // it runs).
        const QDateTime first = QDateTime::fromSecsSinceEpoch(startedAt - startedAt % 180);
        QVERIFY2(g->Cell(1, 1) == RowTimeText(first) ||
                     g->Cell(1, 1) == RowTimeText(first.addSecs(180)),
                 qPrintable(g->Cell(1, 1)));
        const QRegularExpression value("^\\d{1,3}(,\\d{3})*\\.\\d{3}$");
        const QRegularExpression note("^\\*?id:\\d\\d сезон:(лето|зима)$");
        for (int row = 1; row <= 20; ++row) {
            QVERIFY2(value.match(g->Cell(2, row)).hasMatch(), qPrintable(g->Cell(2, row)));
            QVERIFY2(note.match(g->Cell(6, row)).hasMatch(), qPrintable(g->Cell(6, row)));
            if (row == 1) continue;
            const int back =
                Parse(g->Cell(1, row), "hh:mm:ss").secsTo(Parse(g->Cell(1, row - 1), "hh:mm:ss"));
            QCOMPARE((back + 86400) % 86400, 180);
        }
        // The present interval is still running; the ones before it were measured whole.
        QVERIFY(!g->Cell(6, 2).startsWith('*'));
        QCOMPARE(w.label("sLabelTimeReadEn"), g->Cell(1, 20));

        ProfileChart* chart = w.energy()->chart(Profile::ThreeMinute);
        for (int k = 0; k < 4; ++k)
            QCOMPARE(chart->series(k)->count(), 20);
        QCOMPARE(w.problems(), QStringList());
    }

    // Back to the clearing three hours ago: in standard time the reading ends an hour after
    // it, in summer time at it; each record is asked once.
    void thirtyMinuteProfile() {
        EnergyWindow w;
        QVERIFY2(w.start({"--history", "3"}), qPrintable(w.sim.error()));
        int requests = 0;
        QObject::connect(&w.link(), &ModbusLink::requestSent, [&](quint8 kind) {
            if (kind == 39) ++requests;
        });
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        QVERIFY(w.readProfile(Profile::ThirtyMinute, 15000));
        QCOMPARE(w.link().noAnswerCount(), quint16(0));
        QVERIFY(w.energy()->EnergyClearTime);

        // The records the end rule lets through, counted the way the reading counts them.
        int expected = 0;
        while (ThirtyMinuteGoesOn(IntervalStart(now, Profile::ThirtyMinute, quint32(expected)),
                                  w.energy()->EnergyClearTime))
            ++expected;
        ++expected; // the record that ends the reading is shown too
        ProfileGrid* g = w.energy()->grid(Profile::ThirtyMinute);
        QCOMPARE(g->RowCount(), expected + 1);
        QCOMPARE(requests, expected);
        QCOMPARE(w.energy()->chart(Profile::ThirtyMinute)->series(0)->count(), expected);
        QVERIFY(QRegularExpression("^\\*? сезон:(лето|зима)$").match(g->Cell(6, 2)).hasMatch());
        QCOMPARE(w.problems(), QStringList());
    }

    // A week of history: the stop button ends the reading with its next reply.
    void stopDuringThirtyMinuteProfile() {
        EnergyWindow w;
        QVERIFY2(w.start({"--history", "168"}), qPrintable(w.sim.error()));
        w.find<QTabWidget>("sPageControlEn")->setCurrentIndex(1);
        w.click("sBitBtn4");
        ProfileGrid* g = w.energy()->grid(Profile::ThirtyMinute);
        QVERIFY(w.waitFor([&] { return g->RowCount() >= 6; }, 10000));
        w.click("sBitBtnStopReadEn");
        QVERIFY(w.waitFor([&] { return !w.energy()->profileReading(); }, 5000));
        const int rows = g->RowCount();
        QVERIFY(rows >= 5 && rows < 20);
        QVERIFY(!g->Cell(2, rows - 1).isEmpty());
        QVERIFY(!w.find<QPushButton>("sBitBtnStopReadEn")->isEnabled());
        QTest::qWait(500);
        QCOMPARE(g->RowCount(), rows);
        QVERIFY(!w.link().awaitingReply());
    }

    // A profile reading that loses a reply (not answered, or damaged and then not answered)
    // ends as a stopped one: the first batch stays, the stop button is disabled, the link
    // reports the failure once, nothing more is asked.
    void readingThatLosesAReplyEnds_data() {
        QTest::addColumn<QStringList>("fault");
        QTest::newRow("dropped") << QStringList{"--drop-every", "2"};
        QTest::newRow("corrupted") << QStringList{"--corrupt-every", "2"};
    }
    void readingThatLosesAReplyEnds() {
        QFETCH(QStringList, fault);
        EnergyWindow w;
        QVERIFY2(w.start(fault), qPrintable(w.sim.error()));
        int sent = 0;
        QObject::connect(&w.link(), &ModbusLink::requestSent, [&] { ++sent; });
        QVERIFY(w.readProfile(Profile::ThreeMinute, 10000));
        QCOMPARE(sent, 2);
        QCOMPARE(w.energy()->grid(Profile::ThreeMinute)->RowCount(), 11);
        QVERIFY(!w.find<QPushButton>("sBitBtnStopReadEn")->isEnabled());
        QCOMPARE(w.link().noAnswerCount(), quint16(1));
        QCOMPARE(int(w.statusTexts.count(NoAnswer)), 1);
        QCOMPARE(w.problems(), QStringList());
        QTest::qWait(800);
        QCOMPARE(sent, 2);
    }

    // The clearing gets no answer: its wait is 10 s, and the button comes back after it.
    void clearingWithoutAnswer() {
        EnergyWindow w;
        QVERIFY2(w.start({"--drop-every", "1"}), qPrintable(w.sim.error()));
        w.click("sBitBtnEnClear");
        QCOMPARE(w.link().TimerWaitAnsw().interval(), 10000);
        auto* clear = w.find<QPushButton>("sBitBtnEnClear");
        QVERIFY(w.waitFor([&] { return clear->isEnabled(); }, 15000));
        QCOMPARE(w.link().noAnswerCount(), quint16(1));
        QCOMPARE(w.link().TimerWaitAnsw().interval(), 3000);
    }
};

int main(int argc, char** argv) {
    // The window and the simulator (which inherits it) in one zone with summer time.
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    tzset();
    QApplication app(argc, argv);
    EnergySimTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_energy_sim.moc"
