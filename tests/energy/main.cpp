// Runs the test classes of the clock, energy and profile pages in one executable.
#include "runtests.h"

#include <QApplication>
#include <ctime>

QObject* MakeEnergyFormatTest();
QObject* MakeClockPageTest();
QObject* MakeEnergyPageTest();
QObject* MakeProfileReadingTest();
QObject* MakeEnergyWindowTest();

int main(int argc, char** argv) {
    // Profile rows are labelled in local time, and the 30-minute reading ends by whether an
    // interval falls in summer time: one fixed zone with summer time (central Europe, as a rule
    // so that no zone files are needed) for every machine.
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    tzset();
    QApplication app(argc, argv);
    return tarvik::RunTests({MakeEnergyFormatTest, MakeClockPageTest, MakeEnergyPageTest,
                             MakeProfileReadingTest, MakeEnergyWindowTest},
                            argc, argv);
}
