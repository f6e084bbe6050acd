// Device profiles without a device: the file read back as written, the files refused with the
// line that is wrong, the comparison, and the registers the writes carry in their order.
#include "fakeserialport.h"
#include "inquiry.h"
#include "messages.h"
#include "modbuslink.h"
#include "profile.h"
#include "profilesession.h"

#include <QSignalSpy>
#include <QTest>

using namespace tarvik::profile;

namespace {

// The registers of a three-wire device at 19200 and 115200 baud with transformers 10000/100 V
// and 200/5 A as the device keeps them (the primary values 1.3 x nominal).
Registers SampleRegisters() {
    Registers r;
    const auto put = [&r](quint16 address, std::initializer_list<quint16> words) {
        for (quint16 w : words) {
            r[address] = w;
            address += 2;
        }
    };
    // 512 version, 514 count, 516 address, 518 brightness, 520/522 number, 524 speed, 526,
    // 528 scheme, 530 variant, 532, 534, 536 pulse mode, 538, 540 mode 2, 542 speed 2, 544.
    put(512, {17, 31, 5, 1, 3456, 12, 19200, 0, 1, 1, 0, 1, 3, 0, 1, 49664, 0});
    put(546, {1});
    put(1024, {3, 21, 25});
    put(2816, {120, 0, 130, quint16(-130), 100, 0});
    const auto putFloat = [&put](quint16 address, float v) {
        const quint32 bits = std::bit_cast<quint32>(v);
        put(address, {quint16(bits >> 16), quint16(bits & 0xFFFF)});
    };
    putFloat(2048, 13000);
    putFloat(2052, 100);
    putFloat(2056, 260);
    putFloat(2060, 5);
    return r;
}

Profile SampleProfile() {
    Profile p;
    p.values = DecodeSettings(SampleRegisters());
    p.programVersion = 17;
    p.readAt = QDateTime(QDate(2026, 12, 14), QTime(5, 40, 0));
    return p;
}

} // namespace

class ProfileTest : public QObject {
    Q_OBJECT

private slots:
    // The registers as the device reports them become the values a user would write.
    void decodesTheDevicesRegisters() {
        const Values v = DecodeSettings(SampleRegisters());
        QCOMPARE(v.value("scheme"), 3.0);
        QCOMPARE(v.value("current_b_method"), 1.0);
        QCOMPARE(v.value("voltage_primary"), 10000.0);
        QCOMPARE(v.value("current_primary"), 200.0);
        QCOMPARE(v.value("voltage_secondary"), 100.0);
        QCOMPARE(v.value("port1_speed"), 19200.0);
        QCOMPARE(v.value("port2_speed"), 115200.0);
        QCOMPARE(v.value("device_number"), 123456.0);
        QCOMPARE(v.value("setpoint_2_lower"), -130.0);
        QCOMPARE(v.value("display_line_3"), 25.0);
        QCOMPARE(v.value("pulse_mode"), 3.0);
        QCOMPARE(v.value("address"), 5.0);
    }

    void fileRoundTrip() {
        const Profile p = SampleProfile();
        const QByteArray text = FormatProfile(p);
        const ParsedProfile parsed = ParseProfile(text);
        QVERIFY2(parsed.profile, qPrintable(parsed.error));
        QCOMPARE(parsed.profile->values, p.values);
        QCOMPARE(parsed.profile->programVersion, p.programVersion);
        QCOMPARE(parsed.profile->readAt, p.readAt);
        // Each value carries its Russian name and its register.
        QVERIFY(text.contains(
            QStringLiteral("scheme = 3    # Схема подключения, регистр 528: трехпроводная\n")
                .toUtf8()));
        QVERIFY(text.contains("voltage_primary = 10000    # "));
    }

    void refusesNamingTheLine_data() {
        QTest::addColumn<QString>("replace");
        QTest::addColumn<QString>("with");
        QTest::addColumn<QString>("error");
        QTest::addRow("unknown key") << "brightness = 1"
                                     << "brightnes = 1"
                                     << "неизвестный ключ «brightnes»";
        QTest::addRow("other version") << "format = 1"
                                       << "format = 2"
                                       << "версия формата «2»";
        QTest::addRow("not a profile") << "format = 1"
                                       << "[Соединение]"
                                       << "ожидается «ключ = значение»";
        QTest::addRow("speed of no list") << "port1_speed = 19200"
                                          << "port1_speed = 19201"
                                          << "Скорость (Rs485_1) (port1_speed) = «19201»";
        QTest::addRow("setpoint beyond the device") << "setpoint_1_upper = 120"
                                                    << "setpoint_1_upper = 151"
                                                    << "от -150 до 150";
        QTest::addRow("fraction") << "brightness = 1"
                                  << "brightness = 1.5"
                                  << "допустимы 0, 1, 2";
        QTest::addRow("zero ratio") << "current_secondary = 5"
                                    << "current_secondary = 0"
                                    << "допустимо больше 0";
        QTest::addRow("ratio too large") << "voltage_primary = 10000"
                                         << "voltage_primary = 800000"
                                         << "не больше 750000";
        QTest::addRow("not a number") << "pulse_mode = 3"
                                      << "pulse_mode = три"
                                      << "не число";
        QTest::addRow("decimal comma") << "voltage_secondary = 100"
                                       << "voltage_secondary = 100,5"
                                       << "не число";
        QTest::addRow("repeated key") << "brightness = 1"
                                      << "brightness = 1\nbrightness = 2"
                                      << "ключ «brightness» повторяется";
        QTest::addRow("address beyond Modbus") << "address = 5"
                                               << "address = 248"
                                               << "от 1 до 247";
    }
    // Every refusal names the line that holds the fault.
    void refusesNamingTheLine() {
        QFETCH(QString, replace);
        QFETCH(QString, with);
        QFETCH(QString, error);
        QString text = QString::fromUtf8(FormatProfile(SampleProfile()));
        const QStringList lines = text.split('\n');
        int number = 0;
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i] == replace || lines[i].startsWith(replace + ' ')) number = i + 1;
        QVERIFY2(number > 0, qPrintable(replace));
        text.replace(QRegularExpression('^' + QRegularExpression::escape(replace) + "(?= |$)",
                                        QRegularExpression::MultilineOption),
                     with);
        const ParsedProfile parsed = ParseProfile(text.toUtf8());
        QVERIFY(!parsed.profile);
        const QString where =
            QStringLiteral("строка %1: ")
                .arg(replace == QLatin1String("brightness = 1") && with.contains('\n') ? number + 1
                                                                                       : number);
        QVERIFY2(parsed.error.startsWith(where), qPrintable(parsed.error));
        QVERIFY2(parsed.error.contains(error), qPrintable(parsed.error));
    }

    // Damaged and foreign files: cut short, empty, another program's, not UTF-8.
    void refusesWholeFiles_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error");
        const QByteArray whole = FormatProfile(SampleProfile());
        QTest::addRow("cut short")
            << whole.left(whole.indexOf("brightness")) << "нет настройки «Яркость» (brightness)";
        QTest::addRow("empty") << QByteArray() << "файл пуст";
        QTest::addRow("settings file")
            << QByteArray("[Соединение]\nПорт=1\n") << "строка 1: ожидается";
        QTest::addRow("no version first") << QByteArray("scheme = 4\nformat = 1\n")
                                          << "строка 1: файл не начинается с версии формата";
        QTest::addRow("latin-1") << QByteArray("format = 1\n# \xE9t\xE9\n") << "UTF-8";
    }
    void refusesWholeFiles() {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        const ParsedProfile parsed = ParseProfile(text);
        QVERIFY(!parsed.profile);
        QVERIFY2(parsed.error.contains(error), qPrintable(parsed.error));
    }

    // The logical number and the device number are compared only when asked for by name; a
    // primary value that came back through the factor 1.3 is the same value.
    void compares() {
        const Values device = SampleProfile().values;
        Values file = device;
        file["address"] = 7;
        file["device_number"] = 99;
        file["voltage_primary"] = 10000.0001;
        QVERIFY(Compare(device, file).isEmpty());
        file["brightness"] = 2;
        file["voltage_secondary"] = 110;
        const QList<Difference> d = Compare(device, file, {"address"});
        QCOMPARE(d.size(), 3);
        QCOMPARE(d[0].setting->key, QStringLiteral("voltage_secondary"));
        QCOMPARE(d[1].setting->key, QStringLiteral("brightness"));
        QCOMPARE(d[1].device, 1.0);
        QCOMPARE(d[1].file, 2.0);
        QCOMPARE(d[2].setting->key, QStringLiteral("address"));
        QCOMPARE(d[1].setting->describe(d[1].file), QStringLiteral("2 (низкая)"));
        QCOMPARE(ParseIncludeList("address, number"), QStringList({"address", "number"}));
        QVERIFY(!ParseIncludeList("address,scheme"));
    }

    // What the writes carry and in what order: a block at the file's values, the store command
    // after the settings, the speed of the line and the logical number last.
    void plansWrites() {
        const Values device = SampleProfile().values;
        Values file = device;
        file["address"] = 9;
        file["port1_speed"] = 115200;
        file["scheme"] = 4;
        file["setpoint_3_lower"] = -100;
        file["device_number"] = 654321;
        file["voltage_primary"] = 6000;
        const QList<WriteStep> steps =
            PlanWrites(Compare(device, file, {"address", "number"}), file);
        QStringList order;
        for (const WriteStep& s : steps)
            order << QString::number(s.request.start);
        QCOMPARE(order.join(' '), QStringLiteral("528 2048 2816 520 767 524 516"));
        QCOMPARE(steps[0].words, std::vector<quint16>{1}); // four-wire is written as 1
        QVERIFY(!steps[0].request.block);
        const quint32 bits = std::bit_cast<quint32>(6000.0f);
        QCOMPARE(steps[1].words, (std::vector<quint16>{quint16(bits >> 16), quint16(bits)}));
        QVERIFY(steps[1].request.block);
        QCOMPARE(steps[2].words,
                 (std::vector<quint16>{120, 0, 130, quint16(-130), 100, quint16(-100)}));
        QCOMPARE(steps[3].words, (std::vector<quint16>{4321, 65}));
        QCOMPARE(steps[4].words, std::vector<quint16>{0});
        QVERIFY(steps[4].settings.isEmpty());
        QCOMPARE(steps[5].words, std::vector<quint16>{7}); // the index of 115200
        QCOMPARE(steps[6].words, std::vector<quint16>{9});
        // Nothing differs: nothing is written, not even the store command.
        QVERIFY(PlanWrites({}, file).isEmpty());
    }

    // Another request of the program is on the line: the profile's first read waits for its
    // reply (two requests at once would mix their replies), then each read waits for the one
    // before.
    void waitsItsTurnOnTheLine() {
        tarvik::FakeSerialPort port;
        tarvik::RecordingMessages messages;
        tarvik::ModbusLink link(port, messages);
        const auto frame = [](QByteArray body) {
            tarvik::AppendCrc(body);
            return body;
        };
        // A page reads the program version.
        link.SendInquiry(tarvik::Read03Inquiry(1, 512, 1, tarvik::Request::DevicePresence));
        ProfileSession session(link);
        QSignalSpy done(&session, &ProfileSession::readDone);
        session.read();
        QTest::qWait(100);
        QCOMPARE(port.written.size(), 1);
        port.feed(frame(QByteArray::fromHex("01030200 11")));
        QTRY_COMPARE(port.written.size(), 2);
        QCOMPARE(port.written[1], tarvik::FrameRead03(1, tarvik::Read03Inquiry(1, 512, 17, {})));
        QTest::qWait(100);
        QCOMPARE(port.written.size(), 2); // the next read only after this one's reply
        // The replies to the five reads: zeros, a scheme word of 1 (three-wire) in the first.
        const int counts[] = {17, 1, 3, 6, 8};
        for (int i = 0; i < 5; ++i) {
            QTRY_COMPARE(port.written.size(), 2 + i);
            QByteArray data(2 * counts[i], '\0');
            if (i == 0) data[2 * 8 + 1] = 1;
            port.feed(frame(QByteArray("\x01\x03", 2) + char(data.size()) + data));
        }
        QTRY_COMPARE(done.size(), 1);
        QVERIFY(!done[0][0].value<Failure>());
        QCOMPARE(done[0][1].value<Profile>().values.value("scheme"), 3.0);
        QCOMPARE(port.written.size(), 6);
    }
};

QTEST_GUILESS_MAIN(ProfileTest)
#include "test_profile.moc"
