// The external indicator's page in the whole window, on the real serial port against
// tarvik-sim --indicator: lines written and read back, the three-wire scheme, another page's
// reply, a damaged and a missing reply, a setpoint that cannot be sent and a port that cannot be
// opened.
#include "extdevpage.h"
#include "form1.h"
#include "indicatorpage.h"
#include "listcombo.h"
#include "livewindow.h"
#include "modbuslink.h"
#include "radiogroupbox.h"
#include "setpointedit.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <csignal>
#include <memory>

using namespace tarvik;

namespace {

const QString NoAnswer = QStringLiteral("  Нет ответа от устройства !");
const QString CrcError = QStringLiteral("  Ошибка контрольной суммы !");
const QString Done = QStringLiteral("  Операция завершена успешно");

// The window on the external-devices page, the indicator on the simulator's line.
struct LiveIndicator : LiveWindow {
    IndicatorPage* ind = nullptr;

    bool open(const QStringList& options) {
        if (!start(options)) return false;
        // A missing reply ends sooner; the program's wait is the same 3 s otherwise.
        link().setDefaultReplyTimeout(1000);
        form->pages()->setCurrentIndex(TForm1::PageExtDev);
        ind = form->extDevPage()->indicator();
        return true;
    }

    QPushButton* read() const { return ind->BitBtnRead; }
    QPushButton* save() const { return ind->BitBtnSave; }
    void choose(int row, int index) {
        ListCombo* list = ind->IndicatorRows[size_t(row)].param;
        list->setCurrentIndex(index);
        emit list->activated(index);
    }
    void type(SetpointEdit* edit, const QString& text) {
        edit->Enter();
        edit->setText(text);
        edit->Exit();
    }
    void clickScheme(int index) { ind->RGSchema->findChildren<QRadioButton*>()[index]->click(); }
    QStringList setpoints() const {
        QStringList out;
        for (const auto& r : ind->IndicatorRows)
            out << r.upper->text() << r.lower->text();
        return out;
    }
    QList<int> quantities() const {
        QList<int> out;
        for (const auto& r : ind->IndicatorRows)
            out << r.param->itemIndex();
        return out;
    }
    // Until the exchange has ended (the read button comes back with every reply and time-out).
    bool exchanged(int timeoutMs = 5000) {
        QElapsedTimer t;
        t.start();
        while ((!read()->isEnabled() || form->link().awaitingReply()) && t.elapsed() < timeoutMs)
            QTest::qWait(20);
        return read()->isEnabled() && !form->link().awaitingReply();
    }
};

} // namespace

class ExtDevSimTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void writeAndReadBack() {
        LiveIndicator w;
        QVERIFY2(w.open({"--indicator"}), qPrintable(w.sim.error()));
        // The indicator's own lines as it comes: Ua, Ia, Pa.
        w.read()->click();
        QVERIFY(w.exchanged());
        QCOMPARE(w.quantities(), (QList<int>{0, 3, 9}));
        QCOMPARE(w.setpoints(), (QStringList{"130", "0", "120", "0", "120", "-120"}));

        w.choose(0, 4);  // Ib
        w.choose(1, 22); // Q
        w.choose(2, 25); // F
        w.type(w.ind->IndicatorRows[0].upper, "110");
        w.type(w.ind->IndicatorRows[1].lower, "-12.5");
        w.type(w.ind->IndicatorRows[2].upper, "95");
        w.save()->click();
        QVERIFY(!w.save()->isEnabled());
        QVERIFY(w.exchanged());
        QVERIFY(w.save()->isEnabled());
        QCOMPARE(w.statusTexts.count(Done), 2);

        // Coming back to the page puts the defaults; the read brings the indicator's values.
        w.form->pages()->setCurrentIndex(TForm1::PageMeasure);
        w.form->pages()->setCurrentIndex(TForm1::PageExtDev);
        QCOMPARE(w.setpoints(), (QStringList{"120", "0", "120", "-120", "100", "0"}));
        w.read()->click();
        QVERIFY(w.exchanged());
        QCOMPARE(w.quantities(), (QList<int>{4, 22, 25}));
        // -12.5 % went as -0.125 and comes back rounded to a whole percent.
        QCOMPARE(w.setpoints(), (QStringList{"110", "0", "120", "-13", "95", "0"}));
        QCOMPARE(w.ind->RGSchema->itemIndex(), 1);
        QCOMPARE(w.messages.texts(), QStringList());
        QCOMPARE(w.link().crcErrorCount(), quint16(0));
        QCOMPARE(w.link().noAnswerCount(), quint16(0));
    }

    // The three-wire scheme is written and read back; the acknowledgement leaves the setpoints
    // the user typed.
    void threeWireRoundTrip() {
        LiveIndicator w;
        QVERIFY2(w.open({"--indicator"}), qPrintable(w.sim.error()));
        w.choose(0, 3);  // Ia
        w.choose(1, 21); // P
        w.choose(2, 25); // F
        w.clickScheme(0);
        w.type(w.ind->IndicatorRows[0].upper, "111");
        w.type(w.ind->IndicatorRows[1].lower, "-99");
        const QStringList typed{"111", "0", "120", "-99", "100", "0"};
        QCOMPARE(w.setpoints(), typed);
        w.save()->click();
        QVERIFY(w.exchanged());
        QCOMPARE(w.setpoints(), typed);
        QVERIFY(w.save()->isEnabled());

        w.clickScheme(1); // refills the lines with their defaults
        QCOMPARE(w.setpoints(), (QStringList{"120", "0", "120", "-120", "100", "0"}));
        w.read()->click();
        QVERIFY(w.exchanged());
        QCOMPARE(w.ind->RGSchema->itemIndex(), 0);
        QCOMPARE(w.setpoints(), typed);
        QCOMPARE(w.messages.texts(), QStringList());
    }

    // A line emptied by the three-wire scheme cannot be written: the line is named and nothing
    // goes out. The indicator is away first, so the time-out gives "Записать  " back.
    void emptiedLineIsNotSent() {
        LiveIndicator w;
        QVERIFY2(w.open({"--indicator-silent"}), qPrintable(w.sim.error()));
        w.choose(0, 3);
        w.choose(1, 21);
        w.choose(2, 26); // Uф ср
        w.clickScheme(0);
        w.read()->click();
        QVERIFY(w.exchanged());
        QVERIFY(w.statusTexts.contains(NoAnswer));
        QCOMPARE(w.link().noAnswerCount(), quint16(1));
        QVERIFY(w.save()->isEnabled());
        QCOMPARE(w.setpoints(), (QStringList{"120", "0", "120", "-120", "", ""}));

        ::kill(pid_t(w.sim.pid()), SIGUSR2); // the indicator is connected again
        w.save()->click();
        QCOMPARE(w.messages.texts(), QStringList{"Строка 3: не задана уставка превышения"});
        QVERIFY(!w.link().awaitingReply());
        QVERIFY(w.save()->isEnabled());
        QVERIFY(w.read()->isEnabled());
        // Nothing went out: once the simulator has taken the signal, a read gets its reply and
        // nothing else.
        const quint16 missing = w.link().noAnswerCount();
        for (int attempt = 0; attempt < 5 && w.quantities() != QList<int>{0, 3, 9}; ++attempt) {
            w.read()->click();
            QVERIFY(w.exchanged());
        }
        QCOMPARE(w.quantities(), (QList<int>{0, 3, 9}));
        QCOMPARE(w.link().crcErrorCount(), quint16(0));
        QVERIFY(w.link().noAnswerCount() - missing < 5);
    }

    // A measurement read on the same line, sent from the measurement page while this page is
    // open, ends an exchange here too. A line on a quantity that needs the neutral keeps what
    // the user typed in the four-wire scheme and stays empty in the three-wire one; the
    // indicator may be written in both.
    void otherPagesReplyKeepsTheLines_data() {
        QTest::addColumn<int>("scheme");
        QTest::addColumn<bool>("lineThreeEmpty");
        QTest::newRow("four-wire") << 1 << false;
        QTest::newRow("three-wire") << 0 << true;
    }
    void otherPagesReplyKeepsTheLines() {
        QFETCH(int, scheme);
        QFETCH(bool, lineThreeEmpty);
        LiveIndicator w;
        QVERIFY2(w.open({"--indicator"}), qPrintable(w.sim.error()));
        w.clickScheme(scheme);
        w.choose(0, 3);  // Ia
        w.choose(2, 26); // Uф ср: needs the neutral
        w.type(w.ind->IndicatorRows[0].upper, "111");
        if (!lineThreeEmpty) w.type(w.ind->IndicatorRows[2].upper, "95");
        const QStringList shown = w.setpoints();
        QCOMPARE(shown[4].isEmpty(), lineThreeEmpty);

        auto* start = w.find<QPushButton>("BitBtnStart");
        start->click();
        QVERIFY(w.waitFor([&] { return start->isEnabled() && !w.link().awaitingReply(); }, 5000));
        QVERIFY(!w.text("EditUa").isEmpty());
        QCOMPARE(w.setpoints(), shown);
        QCOMPARE(w.ind->IndicatorRows[2].upper->isEnabled(), !lineThreeEmpty);
        QVERIFY(w.save()->isEnabled());
        QVERIFY(w.read()->isEnabled());
        QCOMPARE(w.messages.texts(), QStringList());
        QCOMPARE(w.link().noAnswerCount(), quint16(0));
    }

    // A damaged reply is counted and not shown; the wait then ends at the time-out.
    void damagedReply() {
        LiveIndicator w;
        QVERIFY2(w.open({"--indicator", "--corrupt-every", "1"}), qPrintable(w.sim.error()));
        w.choose(1, 25);
        w.read()->click();
        QVERIFY(w.exchanged());
        QCOMPARE(w.link().crcErrorCount(), quint16(1));
        QCOMPARE(w.link().noAnswerCount(), quint16(1));
        QVERIFY(w.statusTexts.contains(CrcError));
        QCOMPARE(w.quantities(), (QList<int>{0, 25, 9}));
        QVERIFY(w.save()->isEnabled());
    }

    // A port that cannot be opened (the simulator is gone and its terminal with it): the
    // message, and both buttons stay usable.
    void portThatCannotBeOpened() {
        LiveIndicator w;
        QVERIFY2(w.open({"--indicator"}), qPrintable(w.sim.error()));
        w.sim.stop();
        w.read()->click();
        // The terminal went with the simulator: the message names it, and what became of it.
        QCOMPARE(w.messages.texts().size(), 1);
        const QString message = w.messages.texts().first();
        QVERIFY2(message.startsWith(QStringLiteral("Ошибка при чтении номера порта: COM 1 (%1) — "
                                                   "устройство ")
                                        .arg(w.modbusLink)),
                 qPrintable(message));
        QVERIFY(w.read()->isEnabled());
        QVERIFY(w.save()->isEnabled());
        QVERIFY(!w.link().awaitingReply());
    }
};

QTEST_MAIN(ExtDevSimTest)
#include "test_extdev_sim.moc"
