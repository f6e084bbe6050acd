/*
 * Builds the setpoint group of an indication page: two group boxes side by side, each holding a
 * spaced column. It then adds a display line's upper and lower setpoints to the ends of the two
 * columns together, so line n sits on the same row in both. Each widget is given its parent here,
 * and each layout is installed on its box.
 */
#include "displaylines.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tarvik {

namespace {

SetpointEdit* AddSetpoint(QGroupBox* inner, QVBoxLayout* column, const QString& name,
                          SetpointEdit::Bound bound, QString& editTextOnEnter) {
    // The caller's editTextOnEnter is handed to each edit, so all the edits of a page receive the
    // same string object.
    auto* edit = new SetpointEdit(name, bound, editTextOnEnter, inner);
    // The fixed height of DisplayLineHeight keeps this row level with the display line it belongs
    // to.
    edit->setFixedSize(70, DisplayLineHeight);
    auto* line = new QHBoxLayout;
    line->addWidget(edit);
    line->addWidget(new QLabel(QStringLiteral("%"), inner));
    // The stretch keeps the edit and its "%" at the left of the column.
    line->addStretch();
    column->addLayout(line);
    return edit;
}

} // namespace

QVBoxLayout* MakeLineColumn(QGroupBox* box) {
    // Constructing the layout with box as its parent installs it as the box's layout.
    auto* column = new QVBoxLayout(box);
    column->setSpacing(DisplayLineSpacing);
    return column;
}

SetpointGroup MakeSetpointGroup(QWidget* parent) {
    SetpointGroup g;
    g.box = new QGroupBox(QStringLiteral("Уставки"), parent);
    g.above = new QGroupBox(QStringLiteral("превышения"), g.box);
    g.below = new QGroupBox(QStringLiteral("принижения"), g.box);
    auto* row = new QHBoxLayout(g.box);
    row->setSpacing(DisplayLineSpacing);
    row->addWidget(g.above);
    row->addWidget(g.below);
    g.aboveColumn = MakeLineColumn(g.above);
    g.belowColumn = MakeLineColumn(g.below);
    return g;
}

SetpointPair AddSetpointLine(const SetpointGroup& group, const QString& upperName,
                             const QString& lowerName, QString& editTextOnEnter) {
    // Elements of a braced list are evaluated in order, so the upper edit is built before the
    // lower one.
    return {AddSetpoint(group.above, group.aboveColumn, upperName, SetpointEdit::Upper,
                        editTextOnEnter),
            AddSetpoint(group.below, group.belowColumn, lowerName, SetpointEdit::Lower,
                        editTextOnEnter)};
}

} // namespace tarvik
