// The lines and services of tarvik-sim on a real pseudo-terminal, run in-process so that the
// test decides what the event loop sees and when.
#include "ptyline.h"
#include "services.h"
#include "simdevice.h"
#include "streamreader.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <cmath>
#include <unistd.h>

using namespace tarvik::sim;

class TestSimLine : public QObject {
    Q_OBJECT

private slots:
    void streamKeepsItsPlaceAfterAStall();
};

// The stream is paced on the line's own clock: when the simulator is held up (a busy machine)
// it catches up, so a reader gets every byte a line of that speed would have carried. After a
// stall the line's timer and the once-a-second call that restarts a stopped stream are due in
// the same pass; the once-a-second call must not start the next packet at "now" and so throw
// the backlog away.
void TestSimLine::streamKeepsItsPlaceAfterAStall() {
    SimOptions options;
    options.infoBaud = 115200;
    const double bytesPerMs = options.infoBaud / 10 / 1000.0;
    test::SimDevice sim;
    PtyLine line(options.infoBaud);
    QString error;
    QVERIFY2(line.open(&error), qPrintable(error));
    const test::StreamReader reader(line.path());
    const int fd = reader.fd;
    QVERIFY(fd >= 0);

    qint64 received = 0;
    const auto readAll = [&] {
        char chunk[4096];
        for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;)
            received += n;
    };
    const auto runFor = [&](int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QTest::qWait(2);
            readAll();
        }
    };

    InfoService info(options, line, sim.device);
    QElapsedTimer clock;
    clock.start();
    info.next();
    runFor(50);
    // The simulator held up: 1,728 bytes fall due meanwhile, well under the quarter second of
    // stream (2,880 bytes) it keeps for a late reader, so a busy machine adds no loss of its own.
    QThread::msleep(150);
    // When it runs again, the once-a-second call comes right after the first packet to leave.
    bool called = false;
    QObject::connect(&line, &Line::drained, &line, [&] {
        if (called) return;
        called = true;
        info.next();
    });
    runFor(200);
    // Where the stream should stand now; what has fallen due by then arrives within a piece
    // (4 ms), unless the machine holds the test up: give it a little time.
    const double target = double(clock.nsecsElapsed()) / 1e6 * bytesPerMs;
    QElapsedTimer settle;
    settle.start();
    while (double(received) < target && settle.elapsed() < 30) {
        QTest::qWait(1);
        readAll();
    }

    QVERIFY(called);
    // Behind by the stall, the stream would be 1,728 bytes short, and at most 346 more arrive
    // while settling.
    QVERIFY2(std::abs(double(received) - target) < 800,
             qPrintable(QStringLiteral("received %1 bytes, the line carried %2")
                            .arg(received)
                            .arg(qRound(target))));
}

QTEST_GUILESS_MAIN(TestSimLine)
#include "tst_sim_line.moc"
