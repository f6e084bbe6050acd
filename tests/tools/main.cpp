// Runs the test classes of the tools in one executable.
#include "runtests.h"

#include <QApplication>

QObject* MakeFrameSummaryTest();
QObject* MakeCsvTest();
QObject* MakeMonitorTest();
QObject* MakeTrendTest();
QObject* MakeCalibrationRecordsTest();

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    return tarvik::RunTests({MakeFrameSummaryTest, MakeCsvTest, MakeMonitorTest, MakeTrendTest,
                             MakeCalibrationRecordsTest},
                            argc, argv);
}
