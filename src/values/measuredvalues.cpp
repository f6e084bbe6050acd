/*
 * Holds the fixed table of the 31 measured quantities, maps their SI unit symbols to Cyrillic
 * ones, and decodes a measurement block into a MeasuredSet. The table is built once on the first
 * call and returned by reference. Entry i of the table describes register pair i, which is also
 * slot i of the decoded set, so the table's order must match the register layout.
 */
#include "measuredvalues.h"

#include "decode.h"
#include "measuredset.h"

#include <cstring>

namespace tarvik {

// Each row gives the edit name, caption, format code (3 or 4 decimals in FormatValue), page group,
// row kind, file key, SI unit and description. The order is the register order, so moving a row
// mislabels every value it passes.
const std::array<MeasuredValue, 31>& MeasuredValues() {
    using Row = MeasuredValue::Row;
    // The page's captions keep the Latin "B" of the original for the volt.
    // clang-format off
    static const std::array<MeasuredValue, 31> table{{
        {"EditUa", "Ua, B = ", 3, 0, Row::Plain, "Ua", "V", "phase voltage A"},
        {"EditUb", "Ub, B = ", 3, 0, Row::Plain, "Ub", "V", "phase voltage B"},
        {"EditUc", "Uc, B = ", 3, 0, Row::Plain, "Uc", "V", "phase voltage C"},
        {"EditIa", "Ia, A = ", 4, 2, Row::Plain, "Ia", "A", "current A"},
        {"EditIb", "Ib, A = ", 4, 2, Row::Plain, "Ib", "A", "current B"},
        {"EditIc", "Ic, A = ", 4, 2, Row::Plain, "Ic", "A", "current C"},
        {"EditUab", "Uab, B = ", 3, 1, Row::Plain, "Uab", "V", "line voltage AB"},
        {"EditUbc", "Ubc, B = ", 3, 1, Row::Plain, "Ubc", "V", "line voltage BC"},
        {"EditUca", "Uca, B = ", 3, 1, Row::Plain, "Uca", "V", "line voltage CA"},
        {"EditPa", "Pa, Bт = ", 3, 3, Row::Plain, "Pa", "W", "active power A"},
        {"EditPb", "Pb, Bт = ", 3, 3, Row::Plain, "Pb", "W", "active power B"},
        {"EditPc", "Pc, Bт = ", 3, 3, Row::Plain, "Pc", "W", "active power C"},
        {"EditQa", "Qa, вар = ", 3, 4, Row::Plain, "Qa", "var", "reactive power A"},
        {"EditQb", "Qb, вар = ", 3, 4, Row::Plain, "Qb", "var", "reactive power B"},
        {"EditQc", "Qc, вар = ", 3, 4, Row::Plain, "Qc", "var", "reactive power C"},
        {"EditSa", "Sa, BА = ", 3, 5, Row::Plain, "Sa", "VA", "apparent power A"},
        {"EditSb", "Sb, BА = ", 3, 5, Row::Plain, "Sb", "VA", "apparent power B"},
        {"EditSc", "Sc, BА = ", 3, 5, Row::Plain, "Sc", "VA", "apparent power C"},
        {"EditCosFa", "Kpa =", 3, 6, Row::Plain, "Kpa", "", "power factor A"},
        {"EditCosFb", "Kpb =", 3, 6, Row::Plain, "Kpb", "", "power factor B"},
        {"EditCosFc", "Kpc =", 3, 6, Row::Plain, "Kpc", "", "power factor C"},
        {"EditP", "P,  Bт =", 3, 3, Row::Total, "P", "W", "total active power"},
        {"EditQ", "Q, вар = ", 3, 4, Row::Total, "Q", "var", "total reactive power"},
        {"EditS", "S,  BА =", 3, 5, Row::Total, "S", "VA", "total apparent power"},
        {"EditCosF", "Kp   =", 3, 6, Row::Total, "Kp", "", "total power factor"},
        {"EditFrec", "F, Гц =", 3, 7, Row::Plain, "F", "Hz", "frequency"},
        {"EditU", "Uфср, B = ", 3, 0, Row::Total, "Uavg", "V", "mean phase voltage"},
        {"EditI", "Iср, A = ", 4, 2, Row::Total, "Iavg", "A", "mean current"},
        {"EditUL", "Uлср, B = ", 3, 1, Row::Total, "ULavg", "V", "mean line voltage"},
        {"EditUo", "Uo, B = ", 3, 8, Row::Zero, "Uo", "V", "zero-sequence voltage"},
        {"EditIo", "Io, A = ", 4, 8, Row::Zero, "Io", "A", "zero-sequence current"},
    }};
    // clang-format on
    return table;
}

QString RussianUnit(const MeasuredValue& v) {
    // The page's captions write the volt with a Latin "B" that looks like the Cyrillic one; a
    // file holds the real letters, so that a search for "В" finds them.
    static const struct {
        const char* si;
        const char* russian;
    } units[] = {{"V", "В"}, {"A", "А"}, {"W", "Вт"}, {"var", "вар"}, {"VA", "В·А"}, {"Hz", "Гц"}};
    for (const auto& u : units)
        if (std::strcmp(v.unit, u.si) == 0) return QString::fromUtf8(u.russian);
    return {};
}

MeasuredSet DecodeMeasuredSet(QByteArrayView block) {
    MeasuredSet set;
    RegisterDecoder decoder;
    // Pair i occupies bytes 4i to 4i+3, so a full 124-byte data block fills all 31 slots; in a
    // shorter block the missing pairs decode as 0 with noInfo set.
    for (std::size_t pair = 0; pair < set.values.size(); ++pair) {
        set.values[pair] = decoder.GetRegisterFloat(block, quint16(pair));
        // Read right after each pair, since the decoder keeps only the flag of the last pair it
        // decoded.
        set.noInfo[pair] = decoder.noInfo();
    }
    return set;
}

} // namespace tarvik
