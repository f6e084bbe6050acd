// What the metrology calibration shares with the rest of the settings subsystem: whether a
// one-off calibration request is outstanding (CalibrationBusy) with its controls locked, and the
// measurement block that the link-up polls for it. The calibration page connects to the signals
// and does the showing and the locking of its own controls.
#pragma once

#include <QByteArray>
#include <QObject>

namespace tarvik {

class CalibrationState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool calibrationBusy() const { return calibrationBusy_; }
    // A one-off request is being prepared: the calibration controls stay locked until its reply,
    // its time-out or a device refusal, and the metrology polling leaves the next step alone.
    void LockCalibrationControls();
    void UnlockCalibrationControls();
    // The measurement block of a metrology poll.
    void ShowCalibrationValues(const QByteArray& block) { emit calibrationValues(block); }

signals:
    // The calibration controls (enter buttons, power trim buttons) enabled or locked.
    void controlsEnabled(bool on);
    void calibrationValues(const QByteArray& block);

private:
    bool calibrationBusy_ = false;
};

} // namespace tarvik
