// Runs the test classes of the external-devices page in one executable.
#include "runtests.h"

#include <QApplication>

QObject* MakeIndicatorFramesTest();
QObject* MakeQuantityLimitsTest();
QObject* MakeSetpointEditTest();
QObject* MakeIndicatorPageTest();
QObject* MakeExtDevWindowTest();

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    return tarvik::RunTests({MakeIndicatorFramesTest, MakeQuantityLimitsTest, MakeSetpointEditTest,
                             MakeIndicatorPageTest, MakeExtDevWindowTest},
                            argc, argv);
}
