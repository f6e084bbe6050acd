// Device profiles without a device: the file read back as written, the files refused with the
// line that is wrong, the comparison, and the registers the writes carry in their order.
#include "fakeserialport.h"
#include "indicatorframes.h"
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

// An external indicator in the three-wire scheme: Ia with 120/-20 %, nothing on the second
// line, Pa with 130/-130 %, its setpoints as the single floats the indicator keeps.
tarvik::IndicatorSettings SampleIndicator() {
    tarvik::IndicatorSettings s;
    s.lines = {{{3, double(1.2f) * 100, double(-0.2f) * 100},
                {tarvik::IndicatorNoQuantity, 0, 0},
                {9, double(1.3f) * 100, double(-1.3f) * 100}}};
    s.scheme = 0;
    return s;
}

Profile SampleWithIndicator() {
    Profile p = SampleProfile();
    p.values.insert(DecodeIndicator(SampleIndicator()));
    return p;
}

// The external indicator's rows of some values.
Values IndicatorPart(const Values& v) {
    Values part;
    for (const Setting* s : IndicatorRows())
        if (v.contains(s->key)) part.insert(s->key, v.value(s->key));
    return part;
}

// The file of a profile with the line that starts with `key` (and its " =") changed to
// `replacement`, or taken out when that is empty; and the number of that line.
QString ChangedLine(const Profile& p, const QString& key, const QString& replacement, int* number) {
    QStringList lines = QString::fromUtf8(FormatProfile(p)).split('\n');
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(key + " =")) {
            *number = i + 1;
            if (replacement.isEmpty())
                lines.removeAt(i);
            else
                lines[i] = replacement;
            break;
        }
    return lines.join('\n');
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
        // The registers hold nothing of the external indicator.
        QVERIFY(IndicatorPart(v).isEmpty());
    }

    // The indicator's frame as it reports it becomes the values a user would write, and the
    // values go back into a frame with the same settings.
    void decodesTheIndicatorsFrame() {
        const QByteArray frame = tarvik::IndicatorWriteRequest(SampleIndicator());
        const auto read = tarvik::ParseIndicatorReply(frame); // the same layout as a read reply
        QVERIFY(read);
        const Values v = DecodeIndicator(*read);
        QCOMPARE(v.size(), 10); // the scheme and three lines of three
        QCOMPARE(v.value("indicator_scheme"), 3.0);
        QCOMPARE(v.value("indicator_line_1_quantity"), 3.0);
        QCOMPARE(v.value("indicator_line_1_upper"), 120.0);
        QCOMPARE(v.value("indicator_line_1_lower"), -20.0);
        QCOMPARE(v.value("indicator_line_2_quantity"), 255.0);
        QCOMPARE(v.value("indicator_line_3_upper"), 130.0);
        QCOMPARE(v.value("indicator_line_3_lower"), -130.0);
        QCOMPARE(tarvik::IndicatorWriteRequest(EncodeIndicator(v)), frame);
        tarvik::IndicatorSettings fourWire = SampleIndicator();
        fourWire.scheme = 1;
        QCOMPARE(DecodeIndicator(fourWire).value("indicator_scheme"), 4.0);
        QCOMPARE(EncodeIndicator(DecodeIndicator(fourWire)).scheme, quint8(1));
    }

    void fileRoundTrip_data() {
        QTest::addColumn<bool>("indicator");
        QTest::addRow("transducer only") << false;
        QTest::addRow("with the external indicator") << true;
    }
    void fileRoundTrip() {
        QFETCH(bool, indicator);
        const Profile p = indicator ? SampleWithIndicator() : SampleProfile();
        const QByteArray text = FormatProfile(p);
        const ParsedProfile parsed = ParseProfile(text);
        QVERIFY2(parsed.profile, qPrintable(parsed.error));
        QCOMPARE(parsed.profile->values, p.values);
        QCOMPARE(HasIndicator(parsed.profile->values), indicator);
        QCOMPARE(text.contains("indicator_"), indicator);
        if (indicator) {
            // Its rows name the indicator's frame, not a register.
            QVERIFY2(text.contains(QStringLiteral("indicator_scheme = 3    # Внешний индикатор: "
                                                  "схема подключения, кадр индикатора: "
                                                  "трехпроводная\n")
                                       .toUtf8()),
                     text.constData());
            QVERIFY2(text.contains(QStringLiteral("indicator_line_3_lower = -130    # Внешний "
                                                  "индикатор: строка 3, уставка принижения, %, "
                                                  "кадр индикатора\n")
                                       .toUtf8()),
                     text.constData());
            QVERIFY2(text.contains("indicator_line_2_quantity = 255    #"), text.constData());
        }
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

    // The indicator's rows are all in a file or none: some of them are refused at the line of
    // the first; its values are held to what the indicator can take.
    void refusesIndicatorRows_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("replacement"); // empty: the line taken out
        QTest::addColumn<QString>("atKey");       // the line the refusal names
        QTest::addColumn<QString>("error");
        QTest::addRow("a setpoint missing")
            << "indicator_line_2_upper"
            << ""
            << "indicator_scheme"
            << "нет «Внешний индикатор: строка 2, уставка превышения, %» "
               "(indicator_line_2_upper)";
        QTest::addRow("the scheme missing")
            << "indicator_scheme"
            << ""
            << "indicator_line_1_quantity"
            << "нет «Внешний индикатор: схема подключения» (indicator_scheme)";
        QTest::addRow("quantity beyond the list") << "indicator_line_1_quantity"
                                                  << "indicator_line_1_quantity = 31"
                                                  << "indicator_line_1_quantity"
                                                  << "допустимы 0, 1, 2";
        QTest::addRow("setpoint beyond the indicator") << "indicator_line_3_upper"
                                                       << "indicator_line_3_upper = 151"
                                                       << "indicator_line_3_upper"
                                                       << "от -150 до 150";
        QTest::addRow("scheme of no list") << "indicator_scheme"
                                           << "indicator_scheme = 1"
                                           << "indicator_scheme"
                                           << "допустимы 3, 4";
    }
    void refusesIndicatorRows() {
        QFETCH(QString, key);
        QFETCH(QString, replacement);
        QFETCH(QString, atKey);
        QFETCH(QString, error);
        int changed = 0, at = 0;
        const QString text = ChangedLine(SampleWithIndicator(), key, replacement, &changed);
        const QStringList lines = text.split('\n');
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].startsWith(atKey + " =")) at = i + 1;
        QVERIFY(changed > 0 && at > 0);
        const ParsedProfile parsed = ParseProfile(text.toUtf8());
        QVERIFY(!parsed.profile);
        QVERIFY2(parsed.error.startsWith(QStringLiteral("строка %1: ").arg(at)),
                 qPrintable(parsed.error));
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
        const Profile device = SampleProfile();
        Values file = device.values;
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

    // The indicator's rows are compared when both sides have them; a file with them against a
    // device read without them is one line that says why; a device read with them against a
    // file without them is no difference.
    void comparesTheIndicator_data() {
        QTest::addColumn<bool>("deviceHas");
        QTest::addColumn<int>("absence");
        QTest::addColumn<bool>("fileHas");
        QTest::addColumn<QStringList>("lines");
        const auto noAnswer = int(IndicatorAbsence::NoAnswer);
        const auto notAsked = int(IndicatorAbsence::NotAsked);
        QTest::addRow("both")
            << true << noAnswer << true
            << QStringList{"Яркость: в приборе 1 (средняя), в файле 2 (низкая)",
                           "Внешний индикатор: схема подключения: в приборе 3 (трехпроводная), "
                           "в файле 4 (четырехпроводная)",
                           "Внешний индикатор: строка 2, параметр: в приборе 255 (нет), в файле "
                           "0 (Напряжение Ua)"};
        QTest::addRow("file only, no answer")
            << false << noAnswer << true
            << QStringList{"Яркость: в приборе 1 (средняя), в файле 2 (низкая)",
                           "Внешний индикатор не ответил, а в файле есть его настройки"};
        QTest::addRow("file only, not asked")
            << false << notAsked << true
            << QStringList{"Яркость: в приборе 1 (средняя), в файле 2 (низкая)",
                           "Внешний индикатор не опрошен: отвечает только на 9600 бод, а в "
                           "файле есть его настройки"};
        QTest::addRow("device only")
            << true << noAnswer << false
            << QStringList{"Яркость: в приборе 1 (средняя), в файле 2 (низкая)"};
    }
    void comparesTheIndicator() {
        QFETCH(bool, deviceHas);
        QFETCH(int, absence);
        QFETCH(bool, fileHas);
        QFETCH(QStringList, lines);
        Profile device = deviceHas ? SampleWithIndicator() : SampleProfile();
        device.indicatorAbsence = IndicatorAbsence(absence);
        Values file = SampleWithIndicator().values;
        file["brightness"] = 2;
        file["indicator_scheme"] = 4;
        file["indicator_line_2_quantity"] = 0;
        if (!fileHas)
            for (const Setting* s : IndicatorRows())
                file.remove(s->key);
        QStringList got;
        for (const Difference& d : Compare(device, file))
            got << d.text();
        QCOMPARE(got, lines);
    }

    // What the writes carry and in what order: a block at the file's values, the store command
    // after the settings, the speed of the line and the logical number last.
    void plansWrites() {
        const Profile device = SampleProfile();
        Values file = device.values;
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

    // A setting the user left out of the write keeps the device's value in the request that
    // carries it along with a chosen one: the block of setpoints, the indicator's frame.
    void plansWritesLeavingOut() {
        const Profile device = SampleWithIndicator();
        Values file = device.values;
        file["setpoint_1_upper"] = 100;
        file["setpoint_1_lower"] = -50;
        file["indicator_line_1_upper"] = 110;
        file["indicator_line_2_upper"] = 90;
        QList<Difference> chosen, left;
        for (const Difference& d : Compare(device, file))
            (d.setting->key.endsWith("_1_upper") ? chosen : left) << d;
        QCOMPARE(chosen.size(), 2);
        QCOMPARE(left.size(), 2);
        const QList<WriteStep> steps = PlanWrites(chosen, file, left);
        QCOMPARE(steps.size(), 3); // the setpoints, the store command, the indicator
        QCOMPARE(steps[0].words[0], quint16(100));
        QCOMPARE(steps[0].words[1], quint16(qint16(device.values["setpoint_1_lower"])));
        tarvik::IndicatorSettings expected = EncodeIndicator(device.values);
        expected.lines[0].upperPercent = 110;
        QCOMPARE(steps[2].indicatorFrame, tarvik::IndicatorWriteRequest(expected));
    }

    // The indicator's frame, with all its rows at the file's values, after the store command
    // and before the speed of the line; none for an indicator the device read lacks.
    void plansTheIndicatorsWrite_data() {
        QTest::addColumn<bool>("deviceHas");
        QTest::addColumn<QString>("order");
        QTest::addRow("indicator read") << true << "2816 767 indicator 524";
        QTest::addRow("no indicator heard") << false << "2816 767 524";
    }
    void plansTheIndicatorsWrite() {
        QFETCH(bool, deviceHas);
        QFETCH(QString, order);
        const Profile device = deviceHas ? SampleWithIndicator() : SampleProfile();
        Values file = SampleWithIndicator().values;
        file["setpoint_1_upper"] = 100;
        file["port1_speed"] = 9600;
        file["indicator_line_3_lower"] = -100;
        const QList<WriteStep> steps = PlanWrites(Compare(device, file), file);
        QStringList got;
        for (const WriteStep& s : steps)
            got << (s.indicatorFrame.isEmpty() ? QString::number(s.request.start)
                                               : QStringLiteral("indicator"));
        QCOMPARE(got.join(' '), order);
        if (!deviceHas) return;
        const WriteStep& indicator = steps[2];
        QCOMPARE(indicator.settings, IndicatorRows());
        tarvik::IndicatorSettings expected = SampleIndicator();
        expected.lines[2].upperPercent = 130;
        expected.lines[2].lowerPercent = -100;
        expected.lines[0].upperPercent = 120;
        expected.lines[0].lowerPercent = -20;
        QCOMPARE(indicator.indicatorFrame, tarvik::IndicatorWriteRequest(expected));
        QCOMPARE(indicator.indicatorFrame.size(), 65);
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
        // The line runs at 9600 baud: the external indicator is asked last, and its silence
        // is no failure.
        QTRY_COMPARE(port.written.size(), 7);
        QCOMPARE(port.written[6], tarvik::IndicatorReadRequest());
        QTRY_COMPARE(done.size(), 1);
        QVERIFY(!done[0][0].value<Failure>());
        QCOMPARE(done[0][1].value<Profile>().values.value("scheme"), 3.0);
        QCOMPARE(port.written.size(), 7);
    }

    // The indicator read after the transducer's: its answer becomes the profile's indicator
    // part, silence none, a damaged answer a failure; at another speed it is not asked.
    void readsTheIndicator_data() {
        QTest::addColumn<int>("baud");
        QTest::addColumn<QString>("answer"); // "good", "damaged" or "none"
        QTest::addColumn<int>("failure");
        QTest::addColumn<bool>("indicator");
        QTest::addColumn<int>("absence");
        const int noAnswer = int(IndicatorAbsence::NoAnswer);
        QTest::addRow("answers") << 9600 << "good" << int(Failure::None) << true << noAnswer;
        QTest::addRow("silent") << 9600 << "none" << int(Failure::None) << false << noAnswer;
        QTest::addRow("damaged") << 9600 << "damaged" << int(Failure::Damaged) << false << noAnswer;
        QTest::addRow("another speed")
            << 19200 << "none" << int(Failure::None) << false << int(IndicatorAbsence::NotAsked);
    }
    void readsTheIndicator() {
        QFETCH(int, baud);
        QFETCH(QString, answer);
        QFETCH(int, failure);
        QFETCH(bool, indicator);
        QFETCH(int, absence);
        tarvik::FakeSerialPort port;
        port.setBaudRate(baud);
        tarvik::RecordingMessages messages;
        tarvik::ModbusLink link(port, messages);
        ProfileSession session(link);
        QSignalSpy done(&session, &ProfileSession::readDone);
        session.read();
        const int counts[] = {17, 1, 3, 6, 8};
        for (int i = 0; i < 5; ++i) {
            QTRY_COMPARE(port.written.size(), 1 + i);
            QByteArray reply =
                QByteArray("\x01\x03", 2) + char(2 * counts[i]) + QByteArray(2 * counts[i], '\0');
            tarvik::AppendCrc(reply);
            port.feed(reply);
        }
        if (baud == tarvik::IndicatorBaud) {
            QTRY_COMPARE(port.written.size(), 6);
            QCOMPARE(port.written[5], tarvik::IndicatorReadRequest());
            // The reply has the write frame's layout after its own head.
            QByteArray reply = tarvik::IndicatorWriteRequest(SampleIndicator());
            reply[2] = char(0xF0);
            reply.chop(2);
            tarvik::AppendCrc(reply);
            if (answer == "damaged") reply[64] = char(~reply[64]);
            if (answer != "none") port.feed(reply);
        }
        QTRY_COMPARE(done.size(), 1);
        QCOMPARE(int(done[0][0].value<Failure>().kind), failure);
        QCOMPARE(port.written.size(), baud == tarvik::IndicatorBaud ? 6 : 5);
        if (failure != int(Failure::None)) return;
        const Profile p = done[0][1].value<Profile>();
        QCOMPARE(HasIndicator(p.values), indicator);
        if (indicator)
            QCOMPARE(IndicatorPart(p.values), DecodeIndicator(SampleIndicator()));
        else
            QCOMPARE(int(p.indicatorAbsence), absence);
    }

    // The indicator's write goes after the store command and before the speed; a silent
    // indicator stops the write there: its rows and the speed not written.
    void indicatorWriteUnanswered() {
        tarvik::FakeSerialPort port;
        tarvik::RecordingMessages messages;
        tarvik::ModbusLink link(port, messages);
        link.setDefaultReplyTimeout(300);
        ProfileSession session(link);
        QSignalSpy done(&session, &ProfileSession::writeDone);
        const Profile device = SampleWithIndicator();
        Values file = device.values;
        file["brightness"] = 2;
        file["indicator_line_1_upper"] = 110;
        file["port1_speed"] = 9600;
        session.setAddress(5);
        session.write(Compare(device, file), file);
        // The brightness and the store command acknowledged: their frames echoed.
        for (int i = 0; i < 2; ++i) {
            QTRY_COMPARE(port.written.size(), 1 + i);
            port.feed(port.written[i]);
        }
        QTRY_COMPARE(port.written.size(), 3);
        QCOMPARE(port.written[2].size(), 65);
        QCOMPARE(port.written[2].left(3), QByteArray("\x03\x00\xE0", 3));
        QTRY_COMPARE(done.size(), 1);
        const WriteReport report = done[0][0].value<WriteReport>();
        QCOMPARE(report.failure.kind, Failure::NoAnswer);
        QVERIFY2(report.failure.text().startsWith(QStringLiteral("запись внешнего индикатора")),
                 qPrintable(report.failure.text()));
        QVERIFY(report.stored);
        QCOMPARE(report.written, QList<const Setting*>{FindSetting("brightness")});
        QCOMPARE(report.notWritten, IndicatorRows() + QList{FindSetting("port1_speed")});
        QCOMPARE(port.written.size(), 3);
    }
};

QTEST_GUILESS_MAIN(ProfileTest)
#include "test_profile.moc"
