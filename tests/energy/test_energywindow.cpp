// The clock and energy pages in the main window: where they sit, the clock timer they own, and
// the ways to show their hidden tabs.
#include "clockpage.h"
#include "energypage.h"
#include "fakeserialport.h"
#include "form1.h"
#include "messages.h"
#include "modbuslink.h"
#include "settingspage.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tarvik;

namespace {

// Members are built in order, so iniPath can use dir; form is given port and messages and,
// declared last, is destroyed before them.
struct Window {
    QTemporaryDir dir;
    QString iniPath = dir.filePath(QStringLiteral("Tarvik.ini"));
    FakeSerialPort port;
    RecordingMessages messages;
    std::unique_ptr<TForm1> form;

    explicit Window(const QByteArray& ini = {}) {
        // No file is written for an empty ini, so the "no settings file" row has none; a failed
        // open is ignored.
        if (!ini.isEmpty()) {
            QFile f(iniPath);
            if (f.open(QIODevice::WriteOnly)) f.write(ini);
        }
        form = std::make_unique<TForm1>(port, messages, iniPath);
    }
    QTabWidget* inner() const { return form->settingsPage()->PageControlSetAllParam; }
    int otherSettings() const {
        // indexOf gives -1 when the TSSetTime page is not among the inner tabs.
        return inner()->indexOf(form->findChild<QWidget*>(QStringLiteral("TSSetTime")));
    }
    bool hiddenShown() const {
        const bool energy = form->pages()->isTabVisible(TForm1::PageEnergy);
        // The energy page and the TSSetTime tab are shown or hidden together; QTEST_ASSERT aborts
        // the run otherwise.
        QTEST_ASSERT(energy == inner()->isTabVisible(otherSettings()));
        return energy;
    }
};

} // namespace

class EnergyWindowTest : public QObject {
    Q_OBJECT

private slots:
    void pagesInTheirPlaces() {
        Window w;
        QVERIFY(!w.hiddenShown());
        ClockPage* clock = w.form->clockPage();
        QVERIFY(clock);
        // The clock page lives inside TSSetTime, the inner tab at index 4, and the form's clock
        // timer is the clock page's own object, running from the start.
        QCOMPARE(clock->parentWidget(), w.inner()->widget(4));
        QCOMPARE(w.otherSettings(), 4);
        QCOMPARE(&w.form->TimerClock(), &clock->TimerClock());
        QVERIFY(w.form->TimerClock().enabled());
        QCOMPARE(w.form->energyPage()->objectName(), "sTabSheet8");
        QVERIFY(w.form->energyPage()->findChild<QLineEdit*>("Edit12"));
    }

    void showingTheHiddenPages_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("shown");
        QTest::newRow("no settings file") << QByteArray() << false;
        // Only the value 1 under [Вид] shows the hidden pages; 0 and text that is not a number
        // leave them hidden, with no message.
        QTest::newRow("key set") << QByteArray("[Вид]\nВсеСтраницы=1\n") << true;
        QTest::newRow("key 0") << QByteArray("[Вид]\nВсеСтраницы=0\n") << false;
        QTest::newRow("not a number") << QByteArray("[Вид]\nВсеСтраницы=да\n") << false;
    }
    void showingTheHiddenPages() {
        QFETCH(QByteArray, ini);
        QFETCH(bool, shown);
        Window w(ini);
        QCOMPARE(w.hiddenShown(), shown);
        QVERIFY(w.messages.entries.isEmpty());
        // What --all-pages does.
        w.form->ShowHiddenPages();
        QVERIFY(w.hiddenShown());
        // Showing them makes the measure page current.
        QCOMPARE(w.form->pages()->currentIndex(), int(TForm1::PageMeasure));
    }

    // The energy page's reads take the common logical number.
    void logicalNumberReachesTheRequests() {
        Window w;
        // The address edit is shared between pages, and the first byte of each frame is that
        // address.
        w.form->linkControls(TForm1::PageEnergy).address->setText(QStringLiteral("17"));
        QCOMPARE(w.form->linkControls(TForm1::PageMeasure).address->text(), "17");
        w.form->findChild<QPushButton*>(QStringLiteral("sBitBtnReadEnergy"))->click();
        QCOMPARE(quint8(w.port.lastWritten().at(0)), quint8(17));
        // The time-out ends the outstanding energy read so the clock write can go out.
        w.form->link().TimerWaitAnsw().fire();
        w.form->findChild<QPushButton*>(QStringLiteral("sBitBtnWriteTime"))->click();
        QCOMPARE(quint8(w.port.lastWritten().at(0)), quint8(17));
    }

    void closingStopsThePagesTimers() {
        Window w;
        // The pause is enabled by hand so closing has a running timer to stop.
        w.form->energyPage()->ProfilePause().setEnabled(true);
        w.form->close();
        QVERIFY(!w.form->TimerClock().ticking());
        QVERIFY(!w.form->energyPage()->ProfilePause().ticking());
    }
};

QObject* MakeEnergyWindowTest() {
    return new EnergyWindowTest;
}

#include "test_energywindow.moc"
