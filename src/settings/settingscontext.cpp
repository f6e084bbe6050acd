/*
 * Implements the shared helpers of the settings sub-pages: reading the logical number as a slave
 * address, checking a combo's selection, a handler registry that removes only what it registered,
 * and a focus watcher owned by its edit.
 */
#include "settingscontext.h"

#include "convert.h"
#include "messages.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>

namespace tarvik {

namespace {

class FocusWatcher : public QObject {
public:
    // Parented to the edit, so the watcher is deleted together with it.
    FocusWatcher(QLineEdit* edit, std::function<void()> enter, std::function<void()> exit)
        : QObject(edit), enter_(std::move(enter)), exit_(std::move(exit)) {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusIn && enter_) enter_();
        if (event->type() == QEvent::FocusOut && exit_) exit_();
        // Returning false lets the edit still receive its own focus events.
        return false;
    }

private:
    std::function<void()> enter_;
    std::function<void()> exit_;
};

} // namespace

std::optional<quint16> SettingsContext::slaveAddress() const {
    // Without an address source the empty text goes to the parser, which reports and yields
    // nothing.
    const auto value = StrToIntOrReport(addressText ? addressText() : QString(), messages);
    if (!value) return std::nullopt;
    return quint16(*value);
}

bool SettingsContext::CheckComboSelected(const QComboBox* combo) const {
    if (combo->currentIndex() >= 0) return true;
    messages.plain(QStringLiteral("Информация не корректна"));
    return false;
}

ReplyHandlers::~ReplyHandlers() {
    // The QPointer is null once the link is gone, and then there is nothing to clear.
    if (!link_) return;
    for (Request kind : kinds_)
        link_->clearHandler(kind);
}

void ReplyHandlers::set(Request kind, ModbusLink::Handler handler) {
    // Only a handler the link took is this object's to remove.
    if (link_->setHandler(kind, std::move(handler))) kinds_.push_back(kind);
}

void WatchFocus(QLineEdit* edit, std::function<void()> enter, std::function<void()> exit) {
    // No pointer is kept: the edit owns the watcher.
    new FocusWatcher(edit, std::move(enter), std::move(exit));
}

} // namespace tarvik
