#include "services.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>

namespace tarvik::sim {

namespace {

// Less than the 4 KB a terminal holds before it stops taking bytes in.
constexpr int UnreadLimit = 3000;

QString hex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

void logExchange(const QString& label, const Exchange& e) {
    QString line = label + QStringLiteral("#%1 <- %2").arg(e.number).arg(hex(e.request));
    if (e.dropped)
        line += QStringLiteral("  (reply dropped)");
    else if (e.reply.isEmpty())
        line += QStringLiteral("  (no reply)");
    else {
        // What the faults did to the reply, in the order they were applied.
        const struct {
            bool on;
            const char* tag;
        } faults[] = {
            {e.busy, "busy"},
            {e.wrongAddress, "from another address"},
            {e.wrongFunction, "another function"},
            {e.wrongCount, "wrong count"},
            {e.corrupted, "CRC inverted"},
            {e.damagedFirst, "damaged copy first"},
            {e.garbage, "with garbage"},
            {e.noise, "with noise"},
        };
        QString tags;
        for (const auto& f : faults)
            if (f.on) tags += QStringLiteral("  (%1)").arg(QLatin1String(f.tag));
        line += QStringLiteral("\n%1#%2 -> %3%4").arg(label).arg(e.number).arg(hex(e.reply), tags);
    }
    std::fputs(qPrintable(line + '\n'), stderr);
}

} // namespace

ModbusService::ModbusService(const SimOptions& options, Line& line, std::vector<Slave*> slaves,
                             std::function<bool()> enabled, QString label)
    : options_(options), line_(line), slaves_(std::move(slaves)), enabled_(std::move(enabled)),
      label_(std::move(label)) {
    // The line is idle after 3.5 character times of silence; on a pseudo-terminal, where
    // bytes come in bursts, some milliseconds more keep a master's write in one piece.
    const int charMs = options.wireBaud > 0 ? 35000 / options.wireBaud + 1 : 0;
    idle_.setSingleShot(true);
    idle_.setInterval(std::max(20, charMs));
    QObject::connect(&idle_, &QTimer::timeout, [this] { lineIdle(); });
    QObject::connect(&line_, &PtyLine::received, [this](const QByteArray& bytes) {
        if (enabled_ && !enabled_()) return;
        // A master at another speed than the device's: the device hears noise, not frames.
        if (options_.lineSpeed > 0 && line_.masterSpeed() != options_.lineSpeed) {
            if (options_.verbose)
                std::fprintf(stderr, "%s<- %s  (master at %d baud: not heard)\n",
                             qPrintable(label_), qPrintable(hex(bytes)), line_.masterSpeed());
            return;
        }
        receive(bytes);
    });
}

void ModbusService::receive(QByteArrayView bytes) {
    bool pending = false;
    for (Slave* slave : slaves_) {
        answer(slave->receive(bytes));
        pending = pending || slave->hasPendingBytes();
    }
    if (pending)
        idle_.start();
    else
        idle_.stop();
}

void ModbusService::lineIdle() {
    for (Slave* slave : slaves_)
        answer(slave->lineIdle());
}

bool ModbusService::silent(int address) const {
    if (options_.silentFile.isEmpty()) return false;
    QFile file(options_.silentFile);
    if (!file.open(QIODevice::ReadOnly)) return false;
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    const QStringList listed =
        QString::fromLatin1(file.readAll()).split(separators, Qt::SkipEmptyParts);
    return listed.isEmpty() || listed.contains(QString::number(address));
}

void ModbusService::answer(const std::vector<Exchange>& exchanges) {
    for (const Exchange& e : exchanges) {
        if (!e.request.isEmpty() && silent(std::uint8_t(e.request[0]))) {
            if (options_.verbose)
                std::fprintf(stderr, "%s#%d <- %s  (silent)\n", qPrintable(label_), e.number,
                             qPrintable(hex(e.request)));
            continue;
        }
        if (options_.verbose) logExchange(label_, e);
        if (e.reply.isEmpty()) continue;
        double pause = options_.delayMs;
        if (options_.wireBaud > 0) // the request's own time on the line, then 3.5 characters
            pause += (e.request.size() * 10 + 35) * 1000.0 / options_.wireBaud;
        if (options_.splitMs < 0) {
            line_.send(e.reply, pause);
        } else {
            const qsizetype half = e.reply.size() / 2;
            line_.send(e.reply.first(half), pause);
            line_.send(e.reply.sliced(half), options_.splitMs);
        }
    }
}

InfoService::InfoService(const SimOptions& options, PtyLine& line, Transducer& device)
    : options_(options), line_(line), stream_(options.stream), device_(device) {
    // The next packet is sent from the event loop, never from inside the line's own write.
    QObject::connect(&line_, &PtyLine::drained, &line_, [this] {
        if (followPending_) return;
        followPending_ = true;
        QMetaObject::invokeMethod(
            &line_,
            [this] {
                followPending_ = false;
                next(true);
            },
            Qt::QueuedConnection);
    });
}

void InfoService::toggle() {
    on_ = !on_;
    std::fprintf(stderr, "info stream %s\n", on_ ? "on" : "off");
    if (on_)
        next();
    else
        line_.dropQueued();
}

void InfoService::next(bool follow) {
    if (!on_ || device_.secondPortModbus() || !line_.idle()) return;
    // The packet before has just left and its follower is on its way. A call from the
    // once-a-second timer that comes in between (after a stall of the program both are due in
    // the same pass) leaves it to the follower: started now, the packet would drop the stream
    // behind its place on the line's clock instead of catching up.
    if (!follow && followPending_) return;
    // Nobody reading: throw away what piled up, so a program that opens the line later
    // gets the current packets, not old ones. A reader that is merely late (a busy moment,
    // a quarter of a second) loses nothing, as a serial port's input buffer would hold it; at
    // any speed at least four packets, and never more than the terminal itself holds.
    const int quarterSecond = options_.infoBaud / 10 / 4;
    const int piledUp = std::clamp(quarterSecond, 4 * InfoPacketLength, UnreadLimit);
    if (line_.unreadBytes() > piledUp) line_.dropUnread();
    const int pause = stream_.pauseAfterLastPacket();
    const InfoPacketSettings settings =
        device_.streamSettings(options_.packet, options_.voltageLimit, options_.currentLimit);
    // Right behind the packet before: the stream runs back to back at the line's speed.
    line_.send(stream_.nextPacket(settings, device_.measurements()), pause, follow);
}

} // namespace tarvik::sim
