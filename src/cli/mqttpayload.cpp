/*
 * Turns the gateway's topic prefix and a device address into MQTT topics and JSON payloads,
 * without touching a broker. StatePayload decodes one raw reading with DecodeMeasuredSet and
 * writes each quantity under its key. DiscoveryMessages writes one Home Assistant sensor
 * configuration per entry of MeasuredValues, and each one reads its value back out of that state
 * payload through a template. Both functions walk the same MeasuredValues list, so the keys in the
 * state JSON and in the templates agree.
 */
#include "mqttpayload.h"

#include "measuredset.h"
#include "measuredvalues.h"
#include "output.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cmath>

namespace tarvik::cli {

namespace {

// The compact form keeps each payload on one line, without indentation whitespace.
QByteArray compact(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Home Assistant's device class of a unit, where it has one.
QString deviceClass(const QString& unit) {
    // A unit missing from this table gives an empty string, and then no device_class is sent.
    static const QHash<QString, QString> classes{
        {"V", "voltage"},          {"A", "current"},         {"W", "power"},
        {"var", "reactive_power"}, {"VA", "apparent_power"}, {"Hz", "frequency"},
    };
    return classes.value(unit);
}

// The prefix as it may stand in an identifier: letters, digits and underscores.
QString identifierPart(const QString& prefix) {
    // Every other character, dots and slashes included, becomes an underscore: a prefix
    // "home/tarvik" gives "home_tarvik".
    static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9_]"));
    return QString(prefix).replace(other, QStringLiteral("_"));
}

} // namespace

// For prefix "tarvik" and address 5 this gives "tarvik/5/state".
QString StateTopic(const QString& prefix, int address) {
    return QStringLiteral("%1/%2/state").arg(prefix).arg(address);
}

QString AvailabilityTopic(const QString& prefix, int address) {
    return QStringLiteral("%1/%2/availability").arg(prefix).arg(address);
}

QString GatewayAvailabilityTopic(const QString& prefix) {
    return prefix + QStringLiteral("/availability");
}

QByteArray AvailabilityPayload(bool online) {
    return online ? QByteArrayLiteral("online") : QByteArrayLiteral("offline");
}

QByteArray StatePayload(const QDateTime& at, int address, QByteArrayView data) {
    const MeasuredSet set = DecodeMeasuredSet(data);
    QJsonObject quantities;
    // The decoded values are matched to MeasuredValues by position, so both must list the
    // quantities in the same order.
    for (std::size_t i = 0; i < set.values.size(); ++i) {
        const MeasuredValue& v = MeasuredValues()[i];
        // A value the device marks as noInfo is sent as null too, so a subscriber sees one form
        // for every missing value.
        const float value = set.values[i];
        // JSON has no NaN or infinity: such a pattern is no usable value either.
        const QJsonValue number = !set.noInfo[i] && std::isfinite(value)
                                      ? QJsonValue(ExactNumber(value).toDouble())
                                      : QJsonValue(QJsonValue::Null);
        quantities.insert(QString::fromLatin1(v.key),
                          QJsonObject{{"value", number},
                                      {"unit", QString::fromLatin1(v.unit)},
                                      {"quantity", QString::fromLatin1(v.quantity)}});
    }
    return compact({{"time", UtcText(at)}, {"address", address}, {"quantities", quantities}});
}

QList<MqttMessage> DiscoveryMessages(const QString& prefix, int address) {
    // With prefix "home/tarvik" and address 5 the device id is "tarvik_home_tarvik_5", which also
    // begins every unique_id and config topic.
    const QString device = QStringLiteral("tarvik_%1_%2").arg(identifierPart(prefix)).arg(address);
    // There are two availability topics, and availability_mode "all" counts a sensor as available
    // only while both the gateway and this device are reported online.
    const QJsonArray availability{
        QJsonObject{{"topic", GatewayAvailabilityTopic(prefix)}},
        QJsonObject{{"topic", AvailabilityTopic(prefix, address)}},
    };
    const QJsonObject deviceBlock{
        {"identifiers", QJsonArray{device}},
        {"name", QStringLiteral("Tarvik %1").arg(address)},
        {"manufacturer", QStringLiteral("Tarvik")},
        {"model", QStringLiteral("three-phase measuring transducer")},
    };
    QList<MqttMessage> out;
    for (const MeasuredValue& v : MeasuredValues()) {
        const QString key = QString::fromLatin1(v.key);
        const QString unit = QString::fromLatin1(v.unit);
        QJsonObject config{
            {"name", QStringLiteral("%1 (%2)").arg(key, QString::fromLatin1(v.quantity))},
            {"unique_id", device + '_' + key},
            {"state_topic", StateTopic(prefix, address)},
            // Brackets, not dots: "values" and the like are methods in the template language.
            {"value_template",
             QStringLiteral("{{ value_json['quantities']['%1']['value'] }}").arg(key)},
            {"state_class", QStringLiteral("measurement")},
            {"availability", availability},
            {"availability_mode", QStringLiteral("all")},
            {"device", deviceBlock},
        };
        if (!unit.isEmpty()) config.insert("unit_of_measurement", unit);
        // A quantity without a unit is taken to be the power factor; otherwise the class comes
        // from the unit table, and an unknown unit leaves it out.
        const QString cls = unit.isEmpty() ? QStringLiteral("power_factor") : deviceClass(unit);
        if (!cls.isEmpty()) config.insert("device_class", cls);
        // Each configuration is flagged as retained, so a Home Assistant that starts later still
        // finds it.
        out.append({QStringLiteral("homeassistant/sensor/%1/%2/config").arg(device, key),
                    compact(config), true});
    }
    return out;
}

} // namespace tarvik::cli
