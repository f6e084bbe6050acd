#include "sunkentext.h"

#include "flatbackdrop.h"

#include <QLabel>

namespace tarvik {

QLabel* SunkenText(const QString& name, const SunkenTextLook& look, QWidget* parent) {
    QLabel* label = look.ownBackdrop ? new OnFlatBackdrop<QLabel>(parent) : new QLabel(parent);
    label->setObjectName(name);
    label->setFrameStyle(look.shape | QFrame::Sunken);
    if (look.alignment) label->setAlignment(look.alignment);
    const QFontMetrics fm = label->fontMetrics();
    const int width =
        look.widest.isEmpty() ? look.width : fm.horizontalAdvance(look.widest) + look.width;
    const int height = fm.height() + look.heightMargin;
    if (look.heightMargin >= 0 && look.fixedWidth && look.fixedHeight) {
        label->setFixedSize(width, height);
        return label;
    }
    if (look.fixedWidth)
        label->setFixedWidth(width);
    else
        label->setMinimumWidth(width);
    if (look.heightMargin >= 0) {
        if (look.fixedHeight)
            label->setFixedHeight(height);
        else
            label->setMinimumHeight(height);
    }
    return label;
}

} // namespace tarvik
