/*
 * Sets or clears the busy flag and signals the calibration page to lock or enable its controls.
 */
#include "calibrationstate.h"

namespace tarvik {

void CalibrationState::LockCalibrationControls() {
    calibrationBusy_ = true;
    emit controlsEnabled(false);
}

void CalibrationState::UnlockCalibrationControls() {
    calibrationBusy_ = false;
    emit controlsEnabled(true);
}

} // namespace tarvik
