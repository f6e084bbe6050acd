// A radio group with an item index, as the settings of a device are chosen: one caption, one
// radio button an item.
#pragma once

#include <QGroupBox>

class QButtonGroup;

namespace tarvik {

class RadioGroupBox : public QGroupBox {
    Q_OBJECT
public:
    RadioGroupBox(const QString& name, const QString& caption, const QStringList& items,
                  QWidget* parent = nullptr);

    // The checked item, -1 for none.
    int itemIndex() const;
    // Checks an item; -1 (or any index outside the items) unchecks all. As a click of the user, it
    // announces itemClicked() when the choice changes, and only then.
    void setItemIndex(int index);
    int itemCount() const;
    // The caption of an item; empty outside the items.
    QString itemText(int index) const;

signals:
    // The choice changed, by the user or by setItemIndex.
    void itemClicked();
    // The user clicked an item (after itemClicked when the choice changed).
    void itemChosen();

private:
    QButtonGroup* buttons_;
};

} // namespace tarvik
