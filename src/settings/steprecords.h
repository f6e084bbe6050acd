// The fixed requests of the settings chains: the records the sequencer sends step by step.
#pragma once

#include "inquiry.h"
#include "paramcodes.h"

namespace tarvik {

struct StepRecords {
    InquiryRecord LinkUpRatiosStep;
    InquiryRecord ReadRatiosStep;
    InquiryRecord LinkUpSchemeStep;
    InquiryRecord ReadSchemeStep;
    InquiryRecord CurrentOutputsStartStep;
    InquiryRecord MeasuredCurrentStep;
    InquiryRecord MetrologyPollStep;
    InquiryRecord CurrentOutputsPollStep;
    InquiryRecord CurrentMethodStep;
    InquiryRecord MetrologyWriteStep;
    InquiryRecord RatioWriteStep;
    InquiryRecord CommandStep;
    InquiryRecord CurrentTrimStep;
    InquiryRecord CurrentModeStep;
    InquiryRecord CurrentRangeStep;
};

// Fills the fixed fields of every step record; the operation that prepares a step fills the
// rest (address, register, value) before it is sent.
void InitInquiryRecords(StepRecords& r);

// The command step (function 06) to the device at `address`: `value` into register `reg`. The
// caller sets its kind and sends it.
InquiryRecord& PrepareCommandStep(StepRecords& steps, quint16 address, quint16 reg, quint16 value);

} // namespace tarvik
