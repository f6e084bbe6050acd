// The sub-page "Настройка токовых выходов" (TSSetCurrent): for now its bottom panel with the
// exchange light ApdStatusLight2; the calibration of the current outputs fills the rest.
#pragma once

#include <QWidget>

namespace tarvik {

class Lamp;

class CurrentOutputsPage : public QWidget {
    Q_OBJECT
public:
    explicit CurrentOutputsPage(QWidget* parent = nullptr);

    Lamp* light() const { return ApdStatusLight2; }
    // The area above the bottom panel, for the calibration's controls.
    QWidget* workArea() const { return workArea_; }

private:
    QWidget* workArea_ = nullptr;
    Lamp* ApdStatusLight2 = nullptr;
};

} // namespace tarvik
