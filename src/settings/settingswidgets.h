// Small control factories the settings sub-pages share, so their look stays the same.
#pragma once

#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tarvik {

// A "Запись" button.
QPushButton* WriteButton(const char* name, QWidget* parent);
// A "     Читать" button.
QPushButton* ReadButton(const char* name, QWidget* parent);
// A pick-from-list combo, or an editable one.
QComboBox* ListCombo(const char* name, const QStringList& items, QWidget* parent,
                     bool editable = false);
QLineEdit* NamedEdit(const char* name, int width, QWidget* parent);

} // namespace tarvik
