// Runs the test classes of the calibration records in one executable.
#include "runtests.h"

#include <QGuiApplication>

QObject* MakeCalibrationLogTest();

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    return tarvik::RunTests({MakeCalibrationLogTest}, argc, argv);
}
