#include "radiogroupbox.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tarvik {

RadioGroupBox::RadioGroupBox(const QString& name, const QString& caption, const QStringList& items,
                             QWidget* parent)
    : QGroupBox(caption, parent), buttons_(new QButtonGroup(this)) {
    setObjectName(name);
    auto* column = new QVBoxLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        b->setObjectName(QStringLiteral("%1_%2").arg(name).arg(i));
        buttons_->addButton(b, i);
        column->addWidget(b);
    }
    column->addStretch();
    // The user's click on another item (a click on the checked one changes nothing).
    connect(buttons_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked) emit itemClicked();
    });
    connect(buttons_, &QButtonGroup::idClicked, this, &RadioGroupBox::itemChosen);
}

int RadioGroupBox::itemIndex() const {
    return buttons_->checkedId();
}

int RadioGroupBox::itemCount() const {
    return int(buttons_->buttons().size());
}

QString RadioGroupBox::itemText(int index) const {
    const QAbstractButton* b = buttons_->button(index);
    return b ? b->text() : QString();
}

void RadioGroupBox::setItemIndex(int index) {
    if (index == itemIndex()) return;
    if (QAbstractButton* b = buttons_->button(index)) {
        b->setChecked(true); // announces itemClicked()
        return;
    }
    // No item (an index outside the items): an exclusive group cannot be unchecked button by
    // button.
    buttons_->setExclusive(false);
    for (QAbstractButton* b : buttons_->buttons())
        b->setChecked(false);
    buttons_->setExclusive(true);
    emit itemClicked();
}

} // namespace tarvik
