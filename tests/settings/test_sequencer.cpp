// The sequencer on the in-memory port: how each step goes out, the pace of the ticks, no request
// while one is awaited, the failures that end a sequence, and the exchange lights.
#include "fakeserialport.h"
#include "frames.h"
#include "lamp.h"
#include "modbuslink.h"
#include "sequencer.h"

#include <QSignalSpy>
#include <QTest>

namespace tarvik {

namespace {

struct Bench {
    FakeSerialPort port;
    RecordingMessages messages;
    ModbusLink link{port, messages};
    Sequencer sequencer{link};
    QWidget panel;
    Lamp* light1 = new Lamp(&panel);
    Lamp* light2 = new Lamp(&panel);

    Bench() {
        link.setAddressText([] { return QStringLiteral("1"); });
        sequencer.setExchangeLights(light1, light2);
        panel.show();
    }
    StepRecords& steps() { return sequencer.steps(); }
    // A tick of TimerSetAuto; true when it wrote a frame.
    bool tick() {
        const qsizetype before = port.written.size();
        sequencer.TimerSetAuto().fire();
        return port.written.size() > before;
    }
    void answerPoll() { port.feed(Read03Reply(1, QByteArray(124, '\0'))); }
    void timeOut() { link.TimerWaitAnswTimer(); }
};

} // namespace

class SequencerTest : public QObject {
    Q_OBJECT

private slots:
    // Reads go out with function 03 and the lime light, writes with 06 or 16 and the blue one;
    // a store command switches the timer off before it is sent.
    void stepGoesOutByItsKind_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("timerOn");
        const QColor lime(0, 255, 0), blue(0, 0, 255);
        QTest::newRow("metrology poll") << 32 << Hex("01 03 00 00 00 3E C4 1A") << lime << true;
        QTest::newRow("calibration value")
            << 14 << WithCrc(Hex("01 10 07 00 00 02 04 42 C8 00 00")) << blue << true;
        QTest::newRow("current-output write")
            << 36 << WithCrc(Hex("01 06 02 FE 00 01")) << blue << true;
        QTest::newRow("store command") << 40 << WithCrc(Hex("01 06 02 FF 00 00")) << blue << false;
    }
    void stepGoesOutByItsKind() {
        QFETCH(int, kind);
        QFETCH(QByteArray, frame);
        QFETCH(QColor, colour);
        QFETCH(bool, timerOn);
        Bench b;
        InquiryRecord step = b.steps().MetrologyPollStep;
        if (kind != 32) {
            step = InquiryRecord{};
            step.Address = 1;
            step.RegisterCount = 2;
            step.Kind = Request(kind);
            step.StartRegister = kind == 14 ? 1792 : kind == 36 ? 766 : 767;
            step.Value16 = kind == 36 ? 1 : 0;
            step.Value32 = 0x42C80000; // 100.0
        }
        b.sequencer.setNextStep(step);
        b.sequencer.TimerSetAuto().setEnabled(true);
        QVERIFY(b.tick());
        QCOMPARE(b.port.lastWritten().toHex(' '), frame.toHex(' '));
        QCOMPARE(int(b.link.inquiryKind()), kind);
        for (Lamp* light : {b.light1, b.light2}) {
            QVERIFY(light->isVisible());
            QVERIFY(light->lit());
            QCOMPARE(light->litColour(), colour);
        }
        QCOMPARE(b.sequencer.TimerSetAuto().enabled(), timerOn);
    }

    // 500 ms before the first wait, 1000 ms each tick; a one-off interval holds for one wait.
    void intervals() {
        Bench b;
        Timer& t = b.sequencer.TimerSetAuto();
        QCOMPARE(t.interval(), 500);
        QVERIFY(!t.enabled());
        b.sequencer.setNextStep(b.steps().MetrologyPollStep);
        t.setEnabled(true);
        b.tick();
        QCOMPARE(t.interval(), 1000);
        for (int oneOff : {2000, 3000}) {
            b.answerPoll();
            t.setInterval(oneOff);
            QCOMPARE(t.interval(), oneOff);
            b.tick();
            QCOMPARE(t.interval(), 1000);
        }
    }

    // A tick that finds a reply awaited sends nothing and leaves the step; the step goes again
    // at the first tick after the time-out.
    void noRequestWhileOneIsAwaited() {
        Bench b;
        b.sequencer.setNextStep(b.steps().MetrologyPollStep);
        QVERIFY(b.tick());
        for (int i = 0; i < 3; ++i)
            QVERIFY(!b.tick());
        QCOMPARE(b.sequencer.nextStep(), &b.steps().MetrologyPollStep);
        QCOMPARE(b.port.written.size(), 1);
        b.timeOut();
        QVERIFY(b.tick());
        QCOMPARE(b.port.written.size(), 2);
        QCOMPARE(b.port.written[0], b.port.written[1]);
    }

    void noStepNoRequest() {
        Bench b;
        QVERIFY(!b.tick());
    }

    // A damaged reply and a time-out each count once per running sequence.
    void failuresCountByTheRunningSequences_data() {
        QTest::addColumn<bool>("linkUp");
        QTest::addColumn<bool>("currentOutputs");
        QTest::addColumn<int>("perFailure");
        QTest::newRow("none: the read-out") << false << false << 0;
        QTest::newRow("link-up") << true << false << 1;
        QTest::newRow("current outputs") << false << true << 1;
        QTest::newRow("both") << true << true << 2;
    }
    void failuresCountByTheRunningSequences() {
        QFETCH(bool, linkUp);
        QFETCH(bool, currentOutputs);
        QFETCH(int, perFailure);
        Bench b;
        b.sequencer.setLinkUpRunning(linkUp);
        b.sequencer.setCurrentOutputsRunning(currentOutputs);
        b.sequencer.setNextStep(b.steps().MetrologyPollStep);
        b.tick();
        QByteArray damaged = Read03Reply(1, QByteArray(124, '\0'));
        damaged[10] = char(damaged[10] ^ 1);
        b.port.feed(damaged);
        QCOMPARE(int(b.sequencer.stepFailures()), perFailure);
        b.timeOut();
        QCOMPARE(int(b.sequencer.stepFailures()), 2 * perFailure);
    }

    // Ten failures in a row: the next tick sends nothing and says so; a valid reply after nine
    // starts the count again.
    void tenFailuresEndTheSequence() {
        Bench b;
        QSignalSpy exceeded(&b.sequencer, &Sequencer::failuresExceeded);
        b.sequencer.setLinkUpRunning(true);
        b.sequencer.setNextStep(b.steps().MetrologyPollStep);
        for (int i = 0; i < 9; ++i) {
            QVERIFY(b.tick());
            b.timeOut();
        }
        QCOMPARE(int(b.sequencer.stepFailures()), 9);
        QVERIFY(b.tick());
        b.answerPoll();
        QCOMPARE(int(b.sequencer.stepFailures()), 0);
        for (int i = 0; i < 10; ++i) {
            QVERIFY(b.tick());
            b.timeOut();
        }
        QCOMPARE(exceeded.count(), 0);
        QVERIFY(!b.tick());
        QCOMPARE(exceeded.count(), 1);
    }

    // Lit while a request is out; the handled reply hides both, a device exception only the
    // link-up's light.
    void exchangeLights() {
        Bench b;
        QVERIFY(b.light1->isHidden() && b.light2->isHidden());
        b.sequencer.setNextStep(b.steps().MetrologyPollStep);
        b.tick();
        b.answerPoll();
        QVERIFY(b.light1->isHidden() && b.light2->isHidden());
        QVERIFY(!b.light1->lit());
        b.tick();
        b.port.feed(Hex("01 83 02 C0 F1"));
        QVERIFY(b.light1->isHidden());
        QVERIFY(b.light2->isVisible());
    }

    // The port cannot be used: the timer stops before the port message, so no tick opens it
    // again.
    void refusedSendStopsTheTimer() {
        Bench b;
        b.sequencer.setNextStep(b.steps().MetrologyPollStep);
        b.sequencer.TimerSetAuto().setEnabled(true);
        b.port.unusable = true;
        QVERIFY(!b.tick());
        QVERIFY(!b.sequencer.TimerSetAuto().enabled());
        QCOMPARE(b.messages.texts(),
                 QStringList{
                     "Ошибка при чтении номера порта: COM 1 (/dev/fake1) — устройство не найдено"});
    }
};

QObject* MakeSequencerTest() {
    return new SequencerTest;
}

} // namespace tarvik

#include "test_sequencer.moc"
