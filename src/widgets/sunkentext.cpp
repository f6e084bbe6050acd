#include "sunkentext.h"

#include "flatbackdrop.h"

#include <QLabel>
#include <QPainter>

namespace tarvik {

namespace {

// The label draws its frame itself, one pixel inside its edges: a frame drawn on the edge pixels
// loses its left or top line at scales such as 1.25, where the widget's edge falls between two
// pixels of the screen and the pixel holding the line is clipped away.
template <typename Base> class FramedText : public Base {
public:
    explicit FramedText(QWidget* parent) : Base(parent) { this->setContentsMargins(3, 2, 3, 2); }

protected:
    void paintEvent(QPaintEvent* event) override {
        Base::paintEvent(event);
        QPainter painter(this);
        painter.setPen(QPen(this->palette().color(QPalette::Mid), 1));
        painter.drawRect(this->rect().adjusted(1, 1, -2, -2));
    }
};

} // namespace

QLabel* SunkenText(const QString& name, const SunkenTextLook& look, QWidget* parent) {
    // On its own backdrop, the frame is drawn after the backdrop's fill, and not while the
    // backdrop behind the label is being taken.
    QLabel* label = look.ownBackdrop
                        ? static_cast<QLabel*>(new OnFlatBackdrop<FramedText<QLabel>>(parent))
                        : new FramedText<QLabel>(parent);
    label->setObjectName(name);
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
