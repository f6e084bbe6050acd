// The measurement page on the in-memory port: the request on the line, the values shown, single
// reads, periodic polling and the failures of the link as the page sees them.
#include "convert.h"
#include "fakeserialport.h"
#include "frames.h"
#include "lamp.h"
#include "measurepage.h"
#include "modbuslink.h"

#include <QCheckBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tarvik;

namespace {

const QByteArray ReadFrame = Hex("01 03 00 00 00 3E C4 1A");
const QString Read = QStringLiteral("     Читать");
const QString Stop = QStringLiteral("     Стoп"); // Latin o
const QString NoInfoText = QStringLiteral("нет информ.");

// The edits of the currents; every other edit shows three decimals.
const QStringList CurrentEdits{"EditIa", "EditIb", "EditIc", "EditI", "EditIo"};

QByteArray Data(const QByteArray& pair, int markerPair = -1) {
    QByteArray data;
    for (int i = 0; i < 31; ++i)
        data += i == markerPair ? Hex("FF FF FF FF") : pair;
    return data;
}

QByteArray Reply220(int markerPair = -1) {
    return Read03Reply(1, Data(Hex("43 5C 80 00"), markerPair));
}

// The page on a link of its own, as the window builds it.
struct Bench {
    FakeSerialPort port;
    RecordingMessages messages;
    ModbusLink link{port, messages};
    RegisterDecoder decoder;
    std::unique_ptr<MeasurePage> page = std::make_unique<MeasurePage>(link, decoder, messages);

    template <typename T = QWidget> T* get(const QString& name) const {
        T* w = page->findChild<T*>(name);
        if (!w) qFatal("no control %s", qPrintable(name));
        return w;
    }
    QString text(const QString& name) const { return get<QLineEdit>(name)->text(); }
    QPushButton* start() const { return get<QPushButton>("BitBtnStart"); }
    QCheckBox* autoBox() const { return get<QCheckBox>("CheckBoxAuto"); }
    Lamp* lamp() const { return get<Lamp>("ApdStatusLight3"); }
    QStringList valueEdits() const {
        QStringList names;
        for (const auto& v : MeasurePage::MeasuredValues())
            names << QLatin1String(v.edit);
        return names;
    }
    // A measurement request of the page's kind for only the registers `pairs` holds, answered
    // with them: a reply that carries fewer pairs than the page shows (the link takes no reply
    // of fewer registers than its request asked).
    void readShortBlock(const QByteArray& pairs) {
        InquiryRecord r;
        r.Address = 1;
        r.RegisterCount = quint16(pairs.size() / 2);
        r.ExpectedLength = Read03ReplyLength(r.RegisterCount);
        link.SendInquiry(r);
        port.feed(Read03Reply(1, pairs));
    }
    void startPolling(const QString& period) {
        get<QLineEdit>("EditAuto")->setText(period);
        autoBox()->setChecked(true);
        start()->click();
    }
};

} // namespace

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
        QVERIFY(!b.decoder.NoInfo);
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
        QVERIFY(!b.page->AutoPolling);
        QCOMPARE(b.start()->text(), Read);
        QVERIFY(b.start()->isEnabled());
        QVERIFY(b.autoBox()->isEnabled());
        QVERIFY(b.get("Edit1")->isEnabled());
        QVERIFY(!b.lamp()->lit());
        QVERIFY(!b.page->TimerAuto().enabled());
    }

    void pollingPeriod_data() {
        QTest::addColumn<QString>("period");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("ticking");
        QTest::newRow("100") << "100" << 100 << "100" << true;
        // Fault mended: a period above 60000 used to be cut to its low 16 bits (70000 gave
        // 4464 ms, -5 gave 65531 and so 60000).
        QTest::newRow("above 16 bits") << "70000" << 60000 << "60000" << true;
        QTest::newRow("above 60000") << "61000" << 60000 << "60000" << true;
        QTest::newRow("beyond an int") << "99999999999" << 60000 << "60000" << true;
        QTest::newRow("negative is no period") << "-5" << 1000 << "" << true;
        QTest::newRow("zero: no ticks") << "0" << 0 << "0" << false;
        QTest::newRow("not a number keeps the interval") << "abc" << 1000 << "" << true;
    }
    void pollingPeriod() {
        QFETCH(QString, period);
        QFETCH(int, interval);
        QFETCH(QString, shown);
        QFETCH(bool, ticking);
        Bench b;
        QSignalSpy exit(b.page.get(), &MeasurePage::exitButtonEnabled);
        b.startPolling(period);

        QCOMPARE(b.port.written, QList<QByteArray>{ReadFrame});
        QVERIFY(b.page->AutoPolling);
        QCOMPARE(b.start()->text(), Stop);
        QVERIFY(b.start()->isEnabled()); // it stops the polling
        QVERIFY(!b.autoBox()->isEnabled());
        QVERIFY(!b.get("Edit1")->isEnabled());
        QCOMPARE(exit.size(), 1);
        QCOMPARE(exit[0][0].toBool(), false);
        QVERIFY(!b.lamp()->lit());

        QCOMPARE(b.page->TimerAuto().interval(), interval);
        QVERIFY(b.page->TimerAuto().enabled());
        QCOMPARE(b.page->TimerAuto().ticking(), ticking);
        QCOMPARE(b.text("EditAuto"), shown);
    }

    // A tick sends only when no reply is outstanding, and always the measurement request.
    void pollingTicks() {
        Bench b;
        b.startPolling("100");
        b.page->TimerAuto().fire();
        QCOMPARE(b.port.written.size(), 1);
        QVERIFY(b.lamp()->lit());

        b.port.feed(Reply220());
        QVERIFY(!b.lamp()->lit());
        b.page->TimerAuto().fire();
        QCOMPARE(b.port.written.size(), 2);
        QCOMPARE(b.port.written[1], ReadFrame);
        QCOMPARE(b.link.inquiryKind(), Request::Measurement);

        // After a missing reply polling goes on with the next tick.
        b.link.TimerWaitAnsw().fire();
        b.page->TimerAuto().fire();
        QCOMPARE(b.port.written.size(), 3);
        QCOMPARE(b.get<QLabel>("StaticTextAllEnquiry")->text(), "3");
    }

    // A tick that finds the link waiting (a period shorter than an exchange) is not lost: the
    // timer holds instead of ticking in vain, and the request goes out once every page has had
    // the end of the wait, a reply or a time-out, with the lamp lit for it. A wait that no
    // tick found leaves the next request to the next tick; polling stopped meanwhile sends
    // nothing. (The period is long here only so that no real tick comes during the test.)
    void tickDuringWaitSendsWhenTheWaitEnds() {
        Bench b;
        b.startPolling("10000");
        QCOMPARE(b.port.written.size(), 1);
        b.page->TimerAuto().fire();
        QCOMPARE(b.port.written.size(), 1);
        QVERIFY(b.page->TimerAuto().enabled());
        QVERIFY(!b.page->TimerAuto().ticking());

        b.port.feed(Reply220());
        QCOMPARE(b.port.written.size(), 1);
        QVERIFY(!b.lamp()->lit());
        QCoreApplication::processEvents();
        QCOMPARE(b.port.written.size(), 2);
        QCOMPARE(b.port.written[1], ReadFrame);
        QVERIFY(b.page->TimerAuto().ticking());
        QVERIFY(b.lamp()->lit());
        QCOMPARE(b.text("EditUa"), "220.500");

        b.page->TimerAuto().fire();
        b.link.TimerWaitAnsw().fire();
        QCoreApplication::processEvents();
        QCOMPARE(b.port.written.size(), 3);
        QCOMPARE(b.link.noAnswerCount(), quint16(1));

        b.port.feed(Reply220());
        QCoreApplication::processEvents();
        QCOMPARE(b.port.written.size(), 3);
        QVERIFY(b.page->TimerAuto().ticking());

        b.page->TimerAuto().fire();
        QCOMPARE(b.port.written.size(), 4);
        b.page->TimerAuto().fire();
        b.start()->click();
        b.port.feed(Reply220());
        QCoreApplication::processEvents();
        QCOMPARE(b.port.written.size(), 4);
        QVERIFY(!b.page->TimerAuto().ticking());
        QCOMPARE(b.get<QLabel>("StaticTextAllEnquiry")->text(), "4");
    }

    // A period shorter than the last exchange: the timer holds from the send rather than wake
    // for a tick that could only find the link waiting. A wait that outlasts the period ends
    // with the next request at once, as after a tick found during the wait; a reply within the
    // period leaves the rest of it to run, so requests never come closer than the period.
    void shortPeriodHoldsFromTheSend() {
        Bench b;
        const auto sent = [&b] { return b.port.written.size(); };
        b.startPolling("150");
        QTest::qWait(300); // the last exchange: longer than the period
        b.port.feed(Reply220());
        QCoreApplication::processEvents();
        QCOMPARE(sent(), 2);
        QVERIFY(b.page->TimerAuto().enabled());
        QVERIFY(!b.page->TimerAuto().ticking());

        QTest::qWait(200); // the held tick falls due meanwhile
        QCOMPARE(sent(), 2);
        b.port.feed(Reply220());
        QCoreApplication::processEvents();
        QCOMPARE(sent(), 3);
        QVERIFY(!b.page->TimerAuto().ticking());
        QElapsedTimer since;
        since.start();

        b.port.feed(Reply220()); // well within the period
        QCoreApplication::processEvents();
        QCOMPARE(sent(), 3);
        QVERIFY(b.page->TimerAuto().ticking());
        QTRY_COMPARE_WITH_TIMEOUT(sent(), 4, 5000);
        QVERIFY2(since.elapsed() >= 145, qPrintable(QString::number(since.elapsed())));
        QVERIFY(b.page->TimerAuto().ticking()); // that exchange was short: ticks as usual
        QCOMPARE(b.port.written.last(), ReadFrame);

        // Stopped while held: the end of the wait sends nothing.
        QTest::qWait(300);
        b.port.feed(Reply220());
        QCoreApplication::processEvents();
        QCOMPARE(sent(), 5);
        QVERIFY(!b.page->TimerAuto().ticking());
        b.start()->click();
        b.port.feed(Reply220());
        QCoreApplication::processEvents();
        QTest::qWait(200);
        QCOMPARE(sent(), 5);
        QVERIFY(!b.page->TimerAuto().enabled());
        QCOMPARE(b.get<QLabel>("StaticTextAllEnquiry")->text(), "5");
    }

    // Stopping leaves the outstanding request to complete; its reply still fills the edits.
    void stopWhileRequestOutstanding() {
        Bench b;
        QSignalSpy exit(b.page.get(), &MeasurePage::exitButtonEnabled);
        b.startPolling("100");
        b.start()->click();

        QVERIFY(!b.page->AutoPolling);
        QCOMPARE(b.start()->text(), Read);
        QVERIFY(!b.autoBox()->isChecked());
        QVERIFY(b.autoBox()->isEnabled());
        QVERIFY(b.get("Edit1")->isEnabled());
        QVERIFY(!b.page->TimerAuto().enabled());
        QVERIFY(!b.lamp()->lit());
        QCOMPARE(exit.size(), 2);
        QCOMPARE(exit[1][0].toBool(), true);

        b.port.feed(Reply220());
        QCOMPARE(b.text("EditUa"), "220.500");
        b.page->TimerAuto().fire();
        QCOMPARE(b.port.written.size(), 1);
    }

    // A request of another page while the box is ticked but polling was not started leaves the
    // page idle: no timer armed, the logical number still editable.
    void otherRequestsDoNotStartPolling() {
        Bench b;
        b.autoBox()->setChecked(true);
        InquiryRecord r;
        r.Address = 1;
        r.StartRegister = 512;
        r.RegisterCount = 1;
        r.ExpectedLength = 7;
        r.Kind = Request::DevicePresence;
        b.link.SendInquiry(r);
        QVERIFY(b.get("Edit1")->isEnabled());
        QVERIFY(!b.page->TimerAuto().enabled());
        b.page->TimerAuto().fire();
        QCOMPARE(b.port.written.size(), 1);
    }

    // The port cannot be opened: nothing is sent, the read button comes back, and the lamp is
    // not left lit as if the line worked.
    void portNotReady() {
        Bench b;
        b.port.unusable = true;
        b.start()->click();
        QVERIFY(b.port.written.isEmpty());
        QVERIFY(b.start()->isEnabled());
        QVERIFY(!b.lamp()->lit());
        QVERIFY(!b.link.awaitingReply());
        QCOMPARE(b.messages.entries.size(), 1);
    }

    // The adapter goes while polling, whether the loss shows at a tick's send or at the
    // time-out's flush: one message, the values emptied, and the polling waits for the port
    // (tried once a second, no message each time) instead of stopping; when the port opens again
    // the polling goes on by itself.
    void portLostWhilePolling_data() {
        QTest::addColumn<bool>("requestOutstanding");
        QTest::newRow("found by the next tick") << false;
        QTest::newRow("found by the time-out") << true;
    }
    void portLostWhilePolling() {
        QFETCH(bool, requestOutstanding);
        Bench b;
        b.startPolling("100");
        if (!requestOutstanding) b.port.feed(Reply220());
        b.port.unusable = true;
        if (requestOutstanding)
            b.link.TimerWaitAnsw().fire();
        else
            b.page->TimerAuto().fire();
        QCOMPARE(
            b.messages.texts(),
            QStringList{QStringLiteral(
                "Ошибка при чтении номера порта: COM 1 (/dev/fake1) — устройство не найдено")});
        QVERIFY(b.page->AutoPolling);
        QVERIFY(b.page->waitingForPort());
        QCOMPARE(b.start()->text(), Stop);
        QVERIFY(!b.page->TimerAuto().enabled());
        QCOMPARE(b.text("EditUa"), "");
        const qsizetype sent = b.port.written.size();
        for (int i = 0; i < 5; ++i)
            b.page->PortRetry().fire();
        QCOMPARE(b.port.written.size(), sent);
        QCOMPARE(b.messages.entries.size(), 1);

        b.port.unusable = false;
        b.page->PortRetry().fire();
        QVERIFY(!b.page->waitingForPort());
        QCOMPARE(b.port.written.size(), sent + 1);
        b.port.feed(Reply220());
        QCOMPARE(b.text("EditUa"), "220.500");
        QVERIFY(b.page->TimerAuto().enabled());
        QCOMPARE(b.messages.entries.size(), 1);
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
    void linkGoesFirst() {
        FakeSerialPort port;
        RecordingMessages messages;
        RegisterDecoder decoder;
        auto link = std::make_unique<ModbusLink>(port, messages);
        auto page = std::make_unique<MeasurePage>(*link, decoder, messages);
        page->findChild<QCheckBox*>("CheckBoxAuto")->setChecked(true);
        page->BitBtnStartClick();
        link.reset();
        page.reset();
    }
};

QObject* MakeMeasurePageTest() {
    return new MeasurePageTest;
}

#include "test_measurepage.moc"
