/*
 * Keeps the rows of the traffic monitor in two deques: add() queues rows in pending_, and flush(),
 * run by the single-shot batch_ timer, moves them into rows_ with one removal and one insertion
 * notice per batch, trimming to MaxRows. Information-channel packets gather in infoRun_ through
 * addInfoPacket(). They become one row when finishInfoRun() runs, from the infoQuiet_ timer, a
 * late packet or any other row. Each row's summary is made as it enters the table, and text() and
 * data() format the columns from it on request. While paused, flush() does nothing until
 * setPaused(false).
 */
#include "trafficmodel.h"

#include <QDateTime>
#include <algorithm>

namespace tarvik {

namespace {

// Picks the summary by row type; a received frame the link did not take as its answer gets the
// reason instead of a decode. InfoChannel leaves the switch and falls to the packet-run summary.
FrameSummary Summarise(const TrafficRow& r) {
    switch (r.type) {
    case TrafficRow::Sent:
        return SummariseFrame(FrameDirection::Sent, r.kind, r.bytes);
    case TrafficRow::Received:
        return r.verdict.taken() ? SummariseFrame(FrameDirection::Received, r.kind, r.bytes)
                                 : SummariseNotTaken(r.kind, r.bytes, r.verdict);
    case TrafficRow::TimedOut:
        return SummariseTimeout(r.kind, r.bytes);
    case TrafficRow::InfoChannel:
        break;
    }
    return SummariseInfoPackets(r.packets, r.damaged, r.bytes);
}

// A sent frame gets a right arrow, and received frames and packet runs get a left arrow. A
// time-out, which carries no frame of its own, gets a dash.
QString DirectionText(TrafficRow::Type type) {
    switch (type) {
    case TrafficRow::Sent:
        return QStringLiteral("→");
    case TrafficRow::Received:
    case TrafficRow::InfoChannel:
        return QStringLiteral("←");
    case TrafficRow::TimedOut:
        break;
    }
    return QStringLiteral("—");
}

// Sixteen bytes a line, for the tooltip of a long frame.
QString HexLines(const QByteArray& bytes) {
    // Example: 40 bytes give slices of 16, 16 and 8 bytes, so three lines.
    QStringList lines;
    for (qsizetype at = 0; at < bytes.size(); at += 16)
        lines << HexText(
            QByteArrayView(bytes).sliced(at, std::min<qsizetype>(16, bytes.size() - at)));
    return lines.join(u'\n');
}

} // namespace

TrafficModel::TrafficModel(QObject* parent) : QAbstractTableModel(parent) {
    // Single-shot: add() starts it only when idle, so rows arriving within BatchMs of the first
    // queued one all go in with one flush.
    batch_.setSingleShot(true);
    batch_.setInterval(BatchMs);
    connect(&batch_, &QTimer::timeout, this, &TrafficModel::flush);
    infoQuiet_.setSingleShot(true);
    infoQuiet_.setInterval(InfoRunMs);
    connect(&infoQuiet_, &QTimer::timeout, this, &TrafficModel::finishInfoRun);
}

// finishInfoRun() calls add() with an InfoChannel row, which does not call it back, so the two
// never recurse.
void TrafficModel::add(TrafficRow row) {
    // Anything else on the line ends a run of packets, so the rows stay in the order of time.
    if (infoRun_ && row.type != TrafficRow::InfoChannel) finishInfoRun();
    pending_.push_back(std::move(row));
    // Only the newest rows can reach the table: older ones would be dropped there anyway.
    if (pending_.size() > std::size_t(MaxRows)) pending_.pop_front();
    // While paused the timer is not started; setPaused(false) flushes what piled up.
    if (!paused_ && !batch_.isActive()) batch_.start();
}

void TrafficModel::addInfoPacket(qint64 atMs, const QByteArray& packet, bool good) {
    // A run covers at most InfoRunMs from its first packet: a later packet closes it here, and the
    // infoQuiet_ timer, started with the run and not restarted by later packets, closes it if the
    // stream stops.
    if (infoRun_ && atMs - infoRun_->atMs >= InfoRunMs) finishInfoRun();
    if (!infoRun_) {
        // The run row keeps the first packet's time.
        infoRun_ = TrafficRow{};
        infoRun_->atMs = atMs;
        infoRun_->type = TrafficRow::InfoChannel;
        infoQuiet_.start();
    }
    ++infoRun_->packets;
    // Only a good packet replaces the stored bytes, so the row holds the last good one and stays
    // empty when none was good.
    if (good)
        infoRun_->bytes = packet;
    else
        ++infoRun_->damaged;
}

void TrafficModel::finishInfoRun() {
    // Stopped whichever way the run ends; with no run open, as after clear() or a late timer, the
    // call does nothing.
    infoQuiet_.stop();
    if (!infoRun_) return;
    // The row is moved out and infoRun_ emptied before add(), so the same run cannot be queued
    // twice.
    TrafficRow run = std::move(*infoRun_);
    infoRun_.reset();
    add(std::move(run));
}

void TrafficModel::flush() {
    // Stopped here too because flush() is also called directly, by setPaused() and by the monitor
    // on close, while a batch may be pending.
    batch_.stop();
    if (paused_ || pending_.empty()) return;
    const int incoming = int(pending_.size());
    // Example: 9990 rows and 20 queued give an overflow of 10, so rows 0 to 9 go and the new rows
    // take 9980 to 9999; with 10000 queued every old row goes.
    const int overflow = int(rows_.size()) + incoming - MaxRows;
    if (overflow > 0) {
        const int gone = std::min(overflow, int(rows_.size()));
        beginRemoveRows({}, 0, gone - 1);
        rows_.erase(rows_.begin(), rows_.begin() + gone);
        endRemoveRows();
    }
    const int first = int(rows_.size());
    beginInsertRows({}, first, first + incoming - 1);
    for (TrafficRow& r : pending_) {
        // The summary is made once here, on entry, and kept with the row.
        r.summary = Summarise(r);
        rows_.push_back(std::move(r));
    }
    pending_.clear();
    endInsertRows();
}

void TrafficModel::setPaused(bool on) {
    // Pausing only sets the flag that flush() and add() check; resuming brings the queued rows in
    // at once.
    paused_ = on;
    if (!paused_) flush();
}

void TrafficModel::clear() {
    // Drops the queued rows and an open packet run too, so nothing cleared reappears with the next
    // batch.
    beginResetModel();
    rows_.clear();
    pending_.clear();
    infoRun_.reset();
    infoQuiet_.stop();
    batch_.stop();
    endResetModel();
}

int TrafficModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int TrafficModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QString TrafficModel::text(int row, int column) const {
    // The row must be in range; data() checks that, while rowsText() relies on its caller.
    const TrafficRow& r = rows_[std::size_t(row)];
    switch (Column(column)) {
    case Time:
        return QDateTime::fromMSecsSinceEpoch(r.atMs).toString(QStringLiteral("hh:mm:ss.zzz"));
    case Direction:
        return DirectionText(r.type);
    case Kind:
        if (r.type == TrafficRow::InfoChannel) return {};
        // The number and the kind's name; trimmed so a kind with no name shows just its number,
        // e.g. "7".
        return QStringLiteral("%1 %2").arg(r.kind).arg(InquiryKindName(r.kind)).trimmed();
    case Address:
        // An address of -1 in the summary means the frame carries none, shown blank.
        return r.summary.address >= 0 ? QString::number(r.summary.address) : QString();
    case Summary:
        return r.summary.text;
    case Bytes:
        // The request of a time-out stands in the row above; its bytes only name the address.
        return r.type == TrafficRow::TimedOut ? QString() : HexText(r.bytes);
    case Elapsed:
        // -1 means there was no request to measure from, shown blank.
        return r.elapsedMs >= 0 ? QString::number(r.elapsedMs) : QString();
    case ColumnCount:
        break;
    }
    return {};
}

QString TrafficModel::rowsText(const QList<int>& rows, bool withHeader) const {
    QString out;
    // Fields are tab-separated, each row ending in a newline; the header uses the same titles as
    // the view.
    auto line = [&out](const QStringList& fields) {
        out += fields.join(u'\t');
        out += u'\n';
    };
    if (withHeader) {
        QStringList header;
        for (int c = 0; c < ColumnCount; ++c)
            header << headerData(c, Qt::Horizontal).toString();
        line(header);
    }
    for (int r : rows) {
        QStringList fields;
        for (int c = 0; c < ColumnCount; ++c)
            fields << text(r, c);
        line(fields);
    }
    return out;
}

QVariant TrafficModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size())) return {};
    const TrafficRow& r = rows_[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return text(index.row(), index.column());
    case Qt::ForegroundRole:
        // Only rows whose summary is an error get a colour; the others keep the view's default.
        if (r.summary.error) return errorColour_;
        break;
    case Qt::ToolTipRole:
        // Long frames are cut short in the cell, so the tooltip gives all bytes sixteen a line; a
        // time-out's request bytes are left out, as in the cell.
        if (index.column() == Bytes && r.type != TrafficRow::TimedOut && !r.bytes.isEmpty())
            return HexLines(r.bytes);
        if (index.column() == Summary) return r.summary.text;
        break;
    case Qt::TextAlignmentRole:
        // Numbers are right-aligned, the arrow centred.
        if (index.column() == Address || index.column() == Elapsed)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (index.column() == Direction) return int(Qt::AlignCenter);
        break;
    default:
        break;
    }
    return {};
}

QVariant TrafficModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // Titles are indexed by Column, so their order must follow the enum; the direction column has
    // no title.
    static const char* const titles[ColumnCount] = {
        "Время", "", "Запрос", "Адрес", "Содержание", "Ответ, мс", "Байты",
    };
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(titles[section]) : QVariant();
}

} // namespace tarvik
