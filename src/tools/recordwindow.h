// "Запись и тренд": the recording of the polled values to a CSV file and the trend chart of the
// quantities ticked. Both follow the measurement page only while the window is open; closing it
// ends the recording.
#pragma once

#include <QList>
#include <QMetaObject>
#include <QWidget>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

namespace tarvik {

class CsvRecorder;
class MeasurementFeed;
class Messages;
class ModbusLink;
class TrendChart;

class RecordWindow : public QWidget {
    Q_OBJECT
public:
    RecordWindow(MeasurementFeed& feed, ModbusLink& link, Messages& messages,
                 QWidget* parent = nullptr);

    CsvRecorder& recorder() const { return *recorder_; }
    TrendChart& chart() const { return *chart_; }

    // "Запись в файл...": asks for a file and starts, or stops the recording running.
    void recordClicked();
    // "Сохранить PNG...".
    void savePngClicked();
    bool savePng(const QString& path);
    // Where the two buttons write; the window asks with a file dialog, tests name a file.
    void setRecordPathChooser(std::function<QString()> f) { chooseRecordPath_ = std::move(f); }
    void setPngPathChooser(std::function<QString()> f) { choosePngPath_ = std::move(f); }
    // The quantities ticked in the list, in the order of the measurement block.
    QList<int> tickedQuantities() const;
    void setTicked(int quantity, bool on);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void follow(bool on);
    void showState();

    MeasurementFeed& feed_;
    Messages& messages_;
    CsvRecorder* recorder_ = nullptr;
    TrendChart* chart_ = nullptr;
    QListWidget* list_ = nullptr;
    QPushButton* record_ = nullptr;
    QLabel* state_ = nullptr;
    QList<QMetaObject::Connection> connections_;
    std::function<QString()> chooseRecordPath_;
    std::function<QString()> choosePngPath_;
};

} // namespace tarvik
