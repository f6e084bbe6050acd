/*
 * Places a tool window beside the main window once, marking it with the "placed" property, then
 * shows, raises and activates it. Placement shrinks the tool to fit the screen's free area less a
 * frame allowance. It prefers the right of the main window, then the left, and keeps the tool
 * inside that area.
 */
#include "toolplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace tarvik {

void PlaceToolWindow(QWidget* tool, const QWidget* main) {
    // Later calls return here, so a tool moved or resized since keeps its place.
    if (tool->property("placed").toBool()) return;
    tool->setProperty("placed", true);
    const QScreen* screen = main->screen() ? main->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    // The frame around the window is known only once it is shown; until then, a margin for it.
    const QRect owner = main->frameGeometry();
    constexpr int Gap = 8, FrameAllowance = 40;
    if (room.isValid()) {
        // expandedTo keeps the tool at least its minimum size even when the area is smaller.
        tool->resize(tool->size().boundedTo(room.size() - QSize(FrameAllowance, FrameAllowance))
                         .expandedTo(tool->minimumSize()));
    }
    const int width = tool->width() + FrameAllowance / 2;
    const int height = tool->height() + FrameAllowance;
    QPoint at = owner.topLeft();
    if (room.isValid()) {
        if (owner.right() + Gap + width <= room.right())
            at = QPoint(owner.right() + Gap, owner.top());
        else if (owner.left() - Gap - width >= room.left())
            at = QPoint(owner.left() - Gap - width, owner.top());
        // The qMax keeps the bounds ordered, so a tool wider than the area is pinned to the area's
        // left edge.
        at.setX(qBound(room.left(), at.x(), qMax(room.left(), room.right() - width)));
        at.setY(qBound(room.top(), at.y(), qMax(room.top(), room.bottom() - height)));
    }
    tool->move(at);
}

void ShowToolWindow(QWidget* tool, const QWidget* main) {
    PlaceToolWindow(tool, main);
    tool->show();
    tool->raise();
    tool->activateWindow();
}

} // namespace tarvik
