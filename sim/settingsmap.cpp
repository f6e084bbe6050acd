// The settings area of the transducer: its blocks, what each register holds at the start and
// what the device does with a value written there. Addresses count two units a register.
#include "transducer.h"

namespace tarvik::sim {

namespace {

RegisterBlock settingsBlock(const char* name, std::uint16_t first,
                            std::vector<std::uint16_t> words) {
    RegisterBlock b;
    b.name = QString::fromLatin1(name);
    b.first = first;
    b.count = static_cast<std::uint16_t>(words.size());
    b.step = 2;
    b.writable = true;
    b.words = std::move(words);
    return b;
}

// Transformer values: primary voltage, secondary voltage, primary current, secondary current.
struct RatioRow {
    double max;     // largest value the device takes
    bool fullScale; // a primary value: the device keeps 1.3 x the nominal value written
};
constexpr RatioRow RatioRows[4] = {{750000, true}, {1000, false}, {20000, true}, {100, false}};

} // namespace

void Transducer::addSettingsBlocks(const TransducerOptions& o) {
    // Parameter block 512..546: read-out of the settings page, communication settings, scheme,
    // current outputs, pulse output, clearing command and the current-B method.
    std::vector<std::uint16_t> p(ParameterWords, 0);
    p[ProgramVersionWord] = o.programVersion;
    p[ParameterCountWord] = QuantityCount;
    p[AddressWord] = o.address;
    p[NumberLowWord] = std::uint16_t(o.deviceNumber % 10000);
    p[NumberHighWord] = std::uint16_t(o.deviceNumber / 10000);
    p[Speed1Word] = SpeedByIndex[3];
    p[SchemeWord] = o.threeWire ? 1 : 0;
    p[VariantWord] = o.outputsVariant;
    p[VariantReadWord] = o.outputsVariant;
    p[Speed2Word] = SpeedByIndex[3];
    const std::vector<std::uint16_t> speeds(std::begin(SpeedByIndex), std::end(SpeedByIndex));
    std::vector<WordRule> rules(ParameterWords);
    rules[AddressWord] = inRange(1, 247);
    rules[BrightnessWord] = inRange(0, 2);   // maximum, medium, low
    rules[NumberLowWord] = inRange(0, 9999); // four decimal digits each
    rules[NumberHighWord] = inRange(0, 9999);
    rules[Speed1Word] = byIndex(speeds); // written as the list index, kept as the rate
    // Written as the program's list index (0 three-wire, 1 four-wire); read non-zero for
    // three-wire.
    rules[SchemeWord] = byIndex({1, 0});
    rules[VariantWord] = inRange(0, 1);
    rules[PulseModeWord] = inRange(0, 4);
    rules[ClearWord] = inRange(0, 0);
    rules[Mode2Word] = inRange(0, 1); // information stream, Modbus
    rules[Speed2Word] = byIndex(speeds);
    rules[CurrentMethodWord] = inRange(0, 1); // measured, calculated
    RegisterBlock& parameters = map_.add(settingsBlock("parameters", 512, p));
    parameters.accept = wordRules(rules);
    parameters.refresh = [this](std::vector<std::uint16_t>& words) {
        words[VariantReadWord] = words[VariantWord];
        words[CalPollWord] = static_cast<std::uint16_t>(calibrationMode());
    };
    std::uint8_t acknowledged = o.address;
    parameters.written = [this, acknowledged](int index, int count) mutable {
        const auto wrote = [&](int word) { return index <= word && word < index + count; };
        if (wrote(ClearWord)) clearEnergy();
        if (wrote(PulseModeWord))
            tell(QStringLiteral("pulse output mode %1").arg(parameter(PulseModeWord)));
        if (!wrote(AddressWord)) return;
        if (address() == acknowledged) return;
        acknowledged = address();
        tell(QStringLiteral("logical number %1").arg(acknowledged));
        if (addressChanged) addressChanged(acknowledged);
    };
    parameters_ = &parameters;

    // The three quantities of the display lines (words 0..2; words 3..5 are not used).
    RegisterBlock& display = map_.add(settingsBlock("display", 1024, {0, 3, 21, 0, 0, 0}));
    display.accept = wordRules({inRange(0, 30), inRange(0, 30), inRange(0, 30)});

    // Setpoints in percent, signed: upper and lower of lines 1, 2, 3.
    const auto percent = [](int v) { return static_cast<std::uint16_t>(v); };
    RegisterBlock& setpoints = map_.add(settingsBlock(
        "setpoints", 2816,
        {percent(130), percent(0), percent(120), percent(0), percent(120), percent(-120)}));
    setpoints.accept = wordRules(std::vector<WordRule>(6, signedRange(-150, 150)));

    // Transformer values, four floats.
    std::vector<std::uint16_t> r(8);
    const float nominal[4] = {o.voltagePrimary, o.voltageSecondary, o.currentPrimary,
                              o.currentSecondary};
    for (int k = 0; k < 4; ++k)
        putFloat(r, 2 * k,
                 float(RatioRows[k].fullScale ? nominal[k] * FullScaleFactor : nominal[k]));
    RegisterBlock& ratios = map_.add(settingsBlock("ratios", 2048, r));
    ratios.accept = floatRules([](int k, float v) -> std::optional<float> {
        if (!(v > 0) || v > RatioRows[k].max) return std::nullopt;
        return RatioRows[k].fullScale ? float(v * FullScaleFactor) : v;
    });
    ratios_ = &ratios;

    // Command addresses, one address unit each: 766 calibration mode of the current outputs,
    // 767 store command (0 stores the settings).
    RegisterBlock commands;
    commands.name = QStringLiteral("commands");
    commands.first = 766;
    commands.count = 2;
    commands.writable = true;
    commands.accept = wordRules({inRange(0, 3), inRange(0, 0)});
    commands.written = [this](int index, int count) {
        if (index == 0)
            tell(QStringLiteral("current-output calibration mode %1").arg(calibrationMode()));
        if (index + count > 1) tell(QStringLiteral("settings stored"));
    };
    commands_ = &map_.add(std::move(commands));
}

} // namespace tarvik::sim
