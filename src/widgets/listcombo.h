// An editable drop-down list whose selection is the item its text names: typing over the text
// leaves the list without a selection (item index -1) until the text is an item again. Qt's own
// current index would keep the last item picked while the text says something else.
#pragma once

#include <QComboBox>

namespace tarvik {

class ListCombo : public QComboBox {
    Q_OBJECT
public:
    ListCombo(const QString& name, const QStringList& items, QWidget* parent = nullptr);

    // The item whose text the edit holds, or -1.
    int itemIndex() const;
    // Selects an item from the program (no change() follows); -1 or a position beyond the items
    // leaves the list without a selection and its text empty.
    void setItemIndex(int index);

signals:
    // The user picked an item (the same one again included) or typed.
    void changed();
};

} // namespace tarvik
