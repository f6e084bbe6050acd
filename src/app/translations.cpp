/*
 * Loads Qt's own Russian catalogue into a translator owned by the application and installs it;
 * when loading fails, the translator is deleted and false is returned.
 */
#include "translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tarvik {

bool InstallQtTranslations(QCoreApplication& app) {
    // "qt_ru" gathers the modules' catalogues (qtbase, qtserialport, ...) that are installed.
    auto* translator = new QTranslator(&app);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // The locale is fixed to Russian rather than the system's, so the file names tried are built
    // from "qt", "_" and the locale, such as qt_ru.
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qt"),
                          QStringLiteral("_"), folder)) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace tarvik
