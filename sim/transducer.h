// The virtual transducer itself: its settings, what it measures and shows in its registers.
//
// Free of I/O: the program that runs it passes the network it measures and its own clock.
#pragma once

#include "calibration.h"
#include "energy.h"
#include "infopacket.h"
#include "measurements.h"
#include "registermap.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace tarvik::sim {

// How the transducer starts (the command line sets these).
struct TransducerOptions {
    std::uint8_t address = 1;
    bool threeWire = false;
    std::uint16_t programVersion = 17;
    std::uint32_t deviceNumber = 1;   // 0 to 99 999 999: two registers of four decimal digits
    std::uint16_t outputsVariant = 0; // 0: current outputs -5..+5 mA, 1: 4..20 mA
    // Nominal transformer values; the device keeps the primary values as 1.3 x nominal.
    float voltagePrimary = 100.0f;
    float voltageSecondary = 100.0f;
    float currentPrimary = 5.0f;
    float currentSecondary = 5.0f;
    qint64 clockOffset = 0; // seconds the device's clock is ahead of the PC's
    int historyHours = 3;   // energy cleared this long before the start, measured since
};

// The device keeps the primary values of its transformers as its full scale, 1.3 x nominal.
inline constexpr double FullScaleFactor = 1.3;

// The eight speeds of the device's interfaces by list index; 115200 does not fit a register
// and reads as its low 16 bits, 49664.
inline constexpr std::uint16_t SpeedByIndex[8] = {1200,  2400,  4800,  9600,
                                                  19200, 38400, 57600, 115200 & 0xFFFF};

// Words of the parameter block (512 + 2 x word).
enum ParameterWord : int {
    ProgramVersionWord = 0,
    ParameterCountWord = 1,
    AddressWord = 2,
    BrightnessWord = 3,
    NumberLowWord = 4,  // 520: device number mod 10000
    NumberHighWord = 5, // 522: device number div 10000
    Speed1Word = 6,
    SchemeWord = 8,
    VariantWord = 9,      // 530: device version, the current outputs' variant
    CalPollWord = 10,     // 532
    VariantReadWord = 11, // 534
    PulseModeWord = 12,   // 536 = 0218h
    ClearWord = 13,       // 538 = 021Ah
    Mode2Word = 14,
    Speed2Word = 15,
    CurrentMethodWord = 17, // 546
    ParameterWords = 18
};

class Transducer {
public:
    // `network`: the network at the device's terminals `seconds` after the start; `elapsed`:
    // the seconds since the start, as the program's clock tells them.
    // `pcClock`: the PC's local date and time, which the device's clock follows.
    Transducer(const TransducerOptions& options, std::function<Measurements(double)> network,
               std::function<double()> elapsed,
               std::function<QDateTime()> pcClock = &QDateTime::currentDateTime);
    Transducer(const Transducer&) = delete;
    Transducer& operator=(const Transducer&) = delete;

    RegisterMap& registers() { return map_; }

    std::uint8_t address() const { return std::uint8_t(parameter(AddressWord)); }
    bool threeWire() const { return parameter(SchemeWord) != 0; }
    std::uint16_t programVersion() const { return parameter(ProgramVersionWord); }
    // 540: the second interface answers Modbus (1) instead of streaming packets (0).
    bool secondPortModbus() const { return parameter(Mode2Word) == 1; }
    std::uint16_t parameter(int word) const;
    // The four transformer values as the device keeps them (primary values 1.3 x nominal).
    float ratio(int k) const;
    // 766: 0 off, 1 upper, 2 middle, 3 lower limit of the current outputs.
    int calibrationMode() const { return commands_->words[0]; }
    // 530: the current outputs' hardware variant, 0 for -5..+5 mA, 1 for 4..20 mA.
    int variant() const { return parameter(VariantWord); }

    // The 31 values of the measurement block now.
    Measurements measurements() { return measuredAt(elapsed_()); }
    // The device's clock, as calendar seconds and as its local date and time.
    qint64 deviceTime() const { return pcClock_().toSecsSinceEpoch() + clockOffset_; }
    QDateTime deviceDateTime() const { return QDateTime::fromSecsSinceEpoch(deviceTime()); }
    // Counts the energy up to now; the program calls it every second, reads call it too.
    void advanceEnergy();
    const EnergyMeter& energy() const { return meter_; }

    // The settings of the information-channel packets as the device is now: its address,
    // program version and scheme, and limits from the nominal transformer values unless the
    // command line fixed them. Status and markers come from `base`.
    InfoPacketSettings streamSettings(InfoPacketSettings base, std::optional<float> voltageLimit,
                                      std::optional<float> currentLimit) const;

    // Told after the device acknowledged a new logical number: from then on it answers there.
    std::function<void(std::uint8_t)> addressChanged;
    // Things a user watching the device may want to know ("settings stored").
    std::function<void(const QString&)> note;

private:
    void addSettingsBlocks(const TransducerOptions& options);
    void addCalibrationBlocks();
    void addClockAndEnergyBlocks();
    Measurements measuredAt(double seconds);
    void clearEnergy();
    // What channel 0..8 of the calibration addresses reads now; nothing when the channel has
    // no value to calibrate (no signal, not in this scheme, calculated).
    std::optional<float> channelReading(int channel);
    void tell(const QString& text) const {
        if (note) note(text);
    }

    std::function<Measurements(double)> network_;
    std::function<double()> elapsed_;
    std::function<QDateTime()> pcClock_;
    qint64 clockOffset_ = 0;
    EnergyMeter meter_;
    qint64 sampledUpTo_ = 0; // the whole second of the program's clock measured last
    qint64 clearedAt_ = 0;   // device time of the last clearing
    qint64 newClock_ = 0;    // device time a clock write sets, between its check and storing
    RegisterMap map_;
    RegisterBlock* parameters_ = nullptr;
    RegisterBlock* ratios_ = nullptr;
    RegisterBlock* commands_ = nullptr;
    Calibration calibration_;
    CurrentOutputs outputs_;
};

} // namespace tarvik::sim
