// The window on a live transducer, on the real serial port against tarvik-sim: no write of
// values nobody read or chose goes out without a question, a change of logical number makes
// what was read unread again, the clearing of the energy asks first and names the device, and
// values that no longer belong to the device addressed are not shown as if they did.
#include "calibrationstate.h"
#include "clockpage.h"
#include "energypage.h"
#include "indicationpage.h"
#include "livewindow.h"
#include "metrologypage.h"
#include "schemegroup.h"
#include "settingspage.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <functional>

using namespace tarvik;

namespace {

const QString Written = QStringLiteral("Информация записана ");

// The window with every page shown, counting the frames it puts on the line.
struct DeviceWindow : LiveWindow {
    int framesSent = 0;

    bool open(const QStringList& options = {}) {
        moreSettings = QStringLiteral("[Вид]\nВсеСтраницы = 1\n");
        if (!start(options)) return false;
        link().setDefaultReplyTimeout(1000);
        QObject::connect(&link(), &ModbusLink::frameSent, [this] { ++framesSent; });
        return true;
    }
    template <typename T = QWidget> T* find(const char* name) const {
        T* w = LiveWindow::find<T>(name);
        if (!w) qFatal("no control %s", name);
        return w;
    }
    SettingsPage& settings() const { return *form->settingsPage(); }
    SchemeGroup& scheme() const { return *settings().metrologyPage()->schemeGroup(); }
    void showSettings(const char* subPage) const {
        form->pages()->setCurrentIndex(TForm1::PageSettings);
        settings().PageControlSetAllParam->setCurrentWidget(find(subPage));
    }
    void click(const char* button) const { find<QPushButton>(button)->click(); }
    bool settled(int timeoutMs = 5000) {
        return waitFor([this] { return !link().awaitingReply(); }, timeoutMs);
    }
    // "Прочитать  " of the scheme group, up to its last reply.
    bool readScheme() {
        bool done = false;
        const auto watch = QObject::connect(&link(), &ModbusLink::replyHandled,
                                            [&](quint8 kind) { done = done || kind == 28; });
        click("BitBtnReadSchKp");
        const bool ok = waitFor([&] { return done; }, 8000);
        QObject::disconnect(watch);
        return ok;
    }
    QString shown(QComboBox* box) const { return box->currentText(); }
    // The logical number typed on the settings page, as the user types it.
    void typeAddress(const QString& number) const {
        auto* edit = find<QLineEdit>("Edit2");
        edit->selectAll();
        edit->setText(number);
    }
};

using Setup = std::function<void(DeviceWindow&)>;

} // namespace

Q_DECLARE_METATYPE(Setup)

class LiveDeviceSimTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // Each write of the window tried first thing after the start, when the controls hold the
    // program's own values: a question that lists them with "не прочитано", and with "Отмена"
    // nothing reaches the device.
    void firstWriteAsks_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<Setup>("write");
        QTest::addColumn<QString>("listed");

        QTest::newRow("scheme and transformers") << QStringList{} << Setup([](DeviceWindow& w) {
            w.showSettings("TSSetMetrol");
            w.click("BitBtnSaveSchKp");
        }) << "Схема подключения: трехпроводная (в приборе: не прочитано)";
        QTest::newRow("quantities of the display") << QStringList{} << Setup([](DeviceWindow& w) {
            w.showSettings("sTabSetInd");
            w.settings().indicationPage()->BitBtnSaveIndParamClick();
        }) << "Строка 1: ";
        QTest::newRow("setpoints after the external-devices page put their defaults")
            << QStringList{} << Setup([](DeviceWindow& w) {
                   w.form->pages()->setCurrentIndex(TForm1::PageExtDev);
                   w.showSettings("sTabSetInd");
                   w.settings().indicationPage()->BitBtnSaveUstClick();
               })
            << "Строка 1: уставка превышения, %: ";
        QTest::newRow("external indicator")
            << QStringList{"--indicator"} << Setup([](DeviceWindow& w) {
                   w.form->pages()->setCurrentIndex(TForm1::PageExtDev);
                   w.click("BitBtnSave");
               })
            << "Схема подключения: четырехпроводная (в приборе: не прочитано)";
        QTest::newRow("pulse output") << QStringList{} << Setup([](DeviceWindow& w) {
            w.showSettings("TSSetTime");
            w.click("sBitBtnSaveImpuls");
        }) << "Режим импульсного выхода: Выключен (в приборе: не прочитано)";
        QTest::newRow("clock") << QStringList{} << Setup([](DeviceWindow& w) {
            w.showSettings("TSSetTime");
            w.click("sBitBtnWriteTime");
        }) << " 00:00:00 (в приборе: не прочитано)";
    }
    void firstWriteAsks() {
        QFETCH(QStringList, options);
        QFETCH(Setup, write);
        QFETCH(QString, listed);
        DeviceWindow w;
        QVERIFY2(w.open(options), qPrintable(w.sim.error()));
        w.messages.answer = false;
        const int before = w.framesSent;
        write(w);
        QCOMPARE(w.messages.questions.size(), 1);
        QVERIFY2(w.messages.questions.first().contains(listed),
                 qPrintable(w.messages.questions.first()));
        QVERIFY(!w.link().awaitingReply());
        QTest::qWait(300); // a chain that would have gone on at its next tick
        QCOMPARE(w.framesSent, before);
    }

    // "Записать  " of the scheme group right after the start: refused, the device keeps its
    // four-wire scheme and its transformers. Read first, the same click writes the device's
    // own values back without a question.
    void schemeSaveWritesOnlyWhatWasReadOrChosen() {
        DeviceWindow w;
        QVERIFY2(w.open({"--no-drift", "--voltage-transformer", "10000/100"}),
                 qPrintable(w.sim.error()));
        w.showSettings("TSSetMetrol");
        w.messages.answer = false;
        w.click("BitBtnSaveSchKp");
        QCOMPARE(w.messages.questions.size(), 1);
        QVERIFY(w.readScheme());
        QCOMPARE(w.shown(w.scheme().ComboBoxSetSch), QStringLiteral("четырехпроводная"));
        QCOMPARE(w.shown(w.scheme().ComboBoxMaxValU), QStringLiteral("10000"));

        const int boxes = int(w.messages.texts().count(Written));
        w.click("BitBtnSaveSchKp");
        QVERIFY(w.waitFor([&] { return w.messages.texts().count(Written) > boxes; }, 10000));
        QCOMPARE(w.messages.questions.size(), 1);
        QVERIFY(w.settled());
        QVERIFY(w.readScheme());
        QCOMPARE(w.shown(w.scheme().ComboBoxSetSch), QStringLiteral("четырехпроводная"));
        QCOMPARE(w.shown(w.scheme().ComboBoxMaxValU), QStringLiteral("10000"));
    }

    // What was read from one logical number is not written to another without a question: the
    // scheme group goes back to the program's values, the read-out's values go.
    void anotherLogicalNumberMakesWhatWasReadUnread() {
        DeviceWindow w;
        QVERIFY2(w.open({"--three-wire", "--voltage-transformer", "6000/100"}),
                 qPrintable(w.sim.error()));
        w.showSettings("TSSetMetrol");
        QVERIFY(w.readScheme());
        QCOMPARE(w.shown(w.scheme().ComboBoxMaxValU), QStringLiteral("6000"));
        w.typeAddress(QStringLiteral("2"));
        QCOMPARE(w.shown(w.scheme().ComboBoxMaxValU), QStringLiteral("100"));
        w.typeAddress(QStringLiteral("1"));
        w.messages.answer = false;
        const int before = w.framesSent;
        w.click("BitBtnSaveSchKp");
        QCOMPARE(w.messages.questions.size(), 1);
        QVERIFY2(w.messages.questions.first().contains(
                     QStringLiteral("Первичное напряжение, В: 100 (в приборе: не прочитано)")),
                 qPrintable(w.messages.questions.first()));
        QCOMPARE(w.framesSent, before);

        // The read-out of the first sub-page: its values go with the logical number.
        w.showSettings("TSSetParam");
        w.click("BitBtnMainParam");
        QVERIFY(w.waitFor([&] { return !w.text("EditNumDev").isEmpty(); }, 8000));
        QVERIFY(w.settled());
        w.typeAddress(QStringLiteral("3"));
        QVERIFY(w.text("EditNumDev").isEmpty());
        QVERIFY(w.find<QLabel>("StaticTextVersPrg")->text().isEmpty());
        QVERIFY(!w.find("sComboBoxStatComB")->isEnabled());
    }

    // The clearing of the energy names the device, read-out's device number included, and
    // says what is lost; "Отмена" sends nothing, and the device's clearing time stays.
    // A write pressed again while its reply is awaited sends nothing more: its button waits for
    // the reply, and one frame goes out.
    void secondPressWhileAwaited_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("clock") << "sBitBtnWriteTime";
        QTest::newRow("pulse output") << "sBitBtnSaveImpuls";
        QTest::newRow("clearing the energy") << "sBitBtnEnClear";
    }
    void secondPressWhileAwaited() {
        QFETCH(QString, button);
        DeviceWindow w;
        QVERIFY2(w.open(), qPrintable(w.sim.error()));
        w.form->pages()->setCurrentIndex(button == "sBitBtnEnClear" ? TForm1::PageEnergy
                                                                      : TForm1::PageSettings);
        if (button != "sBitBtnEnClear") w.showSettings("TSSetTime");
        const QByteArray name = button.toLatin1();
        const int before = w.framesSent;
        w.click(name.constData()); // the question before an unread write is answered yes
        QVERIFY(w.link().awaitingReply());
        w.click(name.constData());
        QCOMPARE(w.framesSent, before + 1);
        QVERIFY(w.settled(8000));
        QCOMPARE(w.framesSent, before + 1);
        QVERIFY(w.find<QPushButton>(name.constData())->isEnabled());
        QCOMPARE(w.link().noAnswerCount(), quint16(0));
    }

    void clearingTheEnergyAsksFirst() {
        DeviceWindow w;
        QVERIFY2(w.open({"--device-number", "24681357"}), qPrintable(w.sim.error()));
        w.showSettings("TSSetParam");
        w.click("BitBtnMainParam");
        QVERIFY(w.waitFor([&] { return !w.text("EditNumDev").isEmpty(); }, 8000));
        QVERIFY(w.settled());

        w.form->pages()->setCurrentIndex(TForm1::PageEnergy);
        w.click("sBitBtnReadClrEnergyTime");
        QVERIFY(w.settled());
        const QString cleared = w.find<QLabel>("sLabelClrEnergyTime")->text();
        QVERIFY(!cleared.isEmpty());

        w.messages.answer = false;
        const int before = w.framesSent;
        w.click("sBitBtnEnClear");
        QCOMPARE(w.messages.questions.size(), 1);
        const QString q = w.messages.questions.first();
        QVERIFY2(q.startsWith(QStringLiteral("Очистить информацию об энергии в приборе?\n"
                                             "Прибор: логический номер 1, номер прибора 24681357, "
                                             "порт Comm1")),
                 qPrintable(q));
        QVERIFY2(q.contains(QStringLiteral("восстановить их будет нельзя")), qPrintable(q));
        QCOMPARE(w.framesSent, before);
        QVERIFY(w.find("sBitBtnEnClear")->isEnabled());

        QTest::qWait(1100); // the device's clock moves on: a clearing would show
        w.click("sBitBtnReadClrEnergyTime");
        QVERIFY(w.settled());
        QCOMPARE(w.find<QLabel>("sLabelClrEnergyTime")->text(), cleared);

        w.messages.answer = true;
        w.click("sBitBtnEnClear");
        QVERIFY(w.waitFor([&] { return w.messages.texts().contains(Written); }, 12000));
        QVERIFY(w.settled());
        w.click("sBitBtnReadClrEnergyTime");
        QVERIFY(w.settled());
        QVERIFY(w.find<QLabel>("sLabelClrEnergyTime")->text() != cleared);
    }

    // A read that gets no answer, a damaged one or the device's refusal leaves nothing shown
    // that looks as if it had just been read: the counters, the clearing time, the clock.
    void valuesGoWithAFailedRead_data() {
        QTest::addColumn<QString>("fault"); // what happens to the second request
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("label");
        const struct {
            const char* page;
            const char* button;
            const char* label;
        } reads[] = {
            {"energy", "sBitBtnReadEnergy", "sLabelsEnergyAp"},
            {"energy", "sBitBtnReadClrEnergyTime", "sLabelClrEnergyTime"},
            {"clock", "sBitBtnReadTime", "sLabelTimeRW"},
        };
        for (const char* fault : {"--drop-every", "--corrupt-every", "--busy-every"})
            for (const auto& r : reads)
                QTest::addRow("%s, %s", r.button, fault)
                    << QString::fromLatin1(fault) << QString::fromLatin1(r.page)
                    << QString::fromLatin1(r.button) << QString::fromLatin1(r.label);
    }
    void valuesGoWithAFailedRead() {
        QFETCH(QString, fault);
        QFETCH(QString, page);
        QFETCH(QString, button);
        QFETCH(QString, label);
        DeviceWindow w;
        QVERIFY2(w.open({fault, "2"}), qPrintable(w.sim.error()));
        if (page == QLatin1String("clock"))
            w.showSettings("TSSetTime");
        else
            w.form->pages()->setCurrentIndex(TForm1::PageEnergy);
        auto* shown = w.find<QLabel>(qPrintable(label));
        w.click(qPrintable(button));
        QVERIFY(w.settled());
        QVERIFY(!shown->text().isEmpty());
        w.click(qPrintable(button));
        QVERIFY(w.settled(3000));
        QVERIFY2(shown->text().isEmpty(), qPrintable(shown->text()));
    }

    // Counters read from one logical number go when another is typed.
    void energyCountersGoWithTheirDevice() {
        DeviceWindow w;
        QVERIFY2(w.open(), qPrintable(w.sim.error()));
        w.form->pages()->setCurrentIndex(TForm1::PageEnergy);
        auto* aPlus = w.find<QLabel>("sLabelsEnergyAp");
        w.click("sBitBtnReadEnergy");
        QVERIFY(w.settled());
        QVERIFY(!aPlus->text().isEmpty());
        w.find<QLineEdit>("Edit12")->setText(QStringLiteral("2"));
        QVERIFY(aPlus->text().isEmpty());
    }

    // The device refuses the store of the link-up ("Сохранить изменения:"): its text once, and
    // the link-up polls on as before.
    void refusedStoreResumesPolling() {
        DeviceWindow w;
        QVERIFY2(w.open({"--refuse-write", "767"}), qPrintable(w.sim.error()));
        w.showSettings("TSSetMetrol");
        int polls = 0;
        QObject::connect(&w.settings().calibration(), &CalibrationState::calibrationValues,
                         [&] { ++polls; });
        w.click("BitBtnSetNet");
        QVERIFY(w.waitFor([&] { return polls >= 2; }, 10000));
        // The device being calibrated stays the one addressed while the link-up runs.
        QVERIFY(!w.find("Edit2")->isEnabled());
        auto* store = w.find<QPushButton>("BitBtnSeveSetInfo");
        QVERIFY(store->isEnabled());
        store->click();
        const QString refused = QStringLiteral("Невосстанавливаемая ошибка");
        QVERIFY(w.waitFor([&] { return w.messages.texts().contains(refused); }, 10000));
        const int afterRefusal = polls;
        QVERIFY(w.waitFor([&] { return polls >= afterRefusal + 2; }, 10000));
        QCOMPARE(w.messages.texts(), QStringList{refused});
        QCOMPARE(w.find<QPushButton>("BitBtnSetNet")->text(), QStringLiteral("   Стоп"));
        w.click("BitBtnSetNet");
        QVERIFY(w.find("Edit2")->isEnabled());
    }

    // The logical number changes while a read is on its way: the answer of the device asked
    // before does not show as the new one's.
    void answerOfTheDeviceAskedBeforeIsNotShown() {
        DeviceWindow w;
        QVERIFY2(w.open({"--delay", "400"}), qPrintable(w.sim.error()));
        w.form->pages()->setCurrentIndex(TForm1::PageEnergy);
        auto* aPlus = w.find<QLabel>("sLabelsEnergyAp");
        w.click("sBitBtnReadEnergy");
        QVERIFY(w.link().awaitingReply());
        w.find<QLineEdit>("Edit12")->setText(QStringLiteral("2"));
        QVERIFY(w.settled());
        QCOMPARE(w.link().noAnswerCount(), quint16(0));
        QVERIFY(aPlus->text().isEmpty());
    }
};

QTEST_MAIN(LiveDeviceSimTest)
#include "test_livedevice_sim.moc"
