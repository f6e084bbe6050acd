// Runs the test classes of the application shell in one executable.
#include "runtests.h"

#include <QApplication>
#include <QLocale>

namespace tarvik {
QObject* MakeFormTest();
QObject* MakePortsTest();
QObject* MakeRussianTest();
QObject* MakeSettingsFileTest();
QObject* MakeThemesTest();
QObject* MakeWriteGuardTest();
} // namespace tarvik

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvik"));
    // The Russian locale is made the default before any test object exists, so locale-dependent
    // texts do not follow the machine's locale.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // The factories themselves are passed uncalled, together with the command-line arguments.
    return tarvik::RunTests({tarvik::MakeFormTest, tarvik::MakePortsTest, tarvik::MakeRussianTest,
                             tarvik::MakeSettingsFileTest, tarvik::MakeThemesTest,
                             tarvik::MakeWriteGuardTest},
                            argc, argv);
}
