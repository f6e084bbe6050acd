// A page control whose hidden pages are reached only on purpose: Ctrl+Tab, the arrow keys on the
// tabs and the mouse wheel over them skip a page whose tab is hidden (or disabled), as a click
// cannot reach it either.
#pragma once

#include <QTabBar>
#include <QTabWidget>

namespace tarvik {

class PageTabBar : public QTabBar {
    Q_OBJECT
public:
    // tabHeight 0 keeps the style's height.
    explicit PageTabBar(int tabHeight = 0, QWidget* parent = nullptr);

    // The next tab from `from` in direction `step` (+1 or -1) that is shown and enabled,
    // wrapping around when `wrap`; -1 when there is none.
    int nextReachable(int from, int step, bool wrap) const;

protected:
    QSize tabSizeHint(int index) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int tabHeight_;
};

class PageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit PageControl(QWidget* parent = nullptr, int tabHeight = 0);

    PageTabBar* pageTabBar() const { return bar_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    PageTabBar* bar_;
};

} // namespace tarvik
