// A spin button: an up arrow over a down arrow, each a click of its own. The power trims of the
// metrology pages use it as it is; the trims of the current outputs use it as an up-down with a
// position that counts the clicks (the page puts it back after each trim).
#pragma once

#include <QWidget>

class QToolButton;

namespace tarvik {

class SpinButton : public QWidget {
    Q_OBJECT
public:
    SpinButton(const char* name, int width, QWidget* parent = nullptr, int arrowHeight = 17);

    // The up-down's position: +1 for an up click, -1 for a down click, never below 0.
    int position() const { return position_; }
    void setPosition(int position) { position_ = position; }

    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

signals:
    void upClicked();
    void downClicked();

private:
    QToolButton* up_;
    QToolButton* down_;
    int position_ = 50;
};

} // namespace tarvik
