// The large read-outs of the calibration pages: lime digits on black in a seven-segment face,
// right-aligned and sunken like a panel meter. A double click on one asks for the value-entry
// window.
#pragma once

#include <QFont>
#include <QLabel>

namespace tarvik {

// The seven-segment face "DSEG7 Classic" (Debian's fonts-dseg) at `pixelSize`, or the system's
// fixed-pitch font when it is not installed.
QFont SevenSegmentFont(int pixelSize);

class SevenSegmentDisplay : public QLabel {
    Q_OBJECT
public:
    SevenSegmentDisplay(const char* name, QWidget* parent = nullptr);

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

} // namespace tarvik
