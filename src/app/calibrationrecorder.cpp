#include "calibrationrecorder.h"

#include "devicetarget.h"
#include "messages.h"

namespace tarvik {

CalibrationRecorder::CalibrationRecorder(DeviceTarget& device, Messages& messages, QObject* parent)
    : QObject(parent), device_(device), messages_(messages) {
    connect(&device_, &DeviceTarget::changed, this, &CalibrationRecorder::endSession);
}

void CalibrationRecorder::record(const CalibrationStep& step) {
    const QDateTime now = QDateTime::currentDateTime();
    const CalibrationDevice device{device_.deviceNumber(), device_.address()};
    if (session_.isEmpty()) {
        session_ = NewCalibrationSession(now);
        failureShown_ = false;
    }
    // The store command's line goes to the log of the session's latest step.
    sessionDevice_ = device;
    CalibrationRecord record;
    record.at = now;
    record.session = session_;
    record.device = device;
    record.step = step;
    QString error;
    if (!log_.appendStep(record, &error)) {
        failed(error);
        return;
    }
    emit appended(log_.pathFor(device));
}

void CalibrationRecorder::stored() {
    // A store outside a session with steps has no step to mark.
    if (session_.isEmpty()) return;
    QString error;
    if (!log_.appendStored(sessionDevice_, session_, QDateTime::currentDateTime(), &error)) {
        failed(error);
        return;
    }
    emit appended(log_.pathFor(sessionDevice_));
}

void CalibrationRecorder::endSession() {
    session_.clear();
}

void CalibrationRecorder::failed(const QString& reason) {
    // Once per session: the calibration goes on, and a box at every step would stand in its
    // way.
    if (failureShown_) return;
    failureShown_ = true;
    messages_.plain(
        QStringLiteral("Протокол калибровки не записан в папку %1: %2").arg(log_.folder(), reason));
}

} // namespace tarvik
