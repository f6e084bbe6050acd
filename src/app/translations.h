// Qt's own texts in Russian: the buttons of message boxes and file dialogs, the labels of the
// file dialogs, the context menu of every edit field. The program's own texts are Russian in the
// code; these come from Qt's translation files, installed with Qt (Debian's
// qt6-translations-l10n).
#pragma once

class QCoreApplication;

namespace tarvik {

// Loads Qt's Russian translation into the application, whatever the system language. False
// when the translation files are not installed: Qt's texts then stay in English.
bool InstallQtTranslations(QCoreApplication& app);

} // namespace tarvik
