// A warning colour that stays readable on every theme: red, darkened on light backgrounds and
// lightened on dark ones until it stands out from the background as well as body text must.
#pragma once

#include <QColor>
#include <QLabel>
#include <QPalette>
#include <initializer_list>

namespace tarvik {

// Contrast ratio of two colours, from 1 (the same) to 21 (black on white), by their relative
// luminance as the web's accessibility guidelines define it.
double ContrastRatio(const QColor& a, const QColor& b);

// The contrast the warning colour reaches at least against the background.
inline constexpr double WarningContrast = 4.5;

// A red of at least WarningContrast against each of `backgrounds`.
QColor WarningColour(std::initializer_list<QColor> backgrounds);
// The same for a label on a page of a palette: the page shows the window colour, or the button
// colour where the style paints tab pages with it.
inline QColor WarningColour(const QPalette& palette) {
    return WarningColour({palette.color(QPalette::Window), palette.color(QPalette::Button)});
}

// A label whose text is drawn in the warning colour of whatever palette is in force, so a
// change of theme never leaves it unreadable.
class WarningLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    QColor warningColour() const { return WarningColour(palette()); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tarvik
