// The rows of the traffic monitor: every frame sent and received, the requests that got no
// reply and runs of information-channel packets, the last MaxRows of them.
//
// Rows come in at the pace of the line (two per poll, a poll every few milliseconds at full
// speed). They wait in a queue and go into the table in batches, at most every BatchMs, so a
// view redraws a few times a second instead of at every frame; their texts are made when a view
// asks for them, for the few rows it shows.
#pragma once

#include "framesummary.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QColor>
#include <QTimer>
#include <deque>
#include <optional>

namespace tarvik {

struct TrafficRow {
    enum Type : quint8 { Sent, Received, TimedOut, InfoChannel };
    qint64 atMs = 0;       // when, in ms since the epoch
    qint32 elapsedMs = -1; // from the request to this row; -1 when it has none
    Type type = Sent;
    quint8 kind = 0;      // the request kind current at the time
    int packets = 0;      // InfoChannel: packets in the run,
    int damaged = 0;      // and how many of them failed their CRC
    QByteArray bytes;     // the frame; for a time-out the request; for a run the last good packet
    ReplyVerdict verdict; // Received: taken as the answer, or why not
    FrameSummary summary; // made when the row enters the table
};

class TrafficModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Time, Direction, Kind, Address, Summary, Elapsed, Bytes, ColumnCount };
    static constexpr int MaxRows = 10000;
    static constexpr int BatchMs = 100;
    // Packets of the information channel within this time of the first one share a row.
    static constexpr int InfoRunMs = 1000;

    explicit TrafficModel(QObject* parent = nullptr);

    // Queues a row for the next batch.
    void add(TrafficRow row);
    // Counts a packet of the information channel into the current run, or starts one.
    void addInfoPacket(qint64 atMs, const QByteArray& packet, bool good);
    // Queues the current run of packets as a row (the stream went quiet or the run is full).
    void finishInfoRun();
    // Puts the queued rows into the table now, dropping the oldest beyond MaxRows. Nothing
    // while paused.
    void flush();
    // While paused the table stands still; rows keep being queued (the newest MaxRows) and come
    // in when it goes on.
    void setPaused(bool on);
    bool paused() const { return paused_; }
    void clear();
    qsizetype queued() const { return pending_.size(); }

    const TrafficRow& row(int i) const { return rows_[std::size_t(i)]; }
    QString text(int row, int column) const;
    // The rows as lines of tab-separated columns, for the clipboard and the saved file.
    QString rowsText(const QList<int>& rows, bool withHeader = false) const;
    // The colour of the rows of failures (damaged replies, refusals, no reply).
    void setErrorColour(const QColor& c) { errorColour_ = c; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    std::deque<TrafficRow> rows_;
    std::deque<TrafficRow> pending_;
    std::optional<TrafficRow> infoRun_;
    QTimer batch_;
    QTimer infoQuiet_;
    QColor errorColour_{Qt::red};
    bool paused_ = false;
};

} // namespace tarvik
