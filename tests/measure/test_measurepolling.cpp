// The measurement page's periodic polling on the in-memory port: the period, the ticks and the
// waits for a reply, the stop, and the port lost and found again while polling runs.
#include "measurebench.h"

#include <QSignalSpy>
#include <QTest>

using namespace measuretest;

class MeasurePollingTest : public QObject {
    Q_OBJECT

private slots:
    void pollingPeriod_data() {
        QTest::addColumn<QString>("period");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("ticking");
        QTest::newRow("100") << "100" << 100 << "100" << true;
        // Held to 60000, not cut to its low 16 bits (which would give 4464 ms for 70000).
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
        QVERIFY(b.page->autoPolling());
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
    // (The page's clock is the test's; the period is long so that no tick comes by itself.)
    void shortPeriodHoldsFromTheSend() {
        Bench b;
        const auto sent = [&b] { return b.port.written.size(); };
        Timer& timer = b.page->TimerAuto();
        b.startPolling("10000");
        b.advanceMs(30000); // the last exchange: longer than the period
        timer.fire();       // its tick found the link waiting
        b.port.feed(Reply220());
        QCoreApplication::processEvents();
        QCOMPARE(sent(), 2);
        QVERIFY(timer.enabled());
        QVERIFY(!timer.ticking());

        b.advanceMs(20000); // the held tick falls due meanwhile
        QCOMPARE(sent(), 2);
        b.port.feed(Reply220());
        QCoreApplication::processEvents();
        QCOMPARE(sent(), 3);
        QVERIFY(!timer.ticking());

        b.advanceMs(4000); // well within the period
        b.port.feed(Reply220());
        QCoreApplication::processEvents();
        QCOMPARE(sent(), 3);
        QVERIFY(timer.ticking());
        QCOMPARE(timer.msUntilTick(), 6000); // the rest of the period from the last request
        timer.fire();
        QCOMPARE(sent(), 4);
        QVERIFY(timer.ticking()); // that exchange was short: ticks as usual
        QCOMPARE(timer.msUntilTick(), 10000);
        QCOMPARE(b.port.written.last(), ReadFrame);

        // Stopped while held: the end of the wait sends nothing.
        b.advanceMs(30000);
        timer.fire();
        b.port.feed(Reply220());
        QCoreApplication::processEvents();
        QCOMPARE(sent(), 5);
        QVERIFY(!timer.ticking());
        b.start()->click();
        b.port.feed(Reply220());
        QCoreApplication::processEvents();
        b.advanceMs(20000);
        QCoreApplication::processEvents();
        QCOMPARE(sent(), 5);
        QVERIFY(!timer.enabled());
        QCOMPARE(b.get<QLabel>("StaticTextAllEnquiry")->text(), "5");
    }

    // Stopping leaves the outstanding request to complete; its reply still fills the edits.
    void stopWhileRequestOutstanding() {
        Bench b;
        QSignalSpy exit(b.page.get(), &MeasurePage::exitButtonEnabled);
        b.startPolling("100");
        b.start()->click();

        QVERIFY(!b.page->autoPolling());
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
        QVERIFY(b.page->autoPolling());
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
};

QObject* MakeMeasurePollingTest() {
    return new MeasurePollingTest;
}

#include "test_measurepolling.moc"
