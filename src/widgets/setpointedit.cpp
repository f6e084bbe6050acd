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
    if (!MayBecomeNumber(text(), [](const QString& t) { return bool(TextToNumber(t)); }))
        setText(editTextOnEnter_);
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

Checked<double> SetpointToWrite(int row, const SetpointEdit* edit, const SetpointRange& range) {
    const QString which = edit->bound() == SetpointEdit::Upper ? QStringLiteral("превышения")
                                                               : QStringLiteral("принижения");
    const QString text = edit->text().trimmed();
    const QString line = QStringLiteral("Строка %1: ").arg(row + 1);
    if (text.isEmpty())
        return Checked<double>::refused(line + QStringLiteral("не задана уставка ") + which);
    const std::optional<double> value = TextToNumber(text);
    const bool inRange = value && *value >= range.min && *value <= range.max;
    // A number no single float holds is as good as no number to a device that takes floats.
    if (!value || (!inRange && !range.whole))
        return Checked<double>::refused(
            line + QStringLiteral("неверная уставка %1 «%2»").arg(which, text));
    if (range.whole && *value != std::trunc(*value))
        return Checked<double>::refused(
            line + QStringLiteral("уставка %1 «%2» должна быть целым числом").arg(which, text));
    if (!inRange)
        return Checked<double>::refused(
            line + QStringLiteral("уставка %1 «%2» вне пределов от %3 до %4")
                       .arg(which, text, QString::number(range.min), QString::number(range.max)));
    return {value, {}};
}

} // namespace tarvik
