/*
 * Drives the whole benchmark: it starts tarvik-sim processes, runs each measured piece as a child
 * process (this same program in worker mode, the plain C client, or tarvik-read as a gateway), and
 * collects what each prints as key=value pairs. Runner::run repeats the throughput pieces for
 * several rounds, turns each round's values into ratios against a baseline, and prints the median
 * of each ratio with its goal. The simulators must be started before the pieces that poll their
 * terminals, and the ini files live in the Runner's temporary folder, which must outlive every
 * piece. Any piece that fails raises failures_, and the run then exits with 1.
 */
#include "runner.h"

#include "proccpu.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace tarvik::bench {

namespace {

// One speed for the paced simulators, the clients, the ini files and the gateway, so every rate is
// compared against the same line.
constexpr int Baud = 115200;
// One poll on the line: the request (8 bytes) and the reply (129), 10 bits a byte.
constexpr double BitsPerPoll = (8 + 129) * 10;
// 115200 / 1370 ≈ 84.09 polls a second: the most any master can reach on this line.
constexpr double LineLimit = Baud / BitsPerPoll; // polls a second
constexpr int InfoBaud = 9600;                   // the information channel's fixed speed
// Used to turn the info page's wall time into the number of packets the line could carry, e.g. 5 s
// × 960 bytes/s ÷ 142 ≈ 33.8.
constexpr int InfoPacketBytes = 142;

using Values = QMap<QString, double>;

// Splits on newlines, then on spaces; a token counts only when '=' comes after at least one
// character. "polls=120 wall=3.0" gives {polls: 120, wall: 3}. A value that is not a number
// becomes 0, and a key repeated later overwrites the earlier one.
Values parseValues(const QByteArray& output) {
    Values v;
    for (const QByteArray& line : output.split('\n'))
        for (const QByteArray& pair : line.split(' ')) {
            const qsizetype eq = pair.indexOf('=');
            if (eq > 0) v[QString::fromLatin1(pair.first(eq))] = pair.mid(eq + 1).toDouble();
        }
    return v;
}

// One tarvik-sim for the run; its terminals and its process id.
class Simulator {
public:
    // Returns true once the simulator has printed a "modbus: " line and, when --info was passed,
    // an "info: " line. Each pass rescans all the output gathered so far. It gives up if the
    // process does not start, or stays silent for 5 s.
    bool start(const QStringList& options) {
        process_.setProgram(QStringLiteral(TARVIK_SIM_PATH));
        process_.setArguments(options);
        process_.start();
        if (!process_.waitForStarted(5000)) return false;
        const bool wantInfo = options.contains(QStringLiteral("--info"));
        QByteArray out;
        while (modbus_.isEmpty() || (wantInfo && info_.isEmpty())) {
            if (!process_.waitForReadyRead(5000)) return false;
            out += process_.readAllStandardOutput();
            for (const QByteArray& line : out.split('\n')) {
                if (line.startsWith("modbus: ")) modbus_ = QString::fromLocal8Bit(line.mid(8));
                if (line.startsWith("info: ")) info_ = QString::fromLocal8Bit(line.mid(6));
            }
        }
        return true;
    }
    // SIGTERM first, then a kill after 2 s, so no simulator outlives the run even if it ignores
    // the signal.
    ~Simulator() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(2000)) process_.kill();
        process_.waitForFinished(2000);
    }
    // The terminal paths as printed, with the line's trailing whitespace and carriage return
    // stripped.
    QString modbus() const { return modbus_.trimmed(); }
    QString info() const { return info_.trimmed(); }
    // As text, to hand to the clients and workers, which measure this process's CPU time by its
    // id.
    QString pid() const { return QString::number(process_.processId()); }

private:
    QProcess process_;
    QString modbus_, info_;
};

// What one child printed; ok is false when it exited badly or printed nothing parsable.
struct Piece {
    Values values;
    bool ok = false;
};

class Runner {
public:
    explicit Runner(const Settings& s) : settings_(s) {}
    int run();

private:
    // Runs a child to its end and parses its standard output; window children get an offscreen
    // display.
    Piece piece(const QString& program, const QStringList& args, bool window, const QString& what);
    // The worker is this executable again; main sends "worker" invocations to runWorker instead of
    // to run.
    Piece worker(const QStringList& args, bool window, const QString& what) {
        return piece(QCoreApplication::applicationFilePath(),
                     QStringList{QStringLiteral("worker")} + args, window, what);
    }
    // The plain C client never gets the window environment.
    Piece client(const QStringList& args, const QString& what) {
        return piece(QStringLiteral(TARVIK_BENCH_CLIENT_PATH), args, false, what);
    }
    Piece gateway(const Simulator& line, int devices, double warmUp, double seconds);
    QString writeIni(const QString& name, const QString& device, int baud);
    void note(const QString& text) {
        if (settings_.verbose) std::fprintf(stderr, "%s\n", qPrintable(text));
    }

    // A reference: the Settings passed to run must outlive the Runner, which run's own scope
    // ensures.
    const Settings& settings_;
    // Holds the ini files and, when needed, the children's XDG_RUNTIME_DIR; deleted with the
    // Runner.
    QTemporaryDir dir_;
    int failures_ = 0;
};

Piece Runner::piece(const QString& program, const QStringList& args, bool window,
                    const QString& what) {
    QProcess p;
    if (window) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Qt warns at every start without one; the temporary folder is this user's own.
        if (!env.contains(QStringLiteral("XDG_RUNTIME_DIR")))
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
        p.setProcessEnvironment(env);
    }
    // The child's stderr goes straight to this process's stderr; only stdout is captured for
    // parsing.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    Piece result;
    // A piece still running after two minutes is killed; its exit status is then not NormalExit,
    // so it counts as failed.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished(2000);
    }
    const QByteArray out = p.readAllStandardOutput();
    result.values = parseValues(out);
    // A clean exit alone is not enough: the piece must also have printed at least one key=value
    // pair.
    result.ok =
        p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && !result.values.isEmpty();
    if (!result.ok) {
        ++failures_;
        std::fprintf(stderr, "tarvik-bench: %s did not run (exit %d): %s\n", qPrintable(what),
                     p.exitCode(), out.constData());
    }
    note(QStringLiteral("%1: %2").arg(what, QString::fromLatin1(out.trimmed())));
    return result;
}

// tarvik-read as a gateway, polling the simulator's devices in rounds back to back, its
// readings read here from its standard output as a collector would read them. Over the stretch
// after the warm-up: the readings, those of the device read least, the gateway's CPU time and
// its resident memory after the warm-up, at the end and at its most (looked at once a second).
Piece Runner::gateway(const Simulator& line, int devices, double warmUp, double seconds) {
    const QString what = QStringLiteral("gateway");
    QProcess p;
    p.start(QStringLiteral(TARVIK_READ_PATH),
            {"--port", line.modbus(), "--address", QStringLiteral("1-%1").arg(devices), "--speed",
             QString::number(Baud), "--format", "influx"});
    Piece result;
    if (!p.waitForStarted(5000)) {
        ++failures_;
        std::fprintf(stderr, "tarvik-bench: cannot start %s\n", TARVIK_READ_PATH);
        return result;
    }
    // Taken once, while the gateway runs, for the /proc and CPU-clock reads below.
    const long pid = long(p.processId());

    // One line a reading: "tarvik,address=N fields time".
    static const QByteArray tag = "tarvik,address=";
    // Indexed by address, 1..devices; slot 0 stays unused.
    std::vector<long> perDevice(size_t(devices) + 1, 0);
    long readings = 0;
    QByteArray pending;
    // Counts only complete lines and keeps a trailing partial line in pending for the next read.
    // From "tarvik,address=3 v=1 t" the text between the tag and the first space gives 3. A
    // reading whose address is out of range counts in readings, but not against any device.
    const auto take = [&] {
        pending += p.readAllStandardOutput();
        qsizetype from = 0;
        for (qsizetype end; (end = pending.indexOf('\n', from)) >= 0; from = end + 1) {
            const QByteArray reading = pending.mid(from, end - from);
            if (!reading.startsWith(tag)) continue;
            ++readings;
            const int address = reading.mid(tag.size(), reading.indexOf(' ') - tag.size()).toInt();
            if (address >= 1 && address <= devices) ++perDevice[size_t(address)];
        }
        pending.remove(0, from);
    };

    const double started = benchclock::wallSeconds();
    double now = started, wall0 = 0, cpu0 = 0, lookedAt = 0;
    long readings0 = 0, rss0 = 0, rssMost = 0;
    std::vector<long> perDevice0;
    bool measuring = false;
    while (p.state() == QProcess::Running) {
        // At most 100 ms a pass, so the warm-up edge, the once-a-second memory look and the end
        // are all noticed promptly even when no output comes.
        p.waitForReadyRead(100);
        take();
        now = benchclock::wallSeconds();
        // The first pass after the warm-up takes the baselines. Every result below is a difference
        // from them, so readings from the warm-up never count.
        if (!measuring) {
            if (now - started < warmUp) continue;
            measuring = true;
            wall0 = lookedAt = now;
            cpu0 = benchclock::processCpuSeconds(pid);
            readings0 = readings;
            perDevice0 = perDevice;
            rss0 = rssMost = benchclock::processResidentKb(pid);
            continue;
        }
        // Memory is sampled once a second; rssMost misses any peak that falls between the samples.
        if (now - lookedAt >= 1) {
            rssMost = std::max(rssMost, benchclock::processResidentKb(pid));
            lookedAt = now;
        }
        // now at this point is also the end of the measured stretch that "wall" reports.
        if (now - wall0 >= seconds) break;
    }
    // False if the gateway exited on its own, or never reached the measured stretch.
    const bool ranThrough = measuring && p.state() == QProcess::Running;
    const double cpu1 = benchclock::processCpuSeconds(pid);
    const long rss1 = benchclock::processResidentKb(pid);

    // Stopped as a service is stopped: SIGTERM, and the exchange on the line ends first.
    p.terminate();
    // Waits 5 s for a clean stop, then kills.
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(2000);
    }
    // stderr is read only after exit; "offline" counts the log's ": offline," reports.
    const QByteArray log = p.readAllStandardError();
    // Starts from the total and drops to the least-read device. If measuring never began,
    // perDevice0 is empty and the loop is skipped.
    long fewest = readings - readings0;
    for (int a = 1; a <= devices && measuring; ++a)
        fewest = std::min(fewest, perDevice[size_t(a)] - perDevice0[size_t(a)]);

    Values& v = result.values;
    v["readings"] = double(readings - readings0);
    v["wall"] = now - wall0;
    v["cpu"] = cpu1 - cpu0;
    v["rss0"] = double(rss0);
    v["rss1"] = double(std::max(rss1, 0L));
    v["rssmax"] = double(std::max(rssMost, rss1));
    v["fewest"] = double(fewest);
    v["offline"] = double(log.count(": offline,"));
    // Also requires that readings grew during the stretch and that memory could be read both
    // times.
    result.ok = ranThrough && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 &&
                readings > readings0 && rss0 > 0 && rss1 > 0;
    QStringList measured;
    for (auto i = v.cbegin(); i != v.cend(); ++i)
        measured << QStringLiteral("%1=%2").arg(i.key()).arg(i.value(), 0, 'f', 3);
    if (!result.ok) {
        ++failures_;
        std::fprintf(stderr, "tarvik-bench: %s did not run through (exit %d): %s\n%s",
                     qPrintable(what), p.exitCode(), qPrintable(measured.join(' ')),
                     log.constData());
    }
    note(QStringLiteral("%1: %2").arg(what, measured.join(' ')));
    return result;
}

// Writes an ini that points the program at the given terminal and speed, and returns its path even
// if the file could not be opened.
QString Runner::writeIni(const QString& name, const QString& device, int baud) {
    const QString path = dir_.filePath(name);
    QFile ini(path);
    if (ini.open(QIODevice::WriteOnly))
        ini.write(QStringLiteral("[Соединение]\nПорт = 1\nСкорость = %1\nПаритет = 0\n\n"
                                 "[Порты]\nComm1 = %2\n")
                      .arg(baud)
                      .arg(device)
                      .toUtf8());
    return path;
}

// Takes a copy to sort. {3, 1, 2} gives 2; {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5; an empty list
// gives NaN.
double median(std::vector<double> v) {
    if (v.empty()) return std::nan("");
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// NaN when the piece reported no wall time, so a failed piece yields NaN ratios rather than zeros.
double rate(const Values& v) {
    return v.value("wall") > 0 ? v.value("polls") / v.value("wall") : std::nan("");
}
// CPU seconds spent per successful poll; NaN when there were no polls.
double cpuPerPoll(const Values& v) {
    return v.value("polls") > 0 ? v.value("cpu") / v.value("polls") : std::nan("");
}
// No time at all for the simulator means it could not be measured (its clock was refused and
// a short stretch held no clock tick), not that it cost nothing.
double simCpuPerPoll(const Values& v) {
    return v.value("polls") > 0 && v.value("simcpu") > 0 ? v.value("simcpu") / v.value("polls")
                                                         : std::nan("");
}

// One line of the printed table: a ratio and, optionally, the goal it is checked against.
struct Row {
    QString what;
    double ratio;
    QString goal;
    // Whether the goal is met; no goal: the row is for reference.
    int met; // 1 met, 0 not met, -1 no goal
};

// A Markdown table on stdout; a NaN ratio prints as n/a. It is flushed so the table comes out
// before any stderr text that follows.
void printTable(const std::vector<Row>& rows) {
    std::printf("\n| Measured, as a ratio | Ratio | Goal | Met |\n|---|---|---|---|\n");
    for (const Row& r : rows)
        std::printf("| %s | %s | %s | %s |\n", qPrintable(r.what),
                    std::isnan(r.ratio) ? "n/a" : qPrintable(QString::number(r.ratio, 'f', 3)),
                    r.goal.isEmpty() ? "—" : qPrintable(r.goal),
                    r.met < 0 ? "" : (r.met ? "yes" : "**no**"));
    std::fflush(stdout);
}

// A NaN ratio counts as not met. E.g. 0.97 against 0.95 is met.
Row atLeast(const QString& what, double ratio, double goal) {
    return {what, ratio, QStringLiteral("≥ %1").arg(goal, 0, 'f', 2),
            std::isnan(ratio) ? 0 : int(ratio >= goal)};
}
Row atMost(const QString& what, double ratio, double goal) {
    return {what, ratio, QStringLiteral("≤ %1").arg(goal, 0, 'f', 2),
            std::isnan(ratio) ? 0 : int(ratio <= goal)};
}
// Met when the ratio is within the tolerance of 1: 1.008 with 0.01 gives |0.008| ≤ 0.01, so met.
Row within(const QString& what, double ratio, double tolerance) {
    return {what, ratio, QStringLiteral("1 ± %1").arg(tolerance, 0, 'f', 2),
            std::isnan(ratio) ? 0 : int(std::abs(ratio - 1) <= tolerance)};
}
// Carries no goal: -1 leaves the Met column empty.
Row reference(const QString& what, double ratio) {
    return {what, ratio, QString(), -1};
}

// Builds every row of the table, then prints it. The return value is 1 if the temporary folder is
// unusable, if any simulator fails to start, or if any piece failed.
int Runner::run() {
    if (!dir_.isValid()) return 1;
    const bool quick = settings_.shortRun;
    // The short run does one round of 0.6 s per piece; the full run does five rounds of 3 s.
    const int rounds = quick ? 1 : 5;
    const QString seconds = quick ? QStringLiteral("0.6") : QStringLiteral("3");
    const int startups = quick ? 1 : 5;
    // The gateway runs long enough in the full run for its memory to show any growth; the short
    // run only shows that it runs.
    const double gatewayWarmUp = quick ? 2 : 30;
    const double gatewaySeconds = quick ? 8 : 600;
    constexpr int GatewayDevices = 10;

    // The line at 115200 baud, and the same simulator answering at once for the CPU a poll
    // costs without the line's pace.
    // A device whose values drift keeps the window repainting them; one whose values stand
    // still lets a poll change nothing but the statistics.
    Simulator paced, drifting, unpaced;
    // All three simulators are started once and reused by every round; if any one fails to start,
    // the run stops before measuring anything.
    if (!paced.start({"--no-drift", "--wire-baud", QString::number(Baud)}) ||
        !drifting.start({"--wire-baud", QString::number(Baud)}) || !unpaced.start({"--no-drift"})) {
        std::fprintf(stderr, "tarvik-bench: cannot start %s\n", TARVIK_SIM_PATH);
        return 1;
    }
    const QString baud = QString::number(Baud);
    const QString ini = writeIni(QStringLiteral("paced.ini"), paced.modbus(), Baud);
    const QString driftIni = writeIni(QStringLiteral("drifting.ini"), drifting.modbus(), Baud);

    std::vector<double> linkVsLine, linkVsLib, libVsLine, rawVsLine, rawTrip, linkCpu,
        linkCpuUnpaced, linkRate, linkCpuPoll, windowRate, windowCpu, driftRate, driftCpu, simVsLib,
        simVsLink;
    // The pieces run one after another, because piece waits for each child to finish. So no two
    // pieces ever poll the same simulator at once.
    for (int round = 0; round < rounds; ++round) {
        std::fprintf(stderr, "round %d of %d\n", round + 1, rounds);
        const Piece raw = client({"raw", paced.modbus(), seconds, baud, paced.pid()}, "raw");
        const Piece lib =
            client({"libmodbus", paced.modbus(), seconds, baud, paced.pid()}, "libmodbus");
        const Piece link = worker({"link", paced.modbus(), seconds, paced.pid()}, false, "link");
        const Piece window = worker({"window", ini, seconds, paced.pid()}, true, "window");
        const Piece drift =
            worker({"window", driftIni, seconds, drifting.pid()}, true, "window, drifting values");
        const Piece libFree = client({"libmodbus", unpaced.modbus(), seconds, baud, unpaced.pid()},
                                     "libmodbus unpaced");
        const Piece linkFree =
            worker({"link", unpaced.modbus(), seconds, unpaced.pid()}, false, "link unpaced");

        // E.g. link at 80 polls/s gives 80 / 84.09 ≈ 0.951 of the line's limit.
        const Values& l = link.values;
        const Values& m = lib.values;
        linkVsLine.push_back(rate(l) / LineLimit);
        linkRate.push_back(rate(l));
        linkCpuPoll.push_back(cpuPerPoll(l));
        linkVsLib.push_back(rate(l) / rate(m));
        libVsLine.push_back(rate(m) / LineLimit);
        rawVsLine.push_back(rate(raw.values) / LineLimit);
        rawTrip.push_back(raw.values.value("extra"));
        linkCpu.push_back(cpuPerPoll(l) / cpuPerPoll(m));
        // The same comparison against the unpaced simulator, where the line's pace no longer hides
        // CPU cost.
        linkCpuUnpaced.push_back(cpuPerPoll(linkFree.values) / cpuPerPoll(libFree.values));
        windowRate.push_back(rate(window.values) / rate(l));
        windowCpu.push_back(cpuPerPoll(window.values) / cpuPerPoll(l));
        driftRate.push_back(rate(drift.values) / rate(l));
        driftCpu.push_back(cpuPerPoll(drift.values) / cpuPerPoll(l));
        // The simulator's CPU per poll over the client's, both measured over the same stretch.
        simVsLib.push_back(simCpuPerPoll(m) / cpuPerPoll(m));
        simVsLink.push_back(simCpuPerPoll(l) / cpuPerPoll(l));
    }

    // Start to the window shown, and the memory then: the program's window, a bare window of
    // the same size, the same with one word in it and with a plain Qt page of 31 values, in
    // turns.
    std::vector<double> startTime, memory, wordStartTime, wordMemory, plainStartTime, plainMemory;
    for (int i = 0; i < startups; ++i) {
        // The start time is the worker's "shown" value minus t0, taken here, so the worker must
        // report on the same monotonic clock that benchclock::wallSeconds reads.
        double t0 = benchclock::wallSeconds();
        const Piece form = worker({"startup-form", ini}, true, "startup of the window");
        const double formTime = form.values.value("shown") - t0;
        // The other windows take the size the form reported, or 846 × 575 when it reported none.
        const QStringList size = {QString::number(form.values.value("width", 846)),
                                  QString::number(form.values.value("height", 575))};
        t0 = benchclock::wallSeconds();
        const Piece bare =
            worker(QStringList{"startup-bare"} + size, true, "startup of a bare window");
        const double bareTime = bare.values.value("shown") - t0;
        t0 = benchclock::wallSeconds();
        const Piece word =
            worker(QStringList{"startup-one-word"} + size, true, "startup of a window with a word");
        const double wordTime = word.values.value("shown") - t0;
        t0 = benchclock::wallSeconds();
        const Piece plain = worker(QStringList{"startup-plain-page"} + size, true,
                                   "startup of a plain page of 31 values");
        const double plainTime = plain.values.value("shown") - t0;
        startTime.push_back(formTime / bareTime);
        memory.push_back(form.values.value("rss") / bare.values.value("rss"));
        wordStartTime.push_back(wordTime / bareTime);
        wordMemory.push_back(word.values.value("rss") / bare.values.value("rss"));
        plainStartTime.push_back(plainTime / bareTime);
        plainMemory.push_back(plain.values.value("rss") / bare.values.value("rss"));
    }

    // The simulator's pace on its own: the information stream at the Modbus line's speed,
    // packets back to back, read by a plain reader.
    Simulator stream;
    double streamPace = std::nan("");
    // bytes × 10 bits ÷ seconds ÷ Baud. E.g. 46000 bytes over 4 s gives 460000 / 4 / 115200 ≈
    // 0.998.
    if (stream.start({"--no-drift", "--info", "--info-baud", baud})) {
        const Piece s = client({"stream", stream.info(), quick ? "1" : "4"}, "stream");
        if (s.values.value("extra") > 0)
            streamPace = s.values.value("bytes") * 10 / s.values.value("extra") / Baud;
    } else {
        ++failures_;
    }

    // The information-channel page listening to the stream at its own 9600 baud.
    Simulator channel;
    double shownShare = std::nan(""), receivedShare = std::nan("");
    if (channel.start({"--info"})) {
        const QString infoIni = writeIni(QStringLiteral("info.ini"), channel.info(), InfoBaud);
        const Piece c = worker({"infochan", infoIni, quick ? "1.5" : "5"}, true, "infochan");
        const Values& v = c.values;
        if (v.value("received") > 0) shownShare = v.value("shown") / v.value("received");
        // Packets the line could carry in the measured time, at 10 bits a byte: wall × 960 ÷ 142.
        const double sent = v.value("wall") * InfoBaud / 10 / InfoPacketBytes;
        if (sent > 0) receivedShare = v.value("received") / sent;
    } else {
        ++failures_;
    }

    // Ten devices on one line at 115200 baud, polled by tarvik-read as a gateway printing
    // InfluxDB lines; one reading is one poll on the line.
    Simulator line;
    Values g;
    // This gateway run takes gatewayWarmUp + gatewaySeconds in all, 630 s in the full run.
    if (line.start({"--devices", QString::number(GatewayDevices), "--wire-baud", baud})) {
        std::fprintf(stderr, "gateway, %g s\n", gatewayWarmUp + gatewaySeconds);
        g = gateway(line, GatewayDevices, gatewayWarmUp, gatewaySeconds).values;
    } else {
        ++failures_;
    }
    // NaN when the gateway could not be measured, so its rows print n/a.
    const double gatewayRate =
        g.value("wall") > 0 ? g.value("readings") / g.value("wall") : std::nan("");
    const double gatewayCpu =
        g.value("readings") > 0 ? g.value("cpu") / g.value("readings") : std::nan("");

    // The gateway rows compare against median(linkRate), the link core's median absolute rate over
    // all rounds, not a per-round ratio.
    std::vector<Row> rows = {
        atLeast("link core, polls/s ÷ the line's limit at 115200 baud", median(linkVsLine), 0.95),
        atLeast("link core, polls/s ÷ libmodbus client", median(linkVsLib), 1.0),
        reference("libmodbus client, polls/s ÷ the line's limit", median(libVsLine)),
        reference("bare read/write client, polls/s ÷ the line's limit", median(rawVsLine)),
        atMost("link core, CPU per poll ÷ libmodbus client", median(linkCpu), 1.0),
        reference("link core, CPU per poll ÷ libmodbus client, line not paced",
                  median(linkCpuUnpaced)),
        atLeast("whole window at period 1, values steady, polls/s ÷ link core", median(windowRate),
                0.95),
        atMost("whole window at period 1, values steady, CPU per poll ÷ link core",
               median(windowCpu), 2.0),
        atLeast("whole window at period 1, every value changing, polls/s ÷ link core",
                median(driftRate), 0.95),
        atMost("whole window at period 1, every value changing, CPU per poll ÷ link core",
               median(driftCpu), 2.0),
        atMost("start to window shown ÷ bare Qt window of the same size", median(startTime), 1.2),
        atMost("resident memory ÷ bare Qt window of the same size", median(memory), 1.2),
        reference("bare window with one word of text, start ÷ bare window", median(wordStartTime)),
        reference("bare window with one word of text, memory ÷ bare window", median(wordMemory)),
        reference("plain Qt page of 31 captioned values, start ÷ bare window",
                  median(plainStartTime)),
        reference("plain Qt page of 31 captioned values, memory ÷ bare window",
                  median(plainMemory)),
        reference("information channel: packets shown ÷ good packets received", shownShare),
        reference("information channel: packets received ÷ packets the line carried",
                  receivedShare),
        within("tarvik-sim stream, bytes/s ÷ the speed it emulates", streamPace, 0.01),
        // The simulator and the reader each wake up once a poll: their latency is in it.
        reference("tarvik-sim reply, request to whole reply ÷ its time on the line",
                  median(rawTrip)),
        atMost("tarvik-sim CPU per poll ÷ libmodbus client's", median(simVsLib), 0.5),
        atMost("tarvik-sim CPU per poll ÷ link core's", median(simVsLink), 0.5),
        // The line's limit is the link's goal; the gateway's is to add no wait of its own to
        // the link's exchanges.
        reference("gateway, ten devices on one line, readings/s ÷ the line's limit at 115200 baud",
                  gatewayRate / LineLimit),
        atLeast("gateway, ten devices, readings/s ÷ link core's polls/s",
                gatewayRate / median(linkRate), 0.98),
        reference("gateway, ten devices, readings of the device read least ÷ the mean",
                  g.value("readings") > 0 ? g.value("fewest") * GatewayDevices / g.value("readings")
                                          : std::nan("")),
        // Each reading is also decoded, formatted and written out: for reference.
        reference("gateway, ten devices, CPU per reading ÷ link core's per poll",
                  gatewayCpu / median(linkCpuPoll)),
        reference("gateway, ten devices, CPU time ÷ wall time (share of one core)",
                  g.value("wall") > 0 ? g.value("cpu") / g.value("wall") : std::nan("")),
        atMost("gateway, ten devices, resident memory at the end ÷ after the warm-up",
               g.value("rss0") > 0 ? g.value("rss1") / g.value("rss0") : std::nan(""), 1.05),
    };
    std::printf("tarvik-bench: %d round(s) of %s s a piece; medians of the rounds' ratios; the "
                "gateway %g s after %g s of warm-up\n",
                rounds, qPrintable(seconds), gatewaySeconds, gatewayWarmUp);
    printTable(rows);
    // The table is still printed when pieces failed, with their ratios shown as n/a.
    if (failures_) std::fprintf(stderr, "tarvik-bench: %d piece(s) did not run\n", failures_);
    return failures_ ? 1 : 0;
}

} // namespace

// The entry point main calls once the command-line options are read.
int run(const Settings& settings) {
    Runner runner(settings);
    return runner.run();
}

} // namespace tarvik::bench
