// Runs the test classes of the link core in one executable.
#include "runtests.h"

#include <QCoreApplication>

QObject* MakeFramesTest();
QObject* MakeReplyCheckTest();
QObject* MakeReceptionTest();
QObject* MakeResyncTest();
QObject* MakeDispatchTest();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return tarvik::RunTests(
        {MakeFramesTest, MakeReplyCheckTest, MakeReceptionTest, MakeResyncTest, MakeDispatchTest},
        argc, argv);
}
