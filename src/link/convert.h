// Conversions of edit texts the way the program's handlers expect them.
#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace tarvik {

// A whole number in decimal (leading and trailing blanks allowed, optional sign), or a
// hexadecimal number written "$1F" or "0x1F". Nothing when the text is not a whole number or
// does not fit 32 bits.
std::optional<qint32> StrToInt(const QString& text);

// A whole number as StrToInt reads it, of any size: one beyond 64 bits gives the end of that
// range. Every range the program checks lies far inside it, so a number too big for an int is
// still a number out of range, not a text that is no number. Nothing when the text is not a
// whole number.
std::optional<qint64> WholeNumberValue(const QString& text);

// The text of the standard error display for a text that is not a whole number.
QString NotAnIntegerMessage(const QString& text);

class Messages;

// StrToInt of a text the user typed (the logical number, most often): a text that is not a whole
// number is reported with NotAnIntegerMessage.
std::optional<qint32> StrToIntOrReport(const QString& text, Messages& messages);

// The rule of the numeric edits while the user types: true for a text that is empty, a number
// by the edit's own conversion `isNumber`, or a number on its way, a sign, a decimal separator
// or an exponent still waiting for its digits ("-", "+", "1,", ",", "1e"). Any other text is
// undone by the edit.
bool MayBecomeNumber(const QString& text, const std::function<bool(const QString&)>& isNumber);

// A value the user entered, as it is to be written, or the message that says why it cannot be.
template <typename T> struct Checked {
    std::optional<T> value;
    QString refusal;

    static Checked refused(QString why) { return {std::nullopt, std::move(why)}; }
};

} // namespace tarvik
