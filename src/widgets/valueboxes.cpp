/*
 * Builds boxes of value lines. ValueBox makes the box and hands back its grid through `rows`;
 * AddValueLine and AddValueBevel then create their widgets as children of that grid's parent
 * widget. They should therefore get a grid that ValueBox returned, whose parent is the box.
 */
#include "valueboxes.h"

#include "flatbackdrop.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

namespace tarvik {

QGroupBox* ValueBox(const QString& title, QWidget* parent, QGridLayout*& rows) {
    auto* box = new QGroupBox(title, parent);
    rows = new QGridLayout(box);
    rows->setVerticalSpacing(4);
    return box;
}

QLineEdit* AddValueLine(QGridLayout* rows, int row, const QString& caption, const QString& edit) {
    QWidget* box = rows->parentWidget();
    auto* field = new OnFlatBackdrop<QLineEdit>(box);
    field->setObjectName(edit);
    field->setReadOnly(true);
    const QFontMetrics fm = field->fontMetrics();
    // The edit is as wide as the wider of two texts: a signed seven-digit value with grouping and
    // decimals, and the no-information text. Twelve pixels are added for the frame and margins.
    field->setFixedWidth(std::max(fm.horizontalAdvance(QStringLiteral("-0 000 000,000")),
                                  fm.horizontalAdvance(QStringLiteral("нет информ."))) +
                         12);
    rows->addWidget(new QLabel(caption, box), row, 0);
    rows->addWidget(field, row, 1);
    return field;
}

void AddValueBevel(QGridLayout* rows, int row) {
    auto* line = new QFrame(rows->parentWidget());
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // Spans one row and both columns, under the caption and the edit alike.
    rows->addWidget(line, row, 0, 1, 2);
}

} // namespace tarvik
