// The energy page's counters, clearing time and clearing on the in-memory port, and the shape
// of its profile tables.
#include "energybench.h"
#include "profilechart.h"
#include "profilegrid.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace tarvik;

namespace {

// Status text the link emits when the clearing starts, leading spaces included.
const QString Clearing = QStringLiteral("  Ждите. Идет очистка информации...");
// Device 1, function 6 (write single register) to register 0x021A with value 0, plus CRC; its echo
// is the confirmation the page waits for.
const QByteArray ClearFrame = WithCrc(Hex("01 06 02 1A 00 00"));

} // namespace

class EnergyPageTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void counters() {
        EnergyBench b;
        b.get<QPushButton>("sBitBtnReadEnergy")->click();
        // Function 3 reads 8 registers, four floats, from 0x0A00; the reply is 1 address + 1
        // function + 1 count + 16 data + 2 CRC = 21 bytes.
        QCOMPARE(b.port.written, QList<QByteArray>{WithCrc(Hex("01 03 0A 00 00 08"))});
        QCOMPARE(b.link.expectedReplyLength(), quint16(21));
        QCOMPARE(b.link.inquiryKind(), Request::EnergyRead);
        // The four floats fill A+, A-, R+ and R- in that order; the all-FF marker shows as zero.
        b.port.feed(Read03Reply(1, Hex("42 C8 00 00") + Hex("FF FF FF FF") + FloatBytes(-2.5f) +
                                       FloatBytes(12345.67f)));
        QCOMPARE(b.get<QLabel>("sLabelsEnergyAp")->text(), "100.0000");
        QCOMPARE(b.get<QLabel>("sLabelsEnergyAm")->text(), "0.0000");
        QCOMPARE(b.get<QLabel>("sLabelsEnergyRp")->text(), "-2.5000");
        // 12345.67 has no exact float; the nearest is 12345.669921875, which four decimals print
        // as 12345.6699.
        QCOMPARE(b.get<QLabel>("sLabelsEnergyRm")->text(), "12345.6699");
    }

    void clearingTime() {
        EnergyBench b;
        b.get<QPushButton>("sBitBtnReadClrEnergyTime")->click();
        // Seven registers from 0x090E, laid out like the clock; 3 + 14 + 2 gives the 19-byte
        // reply, and the label puts two blanks between date and time.
        QCOMPARE(b.port.written, QList<QByteArray>{WithCrc(Hex("01 03 09 0E 00 07"))});
        QCOMPARE(b.link.expectedReplyLength(), quint16(19));
        QCOMPARE(b.link.inquiryKind(), Request::ClearTimeRead);
        b.port.feed(Read03Reply(1, Words({0, 30, 14, 1, 9, 2016, 0})));
        QCOMPARE(b.get<QLabel>("sLabelClrEnergyTime")->text(), "01.09.2016  14:30:00");
    }

    // The clearing waits up to 10 s for its reply, with the button disabled; the write
    // confirmation gives it back.
    void clearing() {
        EnergyBench b;
        QStringList status;
        // Collects every status text the link sends, to check that the click sends exactly one.
        QObject::connect(&b.link, &ModbusLink::statusText, [&](const QString& t) { status << t; });
        auto* clear = b.get<QPushButton>("sBitBtnEnClear");
        QCOMPARE(clear->text(), "   Ok");
        clear->click();
        QCOMPARE(status, QStringList{Clearing});
        QVERIFY(!clear->isEnabled());
        QCOMPARE(b.port.written, QList<QByteArray>{ClearFrame});
        QCOMPARE(b.link.inquiryKind(), Request::EnergyClear);
        // The clearing gets a 10 s answer wait; after the echo the usual 3000 ms returns.
        QCOMPARE(b.link.TimerWaitAnsw().interval(), 10000);
        QVERIFY(b.link.TimerWaitAnsw().enabled());

        // The page confirms its own clearing.
        b.port.feed(WriteEcho(ClearFrame));
        QVERIFY(clear->isEnabled());
        QCOMPARE(b.messages.texts(), QStringList{"Информация записана "});
        QCOMPARE(b.link.TimerWaitAnsw().interval(), 3000);
    }

    // However the clearing fails, the button comes back and the next wait is the usual one.
    void clearingFails_data() {
        // 0 lets the answer timer fire, 1 feeds an exception reply, 2 makes the port unusable, 3
        // empties the logical number; in cases 2 and 3 nothing is written and one message is
        // recorded.
        QTest::addColumn<int>("failure");
        QTest::newRow("no reply") << 0;
        QTest::newRow("refused by the device") << 1;
        QTest::newRow("port unusable") << 2;
        QTest::newRow("logical number not a number") << 3;
    }
    void clearingFails() {
        QFETCH(int, failure);
        EnergyBench b;
        auto* clear = b.get<QPushButton>("sBitBtnEnClear");
        b.port.unusable = failure == 2;
        if (failure == 3) b.address = QString();
        clear->click();
        switch (failure) {
        case 0:
            QVERIFY(!clear->isEnabled());
            b.link.TimerWaitAnsw().fire();
            break;
        case 1:
            // Function byte 0x86 is function 6 with the exception bit set, and code 3 is the
            // Modbus illegal data value that the message names.
            b.port.feed(WithCrc(Hex("01 86 03")));
            QCOMPARE(b.messages.texts(),
                     QStringList{"Данные в запросе являются недопустимой величиной"});
            break;
        default:
            QVERIFY(b.port.written.isEmpty());
            QCOMPARE(b.messages.entries.size(), 1);
            break;
        }
        // Every failure gives the button back, sets the wait to 3000 ms again and leaves the
        // answer timer stopped.
        QVERIFY(clear->isEnabled());
        QCOMPARE(b.link.TimerWaitAnsw().interval(), 3000);
        QVERIFY(!b.link.TimerWaitAnsw().enabled());
    }

    void profileTables() {
        EnergyBench b;
        auto* tabs = b.get<QTabWidget>("sPageControlEn");
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(0), "3-х минутная мощность");
        QCOMPARE(tabs->tabText(1), "30-и минутная мощноть");
        QCOMPARE(tabs->currentIndex(), 0);
        const QStringList headers{"Дата", "Время", "А +", "А -", "Р +", "Р -", "Примечание"};
        const struct {
            const char* name;
            int columnWidth;
        } grids[] = {{"StringGrid3min", 80}, {"StringGrid30min", 90}};
        // The page is shown at its working size so the tab switch below builds a visible chart and
        // lays it out.
        b.page->resize(840, 520);
        b.page->show();
        for (const auto& g : grids) {
            auto* grid = b.get<ProfileGrid>(g.name);
            // Row 0 repeats the header texts as cells, so two rows are there before any reading.
            QCOMPARE(grid->RowCount(), 2);
            QCOMPARE(grid->columnCount(), 7);
            for (int c = 0; c < 7; ++c)
                QCOMPARE(grid->Cell(c, 0), headers[c]);
            QCOMPARE(grid->columnWidth(0), 50);
            QCOMPARE(grid->columnWidth(1), 70);
            for (int c = 2; c < 6; ++c)
                QCOMPARE(grid->columnWidth(c), g.columnWidth);
            QCOMPARE(grid->rowHeight(0), 20);
            QCOMPARE(grid->horizontalHeader()->height(), 33);
        }
        QVERIFY(!b.get<QPushButton>("sBitBtnStopReadEn")->isEnabled());
        // A chart is built when its tab is first shown: the 30-minute one with its profile.
        QVERIFY(b.page->findChild<ProfileChart*>(QStringLiteral("Chart3min")));
        QVERIFY(!b.page->findChild<ProfileChart*>(QStringLiteral("Chart2")));
        b.get<QTabWidget>("sPageControlEn")->setCurrentIndex(1);
        auto* chart = b.page->findChild<ProfileChart*>(QStringLiteral("Chart2"));
        QVERIFY(chart);
        QVERIFY(chart->isVisible());
        // QTRY_COMPARE waits until the layout gives the chart the full size of its parent.
        QTRY_COMPARE(chart->size(), chart->parentWidget()->size());
    }

    // The whole page fits the working area of the fixed main window.
    void fitsItsArea() {
        EnergyBench b;
        // Both charts are built first so the size hint includes them; the page must fit 840 × 530
        // and the clock page 820 × 440.
        b.page->chart(Profile::ThreeMinute);
        b.page->chart(Profile::ThirtyMinute);
        const QSize needed = b.page->minimumSizeHint();
        QVERIFY2(needed.width() <= 840 && needed.height() <= 530,
                 qPrintable(QStringLiteral("%1 x %2").arg(needed.width()).arg(needed.height())));
        const QSize clock = b.clock->minimumSizeHint();
        QVERIFY2(clock.width() <= 820 && clock.height() <= 440,
                 qPrintable(QStringLiteral("%1 x %2").arg(clock.width()).arg(clock.height())));
    }
};

QObject* MakeEnergyPageTest() {
    return new EnergyPageTest;
}

#include "test_energypage.moc"
