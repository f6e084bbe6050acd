/*
 * Builds two fixed-size arrow buttons in a gapless column and turns each click into a position
 * step and a signal.
 */
#include "spinbutton.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

SpinButton::SpinButton(const char* name, int width, QWidget* parent, int arrowHeight)
    : QWidget(parent) {
    setObjectName(QLatin1String(name));
    up_ = new QToolButton(this);
    up_->setArrowType(Qt::UpArrow);
    down_ = new QToolButton(this);
    down_->setArrowType(Qt::DownArrow);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Auto-repeat is off, so holding an arrow down gives one click and one step.
    for (QToolButton* b : {up_, down_}) {
        b->setFixedSize(width, arrowHeight);
        b->setAutoRepeat(false);
        column->addWidget(b);
    }
    connect(up_, &QToolButton::clicked, this, [this] {
        ++position_;
        emit upClicked();
    });
    connect(down_, &QToolButton::clicked, this, [this] {
        // The position stops at 0 on the way down but has no upper limit; the signal is sent even
        // when the position stays at 0.
        if (position_ > 0) --position_;
        emit downClicked();
    });
}

} // namespace tarvik
