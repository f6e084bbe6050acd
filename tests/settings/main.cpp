// Runs the test classes of the settings pages in one executable.
#include "runtests.h"

#include <QApplication>
#include <QLocale>

namespace tarvik {
// Each factory returns one test class of the settings pages as a QObject; the list passed to
// RunTests below names all twelve.
QObject* MakeCodesTest();
QObject* MakeSequencerTest();
QObject* MakeReadOutTest();
QObject* MakeCommunicationTest();
QObject* MakeLinkUpTest();
QObject* MakeSchemeTest();
QObject* MakeIndicationTest();
QObject* MakeCalibrationTest();
QObject* MakeValueEntryTest();
QObject* MakeCurrentOutputsTest();
QObject* MakeCurrentOutputWritesTest();
QObject* MakeCalibrationStepsTest();
} // namespace tarvik

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The same name as the screenshot program sets; QStandardPaths derives its per-application
    // folders from it.
    QApplication::setApplicationName(QStringLiteral("Tarvik"));
    // Numbers in widgets then use the C locale's decimal point, whatever the machine's locale is.
    QLocale::setDefault(QLocale::c());
    // RunTests' result becomes the exit code.
    return tarvik::RunTests(
        {tarvik::MakeCodesTest, tarvik::MakeSequencerTest, tarvik::MakeReadOutTest,
         tarvik::MakeCommunicationTest, tarvik::MakeLinkUpTest, tarvik::MakeSchemeTest,
         tarvik::MakeIndicationTest, tarvik::MakeCalibrationTest, tarvik::MakeValueEntryTest,
         tarvik::MakeCurrentOutputsTest, tarvik::MakeCurrentOutputWritesTest,
         tarvik::MakeCalibrationStepsTest},
        argc, argv);
}
