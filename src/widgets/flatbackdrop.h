// A widget that paints the plain colour behind it itself, so that Qt may take it as opaque.
//
// A text or a lamp that changes at every poll is small, but a widget that lets what lies behind
// it show through makes every change of it a repaint of all that lies behind: the group box (its
// frame and title laid out again), the page, the tab frame, the window. When that backdrop is
// one plain colour, the widget can fill itself with that colour first and tell Qt it paints all
// its pixels; a change then repaints the widget alone, and the screen shows the same pixels.
//
// The colour is taken from the window as drawn (the style, the theme and the boxes around decide
// it, not the widget's own palette), and taken again whenever something may have changed it: a
// theme, a style, a move, a resize, the widget shown, enabled or disabled. Until then the widget
// is drawn through, as any widget is; the colour is taken just after such a paint, so that the
// window's first showing waits for nothing. Where the backdrop is not one colour the widget
// stays transparent.
#pragma once

#include <QColor>
#include <QPainter>
#include <QWidget>

class QEvent;
class QPaintEvent;

namespace tarvik {

class FlatBackdrop {
public:
    explicit FlatBackdrop(QWidget* owner) : owner_(owner) {}
    FlatBackdrop(const FlatBackdrop&) = delete;
    FlatBackdrop& operator=(const FlatBackdrop&) = delete;

    // Call first in the owner's paintEvent: false when the owner must paint nothing (the
    // backdrop is being taken). Otherwise the owner paints on colour() when that is valid, as
    // fill() does, and through to what lies behind while it is not.
    bool paintStarts();
    // Fills the owner with the backdrop colour when it is known.
    void fill(QPainter& p) const;
    // Call from the owner's event() with every event: notes what may change the backdrop.
    void note(const QEvent* event);
    // The colour behind the owner; invalid while it is not known or not plain.
    QColor colour() const { return colour_; }

    // Off: every owner stays transparent, as a plain widget would (for comparing the two).
    // Takes effect for an owner once its backdrop is to be taken again.
    static void setAllowed(bool on);

private:
    void take();

    QWidget* owner_;
    QColor colour_;
    bool taking_ = false; // the window is being drawn without the owner
    bool due_ = true;     // the backdrop is to be taken (again) at the next paint
};

// What the style sees of a widget on a flat backdrop (see BackdropStyle).
class FlatBackdropOwner {
public:
    // The colour the widget's paintEvent fills it with before anything else; invalid when it
    // fills nothing.
    virtual QColor backdropColour() const = 0;

protected:
    ~FlatBackdropOwner() = default;
};

// `Base` (a QLabel, a QLineEdit, ...) on a flat backdrop: looks and behaves as `Base`.
template <class Base> class OnFlatBackdrop : public Base, public FlatBackdropOwner {
public:
    using Base::Base;
    QColor backdropColour() const override { return backdrop_.colour(); }

protected:
    bool event(QEvent* e) override {
        backdrop_.note(e);
        return Base::event(e);
    }
    void paintEvent(QPaintEvent* e) override {
        if (!backdrop_.paintStarts()) return;
        if (backdrop_.colour().isValid()) {
            QPainter p(this);
            backdrop_.fill(p);
        }
        Base::paintEvent(e);
    }

private:
    FlatBackdrop backdrop_{this};
};

} // namespace tarvik
