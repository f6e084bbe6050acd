// The visual themes of the program: fifteen named looks, each a palette on the Fusion style, the
// colours of the main window's banner and the frame of tool tips.
#pragma once

#include <QStringList>

class QFrame;

namespace tarvik {

// The theme that applies when none is chosen or the chosen one is unknown.
inline const QString DefaultThemeName = QStringLiteral("Neutral (internal)");

// The theme names in the order of the theme list.
const QStringList& ThemeNames();

// Applies the theme to the whole application and returns the name of the theme now in force:
// `name` when it is one of ThemeNames, otherwise DefaultThemeName.
// The banners given to FollowThemeInBanner follow it.
QString ApplyTheme(const QString& name);

// The style sheet of a main window's banner in the theme in force; empty in the neutral one.
QString BannerStyleSheet();

// Gives a main window's banner the banner style sheet of the theme in force, now and whenever
// ApplyTheme changes the theme, for as long as the banner lives.
void FollowThemeInBanner(QFrame* banner);

} // namespace tarvik
