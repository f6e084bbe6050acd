// "Протокол калибровки": the calibration records of one device (chosen among the logs present),
// step by step with their sessions, and their export as CSV and as a printable PDF protocol.
#pragma once

#include "calibrationlog.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace tarvik {

class Messages;

class CalibrationRecordsWindow : public QWidget {
    Q_OBJECT
public:
    CalibrationRecordsWindow(const CalibrationLog& log, Messages& messages,
                             QWidget* parent = nullptr);

    void setLog(const CalibrationLog& log);
    // The logs present again; the device shown stays chosen where its log is still there.
    void reload();
    // The log now chosen, its records as read.
    QString currentLog() const;
    const CalibrationLogReading& reading() const { return reading_; }
    void chooseLog(const QString& path);

    // "Экспорт в CSV…" and "Экспорт в PDF…": ask for a file and write it.
    void exportCsvClicked();
    void exportPdfClicked();
    bool exportCsv(const QString& path);
    bool exportPdf(const QString& path);
    // Where the two buttons write; the window asks with a file dialog, tests name a file.
    void setCsvPathChooser(std::function<QString()> f) { chooseCsvPath_ = std::move(f); }
    void setPdfPathChooser(std::function<QString()> f) { choosePdfPath_ = std::move(f); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showLog();
    QString exportName(const QString& suffix) const;

    CalibrationLog log_;
    Messages& messages_;
    CalibrationLogReading reading_;
    QComboBox* devices_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* state_ = nullptr;
    QPushButton* csv_ = nullptr;
    QPushButton* pdf_ = nullptr;
    std::function<QString()> chooseCsvPath_;
    std::function<QString()> choosePdfPath_;
};

} // namespace tarvik
