/*
 * Holds a titled column of radio buttons in one exclusive QButtonGroup, where each button's id is
 * its position in the item list. The group's toggle signal and setItemIndex both report changes
 * through itemIndexChanged, and itemIndex reads the checked id back.
 */
#include "radiogroup.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tarvik {

RadioGroup::RadioGroup(const QString& title, const QStringList& items, QWidget* parent)
    : QGroupBox(title, parent), buttons_(new QButtonGroup(this)) {
    auto* column = new QVBoxLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        // The id is the item's position, so checkedId and button(index) map straight to list
        // positions.
        buttons_->addButton(button, i);
        column->addWidget(button);
    }
    column->addStretch(1);
    // A switch fires idToggled twice, off for the old button and on for the new one; only the on
    // call emits, so one pick gives one signal.
    connect(buttons_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on) emit itemIndexChanged(id);
    });
}

int RadioGroup::itemIndex() const {
    // checkedId gives -1 when no button is checked, which is the "no item" index.
    return buttons_->checkedId();
}

void RadioGroup::setItemIndex(int index) {
    // button() finds nothing for an index with no button, for example -1 or count(), and falls
    // through to clearing.
    if (QAbstractButton* b = buttons_->button(index)) {
        b->setChecked(true);
        return;
    }
    // No item: an exclusive group cannot uncheck its checked button, so for a moment it is not
    // exclusive.
    if (QAbstractButton* checked = buttons_->checkedButton()) {
        buttons_->setExclusive(false);
        checked->setChecked(false);
        buttons_->setExclusive(true);
        // Unchecking this way sends only an off toggle, which the lambda ignores, so -1 is emitted
        // here. When nothing was checked, no signal goes out.
        emit itemIndexChanged(-1);
    }
}

int RadioGroup::count() const {
    return int(buttons_->buttons().size());
}

} // namespace tarvik
