/*
 * Ties each calibration parameter to its controls, its channel and the kind of nominal it is
 * checked against, lists the order in which a metrology poll block is shown, and gives the power
 * spin buttons their trim codes. CalibrationPages builds its rows from CalibrationRowDefs, walks
 * CalibrationShowSteps for each poll and reads PowerSpinDefs for the spin Tags. The helpers turn
 * the scheme's full scales into nominal values, check a reading against its nominal for the
 * deviation text and the enter button, format readings and power units for the displays, and name
 * channels and actions for the calibration records.
 */
#include "calibrationrows.h"

#include "decode.h"

#include <QHash>
#include <QLocale>
#include <cmath>

namespace tarvik {

using enum NominalFrom;

// clang-format off
const std::array<CalibrationRowDef, 16> CalibrationRowDefs{{
    // param, display,         deviation,       enter button, channel, spin button, nominal
    { 0, "StaticTextUan", "StaticText3Ua", "Button3Uan", 0, nullptr, PhaseVoltage},
    { 1, "StaticTextUbn", "StaticText3Ub", "Button3Ubn", 1, nullptr, PhaseVoltage},
    { 2, "StaticTextUcn", "StaticText3Uc", "Button3Ucn", 2, nullptr, PhaseVoltage},
    // The three-wire page pairs its line buttons across the lines: the visible button beside
    // Ubc, Button2Ubn, is enabled by the CA row, and the hidden Button2Ucn belongs to BC.
    { 6, "StaticTextUab", "StaticText2Ua", "Button2Uan", 3, nullptr, LineVoltage},
    { 8, "StaticTextUca", "StaticText2Ub", "Button2Ubn", 5, nullptr, LineVoltage},
    { 7, "StaticTextUbc", "StaticText2Uc", "Button2Ucn", 4, nullptr, LineVoltage},
    {31, "StaticTextIa2", "StaticText2Ia", "Button2Ian", 6, nullptr, Current},
    {32, "StaticTextIb2", "StaticText2Ib", "Button2Ibn", 7, nullptr, Current},
    {33, "StaticTextIc2", "StaticText2Ic", "Button2Icn", 8, nullptr, Current},
    { 3, "StaticTextIa3", "StaticText3Ia", "Button3Ian", 6, nullptr, Current},
    { 4, "StaticTextIb3", "StaticText3Ib", "Button3Ibn", 7, nullptr, Current},
    { 5, "StaticTextIc3", "StaticText3Ic", "Button3Icn", 8, nullptr, Current},
    { 9, "StaticTextPa", nullptr, nullptr, -1, "UpDownPa0",  PhasePower},
    {10, "StaticTextPb", nullptr, nullptr, -1, "UpDownPb0",  PhasePower},
    {11, "StaticTextPc", nullptr, nullptr, -1, "UpDownPc0",  PhasePower},
    {21, "StaticTextPs", nullptr, nullptr, -1, "UpDownPsa0", TotalPower},
}};

// Each current is listed once per page's display with the same first number, and each display is
// checked against its own page's row, 3 to 5 or 31 to 33; the total P fills the displays of both
// pages.
const std::array<CalibrationShowStep, 18> CalibrationShowSteps{{
    { 0,  0, "StaticTextUan", nullptr},
    { 1,  1, "StaticTextUbn", nullptr},
    { 2,  2, "StaticTextUcn", nullptr},
    { 3,  3, "StaticTextIa3", nullptr},
    { 3, 31, "StaticTextIa2", nullptr},
    { 4,  4, "StaticTextIb3", nullptr},
    { 4, 32, "StaticTextIb2", nullptr},
    { 5,  5, "StaticTextIc3", nullptr},
    { 5, 33, "StaticTextIc2", nullptr},
    { 6,  6, "StaticTextUab", nullptr},
    { 7,  7, "StaticTextUbc", nullptr},
    { 8,  8, "StaticTextUca", nullptr},
    { 9,  9, "StaticTextPa", "StaticTextPa_"},
    {10, 10, "StaticTextPb", "StaticTextPb_"},
    {11, 11, "StaticTextPc", "StaticTextPc_"},
    {21, 21, "StaticTextP",  "StaticTextP_"},
    {21, 21, "StaticTextPs", "StaticTextPs_"},
    // No row: the total reactive power is shown as the device measures it.
    {22, 22, "StaticTextQs", "StaticTextQs_"},
}};

// Narrow *0 buttons carry codes 0 to 2 and wide *1 buttons 3 to 5, the last field true only for
// the wide ones; the three-wire phase A and C buttons reuse the four-wire codes of A and C, so
// their trims are reported as Pa and Pc.
const std::array<PowerSpinDef, 10> PowerSpinDefs{{
    {"UpDownPa0", 0, false}, {"UpDownPb0", 1, false}, {"UpDownPc0", 2, false},
    {"UpDownPsa0", 0, false}, {"UpDownPsc0", 2, false},
    {"UpDownPa1", 3, true}, {"UpDownPb1", 4, true}, {"UpDownPc1", 5, true},
    {"UpDownPsa1", 3, true}, {"UpDownPsc1", 5, true},
}};
// clang-format on

const CalibrationRowDef* CalibrationRowOf(int param) {
    // Linear search; nullptr for a param without a row, such as 22, the total reactive power.
    for (const CalibrationRowDef& row : CalibrationRowDefs)
        if (row.param == param) return &row;
    return nullptr;
}

float NominalOf(const CalibrationRowDef& row, const SchemeState& s) {
    // Divided by 1.3 as a multiplication by the reciprocal, each step kept as a single float.
    const auto nominal = [](float fullScale) { return float(double(fullScale) * InverseOf1_3); };
    // Each kind takes its own full scale from the scheme; only the phase voltage also depends on
    // ThreeWire.
    switch (row.nominal) {
    case PhaseVoltage: {
        const float n = nominal(s.FullScaleU);
        return s.ThreeWire == 0 ? float(double(n) / 1.732) : n;
    }
    case LineVoltage:
        return nominal(s.FullScaleULine);
    case Current:
        return nominal(s.FullScaleI);
    case PhasePower:
        return nominal(s.FullScalePPhase);
    case TotalPower:
        return nominal(s.FullScalePTotal);
    }
    // Reached only if row.nominal holds none of the five kinds.
    return 0;
}

CalibrationCheck CheckCalibrationValue(int param, float value, const SchemeState& scheme) {
    CalibrationCheck check;
    const CalibrationRowDef* row = CalibrationRowOf(param);
    // Without a row the reading passes through unchecked, with no deviation text and no enter
    // state, so ShowCalibrationValues leaves those controls as they are.
    if (!row) {
        check.value = value;
        return check;
    }
    const float nominal = NominalOf(*row, scheme);
    // The single float nearest 0.01 lies below the double 0.01, so it counts as zero too.
    if (double(value) > -0.01 && double(value) < 0.01) value = 0;
    if (nominal == 0) return check; // nothing known to compare with: the display shows 0
    // Percent above or below nominal: a reading of 102.5 against a nominal of 100 gives 2.5, and
    // 57 gives -43.
    const float deviation = float(100.0 * double(value) / double(nominal) - 100.0);
    if (row->deviation) check.deviation = FormatNumber(deviation, 2, false) + u'%';
    // With a nominal of 100, a reading of 60 keeps the enter button disabled and 60.1 enables it;
    // a reading snapped to 0 disables it.
    if (row->enterButton) check.enterEnabled = double(value) > 0.6 * double(nominal);
    check.value = value;
    return check;
}

QString FormatCalibrationValue(float value) {
    // Zero, including readings CheckCalibrationValue snapped to zero, is shown as "0.0".
    if (value == 0) return QStringLiteral("0.0");
    // A NaN or infinite pattern from the device has no engineering scale.
    if (!std::isfinite(value)) return QLocale().toString(double(value));
    QString sign;
    double v = value;
    if (v < 0) {
        sign = QStringLiteral("-");
        v = -v;
    }
    // The decimal exponent, truncated toward zero, is brought down in steps of three: 12345 gives
    // e = 4 and scale 1000, so 12.345 is shown, which PowerUnitText pairs with kW; values below
    // 1000, including those below 1, stay unscaled.
    int e = int(std::trunc(std::log10(v)));
    double scale = 1;
    while (e >= 3) {
        e -= 3;
        scale *= 1000;
    }
    // The sign is added outside the six-character cut, so a negative reading can take seven
    // characters.
    return sign + FormatNumber(v / scale, 4, false).left(6);
}

QString PowerUnitText(float value) {
    const double magnitude = std::abs(double(value));
    // The thresholds match the thousand steps of FormatCalibrationValue; from 1e9 up, and for NaN,
    // every comparison fails and the text is empty.
    if (magnitude < 1e3) return QStringLiteral(" W");
    if (magnitude < 1e6) return QStringLiteral("kW");
    if (magnitude < 1e9) return QStringLiteral("MW");
    return {};
}

QString ReactivePowerUnitText(float value) {
    const double magnitude = std::abs(double(value));
    // Same thresholds as PowerUnitText, with the reactive units.
    if (magnitude < 1e3) return QStringLiteral(" вар");
    if (magnitude < 1e6) return QStringLiteral("квар");
    if (magnitude < 1e9) return QStringLiteral("Мвар");
    return {};
}

// Unlike NominalOf it divides by the square root of three whatever the scheme: a FullScaleU of 390
// gives 390 / 1.732051 / 1.3 ≈ 173.2.
float PhaseVoltageNominal(const SchemeState& s) {
    // Both reciprocals in double, the product stored as a single float.
    return float(double(s.FullScaleU) * (1 / 1.732051) * (1 / 1.3));
}

// Written by the line buttons of the three-wire page; a FullScaleU of 390 gives 300.
float LineVoltageNominal(const SchemeState& s) {
    return float(double(s.FullScaleU) / 1.3);
}

// Written by the current enter buttons; a FullScaleI of 6.5 gives 5.
float CurrentNominal(const SchemeState& s) {
    return float(double(s.FullScaleI) / 1.3);
}

std::optional<double> TextToFiniteNumber(const QString& text) {
    // Empty when TextToNumber gives nothing, and also for NaN or infinite numbers.
    const std::optional<double> v = TextToNumber(text);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

QString NotANumberMessage(const QString& text) {
    // The error text, with the rejected input in quotes.
    return QStringLiteral("«%1» не является допустимым числом").arg(text);
}

} // namespace tarvik

namespace tarvik {

QString CalibrationChannelName(int param) {
    // Both pages' currents share a name, 3 and 31 both giving Ia; params not listed, such as 22 or
    // -1 from paramOfEnter, give an empty name.
    static const QHash<int, QString> names{
        {0, QStringLiteral("Ua, В")},   {1, QStringLiteral("Ub, В")},
        {2, QStringLiteral("Uc, В")},   {3, QStringLiteral("Ia, А")},
        {4, QStringLiteral("Ib, А")},   {5, QStringLiteral("Ic, А")},
        {6, QStringLiteral("Uab, В")},  {7, QStringLiteral("Ubc, В")},
        {8, QStringLiteral("Uca, В")},  {9, QStringLiteral("Pa, Вт")},
        {10, QStringLiteral("Pb, Вт")}, {11, QStringLiteral("Pc, Вт")},
        {21, QStringLiteral("P, Вт")},  {31, QStringLiteral("Ia, А")},
        {32, QStringLiteral("Ib, А")},  {33, QStringLiteral("Ic, А")}};
    return names.value(param);
}

QString NominalAction() {
    return QStringLiteral("номинал");
}

QString EnteredAction() {
    return QStringLiteral("введённое значение");
}

QString PowerTrimAction(bool up, quint16 trimCode) {
    // Trim codes of 3 or more are reported as the coarse step, the others as the fine one.
    return QStringLiteral("подстройка %1, %2 шаг")
        .arg(up ? QStringLiteral("вверх") : QStringLiteral("вниз"),
             trimCode >= 3 ? QStringLiteral("крупный") : QStringLiteral("мелкий"));
}

int PowerTrimParam(quint16 trimCode) {
    // Codes 0 and 3 give 9 (Pa), 1 and 4 give 10 (Pb), 2 and 5 give 11 (Pc).
    return 9 + trimCode % 3; // Pa, Pb, Pc
}

} // namespace tarvik
