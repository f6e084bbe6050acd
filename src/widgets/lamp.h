// A status light: a small round lamp that is lit or dark, with the colour it shows when lit.
#pragma once

#include "flatbackdrop.h"

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QWidget>

namespace tarvik {

class Lamp : public QWidget {
    Q_OBJECT
public:
    explicit Lamp(QWidget* parent = nullptr);

    bool lit() const { return lit_; }
    void setLit(bool on);
    QColor litColour() const { return litColour_; }
    void setLitColour(const QColor& colour);

    QSize sizeHint() const override { return {18, 18}; }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;

private:
    void drawFace(QPainter& p, bool lit) const;

    bool lit_ = false;
    QColor litColour_ = Qt::green;
    // A lamp goes on and off at every poll: it repaints itself alone.
    FlatBackdrop backdrop_{this};
    // On a plain backdrop the lamp is one of two pictures, drawn once: dark and lit, for the
    // colours and size they were drawn with.
    struct Drawn {
        QRgb colour = 0, edge = 0, behind = 0;
        QSize size;
        qreal ratio = 0;
        bool operator==(const Drawn&) const = default;
    };
    QPixmap faces_[2];
    Drawn facesDrawnFor_;
};

} // namespace tarvik
