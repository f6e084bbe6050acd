// A window of a designed size on a screen that may not hold it (a small laptop, a large scale
// factor): the window opens at its designed size where the screen's free area holds it, and
// otherwise as large as that area allows, its content scrolling inside. The user may make it
// smaller (the content scrolls), never larger than designed.
#pragma once

#include <QSize>
#include <functional>

class QWidget;

namespace tarvik {

// The size of a window designed at `design` on a free area of `room` (the window's frame already
// taken off). Where one side is cut, the scroll bar it brings (`scrollBar` pixels) takes room from
// the other side, which may then be cut too.
QSize FittedWindowSize(QSize design, QSize room, int scrollBar);

// Gives `window` the FittedWindowSize for the free area of its screen, at most `design`, and moves
// it back onto that area where it would stand partly off it.
void FitWindowToScreen(QWidget* window, QSize design);

// Calls `refit` when `window` is shown, when it moves to another screen, and when the free area
// of its screen changes (a panel added, the resolution or the scale changed).
void WatchWindowScreen(QWidget* window, std::function<void()> refit);

} // namespace tarvik
