// Tarvik: configuration and monitoring of Tarvik three-phase measuring transducers over
// Modbus RTU.
#include "form1.h"
#include "measurepage.h"
#include "messageboxes.h"
#include "portresolver.h"
#include "switchingserialport.h"
#include "translations.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <cstring>
#include <exception>
#include <vector>

namespace {

// A command-line switch that does something to the window once it is up. A new switch is a
// new row in startupOptions.
struct StartupOption {
    const char* name;
    const char* description;
    void (*apply)(tarvik::TForm1& window);
};

void startPolling(tarvik::TForm1& window) {
    window.measurePage()->startAutoPolling();
}

const StartupOption startupOptions[] = {
    {"all-pages",
     "Show the pages hidden at start: \"Прочие настройки\" (the clock and the pulse output) and "
     "\"Энергия\" (energy counters and load profiles).",
     [](tarvik::TForm1& window) { window.ShowHiddenPages(); }},
    {"start-polling",
     "Check \"Авто опрос\" and start reading the measurement page (the demo uses it).",
     startPolling},
};

// --help and --version need no window, so they are answered without opening the window system:
// they work in a terminal without a display too.
bool asksForHelpOrVersion(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i)
        for (const char* name : {"-h", "--help", "--help-all", "-v", "--version"})
            if (std::strcmp(argv[i], name) == 0) return true;
    return false;
}

// The start-up options given, in the table's order. Prints the help or the version, or what is
// wrong with the command line, and ends the program when asked for those or given a bad option.
std::vector<const StartupOption*> parseCommandLine(const QCoreApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Configuration and monitoring of Tarvik three-phase measuring transducers over Modbus "
        "RTU.\nThe settings file is $TARVIK_INI if set, else ~/.config/Tarvik.ini."));
    parser.addHelpOption();
    parser.addVersionOption();
    for (const StartupOption& option : startupOptions)
        parser.addOption({QString::fromUtf8(option.name), QString::fromUtf8(option.description)});
    parser.process(app);

    std::vector<const StartupOption*> given;
    for (const StartupOption& option : startupOptions)
        if (parser.isSet(QString::fromUtf8(option.name))) given.push_back(&option);
    return given;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication::setApplicationName(QStringLiteral("Tarvik"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARVIK_VERSION));
    if (asksForHelpOrVersion(argc, argv)) {
        const QCoreApplication app(argc, argv);
        parseCommandLine(app); // does not return
    }

    QApplication app(argc, argv);
    tarvik::InstallQtTranslations(app);
    const std::vector<const StartupOption*> options = parseCommandLine(app);
    tarvik::MessageBoxes messages;
    try {
        const QString iniPath = tarvik::SettingsFilePath(); // tarvik-read reads the same
        tarvik::SwitchingSerialPort port(
            [iniPath](int n) { return tarvik::ResolvePortDevice(n, iniPath); });
        tarvik::TForm1 form1(port, messages, iniPath);
        form1.show();
        // The options act once the event loop runs and the window has been on screen a moment.
        QTimer::singleShot(500, &form1, [&form1, &options] {
            for (const StartupOption* option : options)
                option->apply(form1);
        });
        return QApplication::exec();
    } catch (const std::exception& e) {
        messages.error(QString::fromLocal8Bit(e.what()));
        return 0;
    }
}
