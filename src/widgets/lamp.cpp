/*
 * Paints a round lamp, lit or dark, under a radial highlight. Every event is first passed to
 * backdrop_. When backdrop_ gives a valid colour behind the lamp, the dark and lit faces are
 * cached as pixmaps filled with that colour. They are reused until a colour, the size or the pixel
 * ratio changes.
 */
#include "lamp.h"

#include <QPainter>

namespace tarvik {

Lamp::Lamp(QWidget* parent) : QWidget(parent) {
    setFixedSize(sizeHint());
}

void Lamp::setLit(bool on) {
    // Returning before update() on an unchanged value means a repeated state schedules no repaint.
    if (lit_ == on) return;
    lit_ = on;
    update();
}

void Lamp::setLitColour(const QColor& colour) {
    if (litColour_ == colour) return;
    litColour_ = colour;
    update();
}

bool Lamp::event(QEvent* e) {
    backdrop_.note(e);
    return QWidget::event(e);
}

void Lamp::paintEvent(QPaintEvent*) {
    if (!backdrop_.paintStarts()) return;
    QPainter p(this);
    const QColor behind = backdrop_.colour();
    if (!behind.isValid()) return drawFace(p, lit_);
    const qreal ratio = devicePixelRatioF();
    const Drawn drawnFor{litColour_.rgba(), palette().color(QPalette::Dark).rgba(), behind.rgba(),
                         size(), ratio};
    // Any difference in colours, size or ratio makes both cached faces stale at once, so both are
    // dropped together.
    if (drawnFor != facesDrawnFor_) {
        facesDrawnFor_ = drawnFor;
        faces_[0] = faces_[1] = QPixmap();
    }
    QPixmap& face = faces_[lit_ ? 1 : 0];
    if (face.isNull()) {
        // The pixmap is sized in device pixels: an 18x18 lamp at ratio 1.5 gets a 27x27 pixmap.
        face = QPixmap(size() * ratio);
        face.setDevicePixelRatio(ratio);
        face.fill(behind); // the face covers the whole lamp, backdrop included
        QPainter fp(&face);
        drawFace(fp, lit_);
    }
    p.drawPixmap(0, 0, face);
}

void Lamp::drawFace(QPainter& p, bool lit) const {
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    const QColor face = lit ? litColour_ : litColour_.darker(400);
    // For 18x18, r is 14x14 at (2,2), so the highlight centres at (6.2,6.2) with radius 8.75.
    QRadialGradient g(r.center() - QPointF(r.width() / 5, r.height() / 5), r.width() / 1.6);
    g.setColorAt(0, lit ? face.lighter(170) : face.lighter(130));
    g.setColorAt(1, face);
    p.setBrush(g);
    p.setPen(QPen(palette().color(QPalette::Dark), 1));
    p.drawEllipse(r);
}

} // namespace tarvik
