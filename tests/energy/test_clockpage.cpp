// The clock and pulse-output page on the in-memory port: the requests on the line, the device
// time and the difference shown, the write of the date and time, following the PC clock, and
// the pulse output mode.
#include "energybench.h"
#include "radiogroupbox.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace tarvik;

namespace {

const QByteArray ReadClockFrame = WithCrc(Hex("01 03 09 00 00 07"));
const QByteArray ReadPulseFrame = WithCrc(Hex("01 03 02 18 00 01"));

QByteArray ClockReply(std::initializer_list<quint16> registers) {
    return Read03Reply(1, Words(registers));
}

} // namespace

class ClockPageTest : public QObject {
    Q_OBJECT

    static QSpinBox* spin(EnergyBench& b, const char* name) { return b.get<QSpinBox>(name); }
    static QString label(EnergyBench& b, const char* name) { return b.get<QLabel>(name)->text(); }

private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void startState() {
        EnergyBench b;
        QCOMPARE(b.clock->TimerClock().objectName(), "TimerClock");
        QVERIFY(b.clock->TimerClock().enabled());
        QCOMPARE(b.clock->TimerClock().interval(), 1000);
        QVERIFY(!b.get<QCheckBox>("sCheckSaveCurrTime")->isChecked());
        QCOMPARE(b.get<QCheckBox>("sCheckSaveCurrTime")->text(), "Текущее время");
        const struct {
            const char* name;
            int maximum;
        } spins[] = {{"sSpinEditHour", 23}, {"sSpinEditMin", 59}, {"sSpinEditSek", 59}};
        for (const auto& s : spins) {
            QCOMPARE(spin(b, s.name)->maximum(), s.maximum);
            QCOMPARE(spin(b, s.name)->text(), "0");
        }
        auto* modes = b.get<RadioGroupBox>("RGImpuls");
        QCOMPARE(modes->itemCount(), 5);
        QCOMPARE(modes->itemIndex(), 0);
        for (const char* name : {"sLabelTimeRW", "sLabelCurrTime", "sLabelDifTime"})
            QVERIFY(label(b, name).isEmpty());
    }

    // Registers 7, 3, 9, 5, 10, 2016: the device's time in the label and the spin edits, the
    // PC's time beside it, and the difference. The read stops the following of the PC clock, so
    // the next tick leaves the device's time in the spin edits.
    void readTime() {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        EnergyBench b;
        b.now = QDateTime(QDate(2016, 10, 5), QTime(9, 5, 22, 500));
        auto* follow = b.get<QCheckBox>("sCheckSaveCurrTime");
        follow->setChecked(true);

        b.get<QPushButton>("sBitBtnReadTime")->click();
        QVERIFY(!follow->isChecked());
        QCOMPARE(b.port.written, QList<QByteArray>{ReadClockFrame});
        QCOMPARE(b.link.expectedReplyLength(), quint16(19));
        QCOMPARE(b.link.inquiryKind(), Request::ClockRead);

        b.port.feed(ClockReply({7, 3, 9, 5, 10, 2016, 0}));
        QCOMPARE(label(b, "sLabelTimeRW"), "05.10.2016 09:03:07");
        QCOMPARE(label(b, "sLabelCurrTime"), "05.10.2016 09:05:22");
        QCOMPARE(label(b, "sLabelDifTime"), "00:02:15");
        QCOMPARE(spin(b, "sSpinEditHour")->text(), "9");
        QCOMPARE(spin(b, "sSpinEditMin")->text(), "3");
        QCOMPARE(spin(b, "sSpinEditSek")->text(), "7");

        b.now = b.now.addSecs(1);
        b.clock->TimerClock().fire();
        QCOMPARE(spin(b, "sSpinEditMin")->text(), "3");
    }

    // A device whose date is no date: its registers are shown, the difference says so.
    void readInvalidDeviceDate() {
        EnergyBench b;
        b.get<QPushButton>("sBitBtnReadTime")->click();
        b.port.feed(ClockReply({7, 3, 9, 5, 13, 2016, 0}));
        QCOMPARE(label(b, "sLabelTimeRW"), "05.13.2016 09:03:07");
        QCOMPARE(label(b, "sLabelDifTime"), InvalidDeviceDateText);
    }

    // The date of the calendar and the time of the spin edits, in one function 16 write.
    void writeTime() {
        EnergyBench b;
        b.get<QCalendarWidget>("sMonthCalendar")->setSelectedDate(QDate(2016, 10, 5));
        spin(b, "sSpinEditHour")->setValue(9);
        spin(b, "sSpinEditMin")->setValue(3);
        spin(b, "sSpinEditSek")->setValue(7);
        auto* write = b.get<QPushButton>("sBitBtnWriteTime");
        write->click();
        const QByteArray frame = WithCrc(Hex("01 10 09 00 00 06 0C 0007 0003 0009 0005 000A 07E0"));
        QCOMPARE(b.port.written, QList<QByteArray>{frame});
        QCOMPARE(b.link.inquiryKind(), Request::ClockWrite);
        QCOMPARE(b.link.expectedReplyLength(), quint16(8));
        QVERIFY(!write->isEnabled());
        b.port.feed(WriteEcho(frame));
        QVERIFY(write->isEnabled());
    }

    // The write button comes back with the end of the wait, and at once when nothing went out.
    void writeButtonComesBack_data() {
        QTest::addColumn<int>("failure");
        QTest::newRow("no reply") << 0;
        QTest::newRow("port unusable") << 1;
        QTest::newRow("logical number not a number") << 2;
    }
    void writeButtonComesBack() {
        QFETCH(int, failure);
        EnergyBench b;
        auto* write = b.get<QPushButton>("sBitBtnWriteTime");
        b.port.unusable = failure == 1;
        if (failure == 2) b.address = QStringLiteral("abc");
        write->click();
        if (failure == 0) {
            QVERIFY(!write->isEnabled());
            b.link.TimerWaitAnsw().fire();
        } else {
            QVERIFY(b.port.written.isEmpty());
            QVERIFY(!b.link.awaitingReply());
            QCOMPARE(b.messages.entries.size(), 1);
        }
        QVERIFY(write->isEnabled());
    }

    // While "Текущее время" is checked the calendar and the spin edits follow the PC clock; a
    // click on a spin edit or the calendar stops that.
    void followsThePcClock() {
        EnergyBench b;
        auto* follow = b.get<QCheckBox>("sCheckSaveCurrTime");
        b.now = QDateTime(QDate(2017, 2, 3), QTime(14, 25, 36));
        b.clock->TimerClock().fire();
        QCOMPARE(spin(b, "sSpinEditHour")->value(), 0); // not followed while unchecked

        follow->setChecked(true);
        b.clock->TimerClock().fire();
        QCOMPARE(b.get<QCalendarWidget>("sMonthCalendar")->selectedDate(), QDate(2017, 2, 3));
        QCOMPARE(spin(b, "sSpinEditHour")->text(), "14");
        QCOMPARE(spin(b, "sSpinEditMin")->text(), "25");
        QCOMPARE(spin(b, "sSpinEditSek")->text(), "36");
        QVERIFY(follow->isChecked());

        QTest::mouseClick(spin(b, "sSpinEditMin"), Qt::LeftButton);
        QVERIFY(!follow->isChecked());

        follow->setChecked(true);
        auto* calendar = b.get<QCalendarWidget>("sMonthCalendar");
        emit calendar->clicked(QDate(2017, 2, 10));
        QVERIFY(!follow->isChecked());
    }

    void emptiedSpinEditShowsZero() {
        EnergyBench b;
        auto* hour = spin(b, "sSpinEditHour");
        hour->setValue(12);
        auto* edit = hour->findChild<QLineEdit*>();
        QVERIFY(edit);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(hour->text(), "0");
        QCOMPARE(hour->value(), 0);
    }

    void pulseMode_data() {
        QTest::addColumn<quint16>("value");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::newRow("off") << quint16(0) << 0 << "Выключен";
        QTest::newRow("reactive +") << quint16(3) << 3 << "Реактивная энергия +";
        QTest::newRow("reactive -") << quint16(4) << 4 << "Реактивная энергия -";
        QTest::newRow("outside the list") << quint16(7) << -1 << QString();
    }
    void pulseMode() {
        QFETCH(quint16, value);
        QFETCH(int, index);
        QFETCH(QString, text);
        EnergyBench b;
        auto* modes = b.get<RadioGroupBox>("RGImpuls");
        modes->setItemIndex(1);
        b.get<QPushButton>("sBitBtnReadImpuls")->click();
        QCOMPARE(b.port.written, QList<QByteArray>{ReadPulseFrame});
        QCOMPARE(b.link.expectedReplyLength(), quint16(7));
        b.port.feed(Read03Reply(1, Words({value})));
        QCOMPARE(modes->itemIndex(), index);
        if (index >= 0) QCOMPARE(ClockPage::PulseModes().at(index), text);
        // A mode outside the list is not written back until the user picks one.
        auto* save = b.get<QPushButton>("sBitBtnSaveImpuls");
        QCOMPARE(save->isEnabled(), index >= 0);
    }

    void writePulseMode() {
        EnergyBench b;
        b.get<RadioGroupBox>("RGImpuls")->setItemIndex(3);
        b.get<QPushButton>("sBitBtnSaveImpuls")->click();
        QCOMPARE(b.port.written, QList<QByteArray>{WithCrc(Hex("01 06 02 18 00 03"))});
        QCOMPARE(b.link.inquiryKind(), Request::PulseModeWrite);
    }

    // Reads need a logical number; without one nothing is sent and the error is displayed.
    void readWithoutLogicalNumber() {
        EnergyBench b;
        b.address = QStringLiteral("x");
        b.get<QPushButton>("sBitBtnReadTime")->click();
        b.get<QPushButton>("sBitBtnReadImpuls")->click();
        QVERIFY(b.port.written.isEmpty());
        QCOMPARE(b.messages.entries.size(), 2);
        QCOMPARE(b.messages.entries[0].kind, RecordingMessages::Entry::Error);
    }
};

QObject* MakeClockPageTest() {
    return new ClockPageTest;
}

#include "test_clockpage.moc"
