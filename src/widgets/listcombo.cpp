#include "listcombo.h"

#include <QLineEdit>
#include <QSignalBlocker>

namespace tarvik {

ListCombo::ListCombo(const QString& name, const QStringList& items, QWidget* parent)
    : QComboBox(parent) {
    setObjectName(name);
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // No completion: a completer would change the text after the keystroke that was announced.
    setCompleter(nullptr);
    addItems(items);
    setMaxVisibleItems(int(items.size()));
    connect(this, &QComboBox::activated, this, &ListCombo::changed);
    connect(lineEdit(), &QLineEdit::textEdited, this, &ListCombo::changed);
}

int ListCombo::itemIndex() const {
    // The first item with the text, compared plainly: a search through the model costs several
    // times more, and some pages ask at every exchange.
    const QString text = currentText();
    for (int i = 0; i < count(); ++i)
        if (itemText(i) == text) return i;
    return -1;
}

void ListCombo::setItemIndex(int index) {
    const QSignalBlocker quiet(this);
    if (index < 0 || index >= count()) {
        setCurrentIndex(-1);
        setEditText(QString());
    } else {
        setCurrentIndex(index);
        setEditText(itemText(index));
    }
}

} // namespace tarvik
