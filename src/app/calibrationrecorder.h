// Keeps the calibration records: every step the calibration pages report goes into the log of
// the device they address, grouped by session. A session begins with the first step after a
// calibration run started and ends when the run stops or another device is addressed.
#pragma once

#include "calibrationlog.h"

#include <QObject>
#include <QString>

namespace tarvik {

class DeviceTarget;
class Messages;

class CalibrationRecorder : public QObject {
    Q_OBJECT
public:
    CalibrationRecorder(DeviceTarget& device, Messages& messages, QObject* parent = nullptr);

    const CalibrationLog& log() const { return log_; }
    // Another folder for the logs (tests keep theirs apart).
    void setLog(const CalibrationLog& log) { log_ = log; }

    // A step went through on the device now addressed.
    void record(const CalibrationStep& step);
    // The device acknowledged the store command: the steps of the session so far are stored.
    void stored();
    // The run ended, or another device is addressed: the next step begins a new session.
    void endSession();

signals:
    // A record was appended to the log at `path`.
    void appended(const QString& path);

private:
    void failed(const QString& reason);

    DeviceTarget& device_;
    Messages& messages_;
    CalibrationLog log_;
    QString session_;
    CalibrationDevice sessionDevice_;
    bool failureShown_ = false;
};

} // namespace tarvik
