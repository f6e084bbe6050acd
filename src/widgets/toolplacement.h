// Where a tool window of the program (the traffic monitor, the recording, the bus scan) opens:
// beside the main window, where the screen has room for it, and always wholly on the screen.
#pragma once

class QWidget;

namespace tarvik {

// The first time, places `tool` to the right of `main`, or to its left, or, where neither side
// has room, over it at its top-left corner; makes it smaller where the screen's free area is
// smaller than it, and moves it onto that area. Later it opens where the user left it.
void PlaceToolWindow(QWidget* tool, const QWidget* main);
// Places `tool` (the first time) and brings it to the front.
void ShowToolWindow(QWidget* tool, const QWidget* main);

} // namespace tarvik
