// tarvik-sim: a virtual Tarvik transducer on pseudo-terminals (or its Modbus line over TCP).
#include "indicator.h"
#include "measurements.h"
#include "options.h"
#include "ptyline.h"
#include "services.h"
#include "slave.h"
#include "tcpline.h"
#include "transducer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

using namespace tarvik::sim;

namespace {

// Signals reach the event loop through a socket pair: the handler only writes the number.
int signalPipe[2] = {-1, -1};

extern "C" void onSignal(int number) {
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const auto n = ::write(signalPipe[0], &byte, 1);
}

void printLine(const QString& line) {
    std::fputs(qPrintable(line + '\n'), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[]) {
    // Qt's own event loop rather than GLib's: the simulator wakes four times a paced poll (the
    // request, then each piece of the reply), and GLib's loop costs a tenth more CPU a wake-up.
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("tarvik-sim");
    const ParsedCommandLine parsed = parseCommandLine(QCoreApplication::arguments());
    if (parsed.help) {
        std::fputs(qPrintable(parsed.text), stdout);
        return 0;
    }
    if (!parsed.options) {
        std::fprintf(stderr, "tarvik-sim: %s\nTry tarvik-sim --help.\n", qPrintable(parsed.text));
        return 2;
    }
    const SimOptions& options = *parsed.options;

    std::signal(SIGPIPE, SIG_IGN);
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) {
        std::perror("tarvik-sim: socketpair");
        return 1;
    }

    QElapsedTimer clock;
    clock.start();
    const auto network = [drift = !options.noDrift](double seconds) {
        return measurementsAt(drift ? seconds : 0.0);
    };
    Transducer device(options.device, network, [&clock] { return clock.elapsed() / 1000.0; });
    Slave slave(options.slave, device.registers());
    // The other transducers on the line: their own registers, no faults, fixed addresses.
    std::vector<std::unique_ptr<Transducer>> others;
    std::vector<std::unique_ptr<Slave>> otherSlaves;
    std::vector<Slave*> onTheLine{&slave};
    for (int k = 1; k < options.devices; ++k) {
        TransducerOptions o = options.device;
        o.address = std::uint8_t(options.device.address + k);
        o.deviceNumber = options.device.deviceNumber + std::uint32_t(k);
        others.push_back(std::make_unique<Transducer>(
            o, network, [&clock] { return clock.elapsed() / 1000.0; }));
        otherSlaves.push_back(std::make_unique<Slave>(SlaveOptions{.address = o.address},
                                                      others.back()->registers()));
        others.back()->addressChanged = [s = otherSlaves.back().get()](std::uint8_t address) {
            s->setAddress(address);
        };
        onTheLine.push_back(otherSlaves.back().get());
    }
    // The second interface answers Modbus too when the device is told so (540 = 1); no faults
    // there.
    Slave secondSlave({.address = options.slave.address}, device.registers());
    Indicator indicator(options.device.threeWire);
    if (options.indicator) {
        indicator.setConnected(!options.indicatorSilent);
        slave.attach(&indicator);
    }
    device.addressChanged = [&slave, &secondSlave](std::uint8_t address) {
        slave.setAddress(address);
        secondSlave.setAddress(address);
    };
    if (options.verbose)
        device.note = [](const QString& text) {
            std::fputs(qPrintable(QStringLiteral("device: ") + text + '\n'), stderr);
        };

    QString error;
    // The Modbus line: a pseudo-terminal, or a TCP port with --tcp.
    std::unique_ptr<Line> modbusLine;
    if (options.tcpPort >= 0) {
        auto tcp = std::make_unique<TcpLine>(options.wireBaud);
        tcp->setVerbose(options.verbose);
        if (!tcp->listen(QHostAddress(options.tcpHost), quint16(options.tcpPort), &error)) {
            std::fprintf(stderr, "tarvik-sim: %s\n", qPrintable(error));
            return 1;
        }
        modbusLine = std::move(tcp);
    } else {
        auto pty = std::make_unique<PtyLine>(options.wireBaud);
        if (!pty->open(&error) ||
            (!options.link.isEmpty() && !pty->makeLink(options.link, &error))) {
            std::fprintf(stderr, "tarvik-sim: %s\n", qPrintable(error));
            return 1;
        }
        modbusLine = std::move(pty);
    }
    ModbusService modbus(options, *modbusLine, onTheLine);

    PtyLine infoLine(options.infoBaud);
    std::unique_ptr<InfoService> info;
    if (options.info) {
        if (!infoLine.open(&error)) {
            std::fprintf(stderr, "tarvik-sim: %s\n", qPrintable(error));
            return 1;
        }
        info = std::make_unique<InfoService>(options, infoLine, device);
    }
    ModbusService secondModbus(
        options, infoLine, {&secondSlave}, [&device] { return device.secondPortModbus(); },
        QStringLiteral("info "));

    // Every second: the energy is counted whether or not anybody reads it, and the stream
    // comes back once the second interface is set to it again.
    QTimer everySecond;
    QObject::connect(&everySecond, &QTimer::timeout, [&device, &others, &info] {
        device.advanceEnergy();
        for (auto& other : others)
            other->advanceEnergy();
        if (info) info->next();
    });
    everySecond.start(1000);

    if (info && !options.infoLink.isEmpty() && !infoLine.makeLink(options.infoLink, &error)) {
        std::fprintf(stderr, "tarvik-sim: %s\n", qPrintable(error));
        return 1;
    }

    QSocketNotifier signalNotifier(signalPipe[1], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, [&info, &indicator, &options] {
        char number = 0;
        if (::read(signalPipe[1], &number, 1) != 1) return;
        if (number == SIGUSR1) {
            if (info) info->toggle();
        } else if (number == SIGUSR2) {
            if (!options.indicator) return;
            indicator.setConnected(!indicator.connected());
            std::fprintf(stderr, "indicator %s\n",
                         indicator.connected() ? "connected" : "disconnected");
        } else {
            QCoreApplication::quit();
        }
    });
    for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2})
        std::signal(number, onSignal);

    printLine(QStringLiteral("modbus: ") + modbusLine->path());
    if (info) {
        printLine(QStringLiteral("info: ") + infoLine.path());
        info->next();
    }
    return QCoreApplication::exec();
}
