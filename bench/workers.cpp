#include "workers.h"

#include "form1.h"
#include "infochanpage.h"
#include "measuredvalues.h"
#include "messages.h"
#include "modbuslink.h"
#include "portresolver.h"
#include "proccpu.h"
#include "switchingserialport.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>

namespace tarvik::bench {

namespace {

constexpr double WarmUpSeconds = 0.3;

// No box ever opens: a message is counted as a failure of the run.
class QuietMessages : public Messages {
public:
    void plain(const QString& text) override { note(text); }
    void information(const QString& text) override { note(text); }
    void error(const QString& text) override { note(text); }
    int count = 0;

private:
    void note(const QString& text) {
        ++count;
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
};

// Counts polls over a measured stretch that starts after a warm-up; calls `done` when the
// stretch is over.
class PollCounter {
public:
    PollCounter(double seconds, long simPid, std::function<void()> done)
        : seconds_(seconds), simPid_(simPid), done_(std::move(done)) {
        startedAt_ = benchclock::wallSeconds();
    }

    // A reply handled (ok) or a request lost; true while polling should go on.
    bool count(bool ok) {
        const double now = benchclock::wallSeconds();
        if (!measuring_) {
            if (now - startedAt_ < WarmUpSeconds) return true;
            measuring_ = true;
            wall0_ = now;
            cpu0_ = benchclock::selfCpuSeconds();
            sim0_ = benchclock::processCpuSeconds(simPid_);
            return true;
        }
        (ok ? polls_ : failures_)++;
        if (now - wall0_ < seconds_) return true;
        std::printf("polls=%ld wall=%.6f cpu=%.6f simcpu=%.6f failures=%ld\n", polls_, now - wall0_,
                    benchclock::selfCpuSeconds() - cpu0_,
                    benchclock::processCpuSeconds(simPid_) - sim0_, failures_);
        std::fflush(stdout);
        done_();
        return false;
    }

private:
    double seconds_;
    long simPid_;
    std::function<void()> done_;
    double startedAt_ = 0, wall0_ = 0, cpu0_ = 0, sim0_ = 0;
    bool measuring_ = false;
    long polls_ = 0, failures_ = 0;
};

int linkWorker(int& argc, char** argv, const QString& path, double seconds, long simPid) {
    QCoreApplication app(argc, argv);
    QuietMessages messages;
    SwitchingSerialPort port([path](int) { return path; });
    port.setPortNumber(1);
    port.setBaudRate(115200);
    ModbusLink link(port, messages);

    InquiryRecord request;
    request.Address = 1;
    request.StartRegister = MeasureFirstRegister;
    request.RegisterCount = MeasureRegisterCount;
    request.ExpectedLength = MeasureReplyLength;
    request.Kind = Request::Measurement;

    PollCounter counter(seconds, simPid, [] { QCoreApplication::exit(0); });
    // The next request goes out as soon as the last one is done, as a master polling back to
    // back would.
    const auto next = [&](bool ok) {
        if (counter.count(ok)) link.SendInquiry(request);
    };
    QObject::connect(&link, &ModbusLink::replyHandled, [&] { next(true); });
    QObject::connect(&link, &ModbusLink::replyTimedOut, [&] { next(false); });
    QObject::connect(&link, &ModbusLink::deviceException, [&] { next(false); });
    QTimer::singleShot(0, [&] { link.SendInquiry(request); });
    const int rc = QCoreApplication::exec();
    return rc != 0 || messages.count > 0;
}

struct Window {
    QuietMessages messages;
    std::unique_ptr<SwitchingSerialPort> port;
    std::unique_ptr<TForm1> form;

    explicit Window(const QString& iniPath) {
        port = std::make_unique<SwitchingSerialPort>(
            [iniPath](int n) { return ResolvePortDevice(n, iniPath); });
        form = std::make_unique<TForm1>(*port, messages, iniPath);
    }
    ~Window() {
        form.reset();
        port.reset();
    }
    template <typename T> T* find(const char* name) const {
        return form->findChild<T*>(QLatin1String(name));
    }
};

int windowWorker(int& argc, char** argv, const QString& iniPath, double seconds, long simPid) {
    QApplication app(argc, argv);
    Window w(iniPath);
    w.form->show();
    PollCounter counter(seconds, simPid, [&w] {
        // Stop polling as the user would, then end.
        w.find<QPushButton>("BitBtnStart")->click();
        QTimer::singleShot(0, [] { QApplication::exit(0); });
    });
    bool polling = true;
    const auto count = [&](bool ok) {
        if (polling) polling = counter.count(ok);
    };
    QObject::connect(&w.form->link(), &ModbusLink::replyHandled, [&] { count(true); });
    QObject::connect(&w.form->link(), &ModbusLink::replyTimedOut, [&] { count(false); });
    QObject::connect(&w.form->link(), &ModbusLink::deviceException, [&] { count(false); });
    QTimer::singleShot(0, [&] {
        w.find<QLineEdit>("EditAuto")->setText(QStringLiteral("1"));
        w.find<QCheckBox>("CheckBoxAuto")->setChecked(true);
        w.find<QPushButton>("BitBtnStart")->click();
    });
    const int rc = QApplication::exec();
    return rc != 0 || w.messages.count > 0;
}

// Prints the moment the window was first painted (the monotonic clock, which the process that
// started this one shares), then the resident memory once it is on screen.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* window) { window->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            const double at = benchclock::wallSeconds();
            auto* window = static_cast<QWidget*>(watched);
            // After the paint has been flushed to the screen.
            QTimer::singleShot(0, [at, window] {
                std::printf("shown=%.6f rss=%ld width=%d height=%d\n", at,
                            benchclock::selfResidentKb(), window->width(), window->height());
                std::fflush(stdout);
                QApplication::exit(0);
            });
        }
        return false;
    }

private:
    bool seen_ = false;
};

int startupForm(int& argc, char** argv, const QString& iniPath) {
    QApplication app(argc, argv);
    Window w(iniPath);
    FirstPaint paint(w.form.get());
    w.form->show();
    return QApplication::exec();
}

// What the bare window of the program's size shows besides its background.
enum class Content { Nothing, OneWord, Page };

// A bare window of the program's size. With one word in it, it shows what any window with text
// pays for the fonts first. With a page, it shows what the measurement page shows at its
// simplest: 31 captioned values in a grid, with nothing of the program's. What the page costs
// over the bare window is the least any window that shows such a page can cost.
int startupPlain(int& argc, char** argv, int width, int height, Content content) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(width, height);
    if (content == Content::OneWord) {
        auto* word = new QLabel(QStringLiteral("Величина"), &window);
        word->move(10, 10);
    } else if (content == Content::Page) {
        auto* grid = new QGridLayout(&window);
        for (int i = 0; i < 31; ++i) {
            const int column = i / 11 * 2, row = i % 11;
            grid->addWidget(new QLabel(QStringLiteral("Величина %1").arg(i + 1)), row, column);
            auto* value = new QLineEdit(QStringLiteral("%1.000").arg(220 + i));
            value->setReadOnly(true);
            grid->addWidget(value, row, column + 1);
        }
    }
    FirstPaint paint(&window);
    window.show();
    return QApplication::exec();
}

int infochanWorker(int& argc, char** argv, const QString& iniPath, double seconds) {
    QApplication app(argc, argv);
    Window w(iniPath);
    w.form->show();
    auto* page = w.find<InfoChanPage>("sTabSheet4");
    auto* tabs = w.find<QTabWidget>("PageControl1");
    if (!page || !tabs) return 1;

    long received = 0, shown = 0, bad = 0;
    bool goodInBatch = false;
    bool measuring = false;
    double wall0 = 0;
    QObject::connect(&page->feed(), &InfoChanFeed::packetReceived, [&](const QByteArray&, bool good) {
        if (!measuring) return;
        (good ? received : bad)++;
        goodInBatch = goodInBatch || good;
    });
    // Connected after the page: runs when the page has handled the batch, and the page shows
    // the newest good packet of each batch.
    QObject::connect(&w.form->link(), &ModbusLink::infoChannelData, [&] {
        if (goodInBatch) ++shown;
        goodInBatch = false;
    });
    QTimer::singleShot(0, [&] { tabs->setCurrentIndex(TForm1::PageInfoChan); });
    QTimer::singleShot(int(WarmUpSeconds * 1000), [&] {
        measuring = true;
        wall0 = benchclock::wallSeconds();
    });
    QTimer::singleShot(int((WarmUpSeconds + seconds) * 1000), [&] {
        std::printf("received=%ld shown=%ld bad=%ld wall=%.6f\n", received, shown, bad,
                    benchclock::wallSeconds() - wall0);
        std::fflush(stdout);
        QApplication::exit(0);
    });
    const int rc = QApplication::exec();
    return rc != 0 || w.messages.count > 0;
}

} // namespace

int runWorker(int& argc, char** argv) {
    // tarvik-bench worker MODE ARGUMENTS...
    QStringList args;
    for (int i = 2; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const auto arg = [&](int i) { return i < args.size() ? args[i] : QString(); };
    const QString mode = arg(0);
    if (mode == "link") return linkWorker(argc, argv, arg(1), arg(2).toDouble(), arg(3).toLong());
    if (mode == "window")
        return windowWorker(argc, argv, arg(1), arg(2).toDouble(), arg(3).toLong());
    if (mode == "startup-form") return startupForm(argc, argv, arg(1));
    if (mode == "startup-bare" || mode == "startup-one-word" || mode == "startup-plain-page")
        return startupPlain(argc, argv, arg(1).toInt(), arg(2).toInt(),
                            mode == "startup-bare"       ? Content::Nothing
                            : mode == "startup-one-word" ? Content::OneWord
                                                         : Content::Page);
    if (mode == "infochan") return infochanWorker(argc, argv, arg(1), arg(2).toDouble());
    std::fprintf(stderr, "unknown worker %s\n", qPrintable(mode));
    return 2;
}

} // namespace tarvik::bench
