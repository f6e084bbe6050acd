#include "screenfit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

namespace tarvik {

QSize FittedWindowSize(QSize design, QSize room, int scrollBar) {
    bool cutWidth = design.width() > room.width();
    bool cutHeight = design.height() > room.height();
    // Twice: a bar brought by one side may cut the other, whose bar then counts too.
    for (int pass = 0; pass < 2; ++pass) {
        cutWidth = cutWidth || (cutHeight && design.width() + scrollBar > room.width());
        cutHeight = cutHeight || (cutWidth && design.height() + scrollBar > room.height());
    }
    const int width = design.width() + (cutHeight ? scrollBar : 0);
    const int height = design.height() + (cutWidth ? scrollBar : 0);
    return QSize(qMin(width, room.width()), qMin(height, room.height())).expandedTo(QSize(1, 1));
}

void FitWindowToScreen(QWidget* window, QSize design) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    // Never larger than designed: the content does not grow. Smaller, it scrolls inside, so every
    // control can still be reached; the layout's own minimum keeps the scroll bars and the status
    // bar whole.
    window->setMaximumSize(design);
    if (!screen) {
        window->resize(design);
        return;
    }
    const QRect area = screen->availableGeometry();
    // The frame is known once the window is shown; before that, none is counted.
    const QSize frame =
        window->isVisible() ? window->frameGeometry().size() - window->size() : QSize(0, 0);
    const int bar = window->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, window);
    const QSize size = FittedWindowSize(design, area.size() - frame, bar);
    window->resize(size);

    const QRect outer(window->frameGeometry().topLeft(), size + frame);
    const int x =
        qBound(area.left(), outer.left(), qMax(area.left(), area.right() + 1 - outer.width()));
    const int y =
        qBound(area.top(), outer.top(), qMax(area.top(), area.bottom() + 1 - outer.height()));
    if (QPoint(x, y) != outer.topLeft()) window->move(x, y);
}

namespace {

// Follows one window's screen; lives as the window's child.
class ScreenWatch : public QObject {
public:
    ScreenWatch(QWidget* window, std::function<void()> refit)
        : QObject(window), window_(window), refit_(std::move(refit)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Show) {
            follow();
            refit_();
        }
        return false;
    }

private:
    void follow() {
        QWindow* handle = window_->windowHandle();
        if (!handle || handle == handle_) return;
        handle_ = handle;
        connect(handle, &QWindow::screenChanged, this, [this](QScreen* screen) {
            followArea(screen);
            refit_();
        });
        followArea(handle->screen());
    }

    void followArea(QScreen* screen) {
        disconnect(areaConnection_);
        if (screen)
            areaConnection_ =
                connect(screen, &QScreen::availableGeometryChanged, this, [this] { refit_(); });
    }

    QWidget* window_;
    std::function<void()> refit_;
    QPointer<QWindow> handle_;
    QMetaObject::Connection areaConnection_;
};

} // namespace

void WatchWindowScreen(QWidget* window, std::function<void()> refit) {
    new ScreenWatch(window, std::move(refit));
}

} // namespace tarvik
