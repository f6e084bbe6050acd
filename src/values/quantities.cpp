/*
 * Builds the name and unit of each measured quantity from the labels of the MeasuredValues table,
 * once, and takes the decimals per quantity from that table's codes.
 */
#include "quantities.h"

#include "measuredvalues.h"

#include <array>

namespace tarvik {

namespace {

// "Ua, B = " -> {"Ua", "B"}; "Kp   =" -> {"Kp", ""}.
QuantityLabel Parse(const char* label) {
    QString text = QString::fromUtf8(label).trimmed();
    if (text.endsWith(u'=')) text.chop(1);
    const qsizetype comma = text.indexOf(u',');
    if (comma < 0) return {text.trimmed(), QString()};
    return {text.left(comma).trimmed(), text.mid(comma + 1).trimmed()};
}

} // namespace

const QuantityLabel& Quantity(int i) {
    // Parsed on the first call only; later calls return the same array.
    static const std::array<QuantityLabel, QuantityCount> labels = [] {
        std::array<QuantityLabel, QuantityCount> out;
        const auto& table = MeasuredValues();
        for (int k = 0; k < QuantityCount; ++k)
            out[k] = Parse(table[k].label);
        return out;
    }();
    // No bounds check: i must be 0 to 30.
    return labels[std::size_t(i)];
}

int QuantityDecimals(int i) {
    // Entries whose code is 4 get four decimals, every other entry three.
    return MeasuredValues()[std::size_t(i)].code == 4 ? 4 : 3;
}

} // namespace tarvik
