// Where the packets of the information channel go out to whoever watches the line: the page
// publishes every complete packet it finds in the stream; the traffic monitor listens here and
// needs no page.
#pragma once

#include <QByteArray>
#include <QObject>

namespace tarvik {

class InfoChanFeed : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void publish(const QByteArray& packet, bool good) { emit packetReceived(packet, good); }

signals:
    // A complete packet, whole (header and CRC included), and whether its CRC was good.
    void packetReceived(const QByteArray& packet, bool good);
};

} // namespace tarvik
