#include "decimalspinedit.h"

#include "calibrationrows.h"
#include "decode.h"

#include <QLineEdit>
#include <QLocale>

#include <cfloat>
#include <cmath>

namespace tarvik {

DecimalSpinEdit::DecimalSpinEdit(const char* name, QWidget* parent) : QAbstractSpinBox(parent) {
    setObjectName(QLatin1String(name));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setText(FormatNumber(0, Decimals, false));
}

void DecimalSpinEdit::setText(const QString& text) {
    lineEdit()->setText(text);
}

void DecimalSpinEdit::stepBy(int steps) {
    const double now = TextToFiniteNumber(text()).value_or(0);
    setText(FormatNumber(now + steps * Step, Decimals, false));
}

QValidator::State DecimalSpinEdit::validate(QString& input, int&) const {
    if (const std::optional<double> value = TextToFiniteNumber(input))
        // The current goes to the device as a single float; one beyond it (pasted "1e40")
        // would arrive as an infinity.
        return std::fabs(*value) <= FLT_MAX ? QValidator::Acceptable : QValidator::Invalid;
    // A sign, digits and one decimal separator may still become a number as the user types.
    const QChar point = QLocale().decimalPoint().at(0);
    bool seenPoint = false;
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        if (c.isDigit()) continue;
        if (i == 0 && (c == u'-' || c == u'+')) continue;
        if (c == point && !seenPoint) {
            seenPoint = true;
            continue;
        }
        return QValidator::Invalid;
    }
    return QValidator::Intermediate;
}

} // namespace tarvik
