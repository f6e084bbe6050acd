/*
 * Sets up the sequencer's step records once with their fixed registers, counts, reply lengths and
 * kinds, and aims a command at a device by rewriting the one shared command record.
 */
#include "steprecords.h"

namespace tarvik {

// Writes into steps.CommandStep itself and returns it, so each call replaces the previous
// command's address, register and value; the count and kind set by InitInquiryRecords stay.
InquiryRecord& PrepareCommandStep(StepRecords& steps, quint16 address, quint16 reg, quint16 value) {
    InquiryRecord& command = steps.CommandStep;
    command.Address = address;
    command.StartRegister = reg;
    command.Value16 = value;
    return command;
}

void InitInquiryRecords(StepRecords& s) {
    // Reads expect address, function, byte count, the registers and the CRC.
    auto read = [](InquiryRecord& r, quint16 start, quint16 count, Request kind) {
        r.StartRegister = start;
        r.RegisterCount = count;
        // Reply length in bytes: 8 registers give 21, 1 register gives 7, and the 62-register
        // metrology poll gives 129.
        r.ExpectedLength = quint16(count * 2 + 5);
        r.Kind = kind;
    };
    read(s.LinkUpRatiosStep, 2048, 8, Request::LinkUpRatios);
    read(s.ReadRatiosStep, 2048, 8, Request::RatiosRead);
    read(s.LinkUpSchemeStep, 528, 1, Request::LinkUpScheme);
    read(s.ReadSchemeStep, 528, 1, Request::SchemeRead);
    read(s.CurrentOutputsStartStep, 534, 1, Request::CurrentOutputsStart);
    read(s.MetrologyPollStep, 0, 62, Request::MetrologyPoll);
    read(s.CurrentOutputsPollStep, 532, 1, Request::CurrentOutputsPoll);
    read(s.CurrentMethodStep, 546, 1, Request::CurrentMethodRead);

    // Write steps get only their count and kind here, plus a fixed start register for the
    // metrology and range writes; each write fills in the rest.
    s.MeasuredCurrentStep.RegisterCount = 2;
    s.MeasuredCurrentStep.Kind = Request::MeasuredCurrentWrite;
    s.MetrologyWriteStep.StartRegister = 1792;
    s.MetrologyWriteStep.RegisterCount = 2;
    s.MetrologyWriteStep.Kind = Request::CalibrationWrite;
    s.RatioWriteStep.RegisterCount = 8;
    s.CommandStep.RegisterCount = 2;
    s.CommandStep.Kind = Request::Command;
    s.CurrentTrimStep.RegisterCount = 2;
    s.CurrentTrimStep.Kind = Request::CurrentOutputsWrite;
    s.CurrentModeStep.RegisterCount = 2;
    s.CurrentModeStep.Kind = Request::CurrentOutputsWrite;
    s.CurrentRangeStep.StartRegister = 766;
    s.CurrentRangeStep.RegisterCount = 2;
    s.CurrentRangeStep.Kind = Request::CurrentRange;
}

} // namespace tarvik
