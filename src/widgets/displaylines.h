// The three display lines of an indication, as the settings page (the transducer's own display)
// and the external-devices page (the external indicator) show them: a column of lines in a
// group box, and the setpoints of each line, above and below, in the group "Уставки".
#pragma once

#include "setpointedit.h"

class QGroupBox;
class QVBoxLayout;
class QWidget;

namespace tarvik {

// The height of a line's controls and the space between the lines.
inline constexpr int DisplayLineHeight = 24;
inline constexpr int DisplayLineSpacing = 10;

// A column of display lines that fills `box`.
QVBoxLayout* MakeLineColumn(QGroupBox* box);

// The group "Уставки": "превышения" and "принижения" side by side, a column of lines in each.
struct SetpointGroup {
    QGroupBox* box = nullptr;
    QGroupBox* above = nullptr;
    QGroupBox* below = nullptr;
    QVBoxLayout* aboveColumn = nullptr;
    QVBoxLayout* belowColumn = nullptr;
};
SetpointGroup MakeSetpointGroup(QWidget* parent);

// A display line's two setpoints at the end of the group's columns: an edit with its "%" in
// each, the upper one named `upperName`, the lower one `lowerName`.
struct SetpointPair {
    SetpointEdit* upper = nullptr;
    SetpointEdit* lower = nullptr;
};
SetpointPair AddSetpointLine(const SetpointGroup& group, const QString& upperName,
                             const QString& lowerName, QString& editTextOnEnter);

} // namespace tarvik
