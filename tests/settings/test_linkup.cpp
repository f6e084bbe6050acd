// The link-up on the in-memory port with TimerSetAuto driven by hand: its states, a silent
// device, the failures that end it, the page changes that stop it, the store command, and the
// transformer values it shows.
#include "linkup.h"
#include "schemegroup.h"
#include "settingsbench.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <bit>

namespace tarvik {

namespace {

const QString Start = QStringLiteral("   Старт");
const QString Stop = QStringLiteral("   Стоп");
const QByteArray SchemeRead = WithCrc(Hex("01 03 02 10 00 01"));
const QByteArray RatiosRead = WithCrc(Hex("01 03 08 00 00 08"));
const QByteArray PollRead = Hex("01 03 00 00 00 3E C4 1A");

// Transformer values as a device keeps them: primary values 1.3 x nominal.
QByteArray Ratios(float u1 = 130, float u2 = 100, float i1 = 6.5f, float i2 = 5) {
    QByteArray out;
    for (float f : {u1, u2, i1, i2}) {
        const quint32 bits = std::bit_cast<quint32>(f);
        out += Words({int(bits >> 16), int(bits & 0xFFFF)});
    }
    return out;
}

enum class State { Idle, Starting, Running, Polling };

struct LinkUpBench : SettingsBench {
    LinkUpBench() { showSubPage("TSSetMetrol"); }
    QPushButton* button() const { return find<QPushButton>("BitBtnSetNet"); }
    QWidget* calibrationPages() const { return find("PageControl2or3Elem"); }
    const SchemeState& scheme() const { return page().metrologyPage()->scheme(); }

    void checkState(State s) const {
        const bool locked = s != State::Idle;
        QCOMPARE(button()->text(), s == State::Idle || s == State::Starting ? Start : Stop);
        QCOMPARE(sequencer().linkUpRunning(), s == State::Running || s == State::Polling);
        QTabWidget* inner = page().PageControlSetAllParam;
        QCOMPARE(inner->isTabEnabled(inner->indexOf(find("TSSetParam"))), !locked);
        QCOMPARE(form->pages()->isTabEnabled(TForm1::PageMeasure), !locked);
        QCOMPARE(form->pages()->isTabEnabled(TForm1::PageExtDev), !locked);
        QCOMPARE(form->exitButton()->isEnabled(), !locked);
        QCOMPARE(find("BitBtnSeveSetInfo")->isEnabled(), locked);
        QCOMPARE(find("GroupBoxNetSchKp")->isEnabled(), s == State::Idle || s == State::Starting);
        QCOMPARE(!calibrationPages()->isHidden(), s == State::Polling);
    }
    // From idle to polling with the device answering.
    void startPolling(int scheme = 0) {
        button()->click();
        answer(Words({scheme}));
        tick();
        answer(Ratios());
    }
    void answerPoll() { answer(QByteArray(124, '\0')); }
};

} // namespace

class LinkUpTest : public QObject {
    Q_OBJECT

private slots:
    void states() {
        LinkUpBench b;
        b.checkState(State::Idle);
        b.button()->click();
        QCOMPARE(b.last(), SchemeRead);
        b.checkState(State::Starting);
        b.answer(Words({0}));
        b.checkState(State::Running);
        QVERIFY(b.tick());
        QCOMPARE(b.last(), RatiosRead);
        b.answer(Ratios());
        b.checkState(State::Polling);
        QSignalSpy values(&b.page().calibration(), &CalibrationState::calibrationValues);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(b.tick());
            QCOMPARE(b.last(), PollRead);
            b.answerPoll();
        }
        QCOMPARE(values.count(), 3);
        b.button()->click();
        b.checkState(State::Idle);
        QVERIFY(!b.sequencer().TimerSetAuto().enabled());
        QCOMPARE(b.sequencer().TimerSetAuto().interval(), 1000);
        QVERIFY(b.messages.texts().isEmpty());
    }

    // The scheme and the transformer values as the device reports them: the calibration tab of
    // the scheme, nominal values shown (1/1.3 of what the device keeps), full scale kept.
    void schemeAndTransformerValues_data() {
        QTest::addColumn<int>("scheme");
        QTest::addColumn<float>("u1");
        QTest::addColumn<QString>("schemeText");
        QTest::addColumn<QString>("voltage");
        QTest::addColumn<QString>("current");
        QTest::addColumn<double>("totalPower");
        QTest::newRow("four-wire 100 V / 5 A") << 0 << 130.0f << "четырехпроводная"
                                               << "100"
                                               << "5.0" << 3 * 130 * 6.5 / 1.3;
        QTest::newRow("three-wire 10 kV snapped") << 1 << 13010.0f << "трехпроводная"
                                                  << "10000"
                                                  << "5.0" << 13010 * 6.5 / 1.3 * 1.7321;
    }
    void schemeAndTransformerValues() {
        QFETCH(int, scheme);
        QFETCH(float, u1);
        QFETCH(QString, schemeText);
        QFETCH(QString, voltage);
        QFETCH(QString, current);
        QFETCH(double, totalPower);
        LinkUpBench b;
        b.button()->click();
        b.answer(Words({scheme}));
        b.tick();
        b.answer(Ratios(u1));
        SchemeGroup* group = b.page().metrologyPage()->schemeGroup();
        QCOMPARE(group->ComboBoxSetSch->currentText(), schemeText);
        QCOMPARE(int(b.scheme().ThreeWire), scheme);
        QCOMPARE(group->ComboBoxMaxValU->currentText(), voltage);
        QCOMPARE(group->ComboBoxMaxValU_->currentText(), QStringLiteral("100"));
        QCOMPARE(group->ComboBoxMaxValI->currentText(), current);
        QCOMPARE(group->ComboBoxMaxValI_->currentText(), QStringLiteral("5.0"));
        QCOMPARE(b.scheme().FullScaleU, u1);
        QCOMPARE(b.scheme().FullScaleULine, u1);
        QCOMPARE(b.scheme().FullScaleI, 6.5f);
        QVERIFY2(qAbs(b.scheme().FullScalePTotal - totalPower) < 0.5,
                 qPrintable(QString::number(b.scheme().FullScalePTotal)));
        auto* pages = b.find<QTabWidget>("PageControl2or3Elem");
        QCOMPARE(pages->isTabVisible(pages->indexOf(b.find("TabSheet4"))), scheme != 0);
        QCOMPARE(pages->isTabVisible(pages->indexOf(b.find("TabSheet3"))), scheme == 0);
    }

    // No answer to the first request: one request, the link-up stays starting; a click sends it
    // again.
    void silentDeviceAtTheStart() {
        LinkUpBench b;
        b.button()->click();
        for (int i = 0; i < 3; ++i)
            QVERIFY(!b.tick());
        b.timeOut();
        QVERIFY(!b.tick());
        QCOMPARE(b.port.written.size(), 1);
        b.checkState(State::Starting);
        b.button()->click();
        QCOMPARE(b.port.written.size(), 2);
        QCOMPARE(b.last(), SchemeRead);
        b.checkState(State::Starting);
    }

    // The device goes silent while polled: ten time-outs in a row end the link-up, and the page
    // is idle again, pages and buttons given back.
    void tenTimeOutsEndIt() {
        LinkUpBench b;
        b.startPolling();
        for (int i = 0; i < 10; ++i) {
            QVERIFY(b.tick());
            QCOMPARE(b.last(), PollRead);
            b.timeOut();
        }
        QCOMPARE(int(b.sequencer().stepFailures()), 10);
        QVERIFY(!b.tick());
        b.checkState(State::Idle);
        QCOMPARE(int(b.sequencer().stepFailures()), 0);
        QVERIFY(!b.sequencer().TimerSetAuto().enabled());
    }

    // A valid reply between nine failures and the tenth starts the count again.
    void validReplyAfterNineFailures() {
        LinkUpBench b;
        b.startPolling();
        for (int i = 0; i < 9; ++i) {
            b.tick();
            b.timeOut();
        }
        b.tick();
        b.answerPoll();
        QCOMPARE(int(b.sequencer().stepFailures()), 0);
        for (int i = 0; i < 9; ++i) {
            QVERIFY(b.tick());
            b.timeOut();
        }
        QVERIFY(b.tick());
        b.checkState(State::Polling);
    }

    // No request leaves while a poll is unanswered.
    void noRequestWhilePollAwaited() {
        LinkUpBench b;
        b.startPolling();
        QVERIFY(b.tick());
        const qsizetype sent = b.port.written.size();
        for (int i = 0; i < 5; ++i)
            QVERIFY(!b.tick());
        QCOMPARE(b.port.written.size(), sent);
        b.answerPoll();
        QVERIFY(b.tick());
    }

    // Another sub-page, or another main page, stops a running link-up.
    void pageChangesStopIt_data() {
        QTest::addColumn<QString>("subPage"); // empty: the main page "Информационный канал"
        QTest::newRow("indication") << "sTabSetInd";
        QTest::newRow("current outputs") << "TSSetCurrent";
        QTest::newRow("information channel") << "";
    }
    void pageChangesStopIt() {
        QFETCH(QString, subPage);
        LinkUpBench b;
        b.startPolling();
        if (subPage.isEmpty())
            b.form->pages()->setCurrentIndex(TForm1::PageInfoChan);
        else
            b.showSubPage(qPrintable(subPage));
        b.checkState(State::Idle);
        QVERIFY(!b.tick());
    }

    // "Сохранить изменения:" sends one write of 0 to 767 at the next tick, which switches the
    // timer off; the reply switches it on and the polling goes on.
    void storeCommand() {
        LinkUpBench b;
        b.startPolling();
        b.click("BitBtnSeveSetInfo");
        QVERIFY(b.page().calibration().calibrationBusy());
        QCOMPARE(b.link().TimerWaitAnsw().interval(), 5000);
        QVERIFY(b.tick());
        QCOMPARE(b.last(), WithCrc(Hex("01 06 02 FF 00 00")));
        QVERIFY(!b.sequencer().TimerSetAuto().enabled());
        b.acknowledge06();
        QVERIFY(!b.page().calibration().calibrationBusy());
        QVERIFY(b.sequencer().TimerSetAuto().enabled());
        QVERIFY(b.tick());
        QCOMPARE(b.last(), PollRead);
        const auto stores = std::count_if(b.port.written.begin(), b.port.written.end(),
                                          [](const QByteArray& f) { return f.at(1) == 0x06; });
        QCOMPARE(stores, 1);
        QVERIFY(b.messages.texts().isEmpty());
    }

    // The device refuses a step: its text, and the polling takes over again.
    void deviceRefusesAStep() {
        LinkUpBench b;
        b.button()->click();
        b.answer(Words({0}));
        b.tick();
        b.port.feed(Hex("01 83 02 C0 F1"));
        QCOMPARE(b.messages.texts(), QStringList{"Адрес данных указанный в запросе недоступен"});
        QCOMPARE(b.sequencer().nextStep(), &b.sequencer().steps().MetrologyPollStep);
        QVERIFY(b.tick());
        QCOMPARE(b.last(), PollRead);
    }

    // The port goes while polling: one message, and the link-up ends instead of ticking into
    // the port message again and again.
    void portLostWhilePolling() {
        LinkUpBench b;
        b.startPolling();
        b.port.unusable = true;
        QVERIFY(!b.tick());
        b.checkState(State::Idle);
        QVERIFY(!b.tick());
        QCOMPARE(b.messages.texts(),
                 QStringList{
                     "Ошибка при чтении номера порта: COM 1 (/dev/fake1) — устройство не найдено"});
    }

    // A start that sends nothing locks nothing.
    void startWithoutAPort() {
        LinkUpBench b;
        b.port.unusable = true;
        b.button()->click();
        b.checkState(State::Idle);
        QCOMPARE(b.messages.texts().size(), 1);
    }
};

QObject* MakeLinkUpTest() {
    return new LinkUpTest;
}

} // namespace tarvik

#include "test_linkup.moc"
