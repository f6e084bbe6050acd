/*
 * Reaches the line through a TCP socket, opened only when a flush or write needs it, and maps
 * socket failures onto the port's Problem kinds. ensureOpen resolves the port number to text,
 * parses it, connects with a bounded blocking wait and records why an attempt failed in failure_,
 * from which problem_ is derived by fail(). A time-out holds back further attempts for a while,
 * and a lost connection stays reported as lost until a connection works again. The line settings
 * are only checked and stored.
 */
#include "tcpserialport.h"

#include <QUrl>

namespace tarvik {

std::optional<TcpSerialPort::Endpoint> TcpSerialPort::ParseAddress(const QString& text) {
    if (!IsTcpAddress(text)) return std::nullopt;
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const int port = url.port();
    if (!url.isValid() || url.host().isEmpty() || port < 1 || port > 65535 ||
        !(url.path().isEmpty() || url.path() == QLatin1String("/")) || url.hasQuery() ||
        url.hasFragment() || !url.userInfo().isEmpty())
        return std::nullopt;
    return Endpoint{url.host(), quint16(port)};
}

bool TcpSerialPort::IsTcpAddress(const QString& device) {
    return device.trimmed().startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive);
}

TcpSerialPort::TcpSerialPort(Resolver resolver, QObject* parent)
    : SerialPort(parent), resolver_(std::move(resolver)) {
    // Bounds what the socket holds unread; beyond this the bytes wait in the connection.
    socket_.setReadBufferSize(ReadBufferSize);
    connect(&socket_, &QTcpSocket::readyRead, this,
            [this] { emit dataAvailable(int(socket_.bytesAvailable())); });
    // Any disconnect not caused by close() is treated as a loss.
    connect(&socket_, &QTcpSocket::disconnected, this, &TcpSerialPort::onDisconnected);
}

void TcpSerialPort::onDisconnected() {
    // close() sets closing_ around abort(), so a disconnect raised while it runs is the program's
    // own and not reported.
    if (closing_) return;
    // The server closed the connection or it broke: the next flush tries again, and until a
    // connection works the port is reported as lost.
    fail(Failure::Lost);
}

// Refused and HostNotFound both become NoDevice, and TimedOut and Other both become Other.
// failure_ keeps the finer cause for problemDetail().
void TcpSerialPort::fail(Failure failure) {
    failure_ = failure;
    switch (failure) {
    case Failure::None:
        problem_ = Problem::None;
        break;
    case Failure::BadAddress:
        problem_ = Problem::NoPort;
        break;
    case Failure::HostNotFound:
    case Failure::Refused: // nothing listens there
        problem_ = Problem::NoDevice;
        break;
    case Failure::Lost:
        problem_ = Problem::Lost;
        break;
    case Failure::TimedOut:
    case Failure::Other:
        problem_ = Problem::Other;
        break;
    }
}

void TcpSerialPort::close() {
    closing_ = true;
    socket_.abort();
    closing_ = false;
}

// Clears the failure and the time-out hold, so the new number gets a connection attempt at the
// very next flush or write.
bool TcpSerialPort::setPortNumber(int number) {
    if (number < 0) return false;
    close();
    portNumber_ = number;
    fail(Failure::None);
    timedOutAt_.invalidate();
    return true;
}

QString TcpSerialPort::deviceName() const {
    return portNumber_ > 0 && resolver_ ? resolver_(portNumber_).trimmed() : QString();
}

bool TcpSerialPort::ensureOpen() {
    if (socket_.state() == QAbstractSocket::ConnectedState) return true;
    // Read before close(), so a connection already known as lost stays Lost through the failed
    // attempts below.
    const bool lost = failure_ == Failure::Lost;
    // Hold-back: after a time-out at t, a flush at t + 1 s returns false at once without touching
    // the socket, and one at t + 5 s tries again.
    if (timedOutAt_.isValid() && timedOutAt_.elapsed() < RetryAfterTimeoutMs) return false;
    close();
    const QString device = deviceName();
    if (device.isEmpty()) { // the number stands for nothing (any more)
        fail(lost ? Failure::Lost : Failure::None);
        // NoPort is set directly, leaving failure_ at None, so problemDetail() gives no text for
        // an empty device.
        if (!lost) problem_ = Problem::NoPort;
        return false;
    }
    const std::optional<Endpoint> endpoint = ParseAddress(device);
    if (!endpoint) {
        fail(Failure::BadAddress);
        return false;
    }
    socket_.connectToHost(endpoint->host, endpoint->port);
    // Blocks the caller for at most connectWaitMs_; a refusal usually comes back sooner.
    if (!socket_.waitForConnected(connectWaitMs_)) {
        Failure why = Failure::Other;
        switch (socket_.error()) {
        case QAbstractSocket::ConnectionRefusedError:
            why = Failure::Refused;
            break;
        case QAbstractSocket::HostNotFoundError:
            why = Failure::HostNotFound;
            break;
        case QAbstractSocket::SocketTimeoutError:
            why = Failure::TimedOut;
            // Only a time-out starts the hold-back; refused or unresolved hosts are tried again at
            // the next call.
            timedOutAt_.start();
            break;
        default:
            break;
        }
        close();
        // A connection lost is reported as lost for as long as the server stays away.
        fail(lost ? Failure::Lost : why);
        return false;
    }
    // RTU frames are small and the reply time counts: no waiting to fill a segment.
    socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket_.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    fail(Failure::None);
    return true;
}

// The text follows failure_, not problem_.
QString TcpSerialPort::problemDetail() const {
    switch (failure_) {
    case Failure::None:
        return {};
    case Failure::BadAddress:
        return QStringLiteral("адрес не вида tcp://узел:порт");
    case Failure::HostNotFound:
        return QStringLiteral("узел не найден");
    case Failure::Refused:
        return QStringLiteral("соединение отклонено");
    case Failure::TimedOut:
        return QStringLiteral("нет соединения за %1 мс").arg(connectWaitMs_);
    case Failure::Lost:
        return QStringLiteral("соединение разорвано");
    case Failure::Other:
        return QStringLiteral("ошибка соединения: ") + socket_.errorString();
    }
    return {};
}

// Stored only to be shown; the server applies its own line settings.
bool TcpSerialPort::setBaudRate(qint32 baud) {
    if (baud <= 0) return false;
    baud_ = baud;
    return true;
}

bool TcpSerialPort::setParity(Parity parity) {
    parity_ = parity;
    return true;
}

bool TcpSerialPort::setDataBits(int bits) {
    // The same ranges as a serial line: 5 to 8 data bits, and 1 or 2 stop bits.
    if (bits < 5 || bits > 8) return false;
    dataBits_ = bits;
    return true;
}

bool TcpSerialPort::setStopBits(int bits) {
    if (bits != 1 && bits != 2) return false;
    stopBits_ = bits;
    return true;
}

qint64 TcpSerialPort::bytesAvailable() const {
    // A closed socket reads as empty here, while read() reports -1.
    return socket_.isOpen() ? socket_.bytesAvailable() : 0;
}

qint64 TcpSerialPort::read(char* data, qint64 maxLength) {
    if (!socket_.isOpen()) return -1;
    return socket_.read(data, maxLength);
}

int TcpSerialPort::peek(int n) const {
    if (n < 1 || !socket_.isOpen()) return -1;
    const QByteArray head = socket_.peek(n);
    // With only 2 bytes waiting, peek(3) gives -1; the bytes stay unread.
    return head.size() < n ? -1 : quint8(head.at(n - 1));
}

bool TcpSerialPort::flushInput() {
    if (!ensureOpen()) return false;
    // Opening comes first, so a port that cannot be used is reported by the flush. The bytes
    // already received are then thrown away.
    socket_.readAll();
    return true;
}

bool TcpSerialPort::flushOutput() {
    // What the program wrote is a request on its way: never discarded.
    return ensureOpen();
}

bool TcpSerialPort::write(const QByteArray& data) {
    // A write that takes only part of the block counts as a failure. flush() hands the bytes to
    // the socket without waiting for them to be sent.
    if (!ensureOpen() || socket_.write(data) != data.size()) return false;
    socket_.flush();
    return true;
}

} // namespace tarvik
