// "Монитор обмена": a window listing every frame on the line as it happens, the requests that got
// no reply and the information channel's packets in runs. It listens to the link only while it
// is open: closed, it costs the polling nothing.
#pragma once

#include "trafficmodel.h"

#include <QList>
#include <QMetaObject>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QTableView;

namespace tarvik {

class InfoChanFeed;
class Messages;
class ModbusLink;

class TrafficMonitor : public QWidget {
    Q_OBJECT
public:
    TrafficMonitor(ModbusLink& link, InfoChanFeed& infoChan, Messages& messages,
                   QWidget* parent = nullptr);

    TrafficModel& model() { return *model_; }
    QTableView* view() const { return view_; }
    bool listening() const { return !connections_.isEmpty(); }

    // "Копировать": the selected rows to the clipboard, tab-separated.
    void copySelection();
    // "Сохранить...": all rows to a text file, tab-separated with a header line.
    void saveClicked();
    bool saveTo(const QString& path);
    // The file "Сохранить..." writes; the window asks with a file dialog, tests name one.
    void setSavePathChooser(std::function<QString()> choose) { choosePath_ = std::move(choose); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void listen(bool on);
    void frameSent(const QDateTime& at, const QByteArray& frame);
    void frameReceived(const QDateTime& at, const QByteArray& frame, const ReplyVerdict& verdict);
    void timedOut();
    void updateCount();

    ModbusLink& link_;
    InfoChanFeed& infoChan_;
    Messages& messages_;
    TrafficModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QPushButton* pause_ = nullptr;
    QLabel* count_ = nullptr;
    QList<QMetaObject::Connection> connections_;
    std::function<QString()> choosePath_;
    qint64 lastSentMs_ = -1;
    bool followEnd_ = true;
};

} // namespace tarvik
