// "Поиск устройства": the bus scan with its speeds to tick, a progress bar, a cancel button and
// the list of the devices that answered; a double click on one makes its logical number and
// speed the program's.
#pragma once

#include "busscan.h"

#include <QDialog>
#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace tarvik {

class ModbusLink;

class BusScanWindow : public QDialog {
    Q_OBJECT
public:
    // What the window needs from the program around it.
    struct Host {
        // Why the link cannot be given to the scan now (polling runs, a reply is awaited),
        // empty when it can.
        std::function<QString()> busy;
        // Makes `address` the program's logical number and `baud` its speed.
        std::function<void(int address, qint32 baud)> choose;
    };

    BusScanWindow(ModbusLink& link, Host host, QWidget* parent = nullptr);
    ~BusScanWindow() override;

    BusScan& scan() { return scan_; }

    // "Начать поиск": the scan over the ticked speeds, unless the link is busy.
    void ButtonScanStartClick();
    // "Прервать".
    void ButtonScanCancelClick();
    // A double click on a row of the list.
    void TableScanFoundDoubleClick(int row);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void onAsking(int done, int total, qint32 baud, int address);
    void onFound(const ScanHit& hit);
    void onFinished(BusScan::Outcome outcome);
    void setRunning(bool running);
    void showTally();
    QList<qint32> tickedSpeeds() const;

    BusScan scan_;
    Host host_;
    std::array<QCheckBox*, 8> speedBoxes_{};
    QPushButton* start_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* state_ = nullptr;
    QLabel* tally_ = nullptr;
    QTableWidget* table_ = nullptr;
};

} // namespace tarvik
