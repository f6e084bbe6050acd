// The register table of the virtual transducer: which addresses exist, what they hold, which
// of them a master may write, and the files that function 20 reads.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tarvik::sim {

// Modbus exception codes the transducer answers with; 64 and up are the device's own.
enum Exception : std::uint8_t {
    NoException = 0,
    IllegalFunction = 1,
    IllegalDataAddress = 2,
    IllegalDataValue = 3,
    SlaveDeviceFailure = 4,
    SlaveDeviceBusy = 6, // "Подчиненный занят обработкой команды"
    MisalignedStart = 64, // "Начало информации не кратно размерности"
    InexactSize = 67, // "Не указан точный размер информации"
};

// One contiguous block of 16-bit registers. In the measurement block every register has its own
// address; in the settings area the device counts two address units per register, so there the
// register after 512 is 514 (step 2). A read must stay inside one block.
struct RegisterBlock {
    QString name;
    std::uint16_t first = 0; // address of register 0 of the block
    std::uint16_t count = 0; // number of registers
    std::uint16_t step = 1;  // address units per register
    bool writable = false;
    std::vector<std::uint16_t> words; // the contents; writes persist while the program runs
    // Live blocks fill `words` before every read.
    std::function<void(std::vector<std::uint16_t>&)> refresh;
    // Looks at a write of `values` from register `index` before anything is stored: refuses it
    // with an exception, or accepts it, possibly turning the values into what the device keeps
    // (a speed index into the rate). The whole write is refused if one value is.
    std::function<Exception(int index, std::vector<std::uint16_t>& values)> accept;
    // Called after a master wrote `count` registers from index `index` of the block.
    std::function<void(int index, int count)> written;
};

// One file of records that function 20 reads: `count` records from record `first`, each the
// bytes the device sends for it, or the exception for a request it refuses.
using FileReader = std::function<Exception(std::uint16_t first, int count, QByteArray& records)>;

class RegisterMap {
public:
    // Adds a block; the reference stays valid as long as the map lives.
    RegisterBlock& add(RegisterBlock block);
    void addFile(std::uint16_t number, FileReader reader);

    // The `count` registers from `address` on, or the exception code for a request that leaves
    // the registers the device has.
    Exception read(std::uint16_t address, int count, std::vector<std::uint16_t>& out);
    Exception write(std::uint16_t address, const std::vector<std::uint16_t>& values);
    Exception readFile(std::uint16_t file, std::uint16_t first, int count, QByteArray& records);

    RegisterBlock* block(const QString& name);

private:
    // The block holding `address` as one of its registers and that register's index in it.
    RegisterBlock* locate(std::uint16_t address, int& index);

    std::deque<RegisterBlock> blocks_; // a deque: blocks stay where they are as more are added
    std::map<std::uint16_t, FileReader> files_;
};

// What the device does with a value written to one register: the value it keeps, or nothing
// when it refuses the value (exception 3).
using WordRule = std::function<std::optional<std::uint16_t>(std::uint16_t value)>;
WordRule inRange(int min, int max);                // kept as written
WordRule signedRange(int min, int max);            // the value read as a signed 16-bit number
WordRule byIndex(std::vector<std::uint16_t> kept); // index written, kept[index] kept
using Accept = std::function<Exception(int index, std::vector<std::uint16_t>& values)>;
// A block of separate registers, one rule each by index; a register without a rule (or past
// the rules) cannot be written (exception 2).
Accept wordRules(std::vector<WordRule> rules);
// A block of floats of two registers each: a write must start at a float (exception 64) and
// cover whole floats (exception 67); float k of the block passes `rule`, which gives the value
// kept, or nothing to refuse it (exception 3). NaN and infinities are always refused.
using FloatRule = std::function<std::optional<float>(int k, float value)>;
Accept floatRules(FloatRule rule);

// A float in two registers, the upper half first, as the device holds every float.
void putFloat(std::vector<std::uint16_t>& words, int index, float value);
float getFloat(const std::vector<std::uint16_t>& words, int index);

} // namespace tarvik::sim
