// The program's style: Fusion, with the frames of widgets on a flat backdrop drawn once.
//
// A value edit whose text changes at every poll repaints its whole face, and in Fusion the
// rounded, antialiased frame of an edit costs more than its text. Around a widget on a flat
// backdrop (OnFlatBackdrop) everything the frame is drawn on is known: the backdrop colour the
// widget has just filled itself with. So the frame is drawn once onto that colour, kept, and
// copied at the following paints: the same pixels, drawn by the same style on the same colour.
// Everything else, and every widget that is not on a flat backdrop, is drawn by Fusion as
// always, but for tool tips, which a theme may frame in a colour of its own.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QProxyStyle>
#include <vector>

namespace tarvik {

class BackdropStyle : public QProxyStyle {
    Q_OBJECT
public:
    // On the Fusion style.
    BackdropStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

    // Tool tips framed in `colour`, on their palette's tool tip background; an invalid colour
    // leaves them to Fusion.
    void setToolTipFrame(const QColor& colour) { toolTipFrame_ = colour; }

    // Frames drawn from a drawing kept from an earlier paint, so far (for the tests).
    static long copiedFrames();

private:
    // Draws `element`'s frame from the kept drawing, drawing and keeping it first when there is
    // none; false when the frame must be drawn the usual way.
    bool drawKept(int element, const QStyleOption* option, QPainter* painter,
                  const QWidget* widget) const;

    struct Kept {
        int element;
        QSize size;
        qreal ratio;
        QStyle::State state;
        Qt::LayoutDirection direction;
        int lineWidth, midLineWidth, features, frameShape;
        QRgb backdrop;
        QPainter::RenderHints hints;
        std::vector<QRgb> colours; // the option's palette, its current group
        QImage image;
    };
    mutable std::vector<Kept> kept_;
    QColor toolTipFrame_;
};

} // namespace tarvik
