#include "backdropstyle.h"

#include "flatbackdrop.h"

#include <QPaintEngine>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionFrame>
#include <QWidget>
#include <algorithm>
#include <qdrawutil.h>

namespace tarvik {

namespace {

long copied = 0; // painting happens on the GUI thread only

// Drawings kept at most: one per size, state and theme of the frames in sight is enough.
constexpr std::size_t MaxKept = 16;
// Controls and primitives share the list; their numbers stay apart.
constexpr int ControlBase = 0x10000;

// The option's palette as the key sees it: the colour and pattern of every brush of every group,
// or nothing when a brush is a gradient or a picture (those are not compared here).
bool paletteColours(const QPalette& palette, std::vector<QRgb>& out) {
    out.clear();
    out.reserve(2 * std::size_t(QPalette::NColorGroups) * std::size_t(QPalette::NColorRoles) + 1);
    out.push_back(QRgb(palette.currentColorGroup()));
    for (int g = 0; g < QPalette::NColorGroups; ++g)
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            const QBrush& b = palette.brush(QPalette::ColorGroup(g), QPalette::ColorRole(r));
            if (b.gradient() || b.style() == Qt::TexturePattern) return false;
            out.push_back(b.color().rgba());
            out.push_back(QRgb(b.style()));
        }
    return true;
}

} // namespace

BackdropStyle::BackdropStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

long BackdropStyle::copiedFrames() {
    return copied;
}

void BackdropStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                  QPainter* painter, const QWidget* widget) const {
    if (element == PE_PanelLineEdit && drawKept(element, option, painter, widget)) return;
    if (element == PE_PanelTipLabel && toolTipFrame_.isValid() && painter) {
        const QBrush background = option->palette.brush(QPalette::ToolTipBase);
        qDrawPlainRect(painter, option->rect, toolTipFrame_, 1, &background);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void BackdropStyle::drawControl(ControlElement element, const QStyleOption* option,
                                QPainter* painter, const QWidget* widget) const {
    if (element == CE_ShapedFrame && drawKept(ControlBase + element, option, painter, widget))
        return;
    QProxyStyle::drawControl(element, option, painter, widget);
}

bool BackdropStyle::drawKept(int element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
    if (!widget || !painter) return false;
    const auto* owner = dynamic_cast<const FlatBackdropOwner*>(widget);
    if (!owner) return false;
    // The widget has just filled itself with this colour: the frame is drawn on nothing else.
    const QColor backdrop = owner->backdropColour();
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    if (!backdrop.isValid() || !frame || frame->rect != widget->rect()) return false;
    // A copy lands on the same pixels only when the painter merely shifts by whole pixels.
    const QTransform& t = painter->worldTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != qRound(t.dx()) ||
        t.dy() != qRound(t.dy()) || painter->opacity() != 1.0 ||
        painter->compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    std::vector<QRgb> colours;
    if (!paletteColours(frame->palette, colours)) return false;

    QImage::Format format = QImage::Format_ARGB32_Premultiplied;
    if (const QPaintEngine* engine = painter->paintEngine()) {
        const QPaintDevice* device = engine->paintDevice();
        if (device && device->devType() == QInternal::Image)
            format = static_cast<const QImage*>(device)->format();
    }
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    const QPainter::RenderHints hints = painter->renderHints();

    const auto same = [&](const Kept& k) {
        return k.element == element && k.size == frame->rect.size() && k.ratio == ratio &&
               k.state == frame->state && k.direction == frame->direction &&
               k.lineWidth == frame->lineWidth && k.midLineWidth == frame->midLineWidth &&
               k.features == int(frame->features) && k.frameShape == int(frame->frameShape) &&
               k.backdrop == backdrop.rgba() && k.image.format() == format && k.hints == hints &&
               k.colours == colours;
    };
    auto it = std::find_if(kept_.begin(), kept_.end(), same);
    if (it != kept_.end()) {
        ++copied;
    } else {
        QImage image((QSizeF(frame->rect.size()) * ratio).toSize(), format);
        if (image.isNull()) return false;
        image.setDevicePixelRatio(ratio);
        image.fill(backdrop);
        {
            QPainter p(&image);
            p.setRenderHints(hints);
            QStyleOptionFrame at = *frame;
            at.rect.moveTo(0, 0);
            if (element >= ControlBase)
                QProxyStyle::drawControl(ControlElement(element - ControlBase), &at, &p, widget);
            else
                QProxyStyle::drawPrimitive(PrimitiveElement(element), &at, &p, widget);
        }
        if (kept_.size() >= MaxKept) kept_.erase(kept_.begin());
        kept_.push_back({element, frame->rect.size(), ratio, frame->state, frame->direction,
                         frame->lineWidth, frame->midLineWidth, int(frame->features),
                         int(frame->frameShape), backdrop.rgba(), hints, std::move(colours),
                         std::move(image)});
        it = std::prev(kept_.end());
    }
    painter->drawImage(frame->rect.topLeft(), it->image);
    return true;
}

} // namespace tarvik
