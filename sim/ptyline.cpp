/*
 * Opens a pseudo-terminal pair and acts as the device's end of it: a socket notifier on the master
 * descriptor calls readMaster, which drains what the master program wrote and emits it as one
 * received signal, while writeSome puts replies back without blocking. open must succeed before
 * makeLink, because the symlink points at the path open records. Both descriptors stay open until
 * destruction.
 */
#include "ptyline.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace tarvik::sim {

namespace {

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

PtyLine::PtyLine(int baud, QObject* parent) : Line(baud, parent) {}

PtyLine::~PtyLine() {
    // The symlink is removed only while it still points at this terminal, so a link that has since
    // been pointed elsewhere is left alone.
    if (!link_.isEmpty() && QFileInfo(link_).symLinkTarget() == path_) QFile::remove(link_);
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
}

bool PtyLine::open(QString* error) {
    if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
        *error = QStringLiteral("cannot open a pseudo-terminal: ") + systemError();
        return false;
    }
    // ttyname of the slave end gives the path a master program opens, a /dev/pts entry.
    path_ = QString::fromLocal8Bit(::ttyname(slave_));
    // Raw from the start: no echo, no line editing, no character translation. A master may
    // change the settings later; speed, parity and the like mean nothing on a pseudo-terminal.
    termios t{};
    ::tcgetattr(slave_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave_, TCSANOW, &t);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    // The master descriptor is non-blocking, so readMaster can read until EAGAIN without stalling
    // the event loop.
    notifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &PtyLine::readMaster);
    return true;
}

bool PtyLine::makeLink(const QString& linkPath, QString* error) {
    const QFileInfo info(linkPath);
    if (info.isSymLink()) {
        QFile::remove(linkPath);
    } else if (info.exists()) {
        *error = QStringLiteral("%1 exists and is not a symlink; not replaced").arg(linkPath);
        return false;
    }
    if (::symlink(path_.toLocal8Bit().constData(), linkPath.toLocal8Bit().constData()) != 0) {
        *error = QStringLiteral("cannot make the symlink %1: %2").arg(linkPath, systemError());
        return false;
    }
    link_ = QFileInfo(linkPath).absoluteFilePath();
    return true;
}

void PtyLine::readMaster() {
    QByteArray bytes;
    char chunk[4096];
    // Reads 4096-byte chunks until the descriptor is empty, so one signal carries everything that
    // arrived. An interrupted read is retried, and EAGAIN, end of file or any other error ends the
    // loop.
    for (;;) {
        const ssize_t n = ::read(master_, chunk, sizeof chunk);
        if (n > 0) {
            bytes.append(chunk, n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break; // EAGAIN: all read
    }
    if (!bytes.isEmpty()) emit received(bytes);
}

qint64 PtyLine::writeSome(const char* data, qint64 size) {
    for (;;) {
        // Returns the bytes written, 0 when the terminal buffer is full (EAGAIN), or -1 on any
        // other error; EINTR retries the write.
        const ssize_t n = ::write(master_, data, static_cast<size_t>(size));
        if (n >= 0) return n;
        if (errno == EAGAIN) return 0;
        if (errno != EINTR) return -1;
    }
}

int PtyLine::masterSpeed() const {
    termios t{};
    // The settings are read on the slave end, where the master's tcsetattr calls land. A failure
    // gives 0, the same as an unknown rate.
    if (::tcgetattr(slave_, &t) != 0) return 0;
    static constexpr struct {
        speed_t code;
        int baud;
    } rates[] = {{B600, 600},       {B1200, 1200},    {B2400, 2400},   {B4800, 4800},
                 {B9600, 9600},     {B19200, 19200},  {B38400, 38400}, {B57600, 57600},
                 {B115200, 115200}, {B230400, 230400}};
    // Only the output speed is looked at. B9600 gives 9600, while a rate outside the table, such
    // as B300, gives 0.
    const speed_t code = ::cfgetospeed(&t);
    for (const auto& r : rates)
        if (r.code == code) return r.baud;
    return 0;
}

int PtyLine::unreadBytes() const {
    int n = 0;
    // FIONREAD counts the bytes queued for reading on the slave end; a failed ioctl reports 0.
    return ::ioctl(slave_, FIONREAD, &n) == 0 ? n : 0;
}

void PtyLine::dropUnread() {
    ::tcflush(slave_, TCIFLUSH);
}

} // namespace tarvik::sim
