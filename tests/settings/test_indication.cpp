// The indication settings on the in-memory port: the three writes byte for byte and their
// refusals, the save buttons between a send and its reply, the setpoint limits of each group of
// quantities, the rules of the setpoint edits, and the reset when the external-devices page
// comes to the front.
#include "indicationpage.h"
#include "listcombo.h"
#include "setpointedit.h"
#include "settingsbench.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QTest>

namespace tarvik {

namespace {

const QString Written = QStringLiteral("Информация записана ");

struct IndicationBench : SettingsBench {
    IndicationBench() { showSubPage("sTabSetInd"); }
    IndicationPage& indication() const { return *page().indicationPage(); }
    const IndicationPage::Row& row(int n) const { return indication().DisplayRows[size_t(n)]; }
    QPushButton* button(const char* name) const { return find<QPushButton>(name); }
    // The user picks a quantity for a line.
    void choose(int line, int index) const {
        ListCombo* param = row(line).param;
        param->setCurrentIndex(index);
        emit param->activated(index);
    }
    // The user enters a setpoint edit, puts a text there and leaves it.
    void enterAndLeave(SetpointEdit* edit, const QString& text) const {
        edit->Enter();
        edit->setText(text);
        edit->Exit();
    }
    void setSetpoints(const QStringList& texts) const {
        for (int k = 0; k < 6; ++k) {
            const IndicationPage::Row& r = row(k / 2);
            (k % 2 == 0 ? r.upper : r.lower)->setText(texts[k]);
        }
    }
    // The buttons as after any exchange.
    void exchangeEnded() { timeOut(); }
};

} // namespace

class IndicationTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // The 31 quantities of the lists, their blanks as the device's display shows them.
    void quantityNames() {
        IndicationBench b;
        for (int line = 0; line < 3; ++line) {
            const ListCombo* param = b.row(line).param;
            QCOMPARE(param->count(), 31);
            QCOMPARE(param->itemText(0), QStringLiteral("Напряжение  Ua"));
            QCOMPARE(param->itemText(24), QStringLiteral("Коэффициент мощности сумм.  Kp"));
            QCOMPARE(param->itemText(28), QStringLiteral("Напряжение линейное среднее Uл ср"));
            QCOMPARE(param->itemText(30), QStringLiteral("Ток нулевой последовательности Io"));
            QCOMPARE(param->itemIndex(), 0);
        }
        QVERIFY(!b.button("BitBtnSaveIndParam")->isEnabled());
        QVERIFY(!b.button("BitBtnSaveUst")->isEnabled());
    }

    // Each write byte for byte; the box after its acknowledgement.
    void writes() {
        IndicationBench b;
        b.find<QComboBox>("ComboBoxBrightness")->setCurrentIndex(2); // "низкая"
        b.click("BitBtnWriteBrightness");
        QCOMPARE(b.last(), WithCrc(Hex("01 06 02 06 00 02")));
        b.acknowledge06();

        b.choose(0, 0);  // Ua
        b.choose(1, 3);  // Ia
        b.choose(2, 21); // P
        b.click("BitBtnSaveIndParam");
        QCOMPARE(b.last(), WithCrc(Hex("01 10 04 00 00 03 06 00 00 00 03 00 15")));
        b.acknowledge16();

        b.setSetpoints({"120", "0", "130", "0", "100", "-100"});
        b.click("BitBtnSaveUst");
        QCOMPARE(b.last(),
                 WithCrc(Hex("01 10 0B 00 00 06 0C 00 78 00 00 00 82 00 00 00 64 FF 9C")));
        b.acknowledge16();
        QCOMPARE(b.messages.texts(), (QStringList{Written, Written, Written}));
        QCOMPARE(b.link().noAnswerCount(), quint16(0));
    }

    // A save button is off from its send until the next valid reply or time-out.
    void saveButtonWaitsForTheExchange_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("reply"); // or a time-out
        QTest::newRow("parameters, reply") << "BitBtnSaveIndParam" << true;
        QTest::newRow("setpoints, time-out") << "BitBtnSaveUst" << false;
    }
    void saveButtonWaitsForTheExchange() {
        QFETCH(QString, button);
        QFETCH(bool, reply);
        IndicationBench b;
        b.exchangeEnded();
        b.setSetpoints({"130", "0", "120", "0", "120", "-120"});
        QPushButton* save = b.button(qPrintable(button));
        QVERIFY(save->isEnabled());
        save->click();
        QVERIFY(!save->isEnabled());
        if (reply)
            b.acknowledge16();
        else
            b.timeOut();
        QVERIFY(save->isEnabled());
    }

    // Nothing to send: the message, no frame, the button stays usable.
    void refusals_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::newRow("no brightness") << "BitBtnWriteBrightness"
                                       << "Информация не корректна";
        QTest::newRow("quantity typed over") << "BitBtnSaveIndParam"
                                             << "Информация не корректна";
        QTest::newRow("empty setpoint") << "BitBtnSaveUst"
                                        << "Строка 3: не задана уставка превышения";
        QTest::newRow("fraction") << "BitBtnSaveUst"
                                  << "Строка 2: уставка принижения «12.5» должна быть целым числом";
        QTest::newRow("beyond a register")
            << "BitBtnSaveUst"
            << "Строка 1: уставка превышения «40000» вне пределов от -32768 до 32767";
    }
    void refusals() {
        QFETCH(QString, button);
        QFETCH(QString, message);
        IndicationBench b;
        b.exchangeEnded();
        b.setSetpoints({"130", "0", "120", "0", "120", "-120"});
        if (message.contains("12.5")) b.row(1).lower->setText("12.5");
        if (message.contains("не задана")) b.row(2).upper->clear();
        if (message.contains("40000")) b.row(0).upper->setText("40000");
        QTest::keyClicks(b.row(1).param->lineEdit(), "x");
        const qsizetype before = b.port.written.size();
        b.click(qPrintable(button));
        QCOMPARE(b.port.written.size(), before);
        QCOMPARE(b.messages.texts(), QStringList{message});
        QVERIFY(b.button(qPrintable(button))->isEnabled());
    }

    // A save the port refuses gives its button back.
    void portRefusalGivesTheButtonBack() {
        IndicationBench b;
        b.exchangeEnded();
        b.setSetpoints({"130", "0", "120", "0", "120", "-120"});
        b.port.unusable = true;
        b.click("BitBtnSaveUst");
        QCOMPARE(b.messages.texts(),
                 QStringList{
                     "Ошибка при чтении номера порта: COM 1 (/dev/fake1) — устройство не найдено"});
        QVERIFY(b.button("BitBtnSaveUst")->isEnabled());
    }

    // Each group of quantities: its defaults when chosen, then what leaving an edit with a value
    // beyond the limits leaves in it.
    void limitsByGroup_data() {
        QTest::addColumn<QList<int>>("indices");
        QTest::addColumn<QStringList>("reset");   // upper, lower
        QTest::addColumn<QStringList>("clamped"); // after 149 / -149 typed
        const auto row = [](const char* name, QList<int> indices, QStringList reset,
                            QStringList clamped) {
            QTest::newRow(name) << indices << reset << clamped;
        };
        row("phase and zero-sequence voltages", {0, 1, 2, 26, 29}, {"130", "0"}, {"149", "0"});
        row("currents", {3, 4, 5, 27, 30}, {"120", "0"}, {"130", "0"});
        row("line voltages", {6, 7, 8, 28}, {"130", "0"}, {"149", "0"});
        row("phase active and reactive power", {9, 14}, {"120", "-120"}, {"130", "-130"});
        row("apparent power", {15, 16, 17, 23}, {"120", "0"}, {"130", "0"});
        row("phase power factors", {18, 20}, {"100", "-100"}, {"100", "-100"});
        row("total active and reactive power", {21, 22}, {"120", "-120"}, {"130", "-130"});
        row("total power factor", {24}, {"100", "-100"}, {"100", "-100"});
        row("frequency", {25}, {"100", "0"}, {"100", "0"});
    }
    void limitsByGroup() {
        QFETCH(QList<int>, indices);
        QFETCH(QStringList, reset);
        QFETCH(QStringList, clamped);
        IndicationBench b;
        const IndicationPage::Row& r = b.row(1);
        for (int index : indices) {
            b.choose(1, index);
            QCOMPARE((QStringList{r.upper->text(), r.lower->text()}), reset);
            b.enterAndLeave(r.upper, "149");
            b.enterAndLeave(r.lower, "-149");
            QCOMPARE((QStringList{r.upper->text(), r.lower->text()}), clamped);
        }
        QVERIFY(b.button("BitBtnSaveIndParam")->isEnabled());
    }

    // A line whose text names no quantity keeps what its edits hold.
    void noQuantityNoLimits() {
        IndicationBench b;
        b.setSetpoints({"130", "0", "120", "0", "120", "-120"});
        QTest::keyClicks(b.row(0).param->lineEdit(), "x");
        QCOMPARE(b.row(0).param->itemIndex(), -1);
        b.enterAndLeave(b.row(0).upper, "150");
        QCOMPARE(b.row(0).upper->text(), QStringLiteral("150"));
        QCOMPARE(b.row(0).lower->text(), QStringLiteral("0"));
    }

    // The rules of the edits: a letter is undone at once, the edit's own bound first, then the
    // line's limits.
    void editRules() {
        IndicationBench b;
        b.choose(1, 21); // "Мощность активная суммарная  P"
        const IndicationPage::Row& r = b.row(1);
        QCOMPARE(r.upper->text(), QStringLiteral("120"));
        QCOMPARE(r.lower->text(), QStringLiteral("-120"));

        r.upper->Enter();
        QTest::keyClicks(r.upper, "a");
        QCOMPARE(r.upper->text(), QStringLiteral("120"));

        b.enterAndLeave(r.upper, "140");
        QCOMPARE(r.upper->text(), QStringLiteral("130"));

        QSignalSpy shown(r.lower, &QLineEdit::textChanged);
        b.enterAndLeave(r.lower, "-200");
        QCOMPARE(shown.takeLast().first().toString(), QStringLiteral("-130"));
        QCOMPARE(shown.takeLast().first().toString(), QStringLiteral("-150"));
        QCOMPARE(shown.takeLast().first().toString(), QStringLiteral("-200"));

        // Leaving one edit corrects the other lines too.
        b.row(0).upper->setText(QStringLiteral("149"));
        b.choose(2, 25); // frequency
        b.row(2).upper->setText(QStringLiteral("120"));
        b.enterAndLeave(r.upper, "100");
        QCOMPARE(b.row(2).upper->text(), QStringLiteral("100"));
        QCOMPARE(b.row(0).upper->text(), QStringLiteral("149")); // a voltage may be 150
        b.enterAndLeave(r.upper, "");
        QCOMPARE(r.upper->text(), QStringLiteral("0"));
    }

    // Bringing "Внешние устройства" to the front resets all three lines to their defaults.
    void extDevPageResetsTheLines() {
        IndicationBench b;
        b.choose(1, 9);  // Pa
        b.choose(2, 25); // F
        b.setSetpoints({"1", "2", "3", "4", "5", "6"});
        b.form->pages()->setCurrentIndex(TForm1::PageExtDev);
        QStringList texts;
        for (int line = 0; line < 3; ++line)
            texts << b.row(line).upper->text() << b.row(line).lower->text();
        QCOMPARE(texts, (QStringList{"130", "0", "120", "-120", "100", "0"}));
    }

    // A read-out shows what the device keeps without putting defaults over it.
    void readOutKeepsTheSetpointsRead() {
        IndicationBench b;
        b.click("IBitBtnMainParam");
        b.answer(Words({17}));
        b.tick();
        QByteArray block = Words({17, 31, 1, 1, 1, 0});
        block += QByteArray(34 - block.size(), '\0');
        b.answer(block);
        QCOMPARE(b.find<QComboBox>("ComboBoxBrightness")->currentText(), QStringLiteral("средняя"));
        b.tick();
        b.answer(Words({3, 25, 40, 0, 0, 0})); // 40: not a quantity of the list
        b.tick();
        b.answer(Words({125, -3, 100, 0, 5, 7}));
        QCOMPARE(b.row(0).param->currentText(), QStringLiteral("Ток  Ia"));
        QCOMPARE(b.row(1).param->currentText(), QStringLiteral("Частота  F"));
        QCOMPARE(b.row(2).param->itemIndex(), -1);
        QCOMPARE(b.row(0).upper->text(), QStringLiteral("125"));
        QCOMPARE(b.row(0).lower->text(), QStringLiteral("-3"));
        QCOMPARE(b.row(2).lower->text(), QStringLiteral("7"));
        // Without a quantity the line's parameters cannot be saved as they are.
        b.click("BitBtnSaveIndParam");
        QCOMPARE(b.messages.texts(), QStringList{"Информация не корректна"});
    }
};

QObject* MakeIndicationTest() {
    return new IndicationTest;
}

} // namespace tarvik

#include "test_indication.moc"
