#include "steprecords.h"

namespace tarvik {

InquiryRecord& PrepareCommandStep(StepRecords& steps, quint16 address, quint16 reg, quint16 value) {
    InquiryRecord& command = steps.CommandStep;
    command.Address = address;
    command.StartRegister = reg;
    command.Value16 = value;
    return command;
}

void InitInquiryRecords(StepRecords& s) {
    // Reads expect address, function, byte count, the registers and the CRC.
    auto read = [](InquiryRecord& r, quint16 start, quint16 count, quint8 kind) {
        r.StartRegister = start;
        r.RegisterCount = count;
        r.ExpectedLength = quint16(count * 2 + 5);
        r.Kind = kind;
    };
    read(s.LinkUpRatiosStep, 2048, 8, 27);
    read(s.ReadRatiosStep, 2048, 8, 28);
    read(s.LinkUpSchemeStep, 528, 1, 29);
    read(s.ReadSchemeStep, 528, 1, 31);
    read(s.CurrentOutputsStartStep, 534, 1, 33);
    read(s.MetrologyPollStep, 0, 62, 32);
    read(s.CurrentOutputsPollStep, 532, 1, 34);
    read(s.CurrentMethodStep, 546, 1, 30);

    s.MeasuredCurrentStep.RegisterCount = 2;
    s.MeasuredCurrentStep.Kind = 15;
    s.MetrologyWriteStep.StartRegister = 1792;
    s.MetrologyWriteStep.RegisterCount = 2;
    s.MetrologyWriteStep.Kind = 14;
    s.RatioWriteStep.RegisterCount = 8;
    s.CommandStep.RegisterCount = 2;
    s.CommandStep.Kind = 40;
    s.CurrentTrimStep.RegisterCount = 2;
    s.CurrentTrimStep.Kind = 36;
    s.CurrentModeStep.RegisterCount = 2;
    s.CurrentModeStep.Kind = 36;
    s.CurrentRangeStep.StartRegister = 766;
    s.CurrentRangeStep.RegisterCount = 2;
    s.CurrentRangeStep.Kind = 35;
}

} // namespace tarvik
