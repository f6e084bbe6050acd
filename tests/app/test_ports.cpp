// The port configuration per page from the settings file, the port and speed choices kept in
// step on the five pages, the logical number, and the information-channel page.
#include "appfixture.h"

#include "infochanpage.h"
#include "measurepage.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

// Qt Test cases that build a fresh AppFixture for each run, drive it through a settings file, page
// changes and widget edits, and then read back the fake serial port's state, the combo texts, the
// settings file as written and the recorded messages. Each data-driven test pairs a `_data` table
// with a body that fetches the columns by name, so the column names and types must match the
// QFETCH and QTEST calls exactly. Parity is registered as a metatype here so that it can be a
// column type. Tests that call start twice check what the second start makes of the file written
// by the first. MakePortsTest hands a new test object to whatever runs it, and that caller owns
// it.
Q_DECLARE_METATYPE(tarvik::SerialPort::Parity)

namespace tarvik {

using Parity = SerialPort::Parity;

// Each private slot is one test; Qt Test calls init before every run of a test function, including
// each data row, and cleanup after it, so no fixture state carries from one row to the next.
class PortsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<AppFixture> f;

private slots:
    // A new fixture per run means every test begins with an unstarted program, its own settings
    // file and an empty message record.
    void init() { f = std::make_unique<AppFixture>(); }
    // Destroying the fixture here ends the run before the next init builds another.
    void cleanup() { f.reset(); }

    // What a settings file gives at start (page 0), and at the next start.
    void storedSettings_data() {
        // messages is what the first start records; messagesAtNextStart is what a second start on
        // the rewritten file records, so a value the program writes back should give no message
        // there.
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("portNumber");
        QTest::addColumn<int>("baud");
        QTest::addColumn<Parity>("parity");
        QTest::addColumn<QStringList>("baudCombos");
        QTest::addColumn<QString>("fileAfter"); // a line the file holds afterwards
        QTest::addColumn<QStringList>("messagesAtNextStart");

        // baudComboTexts yields three texts, so this is the view when every speed list shows the
        // default.
        const QStringList all9600(3, QStringLiteral("9600"));
        // Port 0 is reported, replaced by 1 and written back, so the second start is silent.
        QTest::newRow("port 0 is corrected and written back")
            << QByteArray("[Соединение]\nПорт=0\n") << QStringList{"Ошибочный номер порта: COM 0"}
            << 1 << 9600 << Parity::None << all9600 << "Порт=1" << QStringList();
        QTest::newRow("port 17") << QByteArray("[Соединение]\nПорт=17\n")
                                 << QStringList{"Ошибочный номер порта: COM 17"} << 1 << 9600
                                 << Parity::None << all9600 << "Порт=1" << QStringList();
        // Only the first speed list can show 57600; the other two read empty because 57600 is not
        // among their choices.
        QTest::newRow("port 12, speed 57600, odd parity")
            << QByteArray("[Соединение]\nПорт=12\nСкорость=57600\nПаритет=1\n") << QStringList()
            << 12 << 57600 << Parity::Odd << QStringList{"57600", "", ""} << "Порт=12"
            << QStringList();
        // 600 is accepted without a message and reaches the port, yet no combo can show it, so all
        // three show 9600.
        QTest::newRow("speed 600 stays on the port, the combos show 9600")
            << QByteArray("[Соединение]\nСкорость=600\n") << QStringList() << 1 << 600
            << Parity::None << all9600 << "Скорость=600" << QStringList();
        // Unlike a bad port, a bad speed is not rewritten: the file keeps 250000, and the second
        // start reports it again.
        QTest::newRow("speed 250000 is replaced, the file keeps it")
            << QByteArray("[Соединение]\nСкорость=250000\n")
            << QStringList{"Ошибочная скорость порта: 250000"} << 1 << 9600 << Parity::None
            << all9600 << "Скорость=250000" << QStringList{"Ошибочная скорость порта: 250000"};
        // A bad parity behaves like a bad speed: None is used, and the file keeps the value, so
        // the message repeats at the next start.
        QTest::newRow("parity 5") << QByteArray("[Соединение]\nПаритет=5\n")
                                  << QStringList{"Ошибка в задании контроля четности порта: 5"} << 1
                                  << 9600 << Parity::None << all9600 << "Паритет=5"
                                  << QStringList{"Ошибка в задании контроля четности порта: 5"};
        // Out of range as the file has it: not taken as a byte, which made -1 read 255 and
        // 256 read as none.
        QTest::newRow("parity -1") << QByteArray("[Соединение]\nПаритет=-1\n")
                                   << QStringList{"Ошибка в задании контроля четности порта: -1"}
                                   << 1 << 9600 << Parity::None << all9600 << "Паритет=-1"
                                   << QStringList{"Ошибка в задании контроля четности порта: -1"};
        QTest::newRow("parity 256") << QByteArray("[Соединение]\nПаритет=256\n")
                                    << QStringList{"Ошибка в задании контроля четности порта: 256"}
                                    << 1 << 9600 << Parity::None << all9600 << "Паритет=256"
                                    << QStringList{"Ошибка в задании контроля четности порта: 256"};
        // Taking the low byte of 258 would give 2, which is the even-parity value in
        // parityFollowsThePage, so this row shows the full number is checked.
        QTest::newRow("parity 258 is not even")
            << QByteArray("[Соединение]\nПаритет=258\n")
            << QStringList{"Ошибка в задании контроля четности порта: 258"} << 1 << 9600
            << Parity::None << all9600 << "Паритет=258"
            << QStringList{"Ошибка в задании контроля четности порта: 258"};
        // A number too big for an int is out of range too, not a text that is no number; the
        // message shows it as the file has it.
        QTest::newRow("port -3") << QByteArray("[Соединение]\nПорт=-3\n")
                                 << QStringList{"Ошибочный номер порта: COM -3"} << 1 << 9600
                                 << Parity::None << all9600 << "Порт=1" << QStringList();
        // 4294967297 is 2^32 + 1, so truncating it to 32 bits would give the valid port 1; the
        // expected message shows that no truncation happens.
        QTest::newRow("port beyond an int")
            << QByteArray("[Соединение]\nПорт=4294967297\n")
            << QStringList{"Ошибочный номер порта: COM 4294967297"} << 1 << 9600 << Parity::None
            << all9600 << "Порт=1" << QStringList();
        // The message shows the digits without the blanks around them, and the rewritten line
        // keeps the file's "Порт = " layout.
        QTest::newRow("port beyond 64 bits")
            << QByteArray("[Соединение]\nПорт = 99999999999999999999999 \n")
            << QStringList{"Ошибочный номер порта: COM 99999999999999999999999"} << 1 << 9600
            << Parity::None << all9600 << "Порт = 1" << QStringList();
        // The low 32 bits of 4294977296 are 10000, so a truncating read would not report this
        // value.
        QTest::newRow("speed beyond an int")
            << QByteArray("[Соединение]\nСкорость=4294977296\n")
            << QStringList{"Ошибочная скорость порта: 4294977296"} << 1 << 9600 << Parity::None
            << all9600 << "Скорость=4294977296"
            << QStringList{"Ошибочная скорость порта: 4294977296"};
        // Text that is no number gives no message: the defaults apply and the file is left as it
        // was.
        QTest::newRow("values that are not numbers take the defaults")
            << QByteArray("[Соединение]\nПорт=COM3\nСкорость=\nПаритет=even\n") << QStringList()
            << 1 << 9600 << Parity::None << all9600 << "Порт=COM3" << QStringList();
        // The byte-order mark, CRLF line ends and blanks around "=" must not stop the section and
        // keys from being read: port 4 and 19200 arrive.
        QTest::newRow("blanks, Windows line ends and a byte-order mark")
            << QByteArray("\xEF\xBB\xBF[Соединение]\r\nПорт = 4 \r\nСкорость = 19200\r\n")
            << QStringList() << 4 << 19200 << Parity::None << QStringList{"19200", "19200", "19200"}
            << "Порт = 4" << QStringList();
    }

    void storedSettings() {
        QFETCH(QByteArray, ini);
        f->writeIni(ini);
        f->start();
        // QTEST compares against the column of the same name in the current data row.
        QTEST(f->messages.texts(), "messages");
        QTEST(f->port.portNumber(), "portNumber");
        QTEST(f->port.baudRate(), "baud");
        QTEST(f->port.parity(), "parity");
        QCOMPARE(f->port.dataBits(), 8);
        QCOMPARE(f->port.stopBits(), 1);
        // The same column is fetched again because the combo check needs it as a variable to build
        // "Comm<n>".
        QFETCH(int, portNumber);
        // All five pages hold a port combo, and all five must show the port in use.
        QCOMPARE(f->portComboTexts(), QStringList(5, QStringLiteral("Comm%1").arg(portNumber)));
        QTEST(f->baudComboTexts(), "baudCombos");
        QFETCH(QString, fileAfter);
        // On failure the whole file is printed, so a mismatch in layout is visible.
        QVERIFY2(f->iniText().contains(fileAfter), qPrintable(f->iniText()));

        // Clearing first leaves only what the second start records, which is read from the file as
        // the first start left it.
        f->messages.clear();
        f->start();
        QTEST(f->messages.texts(), "messagesAtNextStart");
    }

    // A stored value out of range is said again at every change to the Modbus pages, as the
    // file keeps it, until the user chooses one: the choice is then what the pages use.
    void invalidStoredSpeedUntilChosen() {
        f->writeIni("[Соединение]\nСкорость=250000\n");
        f->start();
        const QString invalid = QStringLiteral("Ошибочная скорость порта: 250000");
        QCOMPARE(f->messages.texts(), QStringList{invalid});
        // Each of these three page changes repeats the stored-speed message, giving three copies
        // in all.
        f->choosePage(1);
        f->choosePage(3);
        f->choosePage(0);
        QCOMPARE(f->messages.texts(), QStringList(3, invalid));

        f->messages.clear();
        // Setting the measure page's speed combo is the user's choice; it replaces the bad stored
        // value in the file and on the port.
        f->form->linkControls(TForm1::PageMeasure).baud->setCurrentText(QStringLiteral("19200"));
        f->choosePage(1);
        f->choosePage(0);
        // Once a valid speed has been chosen, page changes bring no further messages.
        QCOMPARE(f->messages.texts(), QStringList());
        QCOMPARE(f->port.baudRate(), 19200);
        QVERIFY(f->iniText().contains(QStringLiteral("Скорость=19200")));
    }

    // The stored parity holds on the Modbus pages only; the external devices and the
    // information channel always run at 9600 baud without parity.
    void parityFollowsThePage() {
        // Паритет=2 reads as Even, and the 19200 is there so that the switch to 9600 on pages 2
        // and 3 can be seen.
        f->writeIni("[Соединение]\nСкорость=19200\nПаритет=2\n");
        f->start();
        // The steps alternate between Modbus pages (0, 1) and 9600 pages (2, 3), so the stored
        // speed and parity must come back after each 9600 page.
        const struct {
            int page;
            int baud;
            Parity parity;
        } steps[] = {{0, 19200, Parity::Even},
                     {2, 9600, Parity::None},
                     {1, 19200, Parity::Even},
                     {3, 9600, Parity::None},
                     {0, 19200, Parity::Even}};
        for (const auto& s : steps) {
            f->choosePage(s.page);
            // Checks that the page really changed before its port settings are judged.
            QCOMPARE(f->form->pages()->currentIndex(), s.page);
            QCOMPARE(f->port.baudRate(), s.baud);
            QCOMPARE(f->port.parity(), s.parity);
        }
        QCOMPARE(f->messages.texts(), QStringList());
    }

    void portChoiceReachesAllPages_data() {
        QTest::addColumn<QString>("combo");
        QTest::addColumn<int>("page");
        // The combo names do not follow page order: page 1 uses ComboBoxPort3 and page 2 uses
        // ComboBoxPort2.
        QTest::newRow("page 0") << "ComboBoxPort1" << 0;
        QTest::newRow("page 1") << "ComboBoxPort3" << 1;
        QTest::newRow("page 2") << "ComboBoxPort2" << 2;
        QTest::newRow("page 3") << "ComboBoxPort4" << 3;
        QTest::newRow("page 4") << "ComboBoxPort5" << 4;
    }

    void portChoiceReachesAllPages() {
        QFETCH(QString, combo);
        QFETCH(int, page);
        f->start();
        f->choosePage(page);
        f->find<QComboBox>(combo)->setCurrentText(QStringLiteral("Comm3"));
        QCOMPARE(f->portComboTexts(), QStringList(5, QStringLiteral("Comm3")));
        QCOMPARE(f->port.portNumber(), 3);
        // The file is created by this choice, so it is expected to hold the section header
        // directly followed by the port line.
        QVERIFY2(f->iniText().contains(QStringLiteral("[Соединение]\nПорт=3\n")),
                 qPrintable(f->iniText()));
        QCOMPARE(f->messages.texts(), QStringList());
        // The device used is named where the user looks for it.
        QCOMPARE(f->form->portPanel()->text(), QStringLiteral("Comm3: /dev/fake3"));
        QCOMPARE(f->form->linkControls(TForm1::PageMeasure).port->toolTip(),
                 QStringLiteral("Comm3: /dev/fake3"));

        // The next start opens the chosen port.
        f->port.setPortNumber(1);
        f->start();
        QCOMPARE(f->port.portNumber(), 3);
        QCOMPARE(f->portComboTexts(), QStringList(5, QStringLiteral("Comm3")));
    }

    // A port the serial layer refuses: pages 3 and 4 fall back to no port; elsewhere the error
    // display reports it and the choice goes back to the port in use.
    void refusedPortChoice_data() {
        QTest::addColumn<QString>("combo");
        QTest::addColumn<int>("portNumber");
        QTest::addColumn<QStringList>("combos");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("errorShown");
        // For pages 0 and 1, port 1 stays in use, no file is written and one error is shown; for
        // pages 3 and 4, port 0 is used, all combos keep Comm5, Порт=0 is stored and nothing is
        // shown.
        QTest::newRow("page 0") << "ComboBoxPort1" << 1 << QStringList(5, "Comm1") << QString()
                                << true;
        QTest::newRow("page 1") << "ComboBoxPort3" << 1 << QStringList(5, "Comm1") << QString()
                                << true;
        QTest::newRow("page 3") << "ComboBoxPort4" << 0 << QStringList(5, "Comm5") << "Порт=0"
                                << false;
        QTest::newRow("page 4") << "ComboBoxPort5" << 0 << QStringList(5, "Comm5") << "Порт=0"
                                << false;
    }

    void refusedPortChoice() {
        QFETCH(QString, combo);
        f->start();
        // Refusal is switched on after start, so port 1 has already been opened at start.
        f->port.refuseRealPorts = true;
        f->find<QComboBox>(combo)->setCurrentText(QStringLiteral("Comm5"));
        QTEST(f->port.portNumber(), "portNumber");
        QTEST(f->portComboTexts(), "combos");
        QFETCH(QString, stored);
        // An empty expected line means the choice must never have created the settings file.
        if (stored.isEmpty())
            QVERIFY(!QFile::exists(f->iniPath));
        else
            QVERIFY(f->iniText().contains(stored));
        QFETCH(bool, errorShown);
        QCOMPARE(f->messages.entries.size(), errorShown ? 1 : 0);
        // On the refusing pages exactly one message is expected, and it must be of the error kind.
        if (errorShown) QCOMPARE(f->messages.entries.first().kind, RecordingMessages::Entry::Error);
    }

    void speedChoice_data() {
        QTest::addColumn<QString>("combo");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<QStringList>("combos");
        // Choosing 57600 leaves the other two lists empty, as it does at start in storedSettings.
        QTest::newRow("57600 on page 0: the six-speed lists show none")
            << "ComboBoxBaud1"
            << "57600" << QStringList{"57600", "", ""};
        // The speed combo names, like the port combo names, do not match the page numbers.
        QTest::newRow("1200 on page 1") << "ComboBoxBaud2"
                                        << "1200" << QStringList(3, "1200");
        QTest::newRow("38400 on page 4") << "ComboBoxBaud4"
                                         << "38400" << QStringList(3, "38400");
    }

    void speedChoice() {
        QFETCH(QString, combo);
        QFETCH(QString, speed);
        f->start();
        f->find<QComboBox>(combo)->setCurrentText(speed);
        QTEST(f->baudComboTexts(), "combos");
        // Since each row has digits only, converting the speed text gives the rate the port should
        // now have.
        QCOMPARE(f->port.baudRate(), speed.toInt());
        QVERIFY(f->iniText().contains(QStringLiteral("Скорость=") + speed));
        QCOMPARE(f->messages.texts(), QStringList());
        // Back on page 0 after another page, the stored speed applies again.
        f->choosePage(3);
        f->choosePage(0);
        QCOMPARE(f->port.baudRate(), speed.toInt());
    }

    void logicalNumber_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("typed");
        // result is what all three logical-number fields show afterwards; refused tells whether
        // the range message appears.
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("refused");
        // 248 and 300 are past 247 and 0 is below 1, so each is refused with the message and
        // leaves the fields empty; abc leaves them empty without a message.
        QTest::newRow("248 in Edit1") << "Edit1"
                                      << "248"
                                      << "" << true;
        QTest::newRow("abc in Edit1") << "Edit1"
                                      << "abc"
                                      << "" << false;
        QTest::newRow("247 in Edit1") << "Edit1"
                                      << "247"
                                      << "247" << false;
        QTest::newRow("0 in Edit2") << "Edit2"
                                    << "0"
                                    << "" << true;
        QTest::newRow("17 in Edit2") << "Edit2"
                                     << "17"
                                     << "17" << false;
        QTest::newRow("300 in Edit12") << "Edit12"
                                       << "300"
                                       << "" << true;
        QTest::newRow("5 in Edit12") << "Edit12"
                                     << "5"
                                     << "5" << false;
    }

    void logicalNumber() {
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        f->start();
        auto* e = f->find<QLineEdit>(edit);
        // Clearing first means the typed text does not join a value the field already holds, and
        // it shows all three fields empty with no message.
        e->clear(); // an empty number is accepted silently
        QCOMPARE(f->logicalNumbers(), QStringList(3, QString()));
        // keyClicks types one character at a time, so each partial number is checked along the
        // way.
        QTest::keyClicks(e, typed);
        QFETCH(QString, result);
        QCOMPARE(f->logicalNumbers(), QStringList(3, result));
        QFETCH(bool, refused);
        const QStringList expected =
            refused ? QStringList{"Логический номер должен \nнаходиться в пределах \nот 1 до 247 "}
                    : QStringList();
        QCOMPARE(f->messages.texts(), expected);
    }

    // Leaving the first page while polling runs stops the polling; the information channel
    // then has the port at 9600 baud without parity.
    void pageChangeStopsPolling() {
        // A stored 38400 with even parity means that 9600 and None after the page change can only
        // come from the switch.
        f->writeIni("[Соединение]\nСкорость=38400\nПаритет=2\n");
        f->start();
        f->find<QCheckBox>(QStringLiteral("CheckBoxAuto"))->setChecked(true);
        auto* start = f->find<QPushButton>(QStringLiteral("BitBtnStart"));
        // With CheckBoxAuto ticked, the start button begins automatic polling: the address field
        // is disabled and one request has been written.
        start->click();
        QVERIFY(f->form->measurePage()->autoPolling());
        QVERIFY(!f->form->linkControls(TForm1::PageMeasure).address->isEnabled());
        QCOMPARE(f->port.written.size(), 1);

        // Choosing page 3 must stop polling and undo its effects: the button text, address field,
        // exit button and timer all return to idle.
        f->choosePage(3);
        QVERIFY(!f->form->measurePage()->autoPolling());
        QCOMPARE(start->text(), QStringLiteral("     Читать"));
        QVERIFY(f->form->linkControls(TForm1::PageMeasure).address->isEnabled());
        QVERIFY(f->form->exitButton()->isEnabled());
        QVERIFY(!f->form->measurePage()->TimerAuto().enabled());
        QCOMPARE(f->port.baudRate(), 9600);
        QCOMPARE(f->port.parity(), Parity::None);
        QVERIFY(f->form->link().infoChanMode());
    }

    void informationChannelPage() {
        f->writeIni("[Соединение]\nПорт=2\nСкорость=19200\nПаритет=1\n");
        f->start();
        // The flush count is taken after start so that the check below needs a flush made on
        // entering page 3.
        const int flushes = f->port.flushInputCount;
        f->choosePage(3);
        QCOMPARE(f->port.portNumber(), 2);
        QCOMPARE(f->port.baudRate(), 9600);
        QCOMPARE(f->port.parity(), Parity::None);
        QVERIFY(f->port.flushInputCount > flushes);
        QVERIFY(f->form->link().infoChanMode());
        QVERIFY(f->form->infoChanPage()->TimerChanInfo().enabled());
        // Another port chosen while listening is opened at once.
        f->port.isOpen = false;
        f->form->linkControls(TForm1::PageInfoChan).port->setCurrentText(QStringLiteral("Comm4"));
        QVERIFY(f->port.isOpen);
        QVERIFY(f->form->link().infoChanMode());

        // Leaving the channel keeps port 4 and restores the stored 19200 and Паритет=1, which
        // reads as Odd.
        f->choosePage(0);
        QVERIFY(!f->form->link().infoChanMode());
        QCOMPARE(f->port.portNumber(), 4);
        QCOMPARE(f->port.baudRate(), 19200);
        QCOMPARE(f->port.parity(), Parity::Odd);
        QCOMPARE(f->messages.texts(), QStringList());
    }

    // The port fails on the way into the information channel: the first page comes to the
    // front and the program does not stay in the listening mode there.
    void portFailsOnInformationChannel_data() {
        QTest::addColumn<bool>("unusable");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("message");
        // unusable makes the flush fail and the message names the cause; refusePortNumber gives
        // the message without a cause.
        QTest::newRow("failing at the flush")
            << true << false
            << "Ошибка при чтении номера порта: COM 1 (/dev/fake1) — устройство не найдено";
        QTest::newRow("port number refused")
            << false << true << "Ошибка при чтении номера порта: COM 1 (/dev/fake1)";
    }

    void portFailsOnInformationChannel() {
        QFETCH(bool, unusable);
        QFETCH(bool, refused);
        f->start();
        // The faults are set after start, so start itself succeeds and only the move to page 3
        // fails.
        f->port.unusable = unusable;
        f->port.refusePortNumber = refused;
        f->choosePage(3);
        QCOMPARE(f->form->pages()->currentIndex(), 0);
        QVERIFY(!f->form->link().infoChanMode());
        // value(0) gives an empty string when nothing was recorded, so the comparison fails rather
        // than reading past the list.
        QTEST(f->messages.texts().value(0), "message");
        QCOMPARE(f->messages.texts().size(), 1);

        // The first page works as usual once the port is back.
        f->port.unusable = false;
        f->port.refusePortNumber = false;
        f->form->measurePage()->BitBtnStartClick();
        QCOMPARE(f->port.written.size(), 1);
        QVERIFY(f->form->link().awaitingReply());
    }

    // The left panel of the status bar says what keeps the port from working when a send is
    // refused or the flush on the way into the information channel fails, and goes back to the
    // device alone when a request goes out again. The message box keeps the program's own
    // words and adds the device and the same cause.
    void portStatus_data() {
        // The problem is kept as an int column and cast back below, since only Parity is
        // registered as a metatype.
        QTest::addColumn<int>("problem");
        QTest::addColumn<bool>("listening");
        QTest::addColumn<QString>("text");
        using P = SerialPort::Problem;
        QTest::newRow("no such device")
            << int(P::NoDevice) << false << "Comm1: /dev/fake1 — устройство не найдено";
        QTest::newRow("no permission") << int(P::NoPermission) << false
                                       << "Comm1: /dev/fake1 — нет доступа (нужна группа dialout)";
        QTest::newRow("busy") << int(P::Busy) << false
                              << "Comm1: /dev/fake1 — занят другой программой";
        QTest::newRow("busy, on the information channel")
            << int(P::Busy) << true << "Comm1: /dev/fake1 — занят другой программой";
        QTest::newRow("lost") << int(P::Lost) << false
                              << "Comm1: /dev/fake1 — устройство отключено";
        QTest::newRow("lost, on the information channel")
            << int(P::Lost) << true << "Comm1: /dev/fake1 — устройство отключено";
        QTest::newRow("other") << int(P::Other) << false << "Comm1: /dev/fake1 — не открывается";
        // With no device behind the number the panel has no path, only the port name and the
        // cause.
        QTest::newRow("nothing the number stands for")
            << int(P::NoPort) << false << "Comm1: устройство не найдено";
    }

    void portStatus() {
        QFETCH(int, problem);
        QFETCH(bool, listening);
        f->start();
        QCOMPARE(f->form->portPanel()->text(), QStringLiteral("Comm1: /dev/fake1"));
        f->port.unusable = true;
        f->port.problemWhenUnusable = SerialPort::Problem(problem);
        // listening chooses the way in: a failed flush on entering the information channel, or a
        // refused send from the measure page.
        if (listening)
            f->choosePage(3);
        else
            f->form->measurePage()->BitBtnStartClick();
        QTEST(f->form->portPanel()->text(), "text");
        QTEST(f->form->linkControls(TForm1::PageMeasure).port->toolTip(), "text");
        // The expected message is built from the panel text, e.g. "Comm1: /dev/fake1 — занят
        // другой программой" becomes "COM 1 (/dev/fake1) — занят другой программой"; the full-name
        // replacement must run first, or "Comm1:" would be replaced inside it.
        QString message = f->form->portPanel()->text();
        message.replace(QStringLiteral("Comm1: /dev/fake1"), QStringLiteral("COM 1 (/dev/fake1)"));
        // This catches only the no-path form, e.g. "Comm1: устройство не найдено" becomes "COM 1 —
        // устройство не найдено".
        message.replace(QStringLiteral("Comm1:"), QStringLiteral("COM 1 —"));
        QCOMPARE(f->messages.texts(),
                 QStringList{QStringLiteral("Ошибка при чтении номера порта: ") + message});

        // With the fault gone, one request goes out and the panel drops the cause, showing the
        // device alone.
        f->port.unusable = false;
        f->form->measurePage()->BitBtnStartClick();
        QCOMPARE(f->port.written.size(), 1);
        QCOMPARE(f->form->portPanel()->text(), QStringLiteral("Comm1: /dev/fake1"));
    }

    void portFailsWhileListening() {
        f->start();
        f->choosePage(3);
        QVERIFY(f->form->link().infoChanMode());
        f->port.unusable = true;
        // The failure comes from a direct flush while already listening, not from the page change,
        // and it must still bring page 0 forward and end listening mode.
        f->form->link().FlushPortBuffers();
        QCOMPARE(f->form->pages()->currentIndex(), 0);
        QVERIFY(!f->form->link().infoChanMode());
    }
};

// Returns a new test object that the caller owns and must delete.
QObject* MakePortsTest() {
    return new PortsTest;
}

} // namespace tarvik

#include "test_ports.moc"
