/*
 * Shows TrafficModel in a table view and fills it from the link and the information channel.
 * listen() connects their signals while the window is shown. Each frame handler builds a
 * TrafficRow stamped with the link's current request kind. Replies and time-outs also get the time
 * since the last frame sent, which lastSentMs_ carries from frameSent(). The pause, clear, copy
 * and save buttons act on the model, and followEnd_, set just before each insertion, decides
 * whether the view scrolls to the new rows. Closing stops listening and puts the queued rows into
 * the table.
 */
#include "trafficmonitor.h"

#include "infochanfeed.h"
#include "messages.h"
#include "modbuslink.h"
#include "warningcolour.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>

namespace tarvik {

namespace {

// Captions of the checkable pause button, swapped by its toggled handler.
const QString PauseCaption = QStringLiteral("Пауза");
const QString ResumeCaption = QStringLiteral("Продолжить");

} // namespace

TrafficMonitor::TrafficMonitor(ModbusLink& link, InfoChanFeed& infoChan, Messages& messages,
                               QWidget* parent)
    : QWidget(parent, Qt::Window), link_(link), infoChan_(infoChan), messages_(messages) {
    setObjectName(QStringLiteral("TrafficMonitor"));
    setWindowTitle(QStringLiteral("Монитор обмена"));
    model_ = new TrafficModel(this);

    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("TableMonitor"));
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setWordWrap(false);
    view_->setTextElideMode(Qt::ElideRight);
    view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Fixed row heights and column widths: a batch of rows never asks for a measure of their
    // texts, only for the few rows on screen to be drawn.
    const QFontMetrics fm = view_->fontMetrics();
    // Rows get one fixed height, the font's plus 4 pixels, and no row numbers.
    QHeaderView* rows = view_->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(fm.height() + 4);
    QHeaderView* columns = view_->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    // The bytes take what width is left; a long frame is cut short, its tooltip shows it all.
    columns->setStretchLastSection(true);
    // Each column starts at the width of its sample text plus 8 pixels; the Interactive mode lets
    // the user drag them.
    const struct {
        TrafficModel::Column column;
        const char* sample;
    } widths[] = {
        {TrafficModel::Time, "00:00:00.000__"},
        {TrafficModel::Direction, "←__"},
        {TrafficModel::Kind, "33 токовые выходы: пуск"},
        {TrafficModel::Address, "Адрес__"},
        {TrafficModel::Summary, "Отказ (03), код 2: Адрес данных указанный в запросе"},
        {TrafficModel::Elapsed, "Ответ, мс__"},
        {TrafficModel::Bytes, "01 03 00 00 00 3E C4 1A 01 03 7C 42 66 E1 48 42 66"},
    };
    for (const auto& w : widths)
        columns->resizeSection(w.column, fm.horizontalAdvance(QString::fromUtf8(w.sample)) + 8);

    pause_ = new QPushButton(PauseCaption, this);
    pause_->setObjectName(QStringLiteral("ButtonMonitorPause"));
    // Checkable, so toggled carries the paused state straight to the model.
    pause_->setCheckable(true);
    auto* clear = new QPushButton(QStringLiteral("Очистить"), this);
    clear->setObjectName(QStringLiteral("ButtonMonitorClear"));
    auto* copy = new QPushButton(QStringLiteral("Копировать"), this);
    copy->setObjectName(QStringLiteral("ButtonMonitorCopy"));
    auto* save = new QPushButton(QStringLiteral("Сохранить..."), this);
    save->setObjectName(QStringLiteral("ButtonMonitorSave"));
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("LabelMonitorRows"));

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {pause_, clear, copy, save})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(count_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(view_, 1);

    connect(pause_, &QPushButton::toggled, this, [this](bool on) {
        pause_->setText(on ? ResumeCaption : PauseCaption);
        model_->setPaused(on);
    });
    // Clear goes straight to the model; the view and the count follow from its reset signal.
    connect(clear, &QPushButton::clicked, model_, &TrafficModel::clear);
    connect(copy, &QPushButton::clicked, this, &TrafficMonitor::copySelection);
    connect(save, &QPushButton::clicked, this, &TrafficMonitor::saveClicked);
    auto* copyKey = new QShortcut(QKeySequence::Copy, view_);
    // Limited to the view, so the copy key copies rows only when the table has focus.
    copyKey->setContext(Qt::WidgetShortcut);
    connect(copyKey, &QShortcut::activated, this, &TrafficMonitor::copySelection);

    // New rows are followed while the view stands at the end; a user who scrolled up to read
    // is left where he is.
    connect(model_, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] {
        // Read before the insertion, while the maximum still reflects the old rows; after it, the
        // new rows raise the maximum and the test would fail.
        const QScrollBar* bar = view_->verticalScrollBar();
        followEnd_ = bar->value() == bar->maximum();
    });
    // The count is also updated here, after insertions, as well as after removals and resets, so
    // it matches the table after each batch.
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this] {
        if (followEnd_) view_->scrollToBottom();
        updateCount();
    });
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &TrafficMonitor::updateCount);
    connect(model_, &QAbstractItemModel::modelReset, this, &TrafficMonitor::updateCount);

    // The failure colour is chosen against the view's background; changeEvent() repeats this when
    // the palette changes.
    model_->setErrorColour(WarningColour({view_->palette().color(QPalette::Base)}));
    // The dialog starts from the bare file name; an empty answer saves nothing.
    choosePath_ = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить журнал обмена"),
                                            QStringLiteral("обмен.txt"),
                                            QStringLiteral("Текстовые файлы (*.txt)"));
    };
    // Shows the starting count of zero rows before any frame arrives.
    updateCount();
    resize(1000, 420);
}

void TrafficMonitor::showEvent(QShowEvent* event) {
    // Connections are made on show, so a window that is never opened takes no frames.
    listen(true);
    QWidget::showEvent(event);
}

void TrafficMonitor::closeEvent(QCloseEvent* event) {
    // Listening stops first, then an open packet run is queued and flush() moves every queued row
    // into the table, unless paused, in which case they stay queued.
    listen(false);
    model_->finishInfoRun();
    model_->flush();
    QWidget::closeEvent(event);
}

void TrafficMonitor::changeEvent(QEvent* event) {
    // A change of theme: failures stay readable on the new background.
    if (event->type() == QEvent::PaletteChange)
        model_->setErrorColour(WarningColour({view_->palette().color(QPalette::Base)}));
    QWidget::changeEvent(event);
}

void TrafficMonitor::listen(bool on) {
    // Same state already: nothing to do, so repeated show events never double the rows.
    if (on == listening()) return;
    if (!on) {
        for (const auto& c : connections_)
            disconnect(c);
        connections_.clear();
        return;
    }
    // Each connection is kept so listen(false) can drop exactly these; listening() is true while
    // the list is non-empty.
    connections_ << connect(&link_, &ModbusLink::frameSent, this, &TrafficMonitor::frameSent)
                 << connect(&link_, &ModbusLink::frameReceived, this,
                            &TrafficMonitor::frameReceived)
                 << connect(&link_, &ModbusLink::replyTimedOut, this, &TrafficMonitor::timedOut)
                 << connect(&infoChan_, &InfoChanFeed::packetReceived, this,
                            [this](const QByteArray& packet, bool good) {
                                // Packets carry no time of their own, so the arrival time is taken
                                // here, and it decides which run they join.
                                model_->addInfoPacket(QDateTime::currentMSecsSinceEpoch(), packet,
                                                      good);
                            });
}

void TrafficMonitor::frameSent(const QDateTime& at, const QByteArray& frame) {
    TrafficRow row;
    row.atMs = at.toMSecsSinceEpoch();
    row.type = TrafficRow::Sent;
    // The kind is whatever the link is asking at the moment the signal arrives.
    row.kind = KindNumber(link_.inquiryKind());
    row.bytes = frame;
    // Remembered so that the reply or time-out that follows can show how long it took.
    lastSentMs_ = row.atMs;
    model_->add(std::move(row));
}

void TrafficMonitor::frameReceived(const QDateTime& at, const QByteArray& frame,
                                   const ReplyVerdict& verdict) {
    TrafficRow row;
    row.atMs = at.toMSecsSinceEpoch();
    row.type = TrafficRow::Received;
    row.kind = KindNumber(link_.inquiryKind());
    row.bytes = frame;
    row.verdict = verdict;
    // Example: a frame sent at 1000 ms and a reply at 1037 ms give 37; a clock step backwards
    // gives 0 instead of a negative; with no frame sent yet the column stays blank.
    if (lastSentMs_ >= 0) row.elapsedMs = qint32(std::max<qint64>(0, row.atMs - lastSentMs_));
    model_->add(std::move(row));
}

void TrafficMonitor::timedOut() {
    TrafficRow row;
    // A time-out gets no frame time from the link, so it is stamped with the current time.
    row.atMs = QDateTime::currentMSecsSinceEpoch();
    row.type = TrafficRow::TimedOut;
    row.kind = KindNumber(link_.inquiryKind());
    // The request that went unanswered; its summary uses it, and the bytes column leaves it out.
    row.bytes = link_.lastFrameSent().toByteArray();
    if (lastSentMs_ >= 0) row.elapsedMs = qint32(std::max<qint64>(0, row.atMs - lastSentMs_));
    model_->add(std::move(row));
}

void TrafficMonitor::updateCount() {
    // Counts the rows in the table, not those still queued, against MaxRows.
    count_->setText(
        QStringLiteral("Строк: %1 из %2").arg(model_->rowCount()).arg(TrafficModel::MaxRows));
}

void TrafficMonitor::copySelection() {
    QList<int> rows;
    for (const QModelIndex& i : view_->selectionModel()->selectedRows())
        rows << i.row();
    if (rows.isEmpty()) return;
    // selectedRows() follows the order of selecting, so rows are sorted to copy them in table
    // order; with nothing selected the clipboard is left as it was.
    std::sort(rows.begin(), rows.end());
    QApplication::clipboard()->setText(model_->rowsText(rows));
}

void TrafficMonitor::saveClicked() {
    const QString path = choosePath_ ? choosePath_() : QString();
    if (!path.isEmpty()) saveTo(path);
}

bool TrafficMonitor::saveTo(const QString& path) {
    // Row numbers 0 to n-1 cover every row in the table; rows still queued while paused are not
    // saved.
    QList<int> rows(model_->rowCount());
    std::iota(rows.begin(), rows.end(), 0);
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // write leaves an existing file as it was; Text mode gives the platform's line ends.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        file.write(model_->rowsText(rows, true).toUtf8());
        if (file.commit()) return true;
    }
    // Reached when opening or committing fails, with the file's error text.
    messages_.plain(
        QStringLiteral("Не удалось сохранить файл %1: %2").arg(path, file.errorString()));
    return false;
}

} // namespace tarvik
