// What the gateway publishes over MQTT: the topics, a reading as JSON, and the Home Assistant
// discovery messages that make its quantities appear as sensors. Free of the broker and the
// line, so that the messages can be checked as they are.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>

namespace tarvik::cli {

struct MqttMessage {
    QString topic;
    QByteArray payload;
    bool retain = false;
};

// PREFIX/ADDRESS/state, PREFIX/ADDRESS/availability, and the gateway's own PREFIX/availability.
QString StateTopic(const QString& prefix, int address);
QString AvailabilityTopic(const QString& prefix, int address);
QString GatewayAvailabilityTopic(const QString& prefix);
QByteArray AvailabilityPayload(bool online);

// One reading of the device at `address`: the UTC time, the address, and each of the 31
// quantities by its key with its value (null when the device has none), unit and name.
QByteArray StatePayload(const QDateTime& at, int address, QByteArrayView data);

// Retained sensor configurations under homeassistant/sensor/, one a quantity, for the device
// at `address` publishing under `prefix`.
QList<MqttMessage> DiscoveryMessages(const QString& prefix, int address);

} // namespace tarvik::cli
