// The metrology calibration as data: which display shows which value of the measurement block,
// against which nominal value it is checked, which enter button writes which channel, and the
// texts the displays show. The calibration pages build their controls and run their logic from
// these tables.
#pragma once

#include "paramcodes.h"

#include <QString>
#include <array>
#include <optional>

namespace tarvik {

// Where a row's nominal value comes from (each is the full-scale value / 1.3).
enum class NominalFrom { PhaseVoltage, LineVoltage, Current, PhasePower, TotalPower };

// One calibration row: a measured-value display, its deviation cell, its enter button with the
// channel code it writes, the power spin button beside it. Names are the controls' objectNames;
// nullptr where the row has none.
struct CalibrationRowDef {
    quint8 param; // parameter number 0..33, the display's Tag
    const char* display;
    const char* deviation;
    const char* enterButton;
    qint8 channel; // the enter button's Tag: calibration address 1792 + 4 x channel; -1 none
    const char* spinButton;
    NominalFrom nominal;
};

inline constexpr int CalibrationParamCount = 34;
extern const std::array<CalibrationRowDef, 16> CalibrationRowDefs;
// CalibrationRowsByParam: the row of a parameter number, nullptr for one without a row (12..20,
// 22..30, and anything out of range).
const CalibrationRowDef* CalibrationRowOf(int param);

// One line of ShowCalibrationValues: pair `pair` of the block, checked as parameter `param`,
// shown in `display`; the unit label (if any) gets PowerUnitText of the same value.
struct CalibrationShowStep {
    quint8 pair;
    quint8 param;
    const char* display;
    const char* unitLabel;
};
extern const std::array<CalibrationShowStep, 18> CalibrationShowSteps;

// The power spin buttons and the trim code each sends (its Tag): the phase for the narrow one,
// the phase + 3 for the wide one.
struct PowerSpinDef {
    const char* name;
    quint16 trimCode;
    bool wide;
};
extern const std::array<PowerSpinDef, 10> PowerSpinDefs;

inline constexpr quint16 CalibrationBaseAddress = 1792;
inline constexpr quint16 CalibrationAddress(int channel) {
    return quint16(CalibrationBaseAddress + 4 * channel);
}
inline constexpr quint16 PowerTrimUpRegister = 640;
inline constexpr quint16 PowerTrimDownRegister = 641;

// The nominal value of a row, as a single float; 0 while the full-scale values are unknown.
float NominalOf(const CalibrationRowDef& row, const SchemeState& scheme);

// What CheckCalibrationValue decides for one value of a row.
struct CalibrationCheck {
    float value = 0;                  // what the display shows
    std::optional<QString> deviation; // the deviation cell's new text
    std::optional<bool> enterEnabled; // the enter button's new state
};
// A value of parameter `param` checked against its nominal: near-zero values become 0, a row
// without a known nominal shows 0, the deviation from nominal in percent, and the enter button
// usable only above 60 % of nominal. A parameter without a row passes unchanged.
CalibrationCheck CheckCalibrationValue(int param, float value, const SchemeState& scheme);

// The display text: six characters of "0.0000" of the value in units, thousands or millions,
// with a leading "-" for negatives; "0.0" for 0.
QString FormatCalibrationValue(float value);
// " W", "kW", "MW" or nothing, matching the scaling of FormatCalibrationValue.
QString PowerUnitText(float value);
// The same for the total reactive power, in the measurement page's unit: " вар", "квар",
// "Мвар" or nothing.
QString ReactivePowerUnitText(float value);
// The parameter number of the total reactive power, whose unit is ReactivePowerUnitText's.
inline constexpr int ReactivePowerParam = 22;

// The values the enter buttons write.
float PhaseVoltageNominal(const SchemeState& scheme); // "Ввод" beside Ua, Ub, Uc
float LineVoltageNominal(const SchemeState& scheme);  // "Ввод" beside Uab and Ubc
float CurrentNominal(const SchemeState& scheme);      // "Ввод" beside the currents

// What the calibration records call a row's channel ("Ua, В", "Pa, Вт") and what a step did to
// it: the nominal value of an enter button, a value typed into the value-entry window, a power
// trim of the phase of a trim code (its row: Pa, Pb or Pc).
QString CalibrationChannelName(int param);
QString NominalAction();
QString EnteredAction();
QString PowerTrimAction(bool up, quint16 trimCode);
int PowerTrimParam(quint16 trimCode);

// A number typed in the regional format, finite; nothing otherwise.
std::optional<double> TextToFiniteNumber(const QString& text);
// The standard error display's text for a text that is not a number.
QString NotANumberMessage(const QString& text);

} // namespace tarvik
