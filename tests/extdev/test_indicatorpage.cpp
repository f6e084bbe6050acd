// The external indicator's page and the current converter's on the in-memory port: the texts,
// the requests on the line, the replies shown, the limits and the three-wire rule, and the
// exchanges of other requests as the page sees them.
#include "converterpage.h"
#include "indicatorbench.h"
#include "quantitylimits.h"

#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QTabWidget>
#include <QTest>

using namespace tarvik;

namespace {

const QByteArray ReadFrame = Hex("03 00 F0 81 84");

IndicatorSettings Lines(std::array<IndicatorLine, 3> lines, quint8 scheme) {
    IndicatorSettings s;
    s.lines = lines;
    s.scheme = scheme;
    return s;
}

QStringList Sorted(QStringList list) {
    list.sort();
    return list;
}

} // namespace

class IndicatorPageTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void texts() {
        IndicatorBench b;
        QStringList shown;
        for (auto* g : b.page->findChildren<QGroupBox*>())
            shown << g->title();
        for (auto* l : b.page->findChildren<QLabel*>())
            shown << l->text();
        for (auto* r : b.page->findChildren<QRadioButton*>())
            shown << r->text();
        for (auto* t : b.page->findChildren<QTabWidget*>())
            for (int i = 0; i < t->count(); ++i)
                shown << t->tabText(i);
        shown << b.read()->text() << b.save()->text();
        const QStringList expected{
            "Связь", "Настройки порта", "Порт:", "Скорость:", "9600", "Паритет:", "отключен",
            "Прочитать  ", "Записать  ", "Индикатор", "Токовый преобразователь",
            // Indicator
            "Отображаемые параметры", "Наименование", "Уставки", "превышения", "принижения", "%",
            "%", "%", "%", "%", "%", "Схема подключения", "трехпроводная", "четырехпроводная",
            // Current converter
            "Задаваемые параметры", "Наименование"};
        QCOMPARE(Sorted(shown), Sorted(expected));
        QCOMPARE(b.get<QLabel>("StaticText9")->text(), "9600");
        QCOMPARE(b.get<QLabel>("StaticText10")->text(), "отключен");
    }

    void startState() {
        IndicatorBench b;
        for (int n = 0; n < 3; ++n) {
            QCOMPARE(b.row(n).param->objectName(), QStringLiteral("CBIndParamName0%1").arg(n));
            QCOMPARE(b.row(n).upper->objectName(), QStringLiteral("TEUstMax0%1").arg(n));
            QCOMPARE(b.row(n).lower->objectName(), QStringLiteral("TEUstMin0%1").arg(n));
            QVERIFY(b.row(n).param->isEditable());
            QStringList items;
            for (int i = 0; i < b.row(n).param->count(); ++i)
                items << b.row(n).param->itemText(i);
            QCOMPARE(items, IndicatorQuantityNames());
        }
        QCOMPARE(b.row(0).param->currentText(), "Напряжение  Ua");
        QCOMPARE(b.row(1).param->currentText(), "Ток  Ia");
        QCOMPARE(b.row(2).param->currentText(), "Мощность активная  Pa");
        QCOMPARE(b.setpoints(), QStringList(6, QString()));
        QCOMPARE(b.ind.RGSchema->itemIndex(), FourWireScheme);
        QVERIFY(b.ind.SchemeClickRefills);
        // The page comes to the front: the defaults of Ua, Ia, Pa.
        b.enterPage();
        QCOMPARE(b.setpoints(), (QStringList{"130", "0", "120", "0", "120", "-120"}));
        QVERIFY(b.save()->isEnabled());
        QVERIFY(b.read()->isEnabled());
    }

    void readRequest() {
        IndicatorBench b;
        b.enterPage();
        b.read()->click();
        QCOMPARE(b.port.lastWritten(), ReadFrame);
        QCOMPARE(b.link.inquiryKind(), Request::IndicatorRead);
        QCOMPARE(b.link.expectedReplyLength(), quint16(65));
        QVERIFY(b.link.awaitingReply());
        QVERIFY(!b.read()->isEnabled());
        QVERIFY(!b.save()->isEnabled());
        // Not stamped: the response time keeps counting from the last stamped request.
        QVERIFY(b.link.requestSentAt().isNull());
    }

    // Line 2 reads 1.45 (145 %): a line voltage keeps it, a current is clamped at once.
    void readReplyClamps_data() {
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QString>("upper");
        QTest::newRow("line voltage") << 6 << "145";
        QTest::newRow("current") << 4 << "130";
    }
    void readReplyClamps() {
        QFETCH(int, quantity);
        QFETCH(QString, upper);
        IndicatorBench b;
        b.enterPage();
        b.read()->click();
        QByteArray reply =
            IndicatorBench::ReadReply(
                Lines({{{3, 110, 5}, {quint8(quantity), 0, -7}, {40, 1, 2}}}, FourWireScheme))
                .left(63);
        reply.replace(20 + 9, 4, Hex("9A 99 B9 3F"));
        b.port.feed(WithCrc(reply));
        QCOMPARE(b.messages.texts(), QStringList());
        QCOMPARE(b.row(0).param->currentText(), "Ток  Ia");
        QCOMPARE(b.row(1).param->itemIndex(), quantity);
        // A quantity beyond the list: no selection, no limits.
        QCOMPARE(b.row(2).param->itemIndex(), -1);
        QCOMPARE(b.row(2).param->currentText(), "");
        QCOMPARE(b.setpoints(), (QStringList{"110", "5", upper, "0", "1", "2"}));
        QVERIFY(b.read()->isEnabled());
        QVERIFY(b.save()->isEnabled());
    }

    // The scheme read is shown without refilling the lines just read; the three-wire rule then
    // empties the lines that need the neutral.
    void readReplyThreeWire() {
        IndicatorBench b;
        b.enterPage();
        b.read()->click();
        b.port.feed(IndicatorBench::ReadReply(
            Lines({{{3, 110, 5}, {9, 100, -100}, {21, 125, -125}}}, ThreeWireScheme)));
        QCOMPARE(b.ind.RGSchema->itemIndex(), ThreeWireScheme);
        QCOMPARE(b.setpoints(), (QStringList{"110", "5", "", "", "125", "-125"}));
        QCOMPARE(b.setpointsEnabled(), (QList<bool>{true, true, false, false, true, true}));
        QVERIFY(!b.save()->isEnabled()); // Pa on a line
        QVERIFY(b.read()->isEnabled());
        QVERIFY(b.ind.SchemeClickRefills);

        // A scheme byte above 1 is four-wire, and the click it raises refills nothing.
        b.read()->click();
        b.port.feed(
            IndicatorBench::ReadReply(Lines({{{3, 110, 5}, {9, 100, -100}, {21, 125, -125}}}, 7)));
        QCOMPARE(b.ind.RGSchema->itemIndex(), FourWireScheme);
        QCOMPARE(b.setpoints(), (QStringList{"110", "5", "100", "-100", "125", "-125"}));
        QVERIFY(b.save()->isEnabled());
    }

    void schemeClickRefillsTheLines() {
        IndicatorBench b;
        b.enterPage();
        b.choose(0, 3); // Ia
        b.type(b.row(0).upper, "90");
        b.type(b.row(2).lower, "-5");
        b.clickScheme(ThreeWireScheme);
        QCOMPARE(b.setpoints(), (QStringList{"120", "0", "120", "0", "", ""}));
        QVERIFY(!b.save()->isEnabled());
        b.type(b.row(1).upper, "99");
        b.clickScheme(FourWireScheme);
        QCOMPARE(b.setpoints(), (QStringList{"120", "0", "120", "0", "120", "-120"}));
        QCOMPARE(b.setpointsEnabled(), QList<bool>(6, true));
        QVERIFY(b.save()->isEnabled());
    }

    // In the three-wire scheme, with currents on the other lines. A line emptied by choosing
    // its quantity also takes "Записать  " away, until the next check of what may be written.
    void chooseInThreeWire_data() {
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QStringList>("setpoints");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("saveAllowed");
        QTest::addColumn<bool>("saveButton");
        QTest::newRow("Ua: emptied, no writing")
            << 0 << QStringList{"", ""} << false << false << false;
        QTest::newRow("Qb: emptied, no writing")
            << 13 << QStringList{"", ""} << false << false << false;
        QTest::newRow("Sa: kept, no writing")
            << 15 << QStringList{"120", "0"} << true << false << false;
        QTest::newRow("Kpa: kept, no writing")
            << 18 << QStringList{"100", "-100"} << true << false << false;
        QTest::newRow("Uф ср: emptied, writing")
            << 26 << QStringList{"", ""} << false << true << false;
        QTest::newRow("Uo: emptied, writing")
            << 29 << QStringList{"", ""} << false << true << false;
        QTest::newRow("P: kept, writing")
            << 21 << QStringList{"120", "-120"} << true << true << true;
        QTest::newRow("Uab: kept, writing") << 6 << QStringList{"130", "0"} << true << true << true;
    }
    void chooseInThreeWire() {
        QFETCH(int, quantity);
        QFETCH(QStringList, setpoints);
        QFETCH(bool, editable);
        QFETCH(bool, saveAllowed);
        QFETCH(bool, saveButton);
        IndicatorBench b;
        b.enterPage();
        b.choose(0, 4);
        b.choose(1, 5);
        b.clickScheme(ThreeWireScheme);
        b.choose(2, quantity);
        QCOMPARE(b.setpoints(), QStringList({"120", "0", "120", "0"}) + setpoints);
        QCOMPARE(b.row(2).upper->isEnabled(), editable);
        QCOMPARE(b.row(2).lower->isEnabled(), editable);
        QCOMPARE(b.save()->isEnabled(), saveButton);
        QCOMPARE(b.ind.IndicatorSaveAllowed(), saveAllowed);
        // The end of any exchange decides by what may be written.
        b.link.SendInquiry(Read03Inquiry(1, 0, 62, Request::Measurement));
        b.link.TimerWaitAnswTimer();
        QCOMPARE(b.save()->isEnabled(), saveAllowed);
    }

    // Four-wire: choosing a quantity writes its defaults.
    void chooseInFourWire() {
        IndicatorBench b;
        b.enterPage();
        b.choose(0, 3);
        b.choose(1, 13);
        b.choose(2, 25);
        QCOMPARE(b.setpoints(), (QStringList{"120", "0", "120", "-120", "100", "0"}));
        // Typing over a line's quantity leaves it without a selection: no limits apply.
        b.row(2).param->lineEdit()->clear();
        QTest::keyClicks(b.row(2).param->lineEdit(), "F");
        QCOMPARE(b.row(2).param->itemIndex(), -1);
        b.type(b.row(2).upper, "500");
        QCOMPARE(b.row(2).upper->text(), "150");
    }

    // Leaving a setpoint applies the edit's bound, then the limits of all three lines.
    void leavingASetpoint() {
        IndicatorBench b;
        b.enterPage();
        b.choose(0, 3);
        b.type(b.row(0).upper, "175");
        QCOMPARE(b.row(0).upper->text(), "130");
        b.choose(1, 21);
        b.type(b.row(1).lower, "-200");
        QCOMPARE(b.row(1).lower->text(), "-130");
        b.type(b.row(2).upper, "12,5x"); // not a number: undone as typed, kept as entered
        QCOMPARE(b.row(2).upper->text(), "120");
        b.type(b.row(2).upper, "12.5");
        QCOMPARE(b.row(2).upper->text(), "12.5");
    }

    // In the three-wire scheme a reply or a time-out, whoever asked, empties only the setpoints
    // of the lines that need the neutral, not all six; "Записать  " follows what may be
    // written.
    void exchangesKeepTypedSetpoints_data() {
        QTest::addColumn<QString>("end");
        QTest::newRow("reply of the measurement page") << "reply";
        QTest::newRow("damaged reply") << "damaged";
        QTest::newRow("time-out") << "timeout";
        QTest::newRow("write acknowledged") << "ack";
    }
    void exchangesKeepTypedSetpoints() {
        QFETCH(QString, end);
        IndicatorBench b;
        b.enterPage();
        b.choose(0, 3);  // Ia
        b.choose(1, 21); // P
        b.choose(2, 26); // Uф ср: emptied, yet the indicator may be written
        b.clickScheme(ThreeWireScheme);
        b.type(b.row(0).upper, "110");
        b.type(b.row(1).lower, "-90");
        const QStringList typed{"110", "0", "120", "-90", "", ""};
        QCOMPARE(b.setpoints(), typed);

        if (end == "ack") {
            // Save refuses the empty line 3 (see below): the line shows a current instead.
            b.choose(2, 27);
            b.type(b.row(2).upper, "111");
            b.save()->click();
            QVERIFY(!b.save()->isEnabled());
            b.port.feed(IndicatorBench::WriteAck());
            QCOMPARE(b.setpoints(), (QStringList{"110", "0", "120", "-90", "111", "0"}));
            QVERIFY(b.save()->isEnabled());
            QVERIFY(b.read()->isEnabled());
            return;
        }
        b.link.SendInquiry(Read03Inquiry(1, 0, 62, Request::Measurement));
        if (end == "reply") {
            b.port.feed(Read03Reply(1, QByteArray(124, '\0')));
        } else if (end == "damaged") {
            QByteArray r = Read03Reply(1, QByteArray(124, '\0'));
            r[10] = 1;
            b.port.feed(r);
        } else {
            b.link.TimerWaitAnswTimer();
        }
        QCOMPARE(b.setpoints(), typed);
        QCOMPARE(b.setpointsEnabled(), (QList<bool>{true, true, true, true, false, false}));
        QVERIFY(b.save()->isEnabled());

        // With Pa on a line the exchange takes "Записать  " away.
        b.choose(1, 9);
        b.link.SendInquiry(Read03Inquiry(1, 0, 62, Request::Measurement));
        b.link.TimerWaitAnswTimer();
        QCOMPARE(b.setpoints(), (QStringList{"110", "0", "", "", "", ""}));
        QVERIFY(!b.save()->isEnabled());
        QVERIFY(b.read()->isEnabled());
    }

    // An empty or unusable setpoint: the line is named before anything is disabled or sent, so
    // the buttons are not left disabled by a save that never went out.
    void saveRefusesWhatCannotBeSent_data() {
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("message");
        QTest::newRow("emptied line") << 26 << ""
                                      << "Строка 3: не задана уставка превышения";
        QTest::newRow("too large for the indicator")
            << 25 << "1e41"
            << "Строка 3: неверная уставка принижения «1e41»";
    }
    void saveRefusesWhatCannotBeSent() {
        QFETCH(int, quantity);
        QFETCH(QString, lower);
        QFETCH(QString, message);
        IndicatorBench b;
        b.enterPage();
        b.choose(0, 3);
        b.choose(1, 21);
        b.choose(2, quantity);
        if (quantity == 26) {
            // Emptied by the three-wire scheme, while what the lines show may be written: the
            // end of the next exchange gives "Записать  " back.
            b.clickScheme(ThreeWireScheme);
            b.read()->click();
            b.link.TimerWaitAnswTimer();
            b.port.written.clear();
        } else {
            b.type(b.row(2).lower, lower);
        }
        QVERIFY(b.save()->isEnabled());
        b.save()->click();
        QCOMPARE(b.messages.texts(), QStringList{message});
        QVERIFY(b.port.written.isEmpty());
        QVERIFY(!b.link.awaitingReply());
        QVERIFY(b.save()->isEnabled());
        QVERIFY(b.read()->isEnabled());
        QVERIFY(b.link.inquiryKind() != Request::IndicatorWrite);
    }

    void writeRequest() {
        IndicatorBench b;
        b.enterPage();
        b.choose(0, 3);
        b.choose(1, 21);
        b.choose(2, 25);
        b.save()->click();
        QCOMPARE(b.port.lastWritten().toHex(' '),
                 IndicatorWriteRequest(
                     Lines({{{3, 120, 0}, {21, 120, -120}, {25, 100, 0}}}, FourWireScheme))
                     .toHex(' '));
        QVERIFY(b.port.lastWritten().endsWith(Hex("01 B3 56")));
        QCOMPARE(b.link.inquiryKind(), Request::IndicatorWrite);
        QCOMPARE(b.link.expectedReplyLength(), quint16(6));
        QVERIFY(!b.save()->isEnabled());
        QVERIFY(!b.read()->isEnabled());
        b.port.feed(IndicatorBench::WriteAck());
        QVERIFY(b.save()->isEnabled());
        QVERIFY(b.read()->isEnabled());
        QCOMPARE(b.messages.texts(), QStringList());
    }

    // Decimals in the regional format are sent as such; no selection goes as 255.
    void writeRequestRussianDecimals() {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        IndicatorBench b;
        b.enterPage();
        b.choose(0, 3);
        b.type(b.row(0).upper, "12,5");
        b.row(2).param->lineEdit()->setText("xyz");
        b.save()->click();
        const IndicatorLine none{255, 120, -120};
        QCOMPARE(b.port.lastWritten().toHex(' '),
                 IndicatorWriteRequest(Lines({{{3, 12.5, 0}, {3, 120, 0}, none}}, FourWireScheme))
                     .toHex(' '));
    }

    void timeOutGivesTheButtonsBack() {
        IndicatorBench b;
        b.enterPage();
        b.read()->click();
        b.link.TimerWaitAnswTimer();
        QVERIFY(b.read()->isEnabled());
        QVERIFY(b.save()->isEnabled());
        QCOMPARE(b.setpoints(), (QStringList{"130", "0", "120", "0", "120", "-120"}));
    }

    // Mended as well: a frame the port refused never gets a reply or a time-out, so the buttons
    // came back only with some other page's request.
    void refusedPortGivesTheButtonsBack() {
        IndicatorBench b;
        b.enterPage();
        b.port.unusable = true;
        b.read()->click();
        QCOMPARE(b.messages.texts(),
                 QStringList{
                     "Ошибка при чтении номера порта: COM 1 (/dev/fake1) — устройство не найдено"});
        QVERIFY(b.read()->isEnabled());
        QVERIFY(b.save()->isEnabled());
        b.save()->click();
        QCOMPARE(b.messages.texts().size(), 2);
        QVERIFY(b.read()->isEnabled());
        QVERIFY(b.save()->isEnabled());
        // Another page's refused request leaves the indicator's buttons alone.
        b.port.unusable = false;
        b.read()->click();
        b.port.unusable = true;
        b.link.SendInquiry(Read03Inquiry(1, 0, 62, Request::Measurement));
        QVERIFY(!b.read()->isEnabled());
    }

    void converterLists() {
        IndicatorBench b;
        const QStringList names = ConverterPage::ConverterQuantityNames();
        QCOMPARE(names.size(), 25);
        QCOMPARE(names[6], "Напряжение линейное  Ua-b");
        QCOMPARE(names[18], "Мощность активная суммарная  P");
        QCOMPARE(names[21], "Коеффициент мощности  Cos Fa");
        QCOMPARE(names[24], "Частота  F");
        for (int i = 0; i < 6; ++i) {
            auto* list = b.get<ListCombo>(QStringLiteral("CBCurParamName0%1").arg(i));
            QVERIFY(list->isEditable());
            QCOMPARE(list->count(), 25);
            QCOMPARE(list->itemIndex(), i);
        }
        QCOMPARE(b.get<ListCombo>("CBCurParamName05")->currentText(), "Ток  Ic");
    }

    // The buttons act on the indicator whichever sub-page is shown.
    void buttonsOnTheConverterPage() {
        IndicatorBench b;
        b.enterPage();
        b.page->PageControl3->setCurrentWidget(b.page->converter());
        b.get<ListCombo>("CBCurParamName00")->setItemIndex(24);
        b.save()->click();
        QCOMPARE(b.port.lastWritten(),
                 IndicatorWriteRequest(
                     Lines({{{0, 130, 0}, {3, 120, 0}, {9, 120, -120}}}, FourWireScheme)));
        b.port.feed(IndicatorBench::WriteAck());
        b.read()->click();
        b.port.feed(IndicatorBench::ReadReply(
            Lines({{{5, 110, 5}, {6, 100, 0}, {25, 90, 0}}}, FourWireScheme)));
        QCOMPARE(b.setpoints(), (QStringList{"110", "5", "100", "0", "90", "0"}));
        QCOMPARE(b.get<ListCombo>("CBCurParamName00")->itemIndex(), 24);
        QCOMPARE(b.get<ListCombo>("CBCurParamName01")->itemIndex(), 1);
    }
};

QObject* MakeIndicatorPageTest() {
    return new IndicatorPageTest;
}

#include "test_indicatorpage.moc"
