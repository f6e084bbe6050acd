// The boxes in which the measurement page and the information-channel page show the measured
// quantities: a caption and a read-only edit a line, a bevel before the mean or the total, the
// edits of one width on both pages.
#pragma once

#include <QString>

class QFrame;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QWidget;

namespace tarvik {

// A box of value lines, empty, with the rows of its grid spaced as on both pages.
QGroupBox* ValueBox(const QString& title, QWidget* parent, QGridLayout*& rows);

// Adds a line "caption [edit]" in `row` of `rows`; the edit, named `edit`, is read-only, as wide
// as a value in the millions or the no-information text, and paints its own backdrop: a value
// changes at every poll of a live device and repaints the edit alone.
QLineEdit* AddValueLine(QGridLayout* rows, int row, const QString& caption, const QString& edit);

// Adds the bevel that sets the mean or the total apart from the phases, across `row`.
void AddValueBevel(QGridLayout* rows, int row);

} // namespace tarvik
