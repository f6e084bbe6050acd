// A text the program fills in, in a sunken frame: a statistic of the link, an identity or a
// count the device reported. The pages' texts differ only in the fields of their look.
#pragma once

#include <QString>
#include <Qt>

class QLabel;
class QWidget;

namespace tarvik {

struct SunkenTextLook {
    Qt::Alignment alignment = {};        // none: the label's own
    // The width: the advance of `widest` (the widest text it shows) plus `width`, or `width`
    // alone without one; a fixed width, or a minimum.
    QString widest;
    int width = 0;
    bool fixedWidth = true;
    // The height: the font's height plus `heightMargin`, fixed or a minimum; none when negative.
    int heightMargin = -1;
    bool fixedHeight = false;
    // The text changes at every request and reply: the label paints its own backdrop, so that
    // a change repaints the label alone.
    bool ownBackdrop = false;
};

QLabel* SunkenText(const QString& name, const SunkenTextLook& look, QWidget* parent);

} // namespace tarvik
