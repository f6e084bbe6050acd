// The communication settings on the in-memory port: the five writes byte for byte, their
// refusals, what the program changes in itself after the device took a setting, and the edit
// rules of the logical number and the device number.
#include "settingsbench.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace tarvik {

namespace {

// Adds name lookups for combos and line edits on top of the shared bench. The rows that write to
// Rs485_2 need the second port's controls enabled before their buttons do anything.
struct WriteBench : SettingsBench {
    QComboBox* combo(const char* name) const { return find<QComboBox>(name); }
    QLineEdit* edit(const char* name) const { return find<QLineEdit>(name); }
    // The second port's controls as after a read-out.
    void enableSecondPort() { page().mainParamsPage()->EnableSecondPortControls(); }
};

} // namespace

// Each slot builds its own bench, so no port traffic, messages or edit text carry over from one
// row or slot to the next.
class CommunicationTest : public QObject {
    Q_OBJECT

private slots:
    // Each row names a button to click, the control to fill first, the text to put there, and the
    // one frame the click must send. WithCrc appends the checksum to the hex body.
    void writeFrames_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("value"); // an edit's text or a combo's item
        QTest::addColumn<QByteArray>("frame");
        // A function 6 write from address 1 to register 0x0204 (516), carrying the typed value 5
        // unchanged.
        QTest::newRow("logical number 5") << "BitBtnWriteLog"
                                          << "EditReadLog"
                                          << "5" << WithCrc(Hex("01 06 02 04 00 05"));
        // The register gets the item's position in the speed list, not the speed: 115200 goes out
        // as 7 to register 0x020C (524).
        QTest::newRow("Rs485_1 at 115200: its index")
            << "BitBtnWriteBaudComA"
            << "ComboBoxBaudComA"
            << "115200" << WithCrc(Hex("01 06 02 0C 00 07"));
        // The mode write goes to register 0x021C (540), and the informational mode is sent as 0.
        QTest::newRow("Rs485_2 informational") << "sBitBtnWriteStatysComB"
                                               << "sComboBoxStatComB"
                                               << "Информ." << WithCrc(Hex("01 06 02 1C 00 00"));
        // The second port's speed goes to register 0x021E (542) as the list position 4, not as
        // 19200.
        QTest::newRow("Rs485_2 at 19200") << "BitBtnWriteBaudComB"
                                          << "ComboBoxBaudComB"
                                          << "19200" << WithCrc(Hex("01 06 02 1E 00 04"));
        // 520 := N mod 10000 = 3456, 522 := N div 10000 = 12.
        QTest::newRow("device number 123456")
            << "BitBtnSaveNumDev"
            << "EditNumDev"
            << "123456" << WithCrc(Hex("01 10 02 08 00 02 04 0D 80 00 0C"));
    }
    // A matching frame alone is not enough: the write must also be the only one sent, and no
    // message box may appear.
    void writeFrames() {
        QFETCH(QString, button);
        QFETCH(QString, control);
        QFETCH(QString, value);
        QFETCH(QByteArray, frame);
        WriteBench b;
        b.enableSecondPort();
        // A control that is not a combo is taken to be a line edit, so a row can name either kind.
        if (auto* combo = b.form->findChild<QComboBox*>(control))
            combo->setCurrentText(value);
        else
            b.edit(qPrintable(control))->setText(value);
        b.click(qPrintable(button));
        // Both sides are compared as spaced hex, so a failure prints readable byte dumps instead
        // of raw bytes.
        QCOMPARE(b.last().toHex(' '), frame.toHex(' '));
        QCOMPARE(b.port.written.size(), 1);
        QVERIFY(b.messages.texts().isEmpty());
    }

    // Nothing is filled in before the click. The empty logical number edit gives the not-set text,
    // while an unchosen combo gives the not-correct text.
    void refusedWrites_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::newRow("no logical number") << "BitBtnWriteLog"
                                           << "Информация не задана";
        QTest::newRow("no speed chosen") << "BitBtnWriteBaudComA"
                                         << "Информация не корректна";
        QTest::newRow("no mode chosen") << "sBitBtnWriteStatysComB"
                                        << "Информация не корректна";
        QTest::newRow("no second speed") << "BitBtnWriteBaudComB"
                                         << "Информация не корректна";
    }
    // The controls stay as the bench built them, so each button meets an empty edit or no chosen
    // item.
    void refusedWrites() {
        QFETCH(QString, button);
        QFETCH(QString, message);
        WriteBench b;
        b.enableSecondPort();
        b.click(qPrintable(button));
        QVERIFY(b.port.written.isEmpty());
        QCOMPARE(b.messages.texts(), QStringList{message});
    }

    // A device number the two registers cannot hold is refused instead of being stored cut,
    // and so is an empty one.
    void deviceNumberRefused_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("kind");
        // 655360000 div 10000 is 65536, which does not fit in register 522's 16 bits. 655359999
        // would still give 65535 and fit.
        QTest::newRow("too large") << "655360000" << int(RecordingMessages::Entry::Plain);
        QTest::newRow("negative") << "-1" << int(RecordingMessages::Entry::Plain);
        // An empty number is refused with the same plain message kind as an out-of-range one.
        QTest::newRow("empty") << "" << int(RecordingMessages::Entry::Plain);
    }
    // The second port is not enabled here, because the device number controls do not depend on it.
    void deviceNumberRefused() {
        QFETCH(QString, number);
        QFETCH(int, kind);
        WriteBench b;
        b.edit("EditNumDev")->setText(number);
        b.click("BitBtnSaveNumDev");
        QVERIFY(b.port.written.isEmpty());
        QCOMPARE(b.messages.entries.size(), 1);
        QCOMPARE(int(b.messages.entries[0].kind), kind);
    }

    // A logical number the device cannot have is refused before anything is sent: the device
    // would take it and be out of reach (65531 for -5), or answer to every request (0).
    void logicalNumberLimits_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QByteArray>("frame"); // empty: refused
        // The two edges that are accepted: 1 goes out as 00 01 and 247 as 00 F7, both to register
        // 0x0204.
        QTest::newRow("1") << "1" << WithCrc(Hex("01 06 02 04 00 01"));
        QTest::newRow("247") << "247" << WithCrc(Hex("01 06 02 04 00 F7"));
        // An empty frame in this column marks a refused row. 0 and 248 lie just outside 1..247,
        // and 65535 is the largest value the edit keeps.
        QTest::newRow("0") << "0" << QByteArray();
        QTest::newRow("248") << "248" << QByteArray();
        QTest::newRow("-5") << "-5" << QByteArray();
        QTest::newRow("65535") << "65535" << QByteArray();
    }
    // Refused rows must send nothing and show exactly the range message, newlines and trailing
    // space included.
    void logicalNumberLimits() {
        QFETCH(QString, number);
        QFETCH(QByteArray, frame);
        WriteBench b;
        b.edit("EditReadLog")->setText(number);
        b.click("BitBtnWriteLog");
        if (frame.isEmpty()) {
            QVERIFY(b.port.written.isEmpty());
            QCOMPARE(b.messages.texts(),
                     QStringList{"Логический номер должен \nнаходиться в пределах \nот 1 до 247 "});
        } else {
            QCOMPARE(b.port.written, QList<QByteArray>{frame});
            QVERIFY(b.messages.texts().isEmpty());
        }
    }

    // What the device wrote, the read-out shows again.
    void deviceNumberRoundTrip() {
        WriteBench b;
        b.edit("EditNumDev")->setText(QStringLiteral("123456"));
        // The calibration controls are locked beforehand, so the later check shows that the save's
        // acknowledgement is what releases them.
        b.page().calibration().LockCalibrationControls();
        b.click("BitBtnSaveNumDev");
        // The frame is kept because bytes 7 to 10, after address, function, start, count and byte
        // count, are the two register values 0D 80 and 00 0C.
        const QByteArray write = b.last();
        b.acknowledge16();
        QCOMPARE(b.messages.texts(), QStringList{"Информация записана "});
        QCOMPARE(b.messages.entries[0].kind, RecordingMessages::Entry::Information);
        QVERIFY(!b.page().calibration().calibrationBusy()); // the kind-18 confirmation unlocks

        // Starting a read-out clears the device number edit first, so the later 123456 can only
        // come from the reply.
        b.click("BitBtnMainParam");
        QCOMPARE(b.edit("EditNumDev")->text(), QString());
        b.answer(Words({17}));
        b.tick();
        // The written 3456 and 12 are spliced into the reply. The edit then shows 123456 only if
        // the read-out rebuilds it as 12 × 10000 + 3456.
        QByteArray block = Words({17, 31, 1, 0, 0, 0, 9600, 0, 0, 0, 0, 0, 0, 0, 1, 9600, 0});
        block.replace(8, 4, write.mid(7, 4)); // registers 520 and 522 as written
        b.answer(block);
        QCOMPARE(b.edit("EditNumDev")->text(), QStringLiteral("123456"));
    }

    // A new logical number is the program's address on every page from the acknowledgement on;
    // it is taken from the write, whatever happens while the box is open.
    void newLogicalNumber() {
        WriteBench b;
        b.edit("EditReadLog")->setText(QStringLiteral("5"));
        b.click("BitBtnWriteLog");
        // This runs while the confirmation box is open. The three pages still show 1 there, a
        // request goes out meanwhile, and the edit is changed to 7. Yet after the box closes every
        // page shows 5.
        b.messages.whileOpen = [&] {
            QCOMPARE(b.logicalNumbers(), QStringList(3, QStringLiteral("1")));
            // A chain's request meanwhile.
            b.link().SendInquiry(Read03Inquiry(1, 512, 1, Request::DevicePresence));
            b.edit("EditReadLog")->setText(QStringLiteral("7"));
        };
        b.acknowledge06();
        QCOMPARE(b.messages.texts(), QStringList{"Информация записана "});
        QCOMPARE(b.logicalNumbers(), QStringList(3, QStringLiteral("5")));
        b.click("BitBtnMainParam");
        // The next read is sent to address 05: function 3, register 0x0200 (512), one register.
        QCOMPARE(b.last(), WithCrc(Hex("05 03 02 00 00 01")));
    }

    // A new speed of the device's first port is the program's port speed, stored in the
    // settings file; the six-speed lists show nothing for 115200.
    void newPortSpeed() {
        WriteBench b;
        b.combo("ComboBoxBaudComA")->setCurrentText(QStringLiteral("115200"));
        b.click("BitBtnWriteBaudComA");
        b.acknowledge06();
        // After the device acknowledges, the program's own port runs at the new speed.
        QCOMPARE(b.port.baudRate(), 115200);
        QCOMPARE(b.form->linkControls(TForm1::PageMeasure).baud->currentText(),
                 QStringLiteral("115200"));
        // Those two lists offer six speeds without 115200, so they are left with no item chosen
        // rather than a wrong speed.
        QCOMPARE(b.form->linkControls(TForm1::PageSettings).baud->currentIndex(), -1);
        QCOMPARE(b.form->linkControls(TForm1::PageEnergy).baud->currentIndex(), -1);
        // The settings file lives in the bench's directory and is read as UTF-8 to find the
        // Cyrillic key.
        QFile ini(b.dir.filePath(QStringLiteral("Tarvik.ini")));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(ini.readAll()).contains(QStringLiteral("Скорость=115200")));
    }

    // The mode of the second port decides whether its speed can be written.
    void secondPortMode_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("speedEnabled");
        QTest::addColumn<QString>("speed");
        // In informational mode the speed is forced to 9600 and locked, even though 38400 was
        // chosen before the write.
        QTest::newRow("Информ.: 9600, locked") << "Информ." << false << "9600";
        QTest::newRow("Modbus") << "Modbus" << true << "38400";
    }
    void secondPortMode() {
        QFETCH(QString, mode);
        QFETCH(bool, speedEnabled);
        QFETCH(QString, speed);
        WriteBench b;
        b.enableSecondPort();
        // The speed is set to 38400 first, so each row can show whether the acknowledged mode
        // overwrites it.
        b.combo("ComboBoxBaudComB")->setCurrentText(QStringLiteral("38400"));
        b.combo("sComboBoxStatComB")->setCurrentText(mode);
        b.click("sBitBtnWriteStatysComB");
        QVERIFY(b.find("ComboBoxBaudComB")->isEnabled()); // nothing changes before the reply
        b.acknowledge06();
        QCOMPARE(b.find("ComboBoxBaudComB")->isEnabled(), speedEnabled);
        QCOMPARE(b.find("BitBtnWriteBaudComB")->isEnabled(), speedEnabled);
        QCOMPARE(b.combo("ComboBoxBaudComB")->currentText(), speed);
    }

    // A refused or unanswered write changes nothing in the program.
    void refusedOrUnansweredWriteChangesNothing() {
        WriteBench b;
        b.edit("EditReadLog")->setText(QStringLiteral("5"));
        b.click("BitBtnWriteLog");
        // This is a Modbus exception reply to function 6 (0x86) with code 3, answering the first
        // write. The second write then times out and adds no message of its own.
        b.port.feed(WithCrc(Hex("01 86 03")));
        b.click("BitBtnWriteLog");
        b.timeOut();
        QCOMPARE(b.messages.texts(),
                 QStringList{"Данные в запросе являются недопустимой величиной"});
        QCOMPARE(b.logicalNumbers(), QStringList(3, QStringLiteral("1")));
    }

    // Typing into the logical number and the device number, and leaving them.
    void editRules_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("whileTyping");
        QTest::addColumn<QString>("afterLeaving");
        // Each row gives the starting text, the keys typed at the end, the text right after
        // typing, and the text after focus leaves.
        QTest::newRow("a sixth digit goes again") << "EditReadLog"
                                                  << "65535"
                                                  << "8"
                                                  << "65535"
                                                  << "65535";
        // A letter empties the logical number while typing, and leaving an empty edit puts 1 back.
        QTest::newRow("a letter empties") << "EditReadLog"
                                          << "12"
                                          << "a"
                                          << ""
                                          << "1";
        QTest::newRow("a number stays") << "EditReadLog"
                                        << ""
                                        << "247"
                                        << "247"
                                        << "247";
        QTest::newRow("device number: a letter is undone") << "EditNumDev"
                                                           << "123"
                                                           << "x"
                                                           << "123"
                                                           << "123";
        QTest::newRow("device number: a sign waits for its digits") << "EditNumDev"
                                                                    << ""
                                                                    << "+5"
                                                                    << "+5"
                                                                    << "+5";
        // A lone sign is allowed while typing but becomes 0 on leaving. An emptied device number
        // is treated the same way.
        QTest::newRow("device number: a sign left alone") << "EditNumDev"
                                                          << ""
                                                          << "-"
                                                          << "-"
                                                          << "0";
        QTest::newRow("device number left empty") << "EditNumDev"
                                                  << "5"
                                                  << "\b"
                                                  << ""
                                                  << "0";
    }
    // The form is shown and made active because focus changes, and so the leave rules, only happen
    // in an active window.
    void editRules() {
        QFETCH(QString, edit);
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(QString, whileTyping);
        QFETCH(QString, afterLeaving);
        WriteBench b;
        b.form->show();
        QVERIFY(QTest::qWaitForWindowActive(b.form.get()));
        b.showSubPage("TSSetParam");
        QLineEdit* e = b.edit(qPrintable(edit));
        e->setText(before);
        e->setFocus();
        // The cursor goes to the end so the typed keys are appended to the starting text.
        QTest::keyClick(e, Qt::Key_End);
        // In the data, a backspace character stands for one press of the Backspace key.
        if (typed == QLatin1String("\b"))
            QTest::keyClick(e, Qt::Key_Backspace);
        else
            QTest::keyClicks(e, typed);
        QCOMPARE(e->text(), whileTyping);
        // Moving focus to another control is what applies the rules for leaving the edit.
        b.find("BitBtnMainParam")->setFocus();
        QCOMPARE(e->text(), afterLeaving);
    }

    // A pasted number too large loses its last digits until it fits 16 bits.
    void pastedLogicalNumber() {
        WriteBench b;
        b.edit("EditReadLog")->setText(QStringLiteral("1234567"));
        // 1234567 loses one digit to become 123456, still above 65535, then another to become
        // 12345, which fits.
        QCOMPARE(b.edit("EditReadLog")->text(), QStringLiteral("12345"));
    }
};

// Returns a parentless object created with new; whoever calls this takes ownership and must delete
// it.
QObject* MakeCommunicationTest() {
    return new CommunicationTest;
}

} // namespace tarvik

#include "test_communication.moc"
