/*
 * Holds one entry per request kind and looks entries up by kind. Each lookup walks the table from
 * the start, so the table's order decides nothing beyond speed: with two entries of one kind the
 * first would win. A kind number with no entry (1, 4, 16, 17 or 25 cast to Request) is not found.
 * IsWrite is decided by the layout alone, not by the entry.
 */
#include "requests.h"

#include <iterator>

namespace tarvik {

namespace {

using enum Request;
using enum Layout;

// Writes are answered by 8 bytes: address, function, register, count or value, CRC.
constexpr quint16 WriteReply = 8;

// Each member of Request has one entry here, and only Command has pausesTicks set. A replyLength
// of 0 leaves the length to the read's own record. Writes other than the raw frames expect
// WriteReply: 1 address + 1 function + 2 register + 2 count or value + 2 CRC = 8 bytes. Raw frames
// give the length directly, as 65 for the indicator read.
constexpr RequestInfo Requests[] = {
    {Measurement, "измерения", "measurement page", Read03Polled, 0, false},
    {DevicePresence, "параметры прибора", "settings: read-out", Read03Polled, 0, false},
    {DeviceParameters, "блок прибора", "settings: read-out", Read03, 0, false},
    {DisplayParameters, "отображаемые параметры", "settings: read-out", Read03, 0, false},
    {Setpoints, "уставки", "settings: read-out", Read03, 0, false},
    {ClockRead, "часы прибора", "clock page", Read03Polled, 0, false},
    {ClearTimeRead, "дата очистки энергии", "energy page", Read03Polled, 0, false},
    {Profile30Start, "начало профиля 30 мин", "energy page", Read03Polled, 0, false},
    {PulseModeRead, "импульсный выход", "clock page", Read03Polled, 0, false},
    {SchemeWrite, "запись схемы", "settings: scheme", Write06, WriteReply, false},
    // 65 settings bytes written, 6 bytes of acknowledgement.
    {IndicatorWrite, "индикатор: запись", "indicator page", RawFrame, 6, false},
    // 03 00 F0 answered by the 65 settings bytes.
    {IndicatorRead, "индикатор: чтение", "indicator page", RawFrame, 65, false},
    {CalibrationWrite, "калибровка: запись", "settings: calibration", Write16Float, WriteReply,
     false},
    {MeasuredCurrentWrite, "измеренный ток", "settings: current outputs", Write16Float, WriteReply,
     false},
    {SettingsBlockWrite, "запись регистров", "settings page", Write16Block, WriteReply, false},
    {SettingsWrite, "запись регистра", "settings page", Write06, WriteReply, false},
    {RatiosStore, "сохранение коэффициентов", "settings: scheme", Write06, WriteReply, false},
    {VoltageRatioWrite, "запись коэффициента", "settings: scheme", Write16Float, WriteReply, false},
    {InputVoltageWrite, "запись коэффициента", "settings: scheme", Write16Float, WriteReply, false},
    {CurrentRatioWrite, "запись коэффициента", "settings: scheme", Write16Float, WriteReply, false},
    {InputCurrentWrite, "запись коэффициента", "settings: scheme", Write16Float, WriteReply, false},
    {CurrentMethodWrite, "запись метода тока B", "settings: scheme", Write06, WriteReply, false},
    {LinkUpRatios, "коэффициенты (связь)", "settings: link-up", Read03, 0, false},
    {RatiosRead, "коэффициенты", "settings: scheme", Read03, 0, false},
    {LinkUpScheme, "схема (связь)", "settings: link-up", Read03, 0, false},
    {CurrentMethodRead, "метод тока B", "settings: scheme", Read03, 0, false},
    {SchemeRead, "схема", "settings: scheme", Read03, 0, false},
    {MetrologyPoll, "калибровка: опрос", "settings page", Read03, 0, false},
    {CurrentOutputsStart, "токовые выходы: пуск", "settings: current outputs", Read03, 0, false},
    {CurrentOutputsPoll, "токовые выходы: опрос", "settings: current outputs", Read03, 0, false},
    {CurrentRange, "диапазон тока", "settings: current outputs", Write06Chain, WriteReply, false},
    {CurrentOutputsWrite, "токовые выходы: режим", "settings: current outputs", Write06Chain,
     WriteReply, false},
    {EnergyRead, "энергия", "energy page", Read03Polled, 0, false},
    {Profile3Batch, "профиль 3 мин", "energy page", Read20, 0, false},
    {Profile30Record, "профиль 30 мин", "energy page", Read20, 0, false},
    {Command, "команда", "settings: link-up", Write06Chain, WriteReply, true},
    {ClockWrite, "запись часов", "clock page", Write16Block, WriteReply, false},
    {PulseModeWrite, "запись импульсного выхода", "clock page", Write06, WriteReply, false},
    {EnergyClear, "очистка энергии", "energy page", Write06, WriteReply, false},
    {ProfileRead, "профиль: чтение", "device profile", Read03Polled, 0, false},
    {ProfileWrite, "профиль: запись регистра", "device profile", Write06, WriteReply, false},
    // Function 16 to the profile's own address.
    {ProfileBlockWrite, "профиль: запись регистров", "device profile", Write16Block, WriteReply,
     false},
    // The indicator page's frames, with a handler of the profile's own.
    {ProfileIndicatorRead, "профиль: чтение индикатора", "device profile", RawFrame, 65, false},
    {ProfileIndicatorWrite, "профиль: запись индикатора", "device profile", RawFrame, 6, false},
    // One register from 512 of each address in turn.
    {BusScan, "поиск приборов", "bus scan", RawFrame, 7, false},
};

} // namespace

// A linear search over the whole table. It returns nullptr only when no entry has the kind, so
// callers must check before using the pointer.
const RequestInfo* FindRequest(Request kind) {
    for (const RequestInfo& r : Requests)
        if (r.kind == kind) return &r;
    return nullptr;
}

// For callers that hold a kind the program really sends: the assert catches an unknown kind in
// debug builds.
const RequestInfo& RequestOf(Request kind) {
    const RequestInfo* r = FindRequest(kind);
    Q_ASSERT_X(r, "RequestOf", "a kind the program does not send");
    // Without the assert (release builds) an unknown kind falls back to the first entry,
    // Measurement, so the caller always gets a reference, never a crash.
    return r ? *r : Requests[0];
}

// An unknown kind gives an empty string rather than nullptr, so the result can be printed without
// a check.
const char* RequestName(Request kind) {
    const RequestInfo* r = FindRequest(kind);
    return r ? r->name : "";
}

// Each Layout value is listed, so adding a layout without sorting it here draws a compiler warning
// for the unhandled case.
bool IsWrite(Layout layout) {
    switch (layout) {
    case Write06:
    case Write06Chain:
    case Write16Float:
    case Write16Block:
        return true;
    case Read03Polled:
    case Read03:
    case Read20:
    case RawFrame:
        return false;
    }
    // Reached only by a value cast from a number that names no Layout; it counts as a read.
    return false;
}

} // namespace tarvik
