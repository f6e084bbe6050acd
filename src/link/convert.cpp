/*
 * Reads whole numbers from edit texts: splitWholeNumber strips blanks, sign and base prefix and
 * checks the digits, WholeNumberValue converts them to 64 bits, StrToInt narrows the result to 32
 * bits, and StrToIntOrReport adds the error message.
 */
#include "convert.h"

#include "messages.h"

#include <limits>

namespace tarvik {

namespace {

// The digits of a whole number with its sign and base taken off.
struct WholeNumberText {
    bool negative = false;
    int base = 10;
    QString digits;
};

std::optional<WholeNumberText> splitWholeNumber(const QString& text) {
    WholeNumberText n;
    QString t = text.trimmed();
    // The sign comes before the base prefix, so " -0x1F " gives negative, base 16, digits "1F",
    // and WholeNumberValue returns -31; "0x-1F" fails the digit check.
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        n.negative = t.startsWith(u'-');
        t.remove(0, 1);
    }
    if (t.startsWith(u'$')) {
        n.base = 16;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        n.base = 16;
        t.remove(0, 2);
    }
    // A sign or prefix with nothing after it ("-", "$", "0x") is no number.
    if (t.isEmpty()) return std::nullopt;
    for (const QChar c : t) {
        const bool digit = (c >= u'0' && c <= u'9') ||
                           (n.base == 16 && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')));
        if (!digit) return std::nullopt;
    }
    n.digits = t;
    return n;
}

} // namespace

std::optional<qint64> WholeNumberValue(const QString& text) {
    const std::optional<WholeNumberText> n = splitWholeNumber(text);
    if (!n) return std::nullopt;
    bool ok = false;
    const qint64 magnitude = n->digits.toLongLong(&ok, n->base);
    // Only digits, so what does not convert is too big for 64 bits.
    if (!ok)
        return n->negative ? std::numeric_limits<qint64>::min()
                           : std::numeric_limits<qint64>::max();
    // The sign is applied after the conversion, so only the magnitude decides overflow.
    return n->negative ? -magnitude : magnitude;
}

std::optional<qint32> StrToInt(const QString& text) {
    const std::optional<qint64> value = WholeNumberValue(text);
    // A value beyond 32 bits gives nothing, the same as a text that is no number: "3000000000" and
    // "abc" both fail here.
    if (!value || *value < std::numeric_limits<qint32>::min() ||
        *value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(*value);
}

QString NotAnIntegerMessage(const QString& text) {
    return QStringLiteral("«%1» не является допустимым целым числом").arg(text);
}

std::optional<qint32> StrToIntOrReport(const QString& text, Messages& messages) {
    const std::optional<qint32> value = StrToInt(text);
    if (!value) messages.error(NotAnIntegerMessage(text));
    return value;
}

bool MayBecomeNumber(const QString& text, const std::function<bool(const QString&)>& isNumber) {
    // A text on its way to a number becomes one with a digit after it.
    return text.isEmpty() || isNumber(text) || isNumber(text + u'0');
}

} // namespace tarvik
