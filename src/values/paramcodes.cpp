/*
 * Turns the transducer's settings registers into texts, list items and numbers and back: the speed
 * lookup, the fixed list items, the two-register device number, and the full-scale powers derived
 * from the transformer values. The item lists are function-local statics, built once on first use
 * and returned by reference, so a caller may keep the reference for the life of the program.
 * ComputeDerivedRanges must run again after FullScaleU, FullScaleI or ThreeWire change, since
 * nothing else recomputes the two power fields.
 */
#include "paramcodes.h"

#include "decode.h"

#include <QLocale>
#include <array>

namespace tarvik {

// A linear search whose result is the position in Rates, so that order is the order callers index
// with.
std::optional<int> BaudIndexOfRate(quint16 rate) {
    static constexpr std::array<quint16, 8> Rates{1200,  2400,  4800,  9600,
                                                  19200, 38400, 57600, quint16(115200 & 0xFFFF)};
    for (std::size_t i = 0; i < Rates.size(); ++i)
        if (Rates[i] == rate) return int(i);
    return std::nullopt;
}

const QStringList& BrightnessNames() {
    static const QStringList names{QStringLiteral("максимальная"), QStringLiteral("средняя"),
                                   QStringLiteral("низкая")};
    return names;
}

const QStringList& CurrentMethodNames() {
    static const QStringList names{QStringLiteral("измерительный"), QStringLiteral("рассчетный")};
    return names;
}

const QStringList& SecondPortModeNames() {
    static const QStringList names{QStringLiteral("Информ."), QStringLiteral("Modbus")};
    return names;
}

const QStringList& PulseModeNames() {
    static const QStringList names{
        QStringLiteral("Выключен"),
        QStringLiteral("Активная энергия +"),
        QStringLiteral("Активная энергия -"),
        QStringLiteral("Реактивная энергия +"),
        QStringLiteral("Реактивная энергия -"),
    };
    return names;
}

QString SchemeText(quint16 scheme) {
    return scheme != 0 ? QStringLiteral("трехпроводная") : QStringLiteral("четырехпроводная");
}

QString DeviceVersionText(quint16 version) {
    return version != 0 ? QStringLiteral("Tarvik") : QStringLiteral("Тарвик");
}

// Example: 522 = 12 and 520 = 3456 give 12 × 10000 + 3456 = 123456. The product is taken in 32
// bits, so even 65535 in both words gives 655 415 535 without overflow.
quint32 DeviceNumber(quint16 register520, quint16 register522) {
    return quint32(register522) * 10000 + register520;
}

std::optional<DeviceNumberWords> SplitDeviceNumber(qint64 number) {
    // The high word is number / 10000: 655 359 999 gives 65535 and passes, 655 360 000 gives 65536
    // and is refused; 123456 splits into {3456, 12}.
    if (number < 0 || number / 10000 > 0xFFFF) return std::nullopt;
    return DeviceNumberWords{quint16(number % 10000), quint16(number / 10000)};
}

void SchemeState::ComputeDerivedRanges() {
    // Removes the stored 1.3 factor once: U 130 and I 6.5 give 130 × 6.5 / 1.3 = 650.
    FullScalePPhase = float(double(FullScaleU) * double(FullScaleI) * InverseOf1_3);
    if (ThreeWire != 0) {
        // Three-wire: this division by 1.3 and the multiplication by 1.3 below cancel, leaving
        // about phase × 1.7321 (√3 rounded), so 650 gives about 1125.9; each step is rounded to
        // float.
        FullScalePTotal = float(double(FullScalePPhase) * InverseOf1_3);
        FullScalePTotal = float(double(FullScalePTotal) * 1.7321 * 1.3);
    } else {
        // Four-wire: the three phases add, so 650 gives 1950.
        FullScalePTotal = FullScalePPhase * 3;
    }
}

TransformerValues DecodeTransformerValues(QByteArrayView block, RegisterDecoder& decoder) {
    TransformerValues v;
    // Positions 0 to 3 of the block, in the order the fields are declared.
    v.primaryU = decoder.GetRegisterFloat(block, 0);
    v.secondaryU = decoder.GetRegisterFloat(block, 1);
    v.primaryI = decoder.GetRegisterFloat(block, 2);
    v.secondaryI = decoder.GetRegisterFloat(block, 3);
    return v;
}

QString SnapToNominal(float value) {
    // Each window is the nominal value +- 0.2 %, bounds excluded. 400 has none.
    static const struct {
        double lower, upper;
        const char* text;
    } Windows[] = {
        {99.8, 100.2, "100"},       {5988, 6012, "6000"},        {9980, 10020, "10000"},
        {10479, 10521, "10500"},    {15718.6, 15781.4, "15750"}, {34930, 35070, "35000"},
        {109780, 110220, "110000"}, {219560, 220440, "220000"},  {499000, 501000, "500000"},
    };
    const double x = value;
    // The first window containing x wins. Example: 220100 lies in (219560, 220440) and gives
    // "220000"; 6012 sits on a bound and is not snapped.
    for (const auto& w : Windows)
        if (x > w.lower && x < w.upper) return QString::fromLatin1(w.text);
    // Outside every window, the value formatted by FormatNumber with 0 decimals.
    return FormatNumber(x, 0, false);
}

} // namespace tarvik
