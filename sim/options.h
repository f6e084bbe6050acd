// The command line of tarvik-sim.
#pragma once

#include "infopacket.h"
#include "slave.h"
#include "transducer.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tarvik::sim {

struct SimOptions {
    SlaveOptions slave;       // --address and the Modbus fault options
    TransducerOptions device; // how the transducer starts (--address, --three-wire, ...)
    QString link;             // --link: symlink to the Modbus terminal
    QString tcpHost;          // --tcp: serve the Modbus line over TCP on this address...
    int tcpPort = -1;         // ...and port (0: any free one); -1: on a pseudo-terminal
    int lineSpeed = 0;        // --line-speed: hear the master only at this speed; 0: at any
    bool noDrift = false;     // --no-drift: the values stay those of the start
    bool verbose = false;     // --verbose: every exchange on stderr
    int delayMs = 0;          // --delay: before every reply
    int splitMs = -1;         // --split: reply in two pieces this far apart; -1 is off
    int wireBaud = 0;         // --wire-baud: pace the Modbus replies as on a line of this speed
    int devices = 1;          // --devices: transducers on the line, at --address and after it
    QString silentFile;       // --silent-file: while it exists, the addresses it lists are silent

    bool indicator = false;       // --indicator: the external indicator answers on the line
    bool indicatorSilent = false; // --indicator-silent: ...but starts disconnected

    bool info = false;         // --info: open the information channel too
    QString infoLink;          // --info-link
    int infoBaud = 9600;       // --info-baud: pace of the stream
    InfoPacketSettings packet; // address, version and scheme follow the device at run time
    // Limits of the packets when given; otherwise they follow the transformer values.
    std::optional<float> voltageLimit;
    std::optional<float> currentLimit;
    InfoStreamOptions stream;
};

struct ParsedCommandLine {
    std::optional<SimOptions> options; // empty on error or when help was asked
    QString text;                      // the help text, or the error message
    bool help = false;
};

// `arguments` includes the program name, as QCoreApplication::arguments() gives it.
ParsedCommandLine parseCommandLine(const QStringList& arguments);

} // namespace tarvik::sim
