// The setpoint edits of the display lines (percent, a number in the regional format), the same on
// the transducer's indication settings and on the external indicator's page: the rule the user's
// typing follows, and the limits of a line applied to its pair of edits.
#pragma once

#include "convert.h"
#include "quantitylimits.h"

#include <QLineEdit>

#include <optional>

namespace tarvik {

// A setpoint as the program writes it: a whole number ("130", "-120").
QString WholeNumberText(double value);

// An edit of an upper or a lower setpoint.
//  - Entering it saves its text (the page's EditTextOnEnter).
//  - A change that leaves a text that is not empty, not a number and not a number on its way
//    ("-", "1,") goes back to the saved text: what the user types, sign included, stays.
//  - Leaving it turns a text that is not a number into "0", then keeps an upper setpoint at
//    most 150 and a lower at least -150, and announces exited() so that the page applies the
//    limits of its lines.
class SetpointEdit : public QLineEdit {
    Q_OBJECT
public:
    enum Bound { Upper, Lower };
    static constexpr int EditBound = 150;

    // `editTextOnEnter` is shared by the numeric edits of a page and must outlive the edit.
    SetpointEdit(const QString& name, Bound bound, QString& editTextOnEnter,
                 QWidget* parent = nullptr);

    Bound bound() const { return bound_; }

    void Enter();
    void Change();
    void Exit();

signals:
    void exited();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    Bound bound_;
    QString& editTextOnEnter_;
};

// Puts the limits of a line's quantity into its two edits. Reset writes the defaults into both;
// otherwise only a number beyond its limit is corrected, and a text that is empty or not a number
// is left as it is (there is nothing to clamp).
void ApplyLimitsToEdits(const SetpointLimits& limits, bool reset, QLineEdit* upper,
                        QLineEdit* lower);

// What a device takes for a setpoint: whole percent within the range of its register, or any
// number a single float holds.
struct SetpointRange {
    double min, max;
    bool whole;
};

// The setpoint in a line's edit as a page writes it, or the message that names the line (row
// 0..2) and the setpoint: not given, not a number, not whole, or beyond the range.
Checked<double> SetpointToWrite(int row, const SetpointEdit* edit, const SetpointRange& range);

} // namespace tarvik
