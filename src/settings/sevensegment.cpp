#include "sevensegment.h"

#include <QFontDatabase>
#include <QMouseEvent>

namespace tarvik {

namespace {

const QString SevenSegmentFamily = QStringLiteral("DSEG7 Classic");
// Six digits of 24 pixels and a sign fit; the decimal point of the face takes no room.
constexpr int DigitPixels = 24;
constexpr int DisplayHeight = 34;
constexpr int DisplayWidth = 136;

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
    // Its own colours whatever the theme: a panel meter reads lime on black, and stays readable
    // while the value-entry window has the main window disabled.
    setStyleSheet(
        QStringLiteral("QLabel, QLabel:disabled { color: #00FF00; background-color: black;"
                       " border: 2px inset #808080; padding-right: 6px; }"));
}

void SevenSegmentDisplay::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    emit doubleClicked();
}

} // namespace tarvik
