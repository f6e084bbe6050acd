#include "sevensegment.h"

#include <QFontDatabase>
#include <QMouseEvent>

namespace tarvik {

namespace {

const QString SevenSegmentFamily = QStringLiteral("DSEG7 Classic");
constexpr int DigitPixels = 26;
constexpr int DisplayHeight = 40;
constexpr int DisplayWidth = 150;

} // namespace

QFont SevenSegmentFont(int pixelSize) {
    QFont font = QFontDatabase::families().contains(SevenSegmentFamily)
                     ? QFont(SevenSegmentFamily)
                     : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (font.family() != SevenSegmentFamily) font.setBold(true);
    font.setPixelSize(pixelSize);
    return font;
}

SevenSegmentDisplay::SevenSegmentDisplay(const char* name, QWidget* parent) : QLabel(parent) {
    setObjectName(QLatin1String(name));
    setFont(SevenSegmentFont(DigitPixels));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setFixedSize(DisplayWidth, DisplayHeight);
    // Its own colours whatever the theme: a panel meter reads lime on black.
    setStyleSheet(QStringLiteral("QLabel { color: #00FF00; background-color: black;"
                                 " border: 2px inset #808080; padding-right: 6px; }"
                                 "QLabel:disabled { color: #007000; }"));
}

void SevenSegmentDisplay::mouseDoubleClickEvent(QMouseEvent* event) {
    QLabel::mouseDoubleClickEvent(event);
    emit doubleClicked();
}

} // namespace tarvik
