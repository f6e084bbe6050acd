// The colour an icon is drawn in.
#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace tarvik {

// The colour of an icon's solid strokes at 32 × 32, or an invalid colour when none is solid.
inline QColor StrokeColour(const QIcon& icon) {
    const QImage image =
        icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255) return QColor(image.pixel(x, y));
    return {};
}

} // namespace tarvik
