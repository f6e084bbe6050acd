// The read-out of the main parameters on the in-memory port: the chain of four requests, what
// each block shows, a silent device, and a write made while the chain runs.
#include "indicationpage.h"
#include "readout.h"
#include "settingsbench.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace tarvik {

namespace {

// The parameter block as the simulator starts: version 17, 31 parameters, address 1, device
// number 123456, 9600 on both ports, four-wire, "Тарвик", second port "Modbus".
QByteArray ParameterBlock(int speed1 = 9600, int scheme = 0, int version = 0, int mode2 = 1,
                          int speed2 = 9600, int brightness = 1) {
    return Words({17, 31, 1, brightness, 3456, 12, speed1, 0, scheme, version, 0, 0, 0, 0, mode2,
                  speed2, 0});
}

struct ReadBench : SettingsBench {
    QString text(const char* name) const {
        if (auto* label = form->findChild<QLabel*>(QLatin1String(name))) return label->text();
        if (auto* combo = form->findChild<QComboBox*>(QLatin1String(name)))
            return combo->currentText();
        return find<QLineEdit>(name)->text();
    }
    // The whole chain answered.
    void readAll(const QByteArray& parameters = ParameterBlock()) {
        click("BitBtnMainParam");
        answer(Words({17}));
        tick();
        answer(parameters);
        tick();
        answer(Words({0, 3, 21, 0, 0, 0}));
        tick();
        answer(Words({130, 0, 120, 0, 120, -120}));
    }
};

} // namespace

class ReadOutTest : public QObject {
    Q_OBJECT

private slots:
    // One register from 512 sent at once, then 17 from 512, 6 from 1024 and 6 from 2816 by the
    // sequencer's ticks; the chain ends with the setpoints and the timer off.
    void chainOfFourRequests() {
        ReadBench b;
        b.click("BitBtnMainParam");
        QCOMPARE(b.last(), WithCrc(Hex("01 03 02 00 00 01")));
        QVERIFY(b.page().calibration().calibrationBusy());
        QVERIFY(!b.find("sComboBoxStatComB")->isEnabled());
        b.answer(Words({17}));
        QVERIFY(b.find("sComboBoxStatComB")->isEnabled());
        QVERIFY(b.sequencer().TimerSetAuto().enabled());

        const QByteArray expected[] = {WithCrc(Hex("01 03 02 00 00 11")),
                                       WithCrc(Hex("01 03 04 00 00 06")),
                                       WithCrc(Hex("01 03 0B 00 00 06"))};
        const QByteArray replies[] = {ParameterBlock(), Words({0, 3, 21, 0, 0, 0}),
                                      Words({130, 0, 120, 0, 120, -120})};
        for (int i = 0; i < 3; ++i) {
            QVERIFY(b.tick());
            QCOMPARE(b.last().toHex(' '), expected[i].toHex(' '));
            b.answer(replies[i]);
        }
        QVERIFY(!b.sequencer().TimerSetAuto().enabled());
        QVERIFY(!b.tick());
        QVERIFY(b.find("BitBtnMainParam")->isEnabled());

        const QStringList names{"StaticTextVersPrg", "StaticTextNumMeasureParam",
                                "EditReadLog",       "EditNumDev",
                                "ComboBoxBaudComA",  "StaticTextSchInp",
                                "StaticTextVersDev", "sComboBoxStatComB",
                                "ComboBoxBaudComB",  "ComboBoxBrightness",
                                "ComboBoxIndParam0", "ComboBoxIndParam1",
                                "ComboBoxIndParam2", "ITEUstMax00",
                                "ITEUstMin00",       "ITEUstMax01",
                                "ITEUstMin01",       "ITEUstMax02",
                                "ITEUstMin02"};
        const QStringList values{"17",
                                 "31",
                                 "1",
                                 "123456",
                                 "9600",
                                 "четырехпроводная",
                                 "Тарвик",
                                 "Modbus",
                                 "9600",
                                 "средняя",
                                 "Напряжение  Ua",
                                 "Ток  Ia",
                                 "Мощность активная суммарная  P",
                                 "130",
                                 "0",
                                 "120",
                                 "0",
                                 "120",
                                 "-120"};
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(b.text(qPrintable(names[i])), values[i]);
        QVERIFY(b.messages.texts().isEmpty());
    }

    // The register values that matter, one at a time.
    void parameterBlock_data() {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("shown");
        QTest::newRow("115200 arrives as 49664") << ParameterBlock(49664) << "ComboBoxBaudComA"
                                                 << "115200";
        QTest::newRow("600 leaves the selection") << ParameterBlock(600) << "ComboBoxBaudComA"
                                                  << "";
        QTest::newRow("three-wire as 2") << ParameterBlock(9600, 2) << "StaticTextSchInp"
                                         << "трехпроводная";
        QTest::newRow("version Tarvik") << ParameterBlock(9600, 0, 5) << "StaticTextVersDev"
                                        << "Tarvik";
        QTest::newRow("mode beyond the list")
            << ParameterBlock(9600, 0, 0, 2) << "sComboBoxStatComB"
            << "";
        QTest::newRow("second speed 57600")
            << ParameterBlock(9600, 0, 0, 1, 57600) << "ComboBoxBaudComB"
            << "57600";
        QTest::newRow("brightness beyond the list")
            << ParameterBlock(9600, 0, 0, 1, 9600, 3) << "ComboBoxBrightness"
            << "";
    }
    void parameterBlock() {
        QFETCH(QByteArray, block);
        QFETCH(QString, control);
        QFETCH(QString, shown);
        ReadBench b;
        b.readAll(block);
        QCOMPARE(b.text(qPrintable(control)), shown);
    }

    // The speed of the second port can be written only while it runs Modbus.
    void secondPortModeEnablesItsSpeed_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("Информ.") << 0 << false;
        QTest::newRow("Modbus") << 1 << true;
        QTest::newRow("none") << 7 << false;
    }
    void secondPortModeEnablesItsSpeed() {
        QFETCH(int, mode);
        QFETCH(bool, enabled);
        ReadBench b;
        b.readAll(ParameterBlock(9600, 0, 0, mode));
        QCOMPARE(b.find("ComboBoxBaudComB")->isEnabled(), enabled);
        QCOMPARE(b.find("BitBtnWriteBaudComB")->isEnabled(), enabled);
        QVERIFY(b.find("sComboBoxStatComB")->isEnabled());
        QVERIFY(b.find("sBitBtnWriteStatysComB")->isEnabled());
    }

    // A second read starts empty: the displays are cleared at the click, the logical number kept.
    void secondReadClearsTheDisplays() {
        ReadBench b;
        b.readAll();
        b.find("IBitBtnMainParam")->setFocus();
        b.click("IBitBtnMainParam");
        QCOMPARE(b.last(), WithCrc(Hex("01 03 02 00 00 01")));
        for (const char* name :
             {"StaticTextVersPrg", "StaticTextSchInp", "EditNumDev", "ComboBoxBaudComA",
              "ComboBoxIndParam0", "ITEUstMax00", "ComboBoxBrightness"})
            QCOMPARE(b.text(name), QString());
        QCOMPARE(b.text("EditReadLog"), QStringLiteral("1"));
    }

    // No answer to the first request: it stays one request. No answer later: the step goes
    // again after each time-out, never while it is awaited.
    void silentDevice() {
        ReadBench b;
        b.click("BitBtnMainParam");
        for (int i = 0; i < 3; ++i)
            QVERIFY(!b.tick());
        b.timeOut();
        QVERIFY(!b.tick());
        QCOMPARE(b.port.written.size(), 1);
        QVERIFY(!b.page().calibration().calibrationBusy()); // the time-out unlocks

        b.click("BitBtnMainParam");
        b.answer(Words({17}));
        QVERIFY(b.tick());
        const QByteArray parameters = b.last();
        QVERIFY(!b.tick());
        b.timeOut();
        QVERIFY(b.tick());
        QCOMPARE(b.last(), parameters);
        QCOMPARE(b.sequencer().stepFailures(), quint16(0)); // the read-out is never given up
    }

    // A write of the same page made while the chain runs fills the general request; the
    // chain's next tick still reads its own block and does not send the write again.
    void writeWhileTheChainRuns() {
        ReadBench b;
        b.click("BitBtnMainParam");
        b.answer(Words({17}));
        b.find<QLineEdit>("EditReadLog")->setText(QStringLiteral("1"));
        b.click("BitBtnWriteLog");
        const QByteArray write = b.last();
        QCOMPARE(write, WithCrc(Hex("01 06 02 04 00 01")));
        QVERIFY(!b.tick()); // the write is awaited
        b.acknowledge06();
        QCOMPARE(b.messages.texts(), QStringList{"Информация записана "});
        QVERIFY(b.tick());
        QCOMPARE(b.last(), WithCrc(Hex("01 03 02 00 00 11")));
        b.answer(ParameterBlock());
        QCOMPARE(b.messages.texts().size(), 1);
    }

    // The address of the settings pages is not a number: the standard error, nothing sent,
    // nothing locked.
    void addressNotANumber() {
        ReadBench b;
        b.form->linkControls(TForm1::PageSettings).address->setText(QString());
        b.click("BitBtnMainParam");
        QVERIFY(b.port.written.isEmpty());
        QCOMPARE(b.messages.entries.size(), 1);
        QCOMPARE(b.messages.entries[0].kind, RecordingMessages::Entry::Error);
        QVERIFY(!b.page().calibration().calibrationBusy());
    }
};

QObject* MakeReadOutTest() {
    return new ReadOutTest;
}

} // namespace tarvik

#include "test_readout.moc"
