// The gateway's pieces that need no line or broker: the address list and the MQTT options with
// their refusals, the schedule of devices that stop answering, and the messages published or
// printed for a reading, read back as their consumers read them.
#include "measuredvalues.h"
#include "mqttpayload.h"
#include "output.h"
#include "readoptions.h"
#include "roster.h"
#include "sampleblock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace tarvik;
using namespace tarvik::cli;

namespace {

// Puts every parsed field on one line so that a single QCOMPARE checks an option set whole. The
// multi-argument arg() fills %6, %7 and %8 in one step, and the chained calls then reach %9 and
// %10 in turn. As the expected strings show, tls and ha print as 0 or 1 and an unset host as
// nothing before the colon.
QString Describe(const ReadOptions& o) {
    QStringList addresses;
    for (int a : o.addresses)
        addresses << QString::number(a);
    const MqttOptions& m = o.mqtt;
    return QStringLiteral("addresses=%1 gateway=%2 mqtt=%3:%4 tls=%5 user=%6 password=%7 "
                          "topic=%8 ha=%9 queue=%10")
        .arg(addresses.join(','))
        .arg(o.gateway())
        .arg(m.host)
        .arg(m.port)
        .arg(m.tls)
        .arg(m.user, m.password, m.topic)
        .arg(m.haDiscovery)
        .arg(m.queue);
}

} // namespace

// Q_OBJECT in a source file needs the generated moc include at the bottom; each private slot runs
// as a test, and each _data slot feeds rows to the slot of the same name.
class GatewayTest : public QObject {
    Q_OBJECT

private slots:
    // Each row holds the arguments after the program name and either the full Describe() text of
    // the parsed options or only the start of the error text.
    void options_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("parsed"); // Describe(), or the start of the error

        // The defaults shared by every row that sets no MQTT option: port 1883 without a host,
        // topic "tarvik", a queue of 1000 and no TLS or discovery.
        const QString none =
            " gateway=0 mqtt=:1883 tls=0 user= password= topic=tarvik ha=0 queue=1000";
        // A single address with no MQTT gives gateway=0, while a list, or --mqtt with no -a, gives
        // gateway=1.
        QTest::newRow("one address") << QStringList{"-a", "7"} << "addresses=7" + none;
        // Ranges expand in place and keep the given order: "1,2,5-9" becomes seven addresses.
        QTest::newRow("a list and a range")
            << QStringList{"--address", "1,2,5-9"}
            << "addresses=1,2,5,6,7,8,9 gateway=1 mqtt=:1883 tls=0 user= password= "
               "topic=tarvik ha=0 queue=1000";
        QTest::newRow("blanks and a range of one")
            << QStringList{"-a", " 3 , 4-4"}
            << "addresses=3,4 gateway=1 mqtt=:1883 tls=0 user= password= topic=tarvik ha=0 "
               "queue=1000";
        QTest::newRow("the order given") << QStringList{"-a", "9,1"}
                                         << "addresses=9,1 gateway=1 mqtt=:1883 tls=0 user= "
                                            "password= topic=tarvik ha=0 queue=1000";
        // Each of these is refused with the same prefix: an address repeated through a range, a
        // range that runs down, a range reaching past 247, an empty item between commas, or a
        // range with more than two ends.
        QTest::newRow("an address twice") << QStringList{"-a", "1-3,2"} << "--address expects";
        QTest::newRow("a range backwards") << QStringList{"-a", "9-5"} << "--address expects";
        QTest::newRow("past 247") << QStringList{"-a", "240-250"} << "--address expects";
        QTest::newRow("an empty item") << QStringList{"-a", "1,,2"} << "--address expects";
        QTest::newRow("a range of three ends") << QStringList{"-a", "1-2-3"} << "--address expects";

        // With --mqtt and no -a the address list defaults to 1, and the host and port come from
        // the URL.
        QTest::newRow("mqtt, one address")
            << QStringList{"--mqtt",
                           "mqtt://127.0.0.1:1884",
                           "--topic",
                           "plant/line1",
                           "--ha-discovery",
                           "--queue",
                           "5"}
            << "addresses=1 gateway=1 mqtt=127.0.0.1:1884 tls=0 user= password= "
               "topic=plant/line1 ha=1 queue=5";
        // The mqtts scheme turns TLS on and, with no port in the URL, takes 8883 instead of 1883.
        QTest::newRow("mqtts: TLS on its own port")
            << QStringList{"--mqtt", "mqtts://broker.example"}
            << "addresses=1 gateway=1 mqtt=broker.example:8883 tls=1 user= password= "
               "topic=tarvik ha=0 queue=1000";
        // The brackets of the IPv6 literal are dropped from the stored host.
        QTest::newRow("IPv6 literal")
            << QStringList{"--mqtt", "mqtt://[::1]:1883"}
            << "addresses=1 gateway=1 mqtt=::1:1883 tls=0 user= password= topic=tarvik ha=0 "
               "queue=1000";
        // Ports outside 1..65535, wildcards and empty levels in the topic, and a queue of zero are
        // all refused.
        QTest::newRow("not an MQTT URL")
            << QStringList{"--mqtt", "http://host"} << "--mqtt expects";
        QTest::newRow("port 0") << QStringList{"--mqtt", "mqtt://host:0"} << "--mqtt expects";
        QTest::newRow("port too big")
            << QStringList{"--mqtt", "mqtt://host:65536"} << "--mqtt expects";
        QTest::newRow("a wildcard in the topic")
            << QStringList{"--mqtt", "mqtt://h", "--topic", "a/+/b"} << "--topic expects";
        QTest::newRow("an empty level")
            << QStringList{"--mqtt", "mqtt://h", "--topic", "a//b"} << "--topic expects";
        QTest::newRow("the topic without --mqtt")
            << QStringList{"--topic", "x"} << "--topic needs --mqtt";
        QTest::newRow("a queue of none")
            << QStringList{"--mqtt", "mqtt://h", "--queue", "0"} << "--queue expects";
        // A password file needs a user and must be readable; both are checked at parse time, not
        // when connecting.
        QTest::newRow("a password file without a user")
            << QStringList{"--mqtt", "mqtt://h", "--mqtt-password-file", "/etc/hostname"}
            << "--mqtt-password-file needs --mqtt-user";
        QTest::newRow("a password file that is not there")
            << QStringList{"--mqtt",         "mqtt://h", "--mqtt-user", "u", "--mqtt-password-file",
                           "/nonexistent/pw"}
            << "cannot read the password file /nonexistent/pw";
        QTest::newRow("a certificate file that is not there")
            << QStringList{"--mqtt", "mqtt://h", "--mqtt-cafile", "/nonexistent/ca.pem"}
            << "cannot read the certificate file";
        // MQTT and the influx format are refused together with --scan.
        QTest::newRow("mqtt with a scan")
            << QStringList{"--scan", "--mqtt", "mqtt://h"} << "--mqtt does not go with --scan";
        QTest::newRow("influx with a scan")
            << QStringList{"--scan", "--format", "influx"} << "--format influx does not go";
    }
    void options() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, parsed);
        // The parser expects argv[0] as its first entry. It yields either options or an error
        // text, never both, and the branch below tests whichever one came back.
        const ParsedReadOptions r = ParseReadOptions(QStringList{"tarvik-read"} + arguments);
        if (r.options)
            QCOMPARE(Describe(*r.options), parsed);
        else
            QVERIFY2(r.text.startsWith(parsed), qPrintable(r.text));
    }

    // The password is the file's first line, blanks kept, its line end not.
    void passwordFile() {
        // The file has a leading blank, a CRLF line end and a second line, so one run checks all
        // three rules.
        QTemporaryDir dir;
        const QString path = dir.filePath("pw");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(" s3cret pass\r\nsecond line\n");
        file.close();
        const ParsedReadOptions r =
            ParseReadOptions({"tarvik-read", "--mqtt", "mqtt://h", "--mqtt-user", "gw",
                              "--mqtt-password-file", path});
        QVERIFY2(r.options, qPrintable(r.text));
        QCOMPARE(r.options->mqtt.password, QStringLiteral(" s3cret pass"));
        QCOMPARE(r.options->mqtt.user, QStringLiteral("gw"));
    }

    // Misses of one device in the rounds that start at 0, 1000, 2000...: when it is asked next
    // and when its state changes.
    void roster() {
        // Two devices with 1000 ms rounds. dueFrom gives back the index asked about when that
        // device is due, and -1 otherwise; index 2 lies past both devices and gives -1.
        Roster r({4, 7}, 1000);
        QCOMPARE(r.dueFrom(0, 0), 0);
        QCOMPARE(r.dueFrom(1, 0), 1);
        QCOMPARE(r.dueFrom(2, 0), -1);

        // missed() returns true only when the device's state changes. Consecutive misses push
        // dueAt back by 1, 2, 4, 8, 16 and 32 rounds: 0→1000, 1000→3000, 3000→7000, 7000→15000,
        // 15000→31000, 31000→63000.
        QVERIFY(!r.missed(1, 0)); // one round later
        QCOMPARE(r.device(1).dueAt, 1000);
        QCOMPARE(r.dueFrom(1, 999), -1);
        QCOMPARE(r.dueFrom(1, 1000), 1);
        QVERIFY(!r.missed(1, 1000)); // two rounds later
        QCOMPARE(r.device(1).dueAt, 3000);
        QCOMPARE(r.dueFrom(0, 2000), 0); // the other device is not held up
        QCOMPARE(r.dueFrom(1, 2000), -1);
        // The third miss turns the device offline, yet the pause keeps doubling from where it
        // stood.
        QVERIFY(r.missed(1, 3000)); // the third miss in a row: offline, four rounds later
        QCOMPARE(r.device(1).state, Roster::State::Offline);
        QCOMPARE(r.device(1).dueAt, 7000);
        QVERIFY(!r.missed(1, 7000)); // offline already: no change to tell
        QCOMPARE(r.device(1).dueAt, 15000);
        for (qint64 at : {15000, 31000})
            r.missed(1, at);
        QCOMPARE(r.device(1).dueAt, 63000);
        r.missed(1, 63000);
        // The doubling would give 64 rounds here, but the pause stops at LongestPauseMs.
        QCOMPARE(r.device(1).dueAt, 63000 + Roster::LongestPauseMs); // never more than a minute
        QCOMPARE(r.nextDue(), 0);                                    // device 0 is due all along

        // answered() returns true only on the change back to online, and it clears both the pause
        // and the miss count.
        QVERIFY(r.answered(1)); // back: online, asked on every round again
        QCOMPARE(r.device(1).state, Roster::State::Online);
        QCOMPARE(r.dueFrom(1, 0), 1);
        QVERIFY(!r.answered(1));
        QVERIFY(!r.missed(1, 0)); // the count of misses starts again
        QVERIFY(!r.missed(1, 1000));
        QVERIFY(r.missed(1, 3000));
    }

    // Rounds longer than a minute: a silent device waits one round, not less.
    void rosterLongRounds() {
        // One device with 120000 ms rounds, longer than LongestPauseMs. The second miss lands one
        // round later (240000), not two, so the cap never shortens the pause below one round.
        Roster r({1}, 120000);
        r.missed(0, 0);
        QCOMPARE(r.device(0).dueAt, 120000);
        r.missed(0, 120000);
        QCOMPARE(r.device(0).dueAt, 240000);
    }

    // The state message is JSON with the time, the address and one object per quantity. Each
    // object carries a unit and a quantity name taken from MeasuredValues(), plus the value.
    void statePayload() {
        QJsonParseError error;
        const QJsonDocument doc =
            QJsonDocument::fromJson(StatePayload(SampleTime, 7, SampleBlock()), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonObject o = doc.object();
        // The time is written in UTC with milliseconds.
        QCOMPARE(o["time"].toString(), QStringLiteral("2025-03-01T09:00:00.250Z")); // UTC
        QCOMPARE(o["address"].toInt(), 7);
        const QJsonObject q = o["quantities"].toObject();
        QCOMPARE(q.size(), 31);
        for (const MeasuredValue& v : MeasuredValues()) {
            const QJsonObject e = q[QLatin1String(v.key)].toObject();
            QCOMPARE(e["unit"].toString(), QString::fromLatin1(v.unit));
            QCOMPARE(e["quantity"].toString(), QString::fromLatin1(v.quantity));
        }
        // A zero value stays a number, as Ub shows, while a value that is not a number and one
        // marked unavailable both become JSON null.
        QCOMPARE(q["Ua"]["value"].toDouble(), 220.5);
        QCOMPARE(q["Ia"]["value"].toDouble(), 0.5);
        QVERIFY(q["F"]["value"].isNull());  // not a number
        QVERIFY(q["Uo"]["value"].isNull()); // marked as not available
        QCOMPARE(q["Ub"]["value"].toDouble(), 0.0);
    }

    void topics() {
        // The address forms its own topic level between the base topic and the suffix.
        QCOMPARE(StateTopic("plant/line1", 5), QStringLiteral("plant/line1/5/state"));
        QCOMPARE(AvailabilityTopic("tarvik", 12), QStringLiteral("tarvik/12/availability"));
        QCOMPARE(GatewayAvailabilityTopic("tarvik"), QStringLiteral("tarvik/availability"));
    }

    // Discovery gives one retained message per quantity, each with its own topic and unique_id.
    // Every message points back at the state topic of that address.
    void discovery() {
        const QList<MqttMessage> messages = DiscoveryMessages("plant/line1", 5);
        QCOMPARE(messages.size(), 31);
        QSet<QString> topics, ids;
        for (const MqttMessage& m : messages) {
            QVERIFY(m.retain);
            topics.insert(m.topic);
            const QJsonObject c = QJsonDocument::fromJson(m.payload).object();
            ids.insert(c["unique_id"].toString());
            QCOMPARE(c["state_topic"].toString(), QStringLiteral("plant/line1/5/state"));
            QCOMPARE(c["availability"].toArray().size(), 2);
            // The device identifier is made from the base topic with its slash turned into an
            // underscore, plus the address: "plant/line1", 5 gives tarvik_plant_line1_5.
            QCOMPARE(c["device"]["identifiers"][0].toString(),
                     QStringLiteral("tarvik_plant_line1_5"));
        }
        QCOMPARE(topics.size(), 31);
        QCOMPARE(ids.size(), 31);
        // The first message is Ua, so its topic and fields show the general pattern of the others.
        const QJsonObject ua = QJsonDocument::fromJson(messages.first().payload).object();
        QCOMPARE(messages.first().topic,
                 QStringLiteral("homeassistant/sensor/tarvik_plant_line1_5/Ua/config"));
        QCOMPARE(ua["unit_of_measurement"].toString(), QStringLiteral("V"));
        QCOMPARE(ua["device_class"].toString(), QStringLiteral("voltage"));
        QCOMPARE(ua["value_template"].toString(),
                 QStringLiteral("{{ value_json['quantities']['Ua']['value'] }}"));
        // A power factor has no unit, and a class of its own.
        const QJsonObject kp = QJsonDocument::fromJson(messages[24].payload).object();
        QVERIFY(!kp.contains("unit_of_measurement"));
        QCOMPARE(kp["device_class"].toString(), QStringLiteral("power_factor"));
    }

    void influx() {
        // The result is line protocol: a measurement with an address tag, comma-separated fields,
        // and a timestamp, separated by spaces.
        const QString line = FormatReading(Format::Influx, {SampleTime, 7, SampleBlock()});
        QVERIFY(line.endsWith('\n'));
        const QStringList parts = line.trimmed().split(' ');
        QCOMPARE(parts.size(), 3);
        QCOMPARE(parts[0], QStringLiteral("tarvik,address=7"));
        const QStringList fields = parts[1].split(',');
        // 31 quantities minus F and Uo leave 29 fields; quantities with no value are left out
        // rather than written as null.
        QCOMPARE(fields.size(), 29); // F (no number) and Uo (not available) are left out
        QVERIFY(fields.contains("Ua=220.5"));
        QVERIFY(fields.contains("Ia=0.5"));
        QVERIFY(fields.contains("Ub=0"));
        // The timestamp is in nanoseconds, written as the milliseconds with six zeros appended.
        QCOMPARE(parts[2], QString::number(SampleTime.toMSecsSinceEpoch()) + "000000");
        // Nothing to write: no line at all, which the protocol could not hold.
        QCOMPARE(FormatReading(Format::Influx, {SampleTime, 7, QByteArray(124, char(0xFF))}),
                 QString());
    }
};

// Runs the slots without creating a GUI application.
QTEST_GUILESS_MAIN(GatewayTest)
#include "test_gateway.moc"
