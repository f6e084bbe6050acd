// The scheme and the transformer values, and the indication settings, on the real serial port
// against tarvik-sim: a full save read back and seen in the measured values, a read followed by a
// save that leaves the device's values as they were, a save that stops at a missing reply or at
// a value the device refuses, and the brightness, displayed quantities and setpoints written and
// read back.
#include "indicationpage.h"
#include "listcombo.h"
#include "livewindow.h"
#include "metrologypage.h"
#include "schemegroup.h"
#include "sequencer.h"
#include "setpointedit.h"
#include "settingspage.h"

#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

using namespace tarvik;

namespace {

const QString Written = QStringLiteral("Информация записана ");
constexpr int Hidden = -1;

struct SchemeWindow : LiveWindow {
    QList<int> progress; // the bar's values, Hidden when it went
    int framesSent = 0;

    bool open(const QStringList& options, const char* subPage) {
        if (!start(options)) return false;
        // A missing reply ends sooner; the program waits 3 s.
        link().setDefaultReplyTimeout(1000);
        form->pages()->setCurrentIndex(TForm1::PageSettings);
        settings().PageControlSetAllParam->setCurrentWidget(find(subPage));
        QObject::connect(&settings(), &SettingsPage::progress, [this](int p) { progress << p; });
        QObject::connect(&settings(), &SettingsPage::progressHidden,
                         [this] { progress << Hidden; });
        QObject::connect(&link(), &ModbusLink::frameSent, [this] { ++framesSent; });
        return true;
    }
    SettingsPage& settings() const { return *form->settingsPage(); }
    SchemeGroup& group() const { return *settings().metrologyPage()->schemeGroup(); }
    IndicationPage& indication() const { return *settings().indicationPage(); }
    QProgressBar* bar() const { return form->progressBar(); }
    void click(const char* button) const { find<QPushButton>(button)->click(); }
    void choose(QComboBox* combo, const QString& item) const {
        const int index = combo->findText(item);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    // The scheme group as the user fills it.
    void fill(const QString& scheme, const QString& method, const QString& u1, const QString& u2,
              const QString& i1, const QString& i2) const {
        choose(group().ComboBoxSetSch, scheme);
        choose(group().ComboBoxCurrMeasure, method);
        choose(group().ComboBoxMaxValU, u1);
        group().ComboBoxMaxValU_->setEditText(u2);
        choose(group().ComboBoxMaxValI, i1);
        group().ComboBoxMaxValI_->setEditText(i2);
    }
    QStringList shownScheme() const {
        return {group().ComboBoxSetSch->currentText(),  group().ComboBoxCurrMeasure->currentText(),
                group().ComboBoxMaxValU->currentText(), group().ComboBoxMaxValU_->currentText(),
                group().ComboBoxMaxValI->currentText(), group().ComboBoxMaxValI_->currentText()};
    }
    bool saved() {
        const int boxes = int(messages.texts().count(Written));
        click("BitBtnSaveSchKp");
        return waitFor([&] { return messages.texts().count(Written) > boxes; }, 10000) &&
               waitFor([&] { return !link().awaitingReply(); }, 3000);
    }
    // "Прочитать  ", up to its last reply.
    bool read() {
        bool done = false;
        const auto watch = QObject::connect(&link(), &ModbusLink::replyHandled,
                                            [&](quint8 kind) { done = done || kind == 28; });
        click("BitBtnReadSchKp");
        const bool ok = waitFor([&] { return done; }, 8000);
        QObject::disconnect(watch);
        return ok && !settings().sequencer().TimerSetAuto().enabled();
    }
    // A measurement read on the first page; the value of an edit there as a number, or the text.
    bool measure() {
        form->pages()->setCurrentIndex(TForm1::PageMeasure);
        const quint16 before = link().requestCount();
        click("BitBtnStart");
        return waitFor([&] { return link().requestCount() > before && !link().awaitingReply(); },
                       5000);
    }
    double measured(const char* edit) const { return QString(text(edit)).remove(',').toDouble(); }
};

} // namespace

class SchemeSimTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // A full save with its progress, read back by "Прочитать  ", and the device measuring
    // through the new transformers in the new scheme.
    void saveReadBackAndMeasure() {
        SchemeWindow w;
        QVERIFY2(w.open({"--no-drift"}, "TSSetMetrol"), qPrintable(w.sim.error()));
        w.fill("трехпроводная", "рассчетный", "10000", "100", "300", "5");
        QVERIFY(w.saved());
        QCOMPARE(w.progress, (QList<int>{0, 10, 20, 40, 60, 80, 99, 100, Hidden}));
        QVERIFY(w.bar()->isHidden());
        QVERIFY(w.group().isEnabled());

        w.fill("четырехпроводная", "измерительный", "100", "100", "5", "1");
        QVERIFY(w.read());
        QCOMPARE(w.shownScheme(),
                 (QStringList{"трехпроводная", "рассчетный", "10000", "100", "300.0", "5.0"}));
        const SchemeState& scheme = w.settings().metrologyPage()->scheme();
        QCOMPARE(int(scheme.ThreeWire), 1);
        QCOMPARE(scheme.FullScaleU, 13000.0f);
        QCOMPARE(scheme.FullScaleI, 390.0f);

        QVERIFY(w.measure());
        // The network is 100 V between lines and about 5 A: seen through 10000/100 V and
        // 300/5 A. Without a neutral there are no phase voltages.
        QVERIFY2(qAbs(w.measured("EditUab") - 10000) < 500, qPrintable(w.text("EditUab")));
        QVERIFY2(qAbs(w.measured("EditIa") - 300) < 30, qPrintable(w.text("EditIa")));
        QCOMPARE(w.text("EditUa"), QStringLiteral("нет информ."));
        QCOMPARE(w.messages.texts(), QStringList{Written});
        QCOMPARE(w.link().noAnswerCount(), quint16(0));
    }

    // What "Прочитать  " shows is saved unchanged: the device keeps the same values after any
    // number of read and save rounds.
    void readThenSaveKeepsTheValues() {
        SchemeWindow w;
        QVERIFY2(w.open({"--voltage-transformer", "6000/100", "--current-transformer", "150/5"},
                        "TSSetMetrol"),
                 qPrintable(w.sim.error()));
        const QStringList expected{
            "четырехпроводная", "измерительный", "6000", "100", "150.0", "5.0"};
        for (int round = 0; round < 2; ++round) {
            QVERIFY(w.read());
            QCOMPARE(w.shownScheme(), expected);
            QVERIFY(w.saved());
        }
        QVERIFY(w.read());
        QCOMPARE(w.shownScheme(), expected);
        QCOMPARE(w.settings().metrologyPage()->scheme().FullScaleU, 7800.0f);
        QCOMPARE(w.link().noAnswerCount(), quint16(0));
    }

    // The device does not answer the input voltage (the fourth request): the save stands there,
    // its bar gone, the group usable, nothing more sent; the next click starts it again.
    void missingReplyLeavesTheSaveStanding() {
        SchemeWindow w;
        QVERIFY2(w.open({"--drop-every", "4"}, "TSSetMetrol"), qPrintable(w.sim.error()));
        w.click("BitBtnSaveSchKp");
        QVERIFY(w.waitFor([&] { return w.link().noAnswerCount() == 1; }, 8000));
        QCOMPARE(w.framesSent, 4);
        QVERIFY(w.bar()->isHidden());
        QVERIFY(w.group().isEnabled());
        QTest::qWait(500);
        QCOMPARE(w.framesSent, 4);
        QVERIFY(w.messages.texts().isEmpty());

        // From the scheme again, up to the next request the device leaves unanswered.
        w.click("BitBtnSaveSchKp");
        QVERIFY(w.waitFor([&] { return w.link().noAnswerCount() == 2; }, 8000));
        QCOMPARE(w.framesSent, 8);
        QCOMPARE(w.progress, (QList<int>{0, 10, 20, 40, 0, 10, 20, 40}));
    }

    // The device refuses a secondary voltage of 0: its text in a box (held open while events
    // run), the bar gone, the save ends there.
    void refusedValueStopsTheSave() {
        SchemeWindow w;
        QVERIFY2(w.open({}, "TSSetMetrol"), qPrintable(w.sim.error()));
        w.messages.holdMs = 300;
        // A secondary voltage the simulator holds at most 1000 V of: the device's limit, not the
        // program's.
        w.fill("четырехпроводная", "измерительный", "400", "5000", "5", "5");
        w.click("BitBtnSaveSchKp");
        QVERIFY(w.waitFor([&] { return !w.messages.texts().isEmpty(); }, 8000));
        QTest::qWait(500);
        QCOMPARE(w.messages.texts(),
                 QStringList{"Данные в запросе являются недопустимой величиной"});
        QCOMPARE(w.framesSent, 4);
        QVERIFY(w.bar()->isHidden());
        QVERIFY(w.group().isEnabled());
        QVERIFY(w.read());
        QCOMPARE(w.group().ComboBoxMaxValU->currentText(), QStringLiteral("400"));
        QCOMPARE(w.group().ComboBoxMaxValU_->currentText(), QStringLiteral("100"));
    }

    // The brightness, the three quantities and their setpoints, each written with its button,
    // are what the read-out shows afterwards.
    void indicationWrittenAndReadBack() {
        SchemeWindow w;
        QVERIFY2(w.open({}, "sTabSetInd"), qPrintable(w.sim.error()));
        IndicationPage& page = w.indication();
        w.choose(w.find<QComboBox>("ComboBoxBrightness"), "низкая");
        w.click("BitBtnWriteBrightness");
        QVERIFY(w.waitFor([&] { return w.messages.texts().size() == 1; }, 5000));

        const int quantities[3] = {4, 25, 22}; // Ib, F, Q
        for (int line = 0; line < 3; ++line) {
            ListCombo* param = page.DisplayRows[size_t(line)].param;
            param->setCurrentIndex(quantities[line]);
            emit param->activated(quantities[line]);
        }
        w.click("BitBtnSaveIndParam");
        QVERIFY(w.waitFor([&] { return w.messages.texts().size() == 2; }, 5000));

        SetpointEdit* upper = page.DisplayRows[0].upper;
        upper->Enter();
        upper->setText(QStringLiteral("125"));
        upper->Exit();
        page.DisplayRows[2].lower->setText(QStringLiteral("-100"));
        QVERIFY(w.find("BitBtnSaveUst")->isEnabled());
        w.click("BitBtnSaveUst");
        QVERIFY(w.waitFor([&] { return w.messages.texts().size() == 3; }, 5000));
        QCOMPARE(w.messages.texts(), (QStringList{Written, Written, Written}));

        w.click("IBitBtnMainParam");
        QVERIFY(w.waitFor(
            [&] {
                return !w.text("ITEUstMin02").isEmpty() &&
                       !w.settings().sequencer().TimerSetAuto().enabled();
            },
            8000));
        QCOMPARE(w.find<QComboBox>("ComboBoxBrightness")->currentText(), QStringLiteral("низкая"));
        QStringList shown;
        for (const auto& r : page.DisplayRows)
            shown << r.param->currentText() << r.upper->text() << r.lower->text();
        QCOMPARE(shown, (QStringList{"Ток  Ib", "125", "0", "Частота  F", "100", "0",
                                     "Мощность реактивная суммарная  Q", "120", "-100"}));
        QCOMPARE(w.link().noAnswerCount(), quint16(0));
    }
};

QTEST_MAIN(SchemeSimTest)
#include "test_scheme_sim.moc"
