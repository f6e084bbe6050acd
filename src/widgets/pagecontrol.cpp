/*
 * Steps through tabs while skipping those hidden or disabled. PageTabBar::nextReachable walks from
 * an index one step at a time. The bar's arrow, Home/End and wheel handlers use it without
 * wrapping. PageControl installs that bar and handles Ctrl+Tab, Ctrl+Shift+Tab, Backtab and
 * Ctrl+PageUp/PageDown with wrapping. The bar can also force one tab height.
 */
#include "pagecontrol.h"

#include <QKeyEvent>
#include <QWheelEvent>

namespace tarvik {

PageTabBar::PageTabBar(int tabHeight, QWidget* parent) : QTabBar(parent), tabHeight_(tabHeight) {}

int PageTabBar::nextReachable(int from, int step, bool wrap) const {
    const int n = count();
    int i = from;
    // At most n steps. With n=4, from 3, step +1 and wrap, tabs 0, 1 and 2 are tried, then 3
    // returns -1.
    for (int pass = 0; pass < n; ++pass) {
        i += step;
        if (i < 0 || i >= n) {
            if (!wrap) return -1;
            // Maps -1 to n-1 and n to 0.
            i = (i + n) % n;
        }
        // Coming back to the start means every other tab was skipped.
        if (i == from) return -1;
        if (isTabVisible(i) && isTabEnabled(i)) return i;
    }
    return -1;
}

QSize PageTabBar::tabSizeHint(int index) const {
    QSize size = QTabBar::tabSizeHint(index);
    if (tabHeight_ > 0) size.setHeight(tabHeight_);
    return size;
}

void PageTabBar::keyPressEvent(QKeyEvent* event) {
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        step = -1;
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        step = 1;
        break;
    case Qt::Key_Home:
    case Qt::Key_End: {
        const bool home = event->key() == Qt::Key_Home;
        // Starting one outside the range (-1 or count()) lets the first or last tab itself be
        // found.
        const int i = nextReachable(home ? -1 : count(), home ? 1 : -1, false);
        if (i >= 0) setCurrentIndex(i);
        return;
    }
    default:
        QTabBar::keyPressEvent(event);
        return;
    }
    // In a right-to-left layout Left and Right swap direction; Up and Down do not.
    if (layoutDirection() == Qt::RightToLeft &&
        (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right))
        step = -step;
    const int i = nextReachable(currentIndex(), step, false);
    if (i >= 0) setCurrentIndex(i);
}

void PageTabBar::wheelEvent(QWheelEvent* event) {
    // The vertical wheel is used first and the horizontal only without it; a positive delta moves
    // to the previous tab.
    const int delta =
        event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    if (delta == 0) {
        // Ignored so that a parent may use a wheel event with no delta.
        event->ignore();
        return;
    }
    const int i = nextReachable(currentIndex(), delta > 0 ? -1 : 1, false);
    if (i >= 0) setCurrentIndex(i);
    event->accept();
}

PageControl::PageControl(QWidget* parent, int tabHeight)
    : QTabWidget(parent), bar_(new PageTabBar(tabHeight, this)) {
    setTabBar(bar_);
}

void PageControl::keyPressEvent(QKeyEvent* event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool backTab = event->key() == Qt::Key_Backtab;
    if (ctrl && (event->key() == Qt::Key_Tab || backTab)) {
        // Backtab moves back even without Shift among the modifiers.
        const int step = backTab || (event->modifiers() & Qt::ShiftModifier) ? -1 : 1;
        const int i = bar_->nextReachable(currentIndex(), step, true);
        if (i >= 0) setCurrentIndex(i);
        event->accept();
        return;
    }
    if (ctrl && (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown)) {
        const int step = event->key() == Qt::Key_PageUp ? -1 : 1;
        const int i = bar_->nextReachable(currentIndex(), step, true);
        if (i >= 0) setCurrentIndex(i);
        event->accept();
        return;
    }
    QTabWidget::keyPressEvent(event);
}

} // namespace tarvik
