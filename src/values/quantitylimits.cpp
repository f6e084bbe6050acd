/*
 * Holds the single table of display quantities and derives from it the lookup by list position and
 * the two name lists. Every function reads the same function-local static array, built on first
 * call, so the pointer from DisplayQuantityAt and the returned reference stay valid for the life
 * of the program. Both name lists have one item per table entry in table order, so a list
 * position, a table index and the quantity's number are the same value.
 */
#include "quantitylimits.h"

namespace tarvik {

// Worked rows: the voltages reset to 130 % above and 0 % below and allow an upper setpoint up to
// 150 %; the active and reactive powers reset to 120 % and -120 % with clamps at 130 % and -130 %,
// so their lower setpoints may be negative.
const std::array<DisplayQuantity, DisplayQuantityCount>& DisplayQuantities() {
    // Name, indicator's name, {reset upper, reset lower, clamp upper, clamp lower},
    // emptied in three-wire, blocks the indicator's save in three-wire.
    // Two blanks before the symbol except in 28, 29, 30 (and in the indicator's 24); the
    // indicator writes the power factors with the Cyrillic letters "Кр".
    static const std::array<DisplayQuantity, DisplayQuantityCount> table{{
        {"Напряжение  Ua", nullptr, {130, 0, 150, 0}, true, true},                // 0
        {"Напряжение  Ub", nullptr, {130, 0, 150, 0}, true, true},                // 1
        {"Напряжение  Uc", nullptr, {130, 0, 150, 0}, true, true},                // 2
        {"Ток  Ia", nullptr, {120, 0, 130, 0}, false, false},                     // 3
        {"Ток  Ib", nullptr, {120, 0, 130, 0}, false, false},                     // 4
        {"Ток  Ic", nullptr, {120, 0, 130, 0}, false, false},                     // 5
        {"Напряжение линейное  Uab", nullptr, {130, 0, 150, 0}, false, false},    // 6
        {"Напряжение линейное  Ubc", nullptr, {130, 0, 150, 0}, false, false},    // 7
        {"Напряжение линейное  Uca", nullptr, {130, 0, 150, 0}, false, false},    // 8
        {"Мощность активная  Pa", nullptr, {120, -120, 130, -130}, true, true},   // 9
        {"Мощность активная  Pb", nullptr, {120, -120, 130, -130}, true, true},   // 10
        {"Мощность активная  Pc", nullptr, {120, -120, 130, -130}, true, true},   // 11
        {"Мощность реактивная  Qa", nullptr, {120, -120, 130, -130}, true, true}, // 12
        {"Мощность реактивная  Qb", nullptr, {120, -120, 130, -130}, true, true}, // 13
        {"Мощность реактивная  Qc", nullptr, {120, -120, 130, -130}, true, true}, // 14
        {"Мощность полная  Sa", nullptr, {120, 0, 130, 0}, false, true},          // 15
        {"Мощность полная  Sb", nullptr, {120, 0, 130, 0}, false, true},          // 16
        {"Мощность полная  Sc", nullptr, {120, 0, 130, 0}, false, true},          // 17
        {"Коэффициент мощности  Kpa",
         "Коэффициент мощности  Кра",
         {100, -100, 100, -100},
         false,
         true}, // 18
        {"Коэффициент мощности  Kpb",
         "Коэффициент мощности  Крb",
         {100, -100, 100, -100},
         false,
         true}, // 19
        {"Коэффициент мощности  Kpc",
         "Коэффициент мощности  Крc",
         {100, -100, 100, -100},
         false,
         true},                                                                              // 20
        {"Мощность активная суммарная  P", nullptr, {120, -120, 130, -130}, false, false},   // 21
        {"Мощность реактивная суммарная  Q", nullptr, {120, -120, 130, -130}, false, false}, // 22
        {"Мощность полная суммарная  S", nullptr, {120, 0, 130, 0}, false, false},           // 23
        {"Коэффициент мощности сумм.  Kp",
         "Коэффициент мощности сумм. Кр",
         {100, -100, 100, -100},
         false,
         false},                                                                              // 24
        {"Частота  F", nullptr, {100, 0, 100, 0}, false, false},                              // 25
        {"Напряжение среднее  Uф ср", nullptr, {130, 0, 150, 0}, true, false},                // 26
        {"Ток средний  I ср", nullptr, {120, 0, 130, 0}, false, false},                       // 27
        {"Напряжение линейное среднее Uл ср", nullptr, {130, 0, 150, 0}, false, false},       // 28
        {"Напряжение нулевой последовательности Uo", nullptr, {130, 0, 150, 0}, true, false}, // 29
        {"Ток нулевой последовательности Io", nullptr, {120, 0, 130, 0}, false, false},       // 30
    }};
    return table;
}

const DisplayQuantity* DisplayQuantityAt(int index) {
    // Example: -1, the empty selection, and 31 both give null; 0 to 30 give their entry.
    if (index < 0 || index >= DisplayQuantityCount) return nullptr;
    return &DisplayQuantities()[size_t(index)];
}

QStringList IndicationQuantityNames() {
    QStringList names;
    // One item per entry, decoded from UTF-8 because the names hold Cyrillic text.
    for (const DisplayQuantity& q : DisplayQuantities())
        names << QString::fromUtf8(q.name);
    return names;
}

QStringList IndicatorQuantityNames() {
    QStringList names;
    for (const DisplayQuantity& q : DisplayQuantities())
        names << QString::fromUtf8(q.indicatorName ? q.indicatorName : q.name);
    return names;
}

} // namespace tarvik
