// The lines and services of tarvik-sim on a real pseudo-terminal, run in-process so that the
// test decides what the event loop sees and when.
#include "ptyline.h"
#include "services.h"
#include "simdevice.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <cmath>
#include <fcntl.h>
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
    const int fd = ::open(line.path().toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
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
    QThread::msleep(200); // the simulator held up, less than the quarter second it keeps
    // When it runs again, the once-a-second call comes right after the first packet to leave.
    bool called = false;
    QObject::connect(&line, &Line::drained, &line, [&] {
        if (called) return;
        called = true;
        info.next();
    });
    runFor(200);
    readAll();
    const double due = double(clock.nsecsElapsed()) / 1e6 * bytesPerMs;
    ::close(fd);

    QVERIFY(called);
    // A paced line hands its bytes over every 4 ms (46 bytes); the stall lost would be 2,304.
    // The rest of the margin is for a busy machine holding the test up at the end.
    QVERIFY2(std::abs(double(received) - due) < 500,
             qPrintable(QStringLiteral("received %1 bytes, the line carried %2")
                            .arg(received)
                            .arg(qRound(due))));
}

QTEST_GUILESS_MAIN(TestSimLine)
#include "tst_sim_line.moc"
