/*
 * Turns the program's arguments into SimOptions, or into help text or an error. A single table of
 * rows holds each option's names, value name, help text and an Apply function that checks the
 * value and stores it. parseCommandLine walks that same table twice. First it registers every
 * option with QCommandLineParser. After parsing, it runs the Apply of each option that was set.
 * The Applies run in table order, not command-line order. Each Apply returns an empty string on
 * success or the reason the text was refused. Checks that span several options, and the copy of
 * the address into the slave options, come after all rows.
 */
#include "options.h"

#include <QCommandLineParser>
#include <QRegularExpression>
#include <functional>
#include <vector>

namespace tarvik::sim {

namespace {

// Applies the value of an option to the options, or says what is wrong with it.
using Apply = std::function<QString(SimOptions&, const QString& value)>;

// The last of `names` is the one parseCommandLine looks the option up by and names in errors, so a
// short name is listed first.
struct OptionRow {
    QStringList names;
    // A switch is registered without a value, and its Apply runs once with an empty string.
    QString valueName; // empty for a switch
    QString description;
    Apply apply;
};

// A whole number from `min` to `max`, stored by `store`.
Apply number(int min, int max, std::function<void(SimOptions&, int)> store) {
    // The lambda keeps copies of the bounds and of `store`, so it stays usable long after number
    // returns.
    return [=](SimOptions& o, const QString& text) {
        bool ok = false;
        const int n = text.toInt(&ok);
        // toInt fails on an empty text, a fraction or a number beyond int, and the bounds are
        // inclusive. For --address, "247" is stored, while "0" or "2.5" gets the message naming 1
        // to 247. Nothing is stored on failure.
        if (!ok || n < min || n > max)
            return QStringLiteral("expects a whole number from %1 to %2, not \"%3\"")
                .arg(min)
                .arg(max)
                .arg(text);
        store(o, n);
        return QString();
    };
}

Apply positive(double max, std::function<void(SimOptions&, float)> store) {
    return [=](SimOptions& o, const QString& text) {
        bool ok = false;
        const double v = text.toDouble(&ok);
        // !(v > 0) refuses zero and negatives, and also NaN, which fails every comparison. `max`
        // itself is accepted. The value is narrowed to float only after the check.
        if (!ok || !(v > 0) || v > max)
            return QStringLiteral("expects a number above 0 and up to %1, not \"%2\"")
                .arg(max)
                .arg(text);
        store(o, static_cast<float>(v));
        return QString();
    };
}

// Nominal primary and secondary values of a transformer, "P/S".
Apply transformer(double maxPrimary, double maxSecondary, float TransducerOptions::*primary,
                  float TransducerOptions::*secondary) {
    return [=](SimOptions& o, const QString& text) {
        const QStringList parts = text.split('/');
        bool ok1 = false, ok2 = false;
        // Anything but exactly one slash leaves both flags false, so "100" and "1/2/3" fail.
        // "10000/100" gives 10000 and 100.
        const double p = parts.size() == 2 ? parts[0].toDouble(&ok1) : 0;
        const double s = parts.size() == 2 ? parts[1].toDouble(&ok2) : 0;
        // One message covers every failure, naming both maxima and the text as given.
        if (!ok1 || !ok2 || !(p > 0) || !(s > 0) || p > maxPrimary || s > maxSecondary)
            return QStringLiteral("expects PRIMARY/SECONDARY, above 0 and up to %1/%2, not \"%3\"")
                .arg(maxPrimary)
                .arg(maxSecondary)
                .arg(text);
        // The member pointers choose which pair of device fields this row fills. Both are written
        // together, and only after both numbers passed.
        o.device.*primary = static_cast<float>(p);
        o.device.*secondary = static_cast<float>(s);
        return QString();
    };
}

Apply flag(std::function<void(SimOptions&)> set) {
    // The value text is ignored; switches arrive here with an empty string.
    return [set = std::move(set)](SimOptions& o, const QString&) {
        set(o);
        return QString();
    };
}

// [HOST:]PORT of --tcp; the host is the loopback address unless given.
Apply tcpAddress() {
    return [](SimOptions& o, const QString& text) {
        // lastIndexOf takes the port after the final colon, so a host with colons keeps them.
        // "[::1]:502" gives host "[::1]", stripped to "::1", and port 502. With no colon, colon is
        // -1: the loopback host is used and the whole text is read as the port.
        const qsizetype colon = text.lastIndexOf(':');
        QString host = colon < 0 ? QStringLiteral("127.0.0.1") : text.left(colon);
        if (host.startsWith('[') && host.endsWith(']')) host = host.mid(1, host.size() - 2);
        bool ok = false;
        const int port = text.mid(colon + 1).toInt(&ok);
        // Port 0 passes and stands for any free port. ":502" fails on the empty host, and "host:"
        // fails on the empty port.
        if (!ok || port < 0 || port > 65535 || host.isEmpty())
            return QStringLiteral("expects [HOST:]PORT with a port from 0 to 65535, not \"%1\"")
                .arg(text);
        // Host and port are stored together, only once both passed.
        o.tcpHost = host;
        o.tcpPort = port;
        return QString();
    };
}

// Bytes in hex, blanks between them allowed ("01 03 FF").
Apply hexBytes(std::function<void(SimOptions&, const QByteArray&)> store) {
    return [=](SimOptions& o, const QString& text) {
        // Only spaces are removed, so a tab or other separator makes the match fail. The pattern
        // needs at least one pair and an even count of digits. An empty value fails, and so does
        // "1 03", which is three digits once joined.
        const QString digits = QString(text).remove(' ');
        static const QRegularExpression hex(QStringLiteral("^([0-9A-Fa-f]{2})+$"));
        if (!hex.match(digits).hasMatch())
            return QStringLiteral("expects bytes in hex such as \"01 03 FF\", not \"%1\"")
                .arg(text);
        // fromHex only sees text the pattern accepted, so every pair becomes one byte.
        store(o, QByteArray::fromHex(digits.toLatin1()));
        return QString();
    };
}

Apply marker(InfoMarker m) {
    // K runs from 0 to QuantityCount - 1 and keys the packet's marker map, so giving the same K
    // again overwrites its entry. Rows apply in table order. If one K is given to both
    // --info-above and --info-below, the below marker stays.
    return number(0, QuantityCount - 1, [m](SimOptions& o, int k) { o.packet.markers[k] = m; });
}

const std::vector<OptionRow>& optionTable() {
    // Upper bound for the every-N counts. The clock offset's range, Big x 100, is one hundred
    // million seconds either way, still within int.
    constexpr int Big = 1000000;
    // Built once, on first use. Both loops in parseCommandLine go over this same vector, so the
    // registered options and the applied ones always match. Row order is the order in which values
    // are applied.
    static const std::vector<OptionRow> rows = {
        {{"a", "address"},
         "N",
         "Modbus slave address, 1 to 247 (default 1).",
         number(1, 247, [](SimOptions& o, int n) { o.device.address = std::uint8_t(n); })},
        {{"devices"},
         "N",
         "Put N transducers on the line, at the logical numbers --address, --address + 1... "
         "(default 1), each with registers of its own. The fault options act on the first; "
         "the others answer their own requests faithfully.",
         number(1, 247, [](SimOptions& o, int n) { o.devices = n; })},
        {{"silent-file"},
         "FILE",
         "While FILE exists, the transducers whose logical numbers it lists (separated by "
         "blanks, commas or lines) keep silent, as if unplugged; an empty FILE silences "
         "them all. Read at every request.",
         [](SimOptions& o, const QString& v) {
             // Any text is taken; the file is not looked at here.
             o.silentFile = v;
             return QString();
         }},
        {{"three-wire"},
         "",
         "Start as a three-wire device (register 528 reads 1): no phase voltages, "
         "phase active and reactive powers, mean phase voltage and Uo (FF FF FF FF in "
         "the block, \"no value\" in the packets).",
         flag([](SimOptions& o) { o.device.threeWire = true; })},
        {{"voltage-transformer"},
         "P/S",
         "Nominal primary and secondary voltage of the voltage transformer "
         "(default 100/100). The device keeps 1.3 x P at 2048 and S at 2052.",
         transformer(750000, 1000, &TransducerOptions::voltagePrimary,
                     &TransducerOptions::voltageSecondary)},
        {{"current-transformer"},
         "P/S",
         "Nominal primary and secondary current of the current transformer "
         "(default 5/5). The device keeps 1.3 x P at 2056 and S at 2060.",
         transformer(20000, 100, &TransducerOptions::currentPrimary,
                     &TransducerOptions::currentSecondary)},
        {{"device-number"},
         "N",
         "Device number, 0 to 99999999 (default 1): 520 holds N mod 10000, "
         "522 holds N div 10000.",
         number(0, 99999999,
                [](SimOptions& o, int n) { o.device.deviceNumber = std::uint32_t(n); })},
        {{"program-version"},
         "N",
         "Program version, register 512 (default 17); the packets carry its low byte.",
         number(0, 65535,
                [](SimOptions& o, int n) { o.device.programVersion = std::uint16_t(n); })},
        {{"clock-offset"},
         "S",
         "Seconds the device's clock is ahead of the PC's (negative: behind; "
         "default 0).",
         number(-Big * 100, Big * 100, [](SimOptions& o, int n) { o.device.clockOffset = n; })},
        {{"history"},
         "H",
         "Hours, 0 to 168, between the last clearing of the energy and the start "
         "(default 3): the counters and profiles hold what the device measured since.",
         number(0, 168, [](SimOptions& o, int n) { o.device.historyHours = n; })},
        {{"outputs-4-20"},
         "",
         "Current outputs built for 4..20 mA instead of -5..+5 mA: registers 530 "
         "and 534 read 1.",
         flag([](SimOptions& o) { o.device.outputsVariant = 1; })},
        {{"link"},
         "PATH",
         "Make PATH a symlink to the Modbus terminal (removed at exit).",
         [](SimOptions& o, const QString& v) {
             o.link = v;
             return QString();
         }},
        {{"tcp"},
         "[HOST:]PORT",
         "Serve the Modbus line over TCP instead of a pseudo-terminal, as an Ethernet "
         "serial server in transparent mode passes the RTU frames: listen on HOST "
         "(127.0.0.1 unless given; [::1] for IPv6) and PORT (0: any free port). One "
         "master at a time; a new connection takes over from the one before.",
         tcpAddress()},
        {{"line-speed"},
         "B",
         "Hear the master only while its end of the terminal is set to B baud, as a "
         "device at B hears only noise from a master at another speed.",
         number(50, 4000000, [](SimOptions& o, int n) { o.lineSpeed = n; })},
        {{"no-drift"},
         "",
         "Keep the measured values fixed at those of the start.",
         [](SimOptions& o, const QString&) {
             o.noDrift = true;
             return QString();
         }},
        {{"v", "verbose"},
         "",
         "Print every request and reply on stderr.",
         [](SimOptions& o, const QString&) {
             o.verbose = true;
             return QString();
         }},
        {{"drop-every"},
         "N",
         "Do not answer request number N, 2N, 3N...",
         number(1, Big, [](SimOptions& o, int n) { o.slave.dropEvery = n; })},
        {{"corrupt-every"},
         "N",
         "Invert both CRC bytes of the reply to request N, 2N, 3N...",
         number(1, Big, [](SimOptions& o, int n) { o.slave.corruptEvery = n; })},
        {{"garbage-every"},
         "N",
         "Send the bytes DE AD BE EF right before the reply to request "
         "N, 2N, 3N... (in the same write).",
         number(1, Big, [](SimOptions& o, int n) { o.slave.garbageEvery = n; })},
        {{"busy-every"},
         "N",
         "Refuse request N, 2N, 3N... with exception 6 (device busy) instead of "
         "answering it.",
         number(1, Big, [](SimOptions& o, int n) { o.slave.busyEvery = n; })},
        {{"refuse-write"},
         "REG",
         "Refuse every write (06 or 16) that starts at register REG, as the requests "
         "carry it (767 for the store command), with exception 4, and do not carry it "
         "out.",
         number(0, 65535, [](SimOptions& o, int n) { o.slave.refusedWrite = n; })},
        {{"garbage"},
         "HEX",
         "The bytes --garbage-every sends (default DE AD BE EF), such as \"01 03 FF\": "
         "noise that begins like a reply of this device.",
         hexBytes([](SimOptions& o, const QByteArray& b) { o.slave.garbage = b; })},
        {{"noise-every"},
         "N",
         "Send 1 to 16 random bytes right before the reply to request N, 2N, 3N... "
         "(the same bytes for the same request number).",
         number(1, Big, [](SimOptions& o, int n) { o.slave.noiseEvery = n; })},
        {{"wrong-address-every"},
         "N",
         "Answer request N, 2N, 3N... from the next address (1 after 247), as another "
         "device on the line would: an intact frame that is not the answer.",
         number(1, Big, [](SimOptions& o, int n) { o.slave.wrongAddressEvery = n; })},
        {{"wrong-function-every"},
         "N",
         "Answer request N, 2N, 3N... with the next function code (04 for 03, with the "
         "top bit kept in a refusal).",
         number(1, Big, [](SimOptions& o, int n) { o.slave.wrongFunctionEvery = n; })},
        {{"wrong-count-every"},
         "N",
         "Answer read N, 2N, 3N... with a wrong count: a function 03 reply carries 5 "
         "registers (one more than asked when the read asked 5 or fewer), a profile reply "
         "announces a record more than it holds. Other replies stay as they are.",
         number(1, Big, [](SimOptions& o, int n) { o.slave.wrongCountEvery = n; })},
        {{"damaged-first-every"},
         "N",
         "Send the reply to request N, 2N, 3N... twice in one write: first with both CRC "
         "bytes inverted, then intact, as a line that garbles the first try.",
         number(1, Big, [](SimOptions& o, int n) { o.slave.damagedFirstEvery = n; })},
        {{"garbage-after"},
         "",
         "With --garbage-every: send the garbage right after the reply "
         "instead of before it.",
         [](SimOptions& o, const QString&) {
             o.slave.garbageAfter = true;
             return QString();
         }},
        {{"delay"},
         "MS",
         "Wait MS milliseconds before every reply.",
         number(0, 600000, [](SimOptions& o, int n) { o.delayMs = n; })},
        {{"split"},
         "MS",
         "Send every reply in two halves, the second MS milliseconds after the "
         "first (the first half is the shorter one for odd lengths).",
         number(0, 600000, [](SimOptions& o, int n) { o.splitMs = n; })},
        {{"wire-baud"},
         "B",
         "Emulate a line of B baud, 8 data bits, 1 stop bit: a reply starts "
         "after the request's own line time plus 3.5 characters, and its "
         "bytes arrive 10/B seconds apart, handed over every 4 ms as a USB "
         "adapter does (the last one exactly when it is due).",
         number(50, 4000000, [](SimOptions& o, int n) { o.wireBaud = n; })},
        {{"indicator"},
         "",
         "The external indicator shares the Modbus line: it answers its read "
         "03 00 F0 + CRC with its 65-byte settings and stores a 65-byte write "
         "03 00 E0 ... with a 6-byte acknowledgement. SIGUSR2 disconnects and "
         "reconnects it.",
         flag([](SimOptions& o) { o.indicator = true; })},
        {{"indicator-silent"},
         "",
         "With the indicator disconnected at the start (no answer until SIGUSR2); "
         "implies --indicator.",
         flag([](SimOptions& o) { o.indicator = o.indicatorSilent = true; })},
        {{"info"},
         "",
         "Also open the information channel and stream its packets there.",
         [](SimOptions& o, const QString&) {
             o.info = true;
             return QString();
         }},
        {{"info-link"},
         "PATH",
         "Make PATH a symlink to the information-channel terminal.",
         [](SimOptions& o, const QString& v) {
             o.infoLink = v;
             return QString();
         }},
        {{"info-baud"},
         "B",
         "Pace the stream as a line of B baud, 8N1 (default 9600).",
         number(50, 4000000, [](SimOptions& o, int n) { o.infoBaud = n; })},
        {{"info-three-wire"}, "", "Same as --three-wire.", flag([](SimOptions& o) {
             // Sets the same field as --three-wire. Because its name starts with "info",
             // parseCommandLine also turns on --info for it.
             o.device.threeWire = true;
         })},
        {{"info-above"},
         "K",
         "Send value K (0 to 30) as above range (FF FF EF FF); repeatable.",
         marker(InfoMarker::AboveRange)},
        {{"info-below"},
         "K",
         "Send value K (0 to 30) as below range (FF FF DF FF); repeatable.",
         marker(InfoMarker::BelowRange)},
        {{"info-status"},
         "CODE",
         "Status byte of the packets, 0 to 255 (default 0, normal).",
         number(0, 255, [](SimOptions& o, int n) { o.packet.status = std::uint8_t(n); })},
        {{"info-bad-crc-every"},
         "N",
         "Invert both CRC bytes of packet N, 2N, 3N...",
         number(1, Big, [](SimOptions& o, int n) { o.stream.badCrcEvery = n; })},
        {{"info-pause-after"},
         "N",
         "After packet N, 2N, 3N... keep the line quiet for the time "
         "of --info-pause-ms.",
         number(1, Big, [](SimOptions& o, int n) { o.stream.pauseAfter = n; })},
        {{"info-pause-ms"},
         "MS",
         "Length of those pauses (default 1500).",
         number(0, 600000, [](SimOptions& o, int n) { o.stream.pauseMs = n; })},
        {{"info-voltage-limit"},
         "V",
         "Voltage limit value of the packets (default: the nominal primary "
         "voltage, 100).",
         positive(1e6, [](SimOptions& o, float v) { o.voltageLimit = v; })},
        {{"info-current-limit"},
         "A",
         "Current limit value of the packets (default: the nominal primary "
         "current, 5).",
         positive(1e6, [](SimOptions& o, float v) { o.currentLimit = v; })},
        {{"info-version"},
         "N",
         "Same as --program-version.",
         number(0, 65535,
                [](SimOptions& o, int n) { o.device.programVersion = std::uint16_t(n); })},
    };
    return rows;
}

// Printed below the parser's generated help when --help is given.
const char* const Footer = R"(
The device (addresses as the requests carry them; from 512 on two units a register):
  0..61        measurement block, 31 floats, upper register first
  512..546     parameters: 512 program version, 514 number of values (31), 516 logical
               number (1..247; the write is acknowledged from the old address, later
               requests are answered at the new one), 518 brightness (0..2), 520/522
               device number parts (0..9999 each), 524 and 542 speeds (written as index
               0..7, read as the rate, 115200 as 49664), 528 scheme (written 0 three-wire,
               1 four-wire; reads 1 for three-wire), 530 device version and current-output
               variant (0..1), 540 mode of Rs485_2 (0 the information stream, 1
               Modbus: with --info the stream stops and that terminal answers Modbus
               requests instead, until 540 is 0 again), 546 current-B method (0..1;
               1 calculates Ib from Ia and Ic in the three-wire scheme)
  1024..1034   quantities of the three display lines (0..30)
  2816..2826   setpoints in percent, signed (-150..150)
  2048..2060   transformer floats: primary voltage, secondary voltage, primary current,
               secondary current; a written primary value is kept as 1.3 x the value.
               The measured values are primary values: the block shows the terminals'
               values times nominal primary / secondary (1.3 x nominal is kept at 2048
               and 2056), and the packets' limits follow the nominal primary values.
  640, 641     power trims, 640 up, 641 down: code 0..5 is the phase (A, B, C), + 3 for
               the wide step; a step moves that phase's active power by 0.02 % (wide 0.2 %)
  642, 643     current-output trims, 642 up, 643 down: output 0..2 at the middle point,
               + 3 at the upper (or lower) point, + 10 for x10, + 20 for x100; 0.001 mA a step
  766          current-output calibration mode: 0 off, 1 upper, 2 middle, 3 lower; 532 reads
               it; 534 reads the variant of 530 (-5..+5 mA, 4..20 mA)
  767          store command (0)
  1792..1824   calibration of Ua Ub Uc Uab Ubc Uca Ia Ib Ic (float, four units each): the
               true value now on the channel, which reads it from then on; a value more than
               10 % off the reading, or for a channel without a value, gets exception 3
  1920..1952   current outputs, 1920 + 12 x point + 4 x output: a read gives what an ammeter
               on the output shows; a written measured value corrects the output
  0218h (536)  pulse output mode 0..4; 021Ah (538) clearing command: 0 clears the energy
  0900h..090Ch clock: seconds, minutes, hours, day, month, year (2000..2099), day of the
               week (1 Monday, read only); written with function 16 from 0900h (or 06), an
               impossible date or time gets exception 3; the clock then runs from there
  090Eh..091Ah date and time of the last clearing, the same seven registers
  0A00h..0A0Ch energy since the clearing, floats: active +, active -, reactive +,
               reactive - (Wh, varh); they grow with the measured total P and Q
Function 20 in the device's layout (address, 14, 0C, file, first record, 8 x count, CRC)
reads the profiles: file 0 of 3-minute, file 0Ah of 30-minute intervals; record 0 is the
present interval, record k the k-th before. A reply holds 1..14 records of 18 bytes after
five header bytes (byte 3 = 16 x count + 1): the mean active +, active -, reactive +,
reactive - powers of the interval (floats) and a note word: low byte the interval's number
in the hour (3 minutes) or day (30 minutes), FF for an interval without measurement
("switched off": before the clearing, a gap, a clock set forward); high byte bit 0 summer
time, bit 1 the whole interval measured.
A value out of range gets exception 3, a read-only or missing register exception 2, a
float write that starts inside a float exception 64, one that ends inside a float 67.
Settings persist while the program runs.

Requests are numbered 1, 2, 3... in the order they arrive; every frame with a good CRC
addressed to this slave counts, answered or not. The fault options act on that number;
when one request is hit by several, a dropped reply is not sent at all, and the others
apply in the order: busy, wrong address, function and count, CRC inverted, damaged copy
first, garbage, noise.

On start the program prints "modbus: /dev/pts/N" (with --tcp "modbus: tcp://HOST:PORT")
and, with --info, "info: /dev/pts/M".
Any --info-... option implies --info. The packets carry the address of --address and
values consistent with the Modbus measurement block. SIGUSR1 stops and restarts the
stream, SIGUSR2 disconnects and reconnects the indicator; SIGINT, SIGTERM and SIGHUP end
the program.

The indicator's frames start 03 00, which no Modbus request has (function 0 does not
exist), so it and the transducer at address 3 each take only their own. Its floats travel
least significant byte first; a frame with a bad CRC gets no answer. It starts with the
lines Ua 130/0 %, Ia 120/0 %, Pa 120/-120 % and the scheme of the transducer; what a write
brings is sent back, byte for byte, by the next read.)";

} // namespace

// Each return either sets help with the text to print, sets options, or leaves options unset with
// the reason in text.
ParsedCommandLine parseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "tarvik-sim: a virtual Tarvik transducer, a Modbus RTU slave on a pseudo-terminal "
        "or a TCP port.");
    // The table's rows are added after the help option: a switch without a value name, any other
    // row with one.
    const QCommandLineOption help = parser.addHelpOption();
    for (const OptionRow& row : optionTable())
        parser.addOption(row.valueName.isEmpty()
                             ? QCommandLineOption(row.names, row.description)
                             : QCommandLineOption(row.names, row.description, row.valueName));

    ParsedCommandLine result;
    // parse, unlike process, does not end the program on an unknown option or a missing value. The
    // error text goes back to main, which prints it and exits with 2.
    if (!parser.parse(arguments)) {
        result.text = parser.errorText();
        return result;
    }
    // Help is decided before positional arguments or values are checked, so --help prints help
    // even next to a bad value.
    if (parser.isSet(help)) {
        result.help = true;
        // The footer follows the generated option list, then a final newline.
        result.text = parser.helpText() + QString::fromUtf8(Footer) + "\n";
        return result;
    }
    // The simulator takes no positional arguments; the first one found is named in the error.
    if (!parser.positionalArguments().isEmpty()) {
        result.text =
            QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first());
        return result;
    }
    // Starts from the defaults; only options set on the command line change them.
    SimOptions options;
    for (const OptionRow& row : optionTable()) {
        // For {"a", "address"} this is "address", which also finds a value given as -a. An error
        // then reads, for example: --address expects a whole number from 1 to 247, not "0".
        const QString name = row.names.last();
        if (!parser.isSet(name)) continue;
        const QStringList values =
            row.valueName.isEmpty() ? QStringList{QString()} : parser.values(name);
        for (const QString& value : values) {
            const QString error = row.apply(options, value);
            // The first refused value ends the parse, and the options built so far are discarded.
            if (!error.isEmpty()) {
                // The long name goes in front of the Apply's reason, as in "--garbage expects
                // bytes in hex such as ...".
                result.text = QStringLiteral("--%1 %2").arg(name, error);
                return result;
            }
        }
        // Set after the row's values were applied, so every option whose name starts with info
        // turns on the information channel. That includes --info-link, --info-baud,
        // --info-three-wire and the rest.
        if (name.startsWith(QLatin1String("info"))) options.info = true;
    }
    // A port of 0 or more means --tcp was given. --link and --line-speed need a terminal; when
    // both are given, the message names link.
    if (options.tcpPort >= 0 && (!options.link.isEmpty() || options.lineSpeed > 0)) {
        result.text =
            QStringLiteral("--%1 needs a terminal; the line is a TCP connection with --tcp")
                .arg(options.link.isEmpty() ? "line-speed" : "link");
        return result;
    }
    // Checked after all rows, so the order of --address and --devices does not matter. Address 238
    // with 10 devices ends at 247 and passes; address 240 with 10 ends at 249 and fails.
    if (options.device.address + options.devices - 1 > 247) {
        result.text = QStringLiteral("--devices %1 from address %2 goes past 247")
                          .arg(options.devices)
                          .arg(options.device.address);
        return result;
    }
    // Copied last, so the first slave's address follows --address wherever it stood on the command
    // line.
    options.slave.address = options.device.address;
    result.options = options;
    return result;
}

} // namespace tarvik::sim
