// The calibration records as a protocol to print (PDF, one page per session with the device's
// identity, a table of the steps and a line for the signature) and as CSV for a spreadsheet.
#pragma once

#include "calibrationlog.h"

#include <QString>
#include <QStringList>

namespace tarvik {

// The columns of the table of steps, as the window, the CSV file and the protocol head them.
QStringList CalibrationColumns();
// One record's fields under those columns, numbers in the regional format.
QStringList CalibrationFields(const CalibrationRecord& record);
// A reading or reference: up to seven significant digits, regional decimal separator, no
// grouping; empty when unknown.
QString CalibrationNumberText(const std::optional<double>& value);
// The deviation in percent with two decimals and a sign: "+0,20"; empty when unknown.
QString DeviationText(const std::optional<double>& deviation);
// "Прибор № 123456, логический номер 1".
QString CalibrationDeviceText(const CalibrationDevice& device);

// The protocol as the PDF prints it: one page per session.
QString CalibrationProtocolHtml(const QList<CalibrationSession>& sessions);

// Write the files; false with the reason in `error` when it fails.
bool ExportCalibrationCsv(const QString& path, const QList<CalibrationRecord>& records,
                          QString* error = nullptr);
bool ExportCalibrationPdf(const QString& path, const QList<CalibrationSession>& sessions,
                          QString* error = nullptr);

} // namespace tarvik
