/*
 * Holds register blocks and numbered file readers and answers Modbus reads and writes by address.
 * read and write first use locate to find the block and the register index, then check that the
 * whole request stays inside that one block. read then calls the block's refresh, and write runs
 * accept on a copy of the values, stores the result and calls written. The factory functions build
 * accept callbacks from per-register or per-float rules. putFloat and getFloat hold each float in
 * two words, upper half first.
 */
#include "registermap.h"

#include <bit>
#include <cmath>

namespace tarvik::sim {

RegisterBlock& RegisterMap::add(RegisterBlock block) {
    // Sizing words to count here lets read and write index any register below count; extra words
    // passed in are cut off.
    block.words.resize(block.count);
    blocks_.push_back(std::move(block));
    return blocks_.back();
}

void RegisterMap::addFile(std::uint16_t number, FileReader reader) {
    // Adding a file number again replaces the earlier reader.
    files_[number] = std::move(reader);
}

RegisterBlock* RegisterMap::locate(std::uint16_t address, int& index) {
    for (RegisterBlock& b : blocks_) {
        if (address < b.first) continue;
        const int offset = address - b.first;
        // Take first 512, step 2, count 10: address 516 has offset 4 and gives index 2. Address
        // 517 has offset 5, which falls between registers, and 532 gives index 10, which is past
        // count. The first matching block in the order added wins.
        if (offset % b.step != 0 || offset / b.step >= b.count) continue;
        index = offset / b.step;
        return &b;
    }
    return nullptr;
}

Exception RegisterMap::read(std::uint16_t address, int count, std::vector<std::uint16_t>& out) {
    int index = 0;
    RegisterBlock* b = locate(address, index);
    // The range must fit the block of its start address. Index 8 with count 3 in a 10-register
    // block gives exception 2, even if another block continues the addresses.
    if (!b || count < 1 || index + count > b->count) return IllegalDataAddress;
    if (b->refresh) b->refresh(b->words);
    out.assign(b->words.begin() + index, b->words.begin() + index + count);
    return NoException;
}

Exception RegisterMap::write(std::uint16_t address, const std::vector<std::uint16_t>& values) {
    int index = 0;
    RegisterBlock* b = locate(address, index);
    const int count = static_cast<int>(values.size());
    if (!b || !b->writable || count < 1 || index + count > b->count) return IllegalDataAddress;
    // accept works on a copy, so a refused write leaves words untouched.
    std::vector<std::uint16_t> kept = values;
    if (b->accept)
        if (const Exception e = b->accept(index, kept)) return e;
    std::copy(kept.begin(), kept.end(), b->words.begin() + index);
    if (b->written) b->written(index, count);
    return NoException;
}

Exception RegisterMap::readFile(std::uint16_t file, std::uint16_t first, int count,
                                QByteArray& records) {
    const auto f = files_.find(file);
    if (f == files_.end()) return IllegalDataAddress;
    return f->second(first, count, records);
}

RegisterBlock* RegisterMap::block(const QString& name) {
    for (RegisterBlock& b : blocks_)
        if (b.name == name) return &b;
    return nullptr;
}

WordRule inRange(int min, int max) {
    return [=](std::uint16_t v) -> std::optional<std::uint16_t> {
        // For example, inRange(1, 247) refuses 0 and 248 and keeps 247 as written.
        if (v < min || v > max) return std::nullopt;
        return v;
    };
}

WordRule signedRange(int min, int max) {
    return [=](std::uint16_t v) -> std::optional<std::uint16_t> {
        // The word is read as two's complement: 0xFFFF becomes -1, so signedRange(-10, 10) accepts
        // it.
        const int s = static_cast<std::int16_t>(v);
        if (s < min || s > max) return std::nullopt;
        return v;
    };
}

WordRule byIndex(std::vector<std::uint16_t> kept) {
    return [kept = std::move(kept)](std::uint16_t v) -> std::optional<std::uint16_t> {
        // With kept {9600, 19200}, writing 1 stores 19200 and writing 2 is refused.
        if (v >= kept.size()) return std::nullopt;
        return kept[v];
    };
}

Accept wordRules(std::vector<WordRule> rules) {
    return [rules = std::move(rules)](int index, std::vector<std::uint16_t>& values) {
        // Every register first, so that a refused write changes nothing.
        for (std::size_t k = 0; k < values.size(); ++k) {
            const std::size_t at = index + k;
            if (at >= rules.size() || !rules[at]) return IllegalDataAddress;
        }
        for (std::size_t k = 0; k < values.size(); ++k) {
            const std::optional<std::uint16_t> kept = rules[index + k](values[k]);
            if (!kept) return IllegalDataValue;
            values[k] = *kept;
        }
        return NoException;
    };
}

Accept floatRules(FloatRule rule) {
    return [rule = std::move(rule)](int index, std::vector<std::uint16_t>& values) {
        // index counts registers, so float k starts at register 2k. A write of 4 words at index 2
        // covers floats 1 and 2; index 3 gives exception 64.
        if (index % 2 != 0) return MisalignedStart;
        if (values.size() % 2 != 0) return InexactSize;
        for (std::size_t k = 0; k < values.size(); k += 2) {
            const float value = getFloat(values, static_cast<int>(k));
            // A refused float returns before the later ones are converted, and write then discards
            // the copy.
            if (!std::isfinite(value)) return IllegalDataValue;
            const std::optional<float> kept = rule((index + static_cast<int>(k)) / 2, value);
            if (!kept) return IllegalDataValue;
            putFloat(values, static_cast<int>(k), *kept);
        }
        return NoException;
    };
}

void putFloat(std::vector<std::uint16_t>& words, int index, float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    // 1.0f has the bits 0x3F800000, so it is stored as 0x3F80 followed by 0x0000.
    words[index] = static_cast<std::uint16_t>(bits >> 16);
    words[index + 1] = static_cast<std::uint16_t>(bits & 0xFFFF);
}

float getFloat(const std::vector<std::uint16_t>& words, int index) {
    return std::bit_cast<float>(std::uint32_t(words[index]) << 16 | words[index + 1]);
}

} // namespace tarvik::sim
