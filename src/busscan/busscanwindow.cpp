/*
 * Builds a modal dialog that runs a BusScan over the speeds the user ticks, shows its progress and
 * its own counters, lists each device that answered, and hands a chosen row's address and speed to
 * the host. The constructor wires the buttons and the scan's asking, found and finished signals to
 * private handlers. Starting checks the ticked speeds and the host's busy callback before calling
 * start. setRunning switches the controls between the idle and running states. The finished
 * handler restores the idle state and reports the outcome, and closing or destroying the window
 * cancels the scan.
 */
#include "busscanwindow.h"

#include "modbuslink.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// Column indexes of the found-devices table; ColumnCount is the column total given to the
// QTableWidget constructor, so a new column must go before it.
enum Column { ColumnAddress, ColumnSpeed, ColumnVersion, ColumnCount };

// A cell the user can select but not edit, carrying its raw value in Qt::UserRole so the
// double-click handler reads the address and baud back as numbers instead of parsing the shown
// text; the table owns the item once setItem takes it.
QTableWidgetItem* Cell(const QString& text, const QVariant& data = {}) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setData(Qt::UserRole, data);
    return item;
}

// Joins the speeds for the no-answer message, e.g. {9600, 19200} gives "9600, 19200"; an empty
// list gives an empty string.
QString SpeedList(const QList<qint32>& speeds) {
    QStringList texts;
    for (qint32 s : speeds)
        texts << QString::number(s);
    return texts.join(QStringLiteral(", "));
}

} // namespace

BusScanWindow::BusScanWindow(ModbusLink& link, Host host, QWidget* parent)
    : QDialog(parent), scan_(link), host_(std::move(host)) {
    setObjectName(QStringLiteral("BusScanWindow"));
    setWindowTitle(QStringLiteral("Поиск устройства"));
    // While it is open the program's own requests wait: nothing else may talk on the line.
    setModal(true);

    auto* speeds = new QGroupBox(QStringLiteral("Скорости"), this);
    auto* speedGrid = new QGridLayout(speeds);
    // The number of boxes comes from speedBoxes_ (eight) and the loop reads all[i] up to that
    // count, so AllSpeeds must return at least eight speeds; four per row, so i = 5 lands in row
    // 1, column 1.
    const QList<qint32> all = BusScan::AllSpeeds();
    for (int i = 0; i < int(speedBoxes_.size()); ++i) {
        auto* box = new QCheckBox(QString::number(all[i]), speeds);
        box->setObjectName(QStringLiteral("CheckBoxScanBaud%1").arg(all[i]));
        box->setChecked(true);
        speedGrid->addWidget(box, i / 4, i % 4);
        speedBoxes_[std::size_t(i)] = box;
    }

    start_ = new QPushButton(QStringLiteral("Начать поиск"), this);
    start_->setObjectName(QStringLiteral("ButtonScanStart"));
    cancel_ = new QPushButton(QStringLiteral("Прервать"), this);
    cancel_->setObjectName(QStringLiteral("ButtonScanCancel"));
    // Enabled only while a scan runs, through setRunning.
    cancel_->setEnabled(false);
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("ButtonScanClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(start_);
    buttons->addWidget(cancel_);
    buttons->addStretch();
    buttons->addWidget(close);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProgressBarScan"));
    // A range of 0..1 at value 0 shows an empty bar before any scan; the start handler resets the
    // range to the scan's total.
    progress_->setRange(0, 1);
    progress_->setValue(0);
    state_ = new QLabel(QStringLiteral("Адреса 1–247 на отмеченных скоростях"), this);
    state_->setObjectName(QStringLiteral("LabelScanState"));
    state_->setWordWrap(true);
    // The scan's own statistics: the measurement page's counters do not take its requests.
    tally_ = new QLabel(this);
    tally_->setObjectName(QStringLiteral("LabelScanTally"));

    table_ = new QTableWidget(0, ColumnCount, this);
    table_->setObjectName(QStringLiteral("TableScanFound"));
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("Адрес"), QStringLiteral("Скорость"), QStringLiteral("Версия программы")});
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->hide();
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* hint = new QLabel(
        QStringLiteral("Двойной щелчок по строке — установить логический номер и скорость"), this);
    hint->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(speeds);
    layout->addLayout(buttons);
    layout->addWidget(progress_);
    layout->addWidget(state_);
    layout->addWidget(tally_);
    // Stretch factor 1 gives the table all the spare height when the dialog is resized.
    layout->addWidget(table_, 1);
    layout->addWidget(hint);
    resize(440, 420);

    connect(start_, &QPushButton::clicked, this, &BusScanWindow::ButtonScanStartClick);
    connect(cancel_, &QPushButton::clicked, this, &BusScanWindow::ButtonScanCancelClick);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    // The column is dropped: a double click on any cell of a row chooses the same device.
    connect(table_, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { TableScanFoundDoubleClick(row); });
    connect(&scan_, &BusScan::asking, this, &BusScanWindow::onAsking);
    connect(&scan_, &BusScan::found, this, &BusScanWindow::onFound);
    connect(&scan_, &BusScan::finished, this, &BusScanWindow::onFinished);
}

// Runs in the body, while scan_ and the child widgets still exist.
BusScanWindow::~BusScanWindow() {
    scan_.cancel();
}

// Reads each ticked speed back from its box's label text and lets BusScan::ScanOrder order them;
// with nothing ticked the list is empty, which the start handler refuses.
QList<qint32> BusScanWindow::tickedSpeeds() const {
    QList<qint32> speeds;
    for (const QCheckBox* box : speedBoxes_)
        if (box->isChecked()) speeds << box->text().toInt();
    return BusScan::ScanOrder(speeds);
}

void BusScanWindow::ButtonScanStartClick() {
    // The method is public, so a call while a scan runs is ignored here as well as by the disabled
    // button.
    if (scan_.running()) return;
    const QList<qint32> speeds = tickedSpeeds();
    if (speeds.isEmpty()) {
        state_->setText(QStringLiteral("Отметьте хотя бы одну скорость"));
        return;
    }
    // Refused rather than stopping what the user started: polling or a settings exchange is
    // theirs to stop.
    const QString busy = host_.busy ? host_.busy() : QString();
    if (!busy.isEmpty()) {
        state_->setText(busy);
        return;
    }
    // The old hits are cleared only after every refusal check has passed, so a refused start keeps
    // the previous list.
    table_->setRowCount(0);
    scan_.setSpeeds(speeds);
    // Taken after setSpeeds so the bar's range matches the new speed list; onAsking then moves it
    // with `done`.
    progress_->setRange(0, scan_.total());
    progress_->setValue(0);
    // The controls are locked before start() and unlocked again when it returns false.
    setRunning(true);
    if (!scan_.start()) {
        setRunning(false);
        state_->setText(QStringLiteral("Ожидается ответ на запрос: повторите поиск чуть позже"));
    }
}

// Only asks the scan to stop; the controls come back when finished reaches onFinished.
void BusScanWindow::ButtonScanCancelClick() {
    scan_.cancel();
}

void BusScanWindow::setRunning(bool running) {
    start_->setEnabled(!running);
    cancel_->setEnabled(running);
    for (QCheckBox* box : speedBoxes_)
        box->setEnabled(!running);
}

// Reads the counters from scan_.tally(); called on each asking signal and once more when the scan
// finishes.
void BusScanWindow::showTally() {
    const ScanTally& t = scan_.tally();
    tally_->setText(QStringLiteral("Запросов: %1, ответов: %2, нет ответа: %3, искажённых: %4")
                        .arg(t.asked)
                        .arg(t.answered)
                        .arg(t.noAnswer)
                        .arg(t.damaged));
}

// The label shows the address against BusScan::LastAddress, the top of the range on one speed,
// while the bar counts across all speeds; `total` is not needed since the range was set at start.
void BusScanWindow::onAsking(int done, int total, qint32 baud, int address) {
    progress_->setValue(done);
    showTally();
    state_->setText(QStringLiteral("Скорость %1, адрес %2 из %3")
                        .arg(baud)
                        .arg(address)
                        .arg(BusScan::LastAddress));
    Q_UNUSED(total)
}

// Rows are appended in the order the hits arrive; a device that answered with an exception instead
// of a version shows the exception code in the version column.
void BusScanWindow::onFound(const ScanHit& hit) {
    const int row = table_->rowCount();
    table_->insertRow(row);
    table_->setItem(row, ColumnAddress, Cell(QString::number(hit.address), hit.address));
    table_->setItem(row, ColumnSpeed, Cell(QString::number(hit.baud), hit.baud));
    const QString version = hit.version ? QString::number(*hit.version)
                                        : QStringLiteral("нет (исключение %1)").arg(hit.exception);
    table_->setItem(row, ColumnVersion, Cell(version));
}

void BusScanWindow::onFinished(BusScan::Outcome outcome) {
    setRunning(false);
    showTally();
    // Counted from scan_.hits(), not from the table's rows.
    const int found = int(scan_.hits().size());
    switch (outcome) {
    case BusScan::Outcome::Completed:
        // Only a completed scan fills the bar; a cancelled or failed one keeps the last `done`
        // value.
        progress_->setValue(progress_->maximum());
        state_->setText(found > 0
                            ? QStringLiteral("Поиск завершён. Найдено устройств: %1").arg(found)
                            : QStringLiteral("Ни одно устройство не ответило (адреса "
                                             "1–247, скорости %1)")
                                  .arg(SpeedList(scan_.speeds())));
        break;
    case BusScan::Outcome::Cancelled:
        state_->setText(QStringLiteral("Поиск прерван. Найдено устройств: %1").arg(found));
        break;
    case BusScan::Outcome::PortFailed:
        state_->setText(QStringLiteral("Поиск остановлен: порт не может быть использован"));
        break;
    }
    // Selects the first hit only when no row is current, so a row the user picked during the scan
    // stays selected.
    if (found > 0 && table_->currentRow() < 0) table_->selectRow(0);
}

// The bounds check guards the public entry; the address and speed come from the UserRole data that
// Cell stored, and choosing is refused while a scan runs.
void BusScanWindow::TableScanFoundDoubleClick(int row) {
    if (row < 0 || row >= table_->rowCount()) return;
    if (scan_.running()) {
        state_->setText(QStringLiteral("Дождитесь конца поиска или прервите его"));
        return;
    }
    const int address = table_->item(row, ColumnAddress)->data(Qt::UserRole).toInt();
    const qint32 baud = table_->item(row, ColumnSpeed)->data(Qt::UserRole).toInt();
    // The host callback is optional and is called only when set.
    if (host_.choose) host_.choose(address, baud);
    state_->setText(
        QStringLiteral("Установлены логический номер %1 и скорость %2").arg(address).arg(baud));
}

void BusScanWindow::closeEvent(QCloseEvent* event) {
    scan_.cancel(); // the link goes back to the program at once
    QDialog::closeEvent(event);
}

} // namespace tarvik
