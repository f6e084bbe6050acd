// How the transducer's settings registers read and write: speeds, scheme and version texts, the
// device number, and the transformer values with the full-scale values derived from them.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>

namespace tarvik {

class RegisterDecoder;

// The position in BaudRateTable of a speed as the device reports it: the rate itself, with
// 115200 cut to its low 16 bits (49664). Nothing for any other value.
std::optional<int> BaudIndexOfRate(quint16 rate);

// The items of the settings pages' lists, by the value the device keeps: the brightness (518),
// the method for the current of phase B (546), the role of the second port (540) and the mode of
// the pulse output (0218h).
const QStringList& BrightnessNames();
const QStringList& CurrentMethodNames();
const QStringList& SecondPortModeNames();
const QStringList& PulseModeNames();

// Writing 0 here stores the settings in the device's non-volatile memory.
inline constexpr quint16 StoreCommandRegister = 767;

// "трехпроводная" for any non-zero scheme register, "четырехпроводная" for zero.
QString SchemeText(quint16 scheme);
// "Тарвик" for zero, "Tarvik" for any other value of the device-version register.
QString DeviceVersionText(quint16 version);

// The device number is kept in two registers: 520 holds N mod 10000, 522 holds N div 10000.
quint32 DeviceNumber(quint16 register520, quint16 register522);
struct DeviceNumberWords {
    quint16 register520;
    quint16 register522;
};
// Nothing for a number the two registers cannot hold (negative, or above 655 359 999).
std::optional<DeviceNumberWords> SplitDeviceNumber(qint64 number);

// The inverse of 1.3: the device keeps its primary transformer values as 1.3 x nominal.
inline constexpr double InverseOf1_3 = 0.7692307692307692;

// The scheme and the full-scale values the metrology calibration works against. FullScaleU and
// FullScaleI are the primary values as the device keeps them (1.3 x nominal).
struct SchemeState {
    quint16 ThreeWire = 0;
    float FullScaleU = 0;
    float FullScaleULine = 0;
    float FullScaleI = 0;
    float FullScalePPhase = 0;
    float FullScalePTotal = 0;

    // The phase and total active-power full-scale values from FullScaleU, FullScaleI and the
    // scheme.
    void ComputeDerivedRanges();
};

// The four transformer values of a read of 8 registers from 2048, in this order: primary and
// secondary voltage, primary and secondary current. A no-information marker reads as 0.
struct TransformerValues {
    float primaryU = 0;
    float secondaryU = 0;
    float primaryI = 0;
    float secondaryI = 0;
};
TransformerValues DecodeTransformerValues(QByteArrayView block, RegisterDecoder& decoder);

// A primary or secondary voltage within 0.2 % of a nominal value becomes the nominal's text;
// any other value its whole number.
QString SnapToNominal(float value);

} // namespace tarvik
