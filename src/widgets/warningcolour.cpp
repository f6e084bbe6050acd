/*
 * Computes the relative luminance and contrast ratio of colours. From them it finds a warning red
 * mixed towards white or black until it reaches WarningContrast against every background given.
 * WarningLabel draws its text in that colour, taken from its current palette each time it paints.
 */
#include "warningcolour.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace tarvik {

namespace {

double channel(double c) {
    // Linearises one sRGB channel in 0..1: a straight division up to the threshold and the gamma
    // curve above it; for example, 1.0 gives 1.0 and 0.04 gives about 0.0031.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c) {
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

} // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    // The lighter luminance goes on top and each side gets 0.05, so the ratio is never below 1;
    // white (1) on black (0) gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor WarningColour(std::initializer_list<QColor> backgrounds) {
    // Pure red is the warning colour the program has always used; it keeps its hue and moves
    // towards black (light backgrounds) or towards white (dark ones) just as far as needed.
    const QColor red(255, 0, 0);
    // Starts at white's luminance, so an empty list targets black and returns pure red at step 0,
    // since all_of holds on no elements.
    double darkest = 1;
    for (const QColor& b : backgrounds)
        darkest = std::min(darkest, luminance(b));
    // A single background darker than 0.18 anywhere in the list sends the mix towards white.
    const QColor target = darkest < 0.18 ? QColor(Qt::white) : QColor(Qt::black);
    // t runs from 0 to 1 in hundredths, and step 0 is pure red.
    for (int step = 0; step <= 100; ++step) {
        const double t = step / 100.0;
        const QColor c = QColor::fromRgbF(float(red.redF() * (1 - t) + target.redF() * t),
                                          float(red.greenF() * (1 - t) + target.greenF() * t),
                                          float(red.blueF() * (1 - t) + target.blueF() * t));
        if (std::all_of(backgrounds.begin(), backgrounds.end(),
                        [&](const QColor& b) { return ContrastRatio(c, b) >= WarningContrast; }))
            return c;
    }
    // Reached only when even the bare target at step 100 falls short; the target is returned
    // anyway.
    return target;
}

void WarningLabel::paintEvent(QPaintEvent* event) {
    // Paints as a QFrame, not as a QLabel, so the label's own text is never drawn and only the
    // warning-coloured text drawn below appears.
    QFrame::paintEvent(event);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, warningColour());
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), p, isEnabled(), text(),
                          QPalette::WindowText);
}

} // namespace tarvik
