/*
 * Factories that create a named control under the given parent, so each settings sub-page gets
 * buttons, combos and edits of the same look and width rules.
 */
#include "settingswidgets.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tarvik {

QPushButton* WriteButton(const char* name, QWidget* parent) {
    auto* button = new QPushButton(QStringLiteral("Запись"), parent);
    button->setObjectName(QLatin1String(name));
    // The width is the caption's advance in the button's font plus 32 pixels, so the caption fits
    // whatever the font.
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("Запись")) + 32);
    return button;
}

QPushButton* ReadButton(const char* name, QWidget* parent) {
    auto* button = new QPushButton(QStringLiteral("     Читать"), parent);
    button->setObjectName(QLatin1String(name));
    button->setMinimumWidth(110);
    return button;
}

QComboBox* ListCombo(const char* name, const QStringList& items, QWidget* parent, bool editable) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setEditable(editable);
    combo->addItems(items);
    // The visible rows are clamped to 10..16: five items show five with room for ten, while forty
    // items show sixteen and scroll.
    combo->setMaxVisibleItems(qBound(10, int(items.size()), 16));
    return combo;
}

QLineEdit* NamedEdit(const char* name, int width, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    // A fixed width keeps the edits of different pages aligned.
    edit->setFixedWidth(width);
    return edit;
}

} // namespace tarvik
