// Every request the program sends, in one place: its kind (the number the traffic monitor shows
// and the recording looks for), its name, the page that owns it, how it goes on the line and
// what its reply looks like. The link dispatches a reply to the handler of its kind; only the
// page named here registers one.
#pragma once

#include <QtGlobal>

namespace tarvik {

enum class Request : quint8 {
    // Measurement page
    Measurement = 0, // the 62 measurement registers (also the command-line reader's)
    // Settings: the read-out chain
    DevicePresence = 2,    // one register from 512: is the device there?
    DeviceParameters = 3,  // 17 registers from 512
    DisplayParameters = 5, // 6 registers from 1024
    Setpoints = 6,         // 6 registers from 2816
    // Clock page
    ClockRead = 7,
    // Energy page
    ClearTimeRead = 8,
    Profile30Start = 9,
    // Clock page
    PulseModeRead = 10,
    // Settings: the save of the scheme
    SchemeWrite = 11,
    // External indicator (frames of its own layout)
    IndicatorWrite = 12,
    IndicatorRead = 13,
    // Settings: calibration and current outputs
    CalibrationWrite = 14,
    MeasuredCurrentWrite = 15,
    // Settings: the writes of the parameter pages
    SettingsBlockWrite = 18, // function 16
    SettingsWrite = 19,      // function 06 (also the current-output variant)
    // Settings: the save of the scheme
    RatiosStore = 20,
    VoltageRatioWrite = 21,
    InputVoltageWrite = 22,
    CurrentRatioWrite = 23,
    InputCurrentWrite = 24,
    CurrentMethodWrite = 26,
    // Settings: link-up, scheme read, metrology and current outputs
    LinkUpRatios = 27,
    RatiosRead = 28,
    LinkUpScheme = 29,
    CurrentMethodRead = 30,
    SchemeRead = 31,
    MetrologyPoll = 32,
    CurrentOutputsStart = 33,
    CurrentOutputsPoll = 34,
    CurrentRange = 35,
    CurrentOutputsWrite = 36,
    // Energy page
    EnergyRead = 37,
    Profile3Batch = 38,
    Profile30Record = 39,
    // Settings: the store command of the link-up and the power trims of the calibration
    Command = 40,
    // Clock page and energy page: their own writes
    ClockWrite = 41,
    PulseModeWrite = 42,
    EnergyClear = 43,
    // Device profiles: the read-out, and the writes of one register and of a block
    ProfileRead = 44,
    ProfileWrite = 45,
    ProfileBlockWrite = 46,
    // Device profiles: the external indicator's settings (its own frames, as the indicator page's)
    ProfileIndicatorRead = 47,
    ProfileIndicatorWrite = 48,
    // Bus scan (frames it builds itself, one per address)
    BusScan = 200,
};

// How a request goes on the line: which sender of the link writes it.
enum class Layout : quint8 {
    Read03Polled, // function 03 to the record's address, stamped and counted (SendInquiry)
    Read03,       // function 03 to the logical number of the settings pages
    Write06,      // function 06 to the record's address
    Write06Chain, // function 06 sent by a tick of the settings chains
    Write16Float, // function 16 of one float or long, to the logical number
    Write16Block, // function 16 of a block of registers, to the logical number
    Read20,       // function 20 (file records), to the logical number
    RawFrame,     // a frame the page builds itself
};

struct RequestInfo {
    Request kind;
    const char* name;  // what it asks for, as the traffic monitor shows it (UTF-8)
    const char* owner; // the page or tool whose handler takes the reply
    Layout layout;
    // The reply's length in bytes; 0 when the record says (ExpectedLength of a read).
    quint16 replyLength;
    // The settings chains' timer stops when the tick sends it; its reply starts it again.
    bool pausesTicks;
};

// The entry of a kind; nullptr for a number no request has.
const RequestInfo* FindRequest(Request kind);
// The entry of a kind the program sends (asserted).
const RequestInfo& RequestOf(Request kind);
// The name of the kind, empty for a number no request has.
const char* RequestName(Request kind);
// Writes go blue on the exchange lights, reads lime.
bool IsWrite(Layout layout);

constexpr quint8 KindNumber(Request kind) {
    return quint8(kind);
}

} // namespace tarvik
