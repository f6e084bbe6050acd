#include "flatbackdrop.h"

#include <QEvent>
#include <QImage>
#include <QMetaObject>
#include <QPainter>
#include <QPixmap>

namespace tarvik {

namespace {

bool allowed = true;

// The one colour of `image`, or an invalid colour when it has more than one or shows through.
QColor plainColour(const QImage& image) {
    if (image.isNull()) return {};
    const QImage rgb = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb first = rgb.pixel(0, 0);
    if (qAlpha(first) != 255) return {};
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if (line[x] != first) return {};
    }
    return QColor::fromRgb(first);
}

} // namespace

void FlatBackdrop::setAllowed(bool on) {
    allowed = on;
}

bool FlatBackdrop::paintStarts() {
    if (taking_) return false;
    if (!colour_.isValid() && due_ && allowed) {
        // Drawn through this time, the backdrop is taken once this paint is over: not before
        // the window is first shown, and only for widgets that are painted at all.
        due_ = false;
        QMetaObject::invokeMethod(
            owner_, [this] { take(); }, Qt::QueuedConnection);
    }
    return true;
}

void FlatBackdrop::fill(QPainter& p) const {
    if (colour_.isValid()) p.fillRect(owner_->rect(), colour_);
}

void FlatBackdrop::note(const QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::EnabledChange:
    case QEvent::ActivationChange:
    case QEvent::ParentChange:
        // Transparent until the backdrop is taken again: a stale colour would show.
        if (colour_.isValid()) {
            colour_ = QColor();
            owner_->setAttribute(Qt::WA_OpaquePaintEvent, false);
        }
        due_ = true;
        break;
    default:
        break;
    }
}

void FlatBackdrop::take() {
    // Something may have changed the backdrop since this was asked: it is taken at the next
    // paint then.
    if (due_ || !owner_->isVisible() || owner_->width() <= 0 || owner_->height() <= 0) return;
    QWidget* window = owner_->window();
    taking_ = true;
    const QPixmap behind = window->grab(QRect(owner_->mapTo(window, QPoint(0, 0)), owner_->size()));
    taking_ = false;
    colour_ = plainColour(behind.toImage());
    // The screen shows the same pixels either way: nothing to repaint now.
    owner_->setAttribute(Qt::WA_OpaquePaintEvent, colour_.isValid());
}

} // namespace tarvik
