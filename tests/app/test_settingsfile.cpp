// The settings file as a file: what a save keeps and changes, files written on Windows, files
// that cannot be read or written, and the device a port number stands for.
#include "appfixture.h"

#include "portresolver.h"
#include "settingsfile.h"

#include <QDir>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QTest>

#include <unistd.h>

namespace tarvik {

namespace {

// The names as a settings file written on Windows holds them, in Windows-1251.
const QByteArray CpConnection("\xD1\xEE\xE5\xE4\xE8\xED\xE5\xED\xE8\xE5"); // Соединение
const QByteArray CpPort("\xCF\xEE\xF0\xF2");                               // Порт
const QByteArray CpSpeed("\xD1\xEA\xEE\xF0\xEE\xF1\xF2\xFC");              // Скорость
const QByteArray CpSkins("\xD1\xEA\xE8\xED\xFB");                          // Скины
const QByteArray CpPorts("\xCF\xEE\xF0\xF2\xFB");                          // Порты
const QByteArray CpSettings("\xED\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE8");       // настройки

// Wraps a literal as a QByteArray up to its first zero byte, so data rows can join and pass string
// literals where a column expects a QByteArray.
QByteArray utf8(const char* text) {
    return QByteArray(text);
}

// Root may write where the permissions say no: those cases cannot be made for it.
bool root() {
    // An effective user id of 0 is root, and the permission cases skip themselves then instead of
    // failing.
    return ::geteuid() == 0;
}

} // namespace

// Each test function, and each data row of it, gets its own AppFixture. Tests write a settings
// file, start the form, change a setting through its controls, and compare the file's bytes and
// the port's state.
class SettingsFileTest : public QObject {
    Q_OBJECT
    std::unique_ptr<AppFixture> f;

    // Sets the measurement page's port combo to Comm3. The tests then expect the port to read 3
    // and a writable file to hold Порт=3.
    void choosePort3() const {
        f->form->linkControls(TForm1::PageMeasure).port->setCurrentText(QStringLiteral("Comm3"));
    }
    // Only regular files are listed, so the checks catch a leftover temporary file or the .bad
    // copy beside Tarvik.ini.
    QStringList filesInFolder() const { return QDir(f->dir.path()).entryList(QDir::Files); }

private slots:
    // QTest calls init before every row, so no file, message or form state carries from one row to
    // the next.
    void init() { f = std::make_unique<AppFixture>(); }
    void cleanup() { f.reset(); }

    // The file has neither section the program writes. After the three changes both are appended,
    // each after a blank line, and the hand-written lines stay as they were.
    void fileIsPlainUtf8Text() {
        f->writeIni("; written by hand\n[Другое]\nКлюч=значение\n");
        f->start();
        choosePort3();
        f->form->linkControls(TForm1::PageMeasure).baud->setCurrentText(QStringLiteral("19200"));
        f->form->ChangeSkin(QStringLiteral("Wood (internal)"));
        QCOMPARE(f->iniText(), QStringLiteral("; written by hand\n[Другое]\nКлюч=значение\n\n"
                                              "[Соединение]\nПорт=3\nСкорость=19200\n\n"
                                              "[Скины]\nSkinName=Wood (internal)\n"));
        // No temporary file is left beside it.
        QCOMPARE(filesInFolder(), QStringList{"Tarvik.ini"});
    }

    // What a file gives at start, and its bytes after Comm3 is chosen: only the port's line
    // changes (or is added); lines from Windows come back as UTF-8.
    void portChangeKeepsTheRestOfTheFile_data() {
        // before is the file at start; port, speed and skin are what the program reads from it;
        // after is the exact bytes once Comm3 is chosen.
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("speed");
        QTest::addColumn<QString>("skin");
        QTest::addColumn<QByteArray>("after");

        // Spaces around "=" and after the value are read through, since the port reads as 4, and
        // they stay on rewrite.
        const QByteArray handWritten = "; Tarvik\n\n[Скины]\nSkinName=Wood (internal)\n\n"
                                       "[Соединение]\n# the adapter\nСкорость = 19200\n"
                                       "Порт = 4  \nНеизвестный=ключ\n\n[Другое]\na=b\n";
        // The expected bytes are the same file with only the digit 4 turned into 3, spacing
        // included.
        QByteArray changed = handWritten;
        changed.replace("Порт = 4  ", "Порт = 3  ");
        QTest::newRow("comments, blanks, key order, other sections, unknown keys")
            << handWritten << 4 << 19200 << "Wood (internal)" << changed;

        // Holds an unclosed header, a line with no "=", and one with an empty key. The Порт=9
        // under the broken header is not read as the port: the port reads 4 from the proper
        // section. Speed falls back to 9600. Only that one line is rewritten.
        QTest::newRow("lines the reader cannot use")
            << utf8("[Соединение\nПорт=9\n[Соединение]\nключ без знака\nПорт=4\n=без ключа\n") << 4
            << 9600 << "Neutral (internal)"
            << utf8("[Соединение\nПорт=9\n[Соединение]\nключ без знака\nПорт=3\n=без ключа\n");

        // Built from the code-page constants with CRLF ends. The whole file comes back in UTF-8,
        // CRLF kept, the comment line included.
        QTest::newRow("Windows-1251 with Windows line ends")
            << "[" + CpConnection + "]\r\n" + CpPort + "=4\r\n" + CpSpeed + "=19200\r\n\r\n[" +
                   CpSkins + "]\r\nSkinName=Wood (internal)\r\n; " + CpSettings + "\r\n"
            << 4 << 19200 << "Wood (internal)"
            << utf8("[Соединение]\r\nПорт=3\r\nСкорость=19200\r\n\r\n[Скины]\r\n"
                    "SkinName=Wood (internal)\r\n; настройки\r\n");

        // What the earlier version made of a file from Windows: its own section appended in
        // UTF-8. The later section holds the choices made since, and wins.
        QTest::newRow("Windows-1251 with a UTF-8 section appended")
            << "[" + CpConnection + "]\r\n" + CpPort + "=4\r\n" + CpSpeed + "=19200\r\n" +
                   utf8("[Соединение]\nПорт=5\n")
            << 5 << 19200 << "Neutral (internal)"
            << utf8("[Соединение]\r\nПорт=4\r\nСкорость=19200\r\n[Соединение]\nПорт=3\n");

        // With no port key, the port reads 1. The new key goes after the last key of its section,
        // before the blank line and comment that lead to the next section.
        QTest::newRow("key added at the end of its section")
            << utf8("[Соединение]\nСкорость=19200\n\n; the theme\n[Скины]\nSkinName=Wood\n") << 1
            << 19200 << "Neutral (internal)"
            << utf8("[Соединение]\nСкорость=19200\nПорт=3\n\n; the theme\n[Скины]\n"
                    "SkinName=Wood\n");

        // The file has no final line end. Its CRLF ends the last line, the blank line and each new
        // line.
        QTest::newRow("section added, the file's line ends kept")
            << utf8("[Скины]\r\nSkinName=Wood (internal)") << 1 << 9600 << "Wood (internal)"
            << utf8("[Скины]\r\nSkinName=Wood (internal)\r\n\r\n[Соединение]\r\nПорт=3\r\n");

        // The byte-order mark stays in front. Section and key names match in any case, and the
        // file's lowercase names are kept as written.
        QTest::newRow("byte-order mark, names in other case")
            << utf8("\xEF\xBB\xBF[соединение]\nпорт=4\n") << 4 << 9600 << "Neutral (internal)"
            << utf8("\xEF\xBB\xBF[соединение]\nпорт=3\n");
    }

    // Starting again after the change proves the rewritten file reads back with the same speed.
    void portChangeKeepsTheRestOfTheFile() {
        QFETCH(QByteArray, before);
        f->writeIni(before);
        f->start();
        // QTEST compares with the column of that name in the current data row.
        QTEST(f->port.portNumber(), "port");
        QTEST(f->port.baudRate(), "speed");
        QTEST(f->form->currentSkin(), "skin");
        choosePort3();
        QTEST(f->ini(), "after");
        // None of these files, odd as some are, makes the program say anything.
        QCOMPARE(f->messages.texts(), QStringList());
        // And it reads back.
        f->start();
        QCOMPARE(f->port.portNumber(), 3);
        QTEST(f->port.baudRate(), "speed");
    }

    // Every line ending stays as it was, byte for byte, and a new line ends as the line before
    // it: a lone CR followed by a new line ending in LF would read back as one CRLF, losing a
    // line. The port is written as Comm3 is chosen.
    void lineEndsKept_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        // Joining a char literal with this QByteArray yields a QByteArray, so every row's expected
        // value has the column's type.
        const QByteArray section = "[Соединение]";
        QTest::newRow("LF") << QByteArray("[a]\nb=1\n") << "[a]\nb=1\n\n" + section + "\nПорт=3\n";
        QTest::newRow("CRLF") << QByteArray("[a]\r\nb=1\r\n")
                              << "[a]\r\nb=1\r\n\r\n" + section + "\r\nПорт=3\r\n";
        // With only lone CRs in the file, the blank line and the new lines end in CR too.
        QTest::newRow("lone CR") << QByteArray("[a]\rb=1\r")
                                 << "[a]\rb=1\r\r" + section + "\rПорт=3\r";
        // The last line's end decides: here CR, though the file began with LF.
        QTest::newRow("LF, then lone CR")
            << QByteArray("[a]\nb\r") << "[a]\nb\r\r" + section + "\rПорт=3\r";
        // Here the last end is LF, so the new lines take LF.
        QTest::newRow("lone CR, then LF")
            << QByteArray("[a]\rb\n") << "[a]\rb\n\n" + section + "\nПорт=3\n";
        // The new key follows a line ending in a lone CR and takes that CR, while the next blank
        // line keeps its CRLF.
        QTest::newRow("key added after a lone CR, before a blank CRLF line")
            << section + "\nСкорость=19200\r\r\n[a]\n"
            << section + "\nСкорость=19200\rПорт=3\r\r\n[a]\n";
        // Changing a key touches only its text; the CR, CRLF and CR around it stay byte for byte.
        QTest::newRow("key changed among mixed ends")
            << section + "\rПорт=4\r\n\r" << section + "\rПорт=3\r\n\r";
        // The last line first gets a CRLF like the line before it, then the new key follows with
        // CRLF.
        QTest::newRow("no final line end after CRLF")
            << section + "\r\nСкорость=19200" << section + "\r\nСкорость=19200\r\nПорт=3\r\n";
        // A CR ends the last line, then a blank CR line and the new section follow.
        QTest::newRow("no final line end after lone CR")
            << QByteArray("[a]\rb=1") << "[a]\rb=1\r\r" + section + "\rПорт=3\r";
        // With no line end to copy, LF is used.
        QTest::newRow("one line, no end")
            << QByteArray("[a]") << "[a]\n\n" + section + "\nПорт=3\n";
        // The file already ends in a blank line, so the section follows it with no second blank.
        QTest::newRow("blank lines")
            << QByteArray("\n\n[a]\n\n") << "\n\n[a]\n\n" + section + "\nПорт=3\n";
        QTest::newRow("blank lines, lone CR")
            << QByteArray("[a]\r\r") << "[a]\r\r" + section + "\rПорт=3\r";
        // An empty row writes no file at all, as lineEndsKept skips writeIni. The new file starts
        // with the section and no blank line before it.
        QTest::newRow("empty file") << QByteArray() << section + "\nПорт=3\n";
    }

    void lineEndsKept() {
        QFETCH(QByteArray, before);
        // An empty before means the program starts with no settings file.
        if (!before.isEmpty()) f->writeIni(before);
        f->start();
        choosePort3();
        QTEST(f->ini(), "after");
        QCOMPARE(f->messages.texts(), QStringList());
        f->start();
        QCOMPARE(f->port.portNumber(), 3);
    }

    // A file the program cannot read: one message naming it and the reason, the defaults, every
    // page usable, and the file left alone until a setting changes; then it is kept as
    // Tarvik.ini.bad and a good file takes its place.
    void unreadableFile_data() {
        // kind picks a folder, a file or a file without read permission. reason is the words the
        // message must hold. replaced says whether the message names Tarvik.ini.bad and the file
        // is swapped.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("replaced");
        // A folder cannot be set aside as .bad, so it stays in place and no copy appears.
        QTest::newRow("a folder in its place")
            << "folder" << QByteArray() << "на его месте папка" << false;
        QTest::newRow("binary") << "file" << QByteArray::fromHex("fffe00d8ff5b0a3d3d3d00c0c1")
                                << "двоичные данные" << true;
        // Despite a section and a port line, the control bytes make it binary, so the port stays
        // at the default 1.
        QTest::newRow("binary without zero bytes, with settings-like lines")
            << "file" << QByteArray("\x89PNG\r\n\x1a\n[Соединение]\nПорт=7\n\x01\x02=\x03\n")
            << "двоичные данные" << true;
        QTest::newRow("garbage text")
            << "file" << utf8("Это не файл настроек.\nА просто текст,\n[без скобки\n")
            << "нет ни одной строки вида [Раздел] или Ключ=Значение" << true;
        // The MaxSize filler after a valid start pushes the file past the limit, so even its good
        // lines are not used.
        QTest::newRow("far too big")
            << "file"
            << "[Соединение]\nПорт=3\n" + QByteArray(SettingsFile::MaxSize, ';') << "больше 1 МБ"
            << true;
        QTest::newRow("no permission to read")
            << "unreadable" << utf8("[Соединение]\nПорт=3\n") << "нет права на чтение" << false;
    }

    void unreadableFile() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, content);
        QFETCH(bool, replaced);
        if (kind == QLatin1String("folder")) {
            // mkpath puts a folder exactly where the settings file is looked for.
            QVERIFY(QDir().mkpath(f->iniPath));
        } else {
            f->writeIni(content);
        }
        if (kind == QLatin1String("unreadable")) {
            if (root()) QSKIP("root reads any file");
            // Clearing every permission bit leaves the file present but unreadable for its owner.
            QVERIFY(QFile::setPermissions(f->iniPath, QFile::Permissions()));
        }
        // Gives the owner read and write back whenever the test returns, also after a failed check
        // returns early.
        const auto restore = qScopeGuard(
            [&] { QFile::setPermissions(f->iniPath, QFile::ReadOwner | QFile::WriteOwner); });

        f->start();
        QCOMPARE(f->messages.entries.size(), 1);
        const QString message = f->messages.texts().first();
        // The message shows the path with the platform's separators.
        QVERIFY2(message.contains(QDir::toNativeSeparators(f->iniPath)), qPrintable(message));
        QFETCH(QString, reason);
        QVERIFY2(message.contains(reason), qPrintable(message));
        QCOMPARE(message.contains(QStringLiteral("Tarvik.ini.bad")), replaced);
        // The values here are the defaults, whatever the content held.
        QCOMPARE(f->port.portNumber(), 1);
        QCOMPARE(f->port.baudRate(), 9600);
        QCOMPARE(f->port.parity(), SerialPort::Parity::None);
        QCOMPARE(f->form->currentSkin(), QStringLiteral("Neutral (internal)"));

        // Every page works, the information channel too, and nothing more is said.
        for (int page : {1, 2, 3}) {
            // Page changes read the file again; each must switch the page and add no message.
            f->choosePage(page);
            QCOMPARE(f->form->pages()->currentIndex(), page);
        }
        QVERIFY(f->form->link().infoChanMode());
        f->choosePage(0);
        QCOMPARE(f->messages.entries.size(), 1);
        // The file keeps its bytes until a setting changes.
        if (kind == QLatin1String("file")) QCOMPARE(f->ini(), content);
        // The file cannot be read back, so only its size shows it was left alone.
        if (kind == QLatin1String("unreadable"))
            QCOMPARE(QFileInfo(f->iniPath).size(), content.size());

        // A choice holds for the run whether or not the file can be replaced.
        choosePort3();
        f->choosePage(1);
        QCOMPARE(f->port.portNumber(), 3);
        // Every port combo the fixture reports follows the choice.
        QCOMPARE(f->portComboTexts(), QStringList(5, QStringLiteral("Comm3")));
        QCOMPARE(f->messages.entries.size(), 1);
        // With nothing replaced, the test ends here: a folder stays a folder and no .bad copy
        // appears.
        if (!replaced) {
            if (kind == QLatin1String("folder")) QVERIFY(QFileInfo(f->iniPath).isDir());
            QVERIFY(!QFile::exists(f->iniPath + QStringLiteral(".bad")));
            return;
        }
        // The new file holds only the changed port, nothing from the bad content.
        QCOMPARE(f->ini(), utf8("[Соединение]\nПорт=3\n"));
        QCOMPARE(AppFixture::fileBytes(f->iniPath + QStringLiteral(".bad")), content);
        QCOMPARE(filesInFolder(), (QStringList{"Tarvik.ini", "Tarvik.ini.bad"}));
        // The count stays at one after a new start: the replacement reads without a message.
        f->start();
        QCOMPARE(f->port.portNumber(), 3);
        QCOMPARE(f->messages.entries.size(), 1);
    }

    // A file that cannot be saved: the failure is said once, and the choices made hold for the
    // run, across page changes that read the file again.
    void unwritableFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("storedPort");
        // Nothing can be written under a regular file, so there is no stored port and it reads the
        // default 1.
        QTest::newRow("a file where its folder should be") << "under a file" << 1;
        QTest::newRow("read-only file") << "read-only file" << 2;
        QTest::newRow("read-only folder") << "read-only folder" << 2;
    }

    void unwritableFile() {
        QFETCH(QString, kind);
        const QByteArray content = "[Соединение]\nПорт=2\n";
        QString locked;
        if (kind == QLatin1String("under a file")) {
            // A regular file named notafolder takes the place of the folder the settings path
            // needs.
            QFile blocker(f->dir.filePath(QStringLiteral("notafolder")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            f->iniPath = blocker.fileName() + QStringLiteral("/Tarvik.ini");
        } else {
            if (root()) QSKIP("root writes where the permissions say no");
            QVERIFY(QDir(f->dir.path()).mkdir(QStringLiteral("ro")));
            f->iniPath = f->dir.filePath(QStringLiteral("ro/Tarvik.ini"));
            f->writeIni(content);
            // locked is the file itself or its folder; both lose write permission.
            locked =
                kind == QLatin1String("read-only file") ? f->iniPath : QFileInfo(f->iniPath).path();
            QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
        }
        // Write permission comes back only where it was taken away; the under-a-file case locks
        // nothing.
        const auto restore = qScopeGuard([&] {
            if (!locked.isEmpty())
                QFile::setPermissions(locked,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });

        // Reading works in every case, so starting says nothing.
        f->start();
        QCOMPARE(f->messages.texts(), QStringList());
        QTEST(f->port.portNumber(), "storedPort");

        choosePort3();
        f->form->linkControls(TForm1::PageMeasure).baud->setCurrentText(QStringLiteral("4800"));
        f->form->ChangeSkin(QStringLiteral("BlueIce (internal)"));
        // Three changes each try to save, yet only one message is kept, and it is a plain one.
        QCOMPARE(f->messages.entries.size(), 1);
        QCOMPARE(f->messages.entries.first().kind, RecordingMessages::Entry::Plain);
        QVERIFY(f->messages.texts().first().contains(QDir::toNativeSeparators(f->iniPath)));

        // Each page change reads the file again, which holds the old port or none, yet the choice
        // made stays.
        for (int page : {1, 3, 2, 0}) {
            f->choosePage(page);
            QCOMPARE(f->port.portNumber(), 3);
        }
        QCOMPARE(f->port.baudRate(), 4800);
        QCOMPARE(f->portComboTexts(), QStringList(5, QStringLiteral("Comm3")));
        // Every speed combo the fixture reports shows the chosen 4800.
        QCOMPARE(f->baudComboTexts(), QStringList(3, QStringLiteral("4800")));
        QCOMPARE(f->messages.entries.size(), 1);
        // Where a file exists it keeps the content written before it was locked.
        if (!locked.isEmpty()) QCOMPARE(f->ini(), content);
    }

    // The platform's converter reads every byte of the code page as the code page defines it
    // (0x80..0xBF from the table of the code page; 0xC0..0xFF are А..я in alphabetical order;
    // 0x98 has no character and reads as U+0098, as Windows reads it).
    void windows1251AllBytes() {
        // clang-format off
        static constexpr char16_t Upper[64] = {
            0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
            0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
            0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
            0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
            0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
            0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
            0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
            0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
        };
        // clang-format on
        QByteArray all(256, '\0');
        for (int b = 0; b < 256; ++b)
            all[b] = char(b);
        // The converter must give one character per byte.
        const QString actual = FromWindows1251(all);
        QCOMPARE(actual.size(), 256);
        for (int b = 0; b < 256; ++b) {
            // Below 0x80 a byte is itself. From 0x80 to 0xBF it indexes the table at b − 0x80.
            // From 0xC0 up it counts from 0x0410: byte 0xC5 gives 0x0410 + 5 = 0x0415.
            const char16_t expected = b < 0x80   ? char16_t(b)
                                      : b < 0xC0 ? Upper[b - 0x80]
                                                 : char16_t(0x0410 + b - 0xC0);
            // On failure it prints the byte and the character it got, in hex.
            QVERIFY2(actual.at(b).unicode() == expected,
                     qPrintable(QStringLiteral("%1: %2").arg(b, 2, 16).arg(actual.at(b).unicode(),
                                                                           4, 16)));
        }
    }

    void orderSerialDevices_data() {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("ordered");
        // USB adapters come first, then ACM devices, then the ttyS ports.
        QTest::newRow("USB adapters first")
            << QStringList{"/dev/ttyS0", "/dev/ttyACM0", "/dev/ttyS1", "/dev/ttyUSB0"}
            << QStringList{"/dev/ttyUSB0", "/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyS1"};
        // Numbers compare by value, so 2 comes before 10 though plain text order would put "10"
        // first.
        QTest::newRow("numbers count as numbers")
            << QStringList{"/dev/ttyUSB10", "/dev/ttyUSB2", "/dev/ttyS10", "/dev/ttyS9"}
            << QStringList{"/dev/ttyUSB2", "/dev/ttyUSB10", "/dev/ttyS9", "/dev/ttyS10"};
        QTest::newRow("none") << QStringList() << QStringList();
    }

    void orderSerialDevices() {
        QFETCH(QStringList, present);
        QTEST(OrderSerialDevices(present), "ordered");
    }

    void resolvePortDevice_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("device");
        // Comm2 is mapped. Comm3's entry is blank, so it falls back to the ports present.
        const QByteArray mapped = "[Порты]\nComm2=/dev/rs485\nComm3=  \n";
        QTest::newRow("mapped") << mapped << 2 << "/dev/rs485";
        // Section name in Windows-1251, spaces around "=" and CRLF ends still map Comm2.
        QTest::newRow("mapped in a file from Windows")
            << "[" + CpPorts + "]\r\nComm2 = /dev/rs485\r\n"
            << 2 << "/dev/rs485";
        // Ordered, the present ports are ttyUSB0, ttyACM0, ttyS0, ttyS1, so Comm3 gives the third,
        // ttyS0.
        QTest::newRow("empty entry: the ports present") << mapped << 3 << "/dev/ttyS0";
        QTest::newRow("not mapped: the n-th present") << mapped << 1 << "/dev/ttyUSB0";
        QTest::newRow("no file") << QByteArray() << 2 << "/dev/ttyACM0";
        // The trailing control byte makes the file unreadable, so its mapping is ignored and Comm2
        // is the second port present.
        QTest::newRow("unreadable file: the ports present")
            << QByteArray("[Порты]\nComm2=/dev/rs485\n\x01") << 2 << "/dev/ttyACM0";
        // Only four ports are present, so a fifth resolves to an empty device.
        QTest::newRow("beyond the ports present") << QByteArray() << 5 << "";
        // Port number 0 stands for no port and resolves to an empty device.
        QTest::newRow("no port") << mapped << 0 << "";
    }

    void resolvePortDevice() {
        QFETCH(QByteArray, ini);
        QFETCH(int, number);
        if (!ini.isEmpty()) f->writeIni(ini);
        // The list is given out of order, so each expected device also tests the ordering.
        const QStringList present{"/dev/ttyS0", "/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyS1"};
        QTEST(ResolvePortDevice(number, f->iniPath, present), "device");
    }
};

// The object has no parent, so whoever calls this must delete it.
QObject* MakeSettingsFileTest() {
    return new SettingsFileTest;
}

} // namespace tarvik

#include "test_settingsfile.moc"
