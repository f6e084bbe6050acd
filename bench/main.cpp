// tarvik-bench: the program measured against the line and against plain baselines, side by side
// in one run. Prints ratios only: the machine's own speed cancels out of them.
//
//   tarvik-bench [--short] [--verbose]
//   tarvik-bench worker MODE ...      (one measured piece, run by the benchmark itself)
#include "runner.h"
#include "workers.h"

#include <QCoreApplication>
#include <cstring>

int main(int argc, char* argv[]) {
    if (argc > 1 && std::strcmp(argv[1], "worker") == 0)
        return tarvik::bench::runWorker(argc, argv);
    QCoreApplication app(argc, argv);
    tarvik::bench::Settings settings;
    for (const QString& a : QCoreApplication::arguments().mid(1)) {
        if (a == "--short") {
            settings.shortRun = true;
        } else if (a == "--verbose") {
            settings.verbose = true;
        } else {
            std::fprintf(stderr, "usage: tarvik-bench [--short] [--verbose]\n"
                                 "  --short    one quick round (CI: shows that it still runs)\n"
                                 "  --verbose  also the measured values behind the ratios\n");
            return a == "--help" || a == "-h" ? 0 : 2;
        }
    }
    return tarvik::bench::run(settings);
}
