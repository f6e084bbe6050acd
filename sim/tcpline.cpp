/*
 * Carries the simulated line over a TCP server, one master at a time. Each new connection becomes
 * the client: the previous socket is aborted and its queued replies dropped. Bytes from the
 * current client are emitted as received, and writeSome sends to it; data from replaced sockets is
 * ignored.
 */
#include "tcpline.h"

#include <cstdio>

namespace tarvik::sim {

TcpLine::TcpLine(int baud, QObject* parent) : Line(baud, parent) {
    connect(&server_, &QTcpServer::newConnection, this, &TcpLine::accept);
}

bool TcpLine::listen(const QHostAddress& host, quint16 port, QString* error) {
    if (server_.listen(host, port)) return true;
    *error = QStringLiteral("cannot listen on %1 port %2: %3")
                 .arg(host.toString())
                 .arg(port)
                 .arg(server_.errorString());
    return false;
}

QString TcpLine::path() const {
    const QHostAddress host = server_.serverAddress();
    const QString name = host.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("[%1]").arg(host.toString())
                             : host.toString();
    return QStringLiteral("tcp://%1:%2").arg(name).arg(server_.serverPort());
}

void TcpLine::accept() {
    // Drains every pending connection; when several arrive at once, only the last stays client.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        if (client_) {
            dropQueued(); // replies meant for the master that is gone
            client_->abort();
            client_->deleteLater();
        }
        client_ = socket;
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        if (verbose_)
            std::fprintf(stderr, "tcp: master %s:%u connected\n",
                         qPrintable(socket->peerAddress().toString()), socket->peerPort());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // A replaced socket may still deliver data before deletion; it is ignored.
            if (socket == client_) emit received(socket->readAll());
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (verbose_) std::fputs("tcp: master disconnected\n", stderr);
            // Only the current master's disconnect clears the client, not a late one from a
            // replaced socket.
            if (socket == client_) client_ = nullptr;
            socket->deleteLater();
        });
    }
}

qint64 TcpLine::writeSome(const char* data, qint64 size) {
    // Without a connected master the write reports failure (-1) instead of buffering.
    if (!client_ || client_->state() != QAbstractSocket::ConnectedState) return -1;
    const qint64 n = client_->write(data, size);
    client_->flush();
    return n;
}

} // namespace tarvik::sim
