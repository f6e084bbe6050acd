// The measurement page's reads on the in-memory port: the request on the line, the values
// shown, the statistics, and the failures of a single read as the page sees them.
#include "measurebench.h"

#include <QDateTime>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <array>
#include <new>

using namespace measuretest;

class MeasurePageTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void startState() {
        Bench b;
        QCOMPARE(b.start()->text(), Read);
        QCOMPARE(b.text("Edit1"), "1");
        QCOMPARE(b.text("EditAuto"), "100");
        QVERIFY(!b.autoBox()->isChecked());
        QVERIFY(!b.lamp()->lit());
        QCOMPARE(b.lamp()->litColour(), QColor(Qt::green));
        QCOMPARE(b.page->TimerAuto().objectName(), "TimerAuto");
        QVERIFY(!b.page->TimerAuto().enabled());
        QCOMPARE(b.page->TimerAuto().interval(), 1000);
        QCOMPARE(b.valueEdits().size(), 31);
        for (const QString& name : b.valueEdits()) {
            QVERIFY2(b.get<QLineEdit>(name)->isReadOnly(), qPrintable(name));
            QVERIFY2(b.text(name).isEmpty(), qPrintable(name));
        }
    }

    // The page must fit the working area of the fixed main window (about 840 x 530).
    void fitsItsArea() {
        Bench b;
        const QSize needed = b.page->minimumSizeHint();
        QVERIFY2(needed.width() <= 840 && needed.height() <= 530,
                 qPrintable(QStringLiteral("%1 x %2").arg(needed.width()).arg(needed.height())));
    }

    void singleRead_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("volts");
        QTest::addColumn<QString>("amperes");
        QTest::newRow("C") << QLocale::c() << "220.500"
                           << "220.5000";
        QTest::newRow("ru") << QLocale(QLocale::Russian, QLocale::Russia) << "220,500"
                            << "220,5000";
    }
    void singleRead() {
        QFETCH(QLocale, locale);
        QFETCH(QString, volts);
        QFETCH(QString, amperes);
        QLocale::setDefault(locale);
        Bench b;
        QDateTime now = QDateTime::currentDateTime();
        b.link.setClock([&now] { return now; });

        b.start()->click();
        QCOMPARE(b.port.written, QList<QByteArray>{ReadFrame});
        QVERIFY(!b.start()->isEnabled());
        QVERIFY(b.lamp()->lit());
        QCOMPARE(b.get<QLabel>("StaticTextAllEnquiry")->text(), "1");

        now = now.addMSecs(1047);
        b.port.feed(Reply220());
        QVERIFY(b.start()->isEnabled());
        QVERIFY(!b.lamp()->lit());
        for (const QString& name : b.valueEdits())
            QCOMPARE(b.text(name), CurrentEdits.contains(name) ? amperes : volts);
        QCOMPARE(b.get<QLabel>("StaticTextTimeMeasure")->text(), "1c 47mc");
        QCOMPARE(b.get<QLabel>("StaticTextMax")->text(), "1047mc"); // the whole time
        QCOMPARE(b.port.written.size(), 1);
    }

    void markerShowsInItsEditOnly() {
        Bench b;
        b.start()->click();
        b.port.feed(Reply220(29));
        QCOMPARE(b.text("EditUo"), NoInfoText);
        QCOMPARE(b.text("EditIo"), "220.5000");
        QCOMPARE(b.text("EditUL"), "220.500");
        QVERIFY(!b.decoder.noInfo());
    }

    // A reply whose byte count announces fewer pairs than the page shows: the missing pairs show
    // no information, nothing is read beyond the reply.
    void shortBlockShowsNoInformation() {
        Bench b;
        b.readShortBlock(Hex("43 5C 80 00 3F 00 00 00"));
        QCOMPARE(b.text("EditUa"), "220.500");
        QCOMPARE(b.text("EditUb"), "0.500");
        QCOMPARE(b.text("EditUc"), NoInfoText);
        QCOMPARE(b.text("EditIo"), NoInfoText);
    }

    // A value that comes back bit for bit as it was is not formatted again; whatever else
    // decides its text still shows: a pair missing before, the locale, blanked edits.
    void repeatedValuesShowWhatDecidesTheirText() {
        Bench b;
        b.readShortBlock(Hex("43 5C 80 00 3F 00 00 00")); // the missing pairs read as 0
        QCOMPARE(b.text("EditUc"), NoInfoText);

        const auto read = [&b](const QByteArray& reply) {
            b.start()->click();
            b.port.feed(reply);
        };
        read(Read03Reply(1, Data(Hex("00 00 00 00"))));
        QCOMPARE(b.text("EditUc"), "0.000");
        read(Reply220());
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        read(Reply220());
        QCOMPARE(b.text("EditUa"), "220,500");
        QCOMPARE(b.text("EditIa"), "220,5000");

        b.start()->click(); // no reply: every value is blanked
        b.link.TimerWaitAnsw().fire();
        QVERIFY(b.text("EditUa").isEmpty());
        read(Reply220());
        QCOMPARE(b.text("EditUa"), "220,500");
    }

    // No reply: the button comes back, the lamp turns red, all values go blank (the
    // zero-sequence ones too: left standing they would look current).
    void timeOut() {
        Bench b;
        b.start()->click();
        b.port.feed(Reply220());
        b.start()->click();
        QVERIFY(!b.start()->isEnabled());

        b.link.TimerWaitAnsw().fire();
        QVERIFY(b.start()->isEnabled());
        QVERIFY(!b.lamp()->lit());
        QCOMPARE(b.lamp()->litColour(), QColor(Qt::red));
        QCOMPARE(b.get<QLabel>("StaticTextNoAnsw")->text(), "1");
        for (const QString& name : b.valueEdits())
            QVERIFY2(b.text(name).isEmpty(), qPrintable(name));

        // The next start lights the lamp lime again.
        b.start()->click();
        QVERIFY(b.lamp()->lit());
        QCOMPARE(b.lamp()->litColour(), QColor(Qt::green));
    }

    void badAddressSendsNothing_data() {
        QTest::addColumn<bool>("polling");
        QTest::newRow("single read") << false;
        QTest::newRow("polling") << true;
    }
    void badAddressSendsNothing() {
        QFETCH(bool, polling);
        Bench b;
        b.get<QLineEdit>("Edit1")->setText("abc");
        b.autoBox()->setChecked(polling);
        b.start()->click();

        QCOMPARE(b.messages.entries.size(), 1);
        QCOMPARE(b.messages.entries[0].kind, RecordingMessages::Entry::Error);
        QCOMPARE(b.messages.entries[0].text, NotAnIntegerMessage("abc"));
        QVERIFY(b.port.written.isEmpty());
        QVERIFY(!b.page->autoPolling());
        QCOMPARE(b.start()->text(), Read);
        QVERIFY(b.start()->isEnabled());
        QVERIFY(b.autoBox()->isEnabled());
        QVERIFY(b.get("Edit1")->isEnabled());
        QVERIFY(!b.lamp()->lit());
        QVERIFY(!b.page->TimerAuto().enabled());
    }

    void statisticsReset() {
        Bench b;
        b.start()->click();
        b.link.TimerWaitAnsw().fire();
        QCOMPARE(b.get<QLabel>("StaticTextAllEnquiry")->text(), "1");
        b.get<QPushButton>("ButtonStatClear")->click();
        QCOMPARE(b.get<QLabel>("StaticTextAllEnquiry")->text(), "");
        QCOMPARE(b.get<QLabel>("StaticTextNoAnsw")->text(), "");
        QCOMPARE(b.link.requestCount(), quint16(0));
    }

    // Closing the page with a request outstanding and polling running: the late reply must not
    // reach the page, and no timer of the page is left behind.
    void closingWithRequestOutstanding() {
        Bench b;
        b.startPolling("100");
        QPointer<Timer> timer = &b.page->TimerAuto();
        b.page.reset();
        QVERIFY(timer.isNull());

        b.port.feed(Reply220());
        QVERIFY(!b.link.awaitingReply());
        QCOMPARE(b.link.port().bytesAvailable(), 0);
    }

    // The window may drop the link before its pages: the page must not touch it when it goes.
    // The link's memory is filled with a pattern once the link is gone; the page's end must
    // leave the pattern as it is (and not follow the pointers it would find there).
    void linkGoesFirst() {
        FakeSerialPort port;
        RecordingMessages messages;
        RegisterDecoder decoder;
        alignas(ModbusLink) std::array<unsigned char, sizeof(ModbusLink)> place;
        auto* link = new (place.data()) ModbusLink(port, messages);
        auto page = std::make_unique<MeasurePage>(*link, decoder, messages);
        page->startAutoPolling();
        QVERIFY(page->autoPolling());
        QCOMPARE(port.written.size(), 1);

        link->~ModbusLink();
        place.fill(0xA5);
        page.reset();
        QVERIFY(std::all_of(place.begin(), place.end(), [](unsigned char c) { return c == 0xA5; }));
        QCOMPARE(port.written.size(), 1);
    }
};

QObject* MakeMeasurePageTest() {
    return new MeasurePageTest;
}

#include "test_measurepage.moc"
