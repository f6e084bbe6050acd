// The connection scheme and the transformer values on the in-memory port: the read chain, the
// values the read and the link-up show, the seven-step save with its progress and status texts,
// a save that stops (no reply, a refusal of the device, a choice or a value that cannot be
// sent), and the change handlers of the group.
#include "linkprobe.h"
#include "schemechains.h"
#include "schemegroup.h"
#include "settingsbench.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QTest>
#include <bit>

namespace tarvik {

namespace {

const QString Written = QStringLiteral("Информация записана ");
const QString Success = QStringLiteral("  Операция завершена успешно");
constexpr int Hidden = -1;

QByteArray Floats(std::initializer_list<float> values) {
    QByteArray out;
    for (float f : values) {
        const quint32 bits = std::bit_cast<quint32>(f);
        out += Words({int(bits >> 16), int(bits & 0xFFFF)});
    }
    return out;
}

// A function 16 write of one float, as the save sends it.
QByteArray FloatWrite(int reg, float value) {
    QByteArray body = Hex("01 10");
    body += Words({reg, 2});
    body += char(4);
    body += Floats({value});
    return WithCrc(body);
}

struct SchemeBench : SettingsBench {
    LinkProbe probe{link()};
    QList<int> progress; // the bar's values, Hidden when it went

    SchemeBench() {
        showSubPage("TSSetMetrol");
        QObject::connect(&page(), &SettingsPage::progress, [this](int p) { progress << p; });
        QObject::connect(&page(), &SettingsPage::progressHidden, [this] { progress << Hidden; });
    }
    SchemeGroup& group() const { return *page().metrologyPage()->schemeGroup(); }
    SchemeChains& chains() const { return *page().schemeChains(); }
    const SchemeState& scheme() const { return page().metrologyPage()->scheme(); }
    QProgressBar* bar() const { return form->progressBar(); }

    // A tick of TimerSaveMaxVal if it is armed; true when it wrote a frame.
    bool tickSave() {
        if (!chains().TimerSaveMaxVal().enabled()) return false;
        const qsizetype before = port.written.size();
        chains().TimerSaveMaxVal().fire();
        return port.written.size() > before;
    }
    // The texts of the status line other than the success of every reply.
    QStringList stepTexts() const {
        QStringList out;
        for (const QString& e : probe.log)
            if (e.startsWith("status=") && e != "status=" + Success) out << e.mid(7);
        return out;
    }
    void choose(QComboBox* combo, int index) const {
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    void type(QComboBox* box, const QString& text) const {
        box->lineEdit()->clear();
        QTest::keyClicks(box->lineEdit(), text);
    }
    void setValues(int scheme, int method, const QString& u1, const QString& u2, const QString& i1,
                   const QString& i2) const {
        group().ComboBoxSetSch->setCurrentIndex(scheme);
        group().ComboBoxCurrMeasure->setCurrentIndex(method);
        group().ComboBoxMaxValU->setEditText(u1);
        group().ComboBoxMaxValU_->setEditText(u2);
        group().ComboBoxMaxValI->setEditText(i1);
        group().ComboBoxMaxValI_->setEditText(i2);
    }
    // The device acknowledges every write of the save until it ends; the frames written.
    QList<QByteArray> saveAnswered() {
        const qsizetype first = port.written.size();
        click("BitBtnSaveSchKp");
        for (int step = 0; step < 7; ++step) {
            if (last().at(1) == 0x10)
                acknowledge16();
            else
                acknowledge06();
            if (step < 6 && !tickSave()) break;
        }
        return port.written.mid(first);
    }
};

} // namespace

class SchemeTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // "Прочитать  ": scheme, method and values, each step sent once its reply came.
    void readChain_data() {
        QTest::addColumn<int>("schemeRegister");
        QTest::addColumn<int>("methodRegister");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("methodEnabled");
        QTest::newRow("three-wire, calculated B") << 1 << 1 << "трехпроводная"
                                                  << "рассчетный" << true;
        QTest::newRow("any non-zero is three-wire") << 2 << 0 << "трехпроводная"
                                                    << "измерительный" << true;
        QTest::newRow("four-wire: B always measured") << 0 << 1 << "четырехпроводная"
                                                      << "измерительный" << false;
    }
    void readChain() {
        QFETCH(int, schemeRegister);
        QFETCH(int, methodRegister);
        QFETCH(QString, scheme);
        QFETCH(QString, method);
        QFETCH(bool, methodEnabled);
        SchemeBench b;
        b.click("BitBtnReadSchKp");
        QCOMPARE(b.last(), WithCrc(Hex("01 03 02 10 00 01")));
        QCOMPARE(b.group().ComboBoxMaxValU->currentText(), QString());
        QCOMPARE(b.group().ComboBoxMaxValU_->currentText(), QString());
        QVERIFY(!b.tick()); // the first request is not repeated by the sequencer

        b.answer(Words({schemeRegister}));
        QCOMPARE(b.group().ComboBoxSetSch->currentText(), scheme);
        QCOMPARE(int(b.scheme().ThreeWire), schemeRegister != 0 ? 1 : 0);
        // The nominal voltages without the empty entry; the text is still the emptied one.
        QCOMPARE(b.group().ComboBoxMaxValU->count(), 10);
        QCOMPARE(b.group().ComboBoxMaxValU->itemText(9), QStringLiteral("500000"));
        QCOMPARE(b.group().ComboBoxMaxValU->currentText(), QString());
        QVERIFY(b.tick());
        QCOMPARE(b.last(), WithCrc(Hex("01 03 02 22 00 01")));

        b.answer(Words({methodRegister}));
        QCOMPARE(b.group().ComboBoxCurrMeasure->currentText(), method);
        QCOMPARE(b.group().ComboBoxCurrMeasure->isEnabled(), methodEnabled);
        QVERIFY(b.tick());
        QCOMPARE(b.last(), WithCrc(Hex("01 03 08 00 00 08")));

        b.answer(Floats({130, 100, 6.5f, 5}));
        QVERIFY(!b.sequencer().TimerSetAuto().enabled());
        QCOMPARE(b.group().ComboBoxMaxValU->currentText(), QStringLiteral("100"));
        QCOMPARE(b.group().ComboBoxMaxValI->currentText(), QStringLiteral("5.0"));
        QVERIFY(b.messages.texts().isEmpty());
    }

    // The device keeps the primary values as 1.3 x the value written. The read shows them
    // nominal, as the link-up does, so that a save after a read writes back what was written;
    // the full-scale values are what the device keeps either way.
    void readAndLinkUpShowTheSameValues_data() {
        QTest::addColumn<bool>("linkUp");
        QTest::newRow("Прочитать") << false;
        QTest::newRow("link-up") << true;
    }
    void readAndLinkUpShowTheSameValues() {
        QFETCH(bool, linkUp);
        SchemeBench b;
        b.click(linkUp ? "BitBtnSetNet" : "BitBtnReadSchKp");
        b.answer(Words({1}));
        b.tick();
        if (!linkUp) {
            b.answer(Words({0}));
            b.tick();
        }
        b.answer(Floats({13000, 100, 6.5f, 5}));
        QCOMPARE(b.group().ComboBoxMaxValU->currentText(), QStringLiteral("10000"));
        QCOMPARE(b.group().ComboBoxMaxValU_->currentText(), QStringLiteral("100"));
        QCOMPARE(b.group().ComboBoxMaxValI->currentText(), QStringLiteral("5.0"));
        QCOMPARE(b.group().ComboBoxMaxValI_->currentText(), QStringLiteral("5.0"));
        QCOMPARE(b.scheme().FullScaleU, 13000.0f);
        QCOMPARE(b.scheme().FullScaleULine, 13000.0f);
        QCOMPARE(b.scheme().FullScaleI, 6.5f);
        QCOMPARE(b.scheme().FullScalePPhase, 65000.0f);
        QVERIFY(qAbs(b.scheme().FullScalePTotal - 65000 * 1.7321) < 0.5);
        if (linkUp) b.click("BitBtnSetNet"); // stopped, so that the group can save
        // Saved as shown, the device keeps the same values again.
        const QList<QByteArray> frames = b.saveAnswered();
        QCOMPARE(frames.size(), 7);
        QCOMPARE(frames[2], FloatWrite(2048, 10000));
        QCOMPARE(frames[4], FloatWrite(2056, 5));
    }

    // A full save: seven requests, one per reply, the progress of each step, its status text,
    // and the bar gone before "Информация записана ".
    void fullSave_data() {
        QTest::addColumn<int>("scheme");
        QTest::addColumn<int>("method");
        QTest::addColumn<QByteArray>("schemeWrite");
        QTest::addColumn<QByteArray>("methodWrite");
        QTest::newRow("three-wire, calculated B")
            << 0 << 1 << WithCrc(Hex("01 06 02 10 00 00")) << WithCrc(Hex("01 06 02 22 00 01"));
        // The four-wire scheme measures B: the method shows and writes "измерительный".
        QTest::newRow("four-wire")
            << 1 << 1 << WithCrc(Hex("01 06 02 10 00 01")) << WithCrc(Hex("01 06 02 22 00 00"));
    }
    void fullSave() {
        QFETCH(int, scheme);
        QFETCH(int, method);
        QFETCH(QByteArray, schemeWrite);
        QFETCH(QByteArray, methodWrite);
        SchemeBench b;
        b.setValues(0, method, "10000", "100", "300", "5");
        b.choose(b.group().ComboBoxSetSch, scheme);
        bool barHiddenAtTheBox = false;
        b.messages.whileOpen = [&] { barHiddenAtTheBox = b.bar()->isHidden(); };

        const QList<QByteArray> frames = b.saveAnswered();
        const QList<QByteArray> expected{
            schemeWrite,
            methodWrite,
            FloatWrite(2048, 10000),
            FloatWrite(2052, 100),
            FloatWrite(2056, 300),
            FloatWrite(2060, 5),
            WithCrc(Hex("01 06 02 FF 00 00")),
        };
        QCOMPARE(frames, expected);
        QCOMPARE(b.progress, (QList<int>{0, 10, 20, 40, 60, 80, 99, 100, Hidden}));
        QCOMPARE(b.stepTexts(),
                 (QStringList{"  Запись схемы подключения",
                              "  Запись значения напряжения трансформатора напряжения",
                              "  Запись значения входного напряжения",
                              "  Запись значения тока трансформатора тока",
                              "  Запись значение входного тока"}));
        QCOMPARE(b.messages.texts(), QStringList{Written});
        QVERIFY(barHiddenAtTheBox);
        QVERIFY(b.bar()->isHidden());
        QVERIFY(b.group().isEnabled());
        QVERIFY(!b.chains().TimerSaveMaxVal().enabled());
        QCOMPARE(b.probe.status, Success);
    }

    // The scheme and the method take the device a while: their replies are awaited 5 s.
    void slowStepsWaitLonger() {
        SchemeBench b;
        b.click("BitBtnSaveSchKp");
        QCOMPARE(b.link().TimerWaitAnsw().interval(), 5000);
        b.acknowledge06();
        QCOMPARE(b.link().TimerWaitAnsw().interval(), 3000);
        b.tickSave();
        QCOMPARE(b.link().TimerWaitAnsw().interval(), 5000);
        b.acknowledge06();
        b.tickSave();
        QCOMPARE(b.link().TimerWaitAnsw().interval(), 3000);
    }

    // No reply to the input voltage: the save stands there, bar gone, group usable; a new click
    // starts from the scheme.
    void noReplyLeavesTheSaveStanding() {
        SchemeBench b;
        b.click("BitBtnSaveSchKp");
        b.acknowledge06();
        b.tickSave();
        b.acknowledge06();
        b.tickSave();
        b.acknowledge16();
        QVERIFY(b.tickSave());
        QCOMPARE(b.last(), FloatWrite(2052, 100));
        b.timeOut();
        QVERIFY(b.bar()->isHidden());
        QVERIFY(b.group().isEnabled());
        QCOMPARE(b.probe.status, QStringLiteral("  Нет ответа от устройства !"));
        QVERIFY(!b.tickSave());
        QCOMPARE(b.port.written.size(), 4);
        QCOMPARE(int(b.chains().saveRatioStep()), 22);

        b.click("BitBtnSaveSchKp");
        QCOMPARE(b.last(), WithCrc(Hex("01 06 02 10 00 00")));
        QVERIFY(!b.bar()->isHidden());
        QCOMPARE(b.bar()->value(), 0);
    }

    // The device refuses a value (its own limits are not the program's): its text, bar gone,
    // nothing more is sent.
    void deviceRefusalStopsTheSave() {
        SchemeBench b;
        b.setValues(0, 0, "700000", "100", "5", "5");
        b.click("BitBtnSaveSchKp");
        b.acknowledge06();
        b.tickSave();
        b.acknowledge06();
        b.tickSave();
        QCOMPARE(b.last(), FloatWrite(2048, 700000));
        b.port.feed(WithCrc(Hex("01 90 03")));
        QCOMPARE(b.messages.texts(),
                 QStringList{"Данные в запросе являются недопустимой величиной"});
        QVERIFY(b.bar()->isHidden());
        QVERIFY(b.group().isEnabled());
        QVERIFY(!b.tickSave());
        QCOMPARE(b.port.written.size(), 3);
    }

    // A value that cannot be written stops the save before its first frame, wherever it stands
    // in the save: nothing reaches the device, and the bar never shows.
    void valueThatCannotBeWritten_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("no scheme chosen") << "ComboBoxSetSch"
                                          << ""
                                          << "Информация не корректна";
        QTest::newRow("no method chosen") << "ComboBoxCurrMeasure"
                                          << ""
                                          << "Информация не корректна";
        QTest::newRow("primary voltage not a number")
            << "ComboBoxMaxValU"
            << "10 кВ"
            << "«10 кВ» не является допустимым числом с плавающей точкой";
        QTest::newRow("secondary current not a number, the last value written")
            << "ComboBoxMaxValI_"
            << "5 A"
            << "«5 A» не является допустимым числом с плавающей точкой";
        QTest::newRow("secondary voltage of zero")
            << "ComboBoxMaxValU_"
            << "0"
            << "Вторичное напряжение: значение должно быть больше нуля";
        QTest::newRow("negative primary current")
            << "ComboBoxMaxValI"
            << "-5"
            << "Первичный ток: значение должно быть больше нуля";
    }
    void valueThatCannotBeWritten() {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(QString, message);
        SchemeBench b;
        auto* combo = b.group().findChild<QComboBox*>(box);
        QVERIFY(combo);
        if (combo->isEditable())
            combo->setEditText(text);
        else
            combo->setCurrentIndex(-1);
        b.click("BitBtnSaveSchKp");
        QVERIFY(b.port.written.isEmpty());
        QCOMPARE(b.messages.texts(), QStringList{message});
        QVERIFY(b.bar()->isHidden());
        QVERIFY(b.progress.isEmpty());
        QVERIFY(!b.tickSave());
    }

    // Typing into the primary boxes: the value at most 750000 V and 20000 A, rewritten from the
    // number after every change; a text that is not a number is reported and stays.
    void primaryLimits_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("errors");
        QTest::newRow("800000 V") << "ComboBoxMaxValU"
                                  << "800000"
                                  << "750000" << 0;
        QTest::newRow("750000 V") << "ComboBoxMaxValU"
                                  << "750000"
                                  << "750000" << 0;
        QTest::newRow("25000 A") << "ComboBoxMaxValI"
                                 << "25000"
                                 << "20000" << 0;
        QTest::newRow("separator after 6000") << "ComboBoxMaxValU"
                                              << "6000."
                                              << "6000" << 0;
        QTest::newRow("a letter") << "ComboBoxMaxValI"
                                  << "5x"
                                  << "5x" << 1;
    }
    void primaryLimits() {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, errors);
        SchemeBench b;
        auto* combo = b.find<QComboBox>(qPrintable(box));
        b.type(combo, typed);
        QCOMPARE(combo->currentText(), shown);
        QCOMPARE(b.messages.texts().size(), errors);
    }

    // A value picked from the current list stays as it is.
    void currentPickedFromTheList() {
        SchemeBench b;
        b.choose(b.group().ComboBoxMaxValI, b.group().ComboBoxMaxValI->findText("7500"));
        QCOMPARE(b.group().ComboBoxMaxValI->currentText(), QStringLiteral("7500"));
    }

    // Choosing the scheme: its calibration tab, the voltages snapped to their nominal values,
    // the method held at "измерительный" in the four-wire scheme.
    void schemeChoice_data() {
        QTest::addColumn<int>("scheme");
        QTest::addColumn<QString>("u1");
        QTest::addColumn<QString>("snapped");
        QTest::newRow("four-wire, 10010") << 1 << "10010"
                                          << "10000";
        QTest::newRow("three-wire, 10030") << 0 << "10030"
                                           << "10030";
        QTest::newRow("400 has no window") << 1 << "400"
                                           << "400";
    }
    void schemeChoice() {
        QFETCH(int, scheme);
        QFETCH(QString, u1);
        QFETCH(QString, snapped);
        SchemeBench b;
        b.group().ComboBoxCurrMeasure->setCurrentIndex(1);
        b.group().ComboBoxMaxValU->setEditText(u1);
        b.choose(b.group().ComboBoxSetSch, scheme);
        QCOMPARE(b.group().ComboBoxMaxValU->currentText(), snapped);
        QCOMPARE(b.group().ComboBoxCurrMeasure->isEnabled(), scheme == 0);
        QCOMPARE(b.group().ComboBoxCurrMeasure->currentIndex(), scheme == 0 ? 1 : 0);
        auto* pages = b.find<QTabWidget>("PageControl2or3Elem");
        QCOMPARE(pages->isTabVisible(pages->indexOf(b.find("TabSheet4"))), scheme == 0);
        QCOMPARE(pages->isTabVisible(pages->indexOf(b.find("TabSheet3"))), scheme != 0);
    }

    // The regional separator: a current pasted with a comma in a Russian locale stays as it is
    // and is written as the number.
    void regionalSeparator() {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        SchemeBench b;
        QLineEdit* typed = b.group().ComboBoxMaxValI->lineEdit();
        typed->selectAll();
        typed->insert(QStringLiteral("2,5"));
        QCOMPARE(b.group().ComboBoxMaxValI->currentText(), QStringLiteral("2,5"));
        QVERIFY(b.messages.texts().isEmpty());
        b.setValues(0, 0, "100", "100", "2,5", "1");
        b.click("BitBtnSaveSchKp");
        for (int i = 0; i < 4; ++i) {
            b.last().at(1) == 0x10 ? b.acknowledge16() : b.acknowledge06();
            b.tickSave();
        }
        QCOMPARE(b.last(), FloatWrite(2056, 2.5f));
    }

    // The link-up locks the group with its buttons.
    void linkUpLocksTheButtons() {
        SchemeBench b;
        b.click("BitBtnSetNet");
        b.answer(Words({0}));
        QVERIFY(!b.group().BitBtnReadSchKp->isEnabled());
        QVERIFY(!b.group().BitBtnSaveSchKp->isEnabled());
        b.click("BitBtnSetNet");
        QVERIFY(b.group().BitBtnReadSchKp->isEnabled());
        QVERIFY(b.group().BitBtnSaveSchKp->isEnabled());
    }
};

QObject* MakeSchemeTest() {
    return new SchemeTest;
}

} // namespace tarvik

#include "test_scheme.moc"
