// The Modbus line of the virtual transducer reached over TCP, as through an Ethernet serial
// server in transparent mode: the RTU frames travel unchanged. One master at a time: a new
// connection takes the line over from the one before, as a master that lost its connection
// comes back on a new one.
#pragma once

#include "line.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace tarvik::sim {

class TcpLine : public Line {
    Q_OBJECT
public:
    explicit TcpLine(int baud, QObject* parent = nullptr);

    // Listens on host:port (port 0: any free port).
    bool listen(const QHostAddress& host, quint16 port, QString* error);
    QString path() const override;
    // Messages about masters coming and going go to stderr.
    void setVerbose(bool on) { verbose_ = on; }

protected:
    qint64 writeSome(const char* data, qint64 size) override;

private:
    void accept();

    QTcpServer server_;
    QPointer<QTcpSocket> client_;
    bool verbose_ = false;
};

} // namespace tarvik::sim
