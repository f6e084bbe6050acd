// A titled group of radio buttons with one item index, -1 when no item is selected.
#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;

namespace tarvik {

class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QString& title, const QStringList& items, QWidget* parent = nullptr);

    int itemIndex() const;
    // An index outside the items leaves no item selected.
    void setItemIndex(int index);
    int count() const;

signals:
    // The user picked an item, or the program changed the selection.
    void itemIndexChanged(int index);

private:
    QButtonGroup* buttons_;
};

} // namespace tarvik
