#include "setpointedit.h"

#include "decode.h"

#include <QFocusEvent>
#include <QLocale>

#include <cmath>

namespace tarvik {

QString WholeNumberText(double value) {
    const double whole = std::round(value);
    // No "-0" for a small negative value.
    return QString::number(whole == 0 ? 0.0 : whole, 'f', 0);
}

SetpointEdit::SetpointEdit(const QString& name, Bound bound, QString& editTextOnEnter,
                           QWidget* parent)
    : QLineEdit(parent), bound_(bound), editTextOnEnter_(editTextOnEnter) {
    setObjectName(name);
    // Any change, typed, pasted or set by the program: the rule leaves numbers alone.
    connect(this, &QLineEdit::textChanged, this, &SetpointEdit::Change);
}

void SetpointEdit::Enter() {
    editTextOnEnter_ = text();
}

void SetpointEdit::Change() {
    if (!text().isEmpty() && !TextToNumber(text())) setText(editTextOnEnter_);
}

void SetpointEdit::Exit() {
    std::optional<double> value = TextToNumber(text());
    if (!value) {
        setText(QStringLiteral("0"));
        value = 0;
    }
    if (bound_ == Upper && *value > EditBound) setText(QString::number(EditBound));
    if (bound_ == Lower && *value < -EditBound) setText(QString::number(-EditBound));
    emit exited();
}

// Focus that only goes to another window or to a popup (the edit's own context menu) and comes
// back is no entering or leaving of the edit.
static bool movesWithinWindow(const QFocusEvent* event) {
    return event->reason() != Qt::ActiveWindowFocusReason &&
           event->reason() != Qt::PopupFocusReason;
}

void SetpointEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (movesWithinWindow(event)) Enter();
}

void SetpointEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // An edit that the program has just disabled (its line emptied) is not left by the user.
    if (movesWithinWindow(event) && isEnabled()) Exit();
}

void ApplyLimitsToEdits(const SetpointLimits& limits, bool reset, QLineEdit* upper,
                        QLineEdit* lower) {
    if (reset) {
        upper->setText(QString::number(limits.resetUpper));
        lower->setText(QString::number(limits.resetLower));
        return;
    }
    if (const auto v = TextToNumber(upper->text()); v && *v > limits.clampUpper)
        upper->setText(QString::number(limits.clampUpper));
    if (const auto v = TextToNumber(lower->text()); v && *v < limits.clampLower)
        lower->setText(QString::number(limits.clampLower));
}

} // namespace tarvik
