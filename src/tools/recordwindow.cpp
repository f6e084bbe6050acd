/*
 * Builds the recording and trend window: a CsvRecorder writes the feed's values to a file, and a
 * TrendChart plots the quantities ticked in a checkable list. Measured sets reach the chart only
 * through connections made in follow(), which the show event opens and the close event drops along
 * with the recording. The record button toggles the recorder. showState() keeps its caption and
 * the status line in step after every start, stop, written row or failure. File paths come from
 * replaceable chooser functions, so a test can put a fixed name in place of a dialog.
 */
#include "recordwindow.h"

#include "counted.h"
#include "csvrecording.h"
#include "measurementfeed.h"
#include "messages.h"
#include "quantities.h"
#include "trendchart.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// Both captions are set by showState() from the recorder's state, so the button always names the
// action it will take next.
const QString StartCaption = QStringLiteral("Запись в файл...");
const QString StopCaption = QStringLiteral("Остановить запись");
// The three phase voltages.
const QList<int> DefaultQuantities{0, 1, 2};

// Joins a file name to the user's documents folder, giving both dialogs their suggested path.
QString DocumentsFile(const QString& name) {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(name);
}

} // namespace

RecordWindow::RecordWindow(MeasurementFeed& feed, ModbusLink& link, Messages& messages,
                           QWidget* parent)
    : QWidget(parent, Qt::Window), feed_(feed), messages_(messages) {
    setObjectName(QStringLiteral("RecordWindow"));
    setWindowTitle(QStringLiteral("Запись и тренд"));
    recorder_ = new CsvRecorder(feed, link, this);
    chart_ = new TrendChart(this);

    record_ = new QPushButton(StartCaption, this);
    record_->setObjectName(QStringLiteral("ButtonRecord"));
    state_ = new QLabel(this);
    state_->setObjectName(QStringLiteral("LabelRecordState"));
    state_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* savePng = new QPushButton(QStringLiteral("Сохранить PNG..."), this);
    savePng->setObjectName(QStringLiteral("ButtonTrendSave"));

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("ListTrendQuantities"));
    // One item per quantity in order, so a list row number is the quantity number;
    // tickedQuantities() and setTicked() rely on that.
    for (int q = 0; q < QuantityCount; ++q) {
        auto* item = new QListWidgetItem(Quantity(q).caption(), list_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(DefaultQuantities.contains(q) ? Qt::Checked : Qt::Unchecked);
    }
    // Wide enough for the sample caption plus 60 pixels for the check box and margins.
    list_->setFixedWidth(list_->fontMetrics().horizontalAdvance(QStringLiteral("Uфср, B")) + 60);

    auto* top = new QHBoxLayout;
    top->addWidget(record_);
    top->addWidget(state_, 1);
    top->addWidget(savePng);
    auto* body = new QHBoxLayout;
    body->addWidget(list_);
    body->addWidget(chart_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(body, 1);

    connect(record_, &QPushButton::clicked, this, &RecordWindow::recordClicked);
    connect(savePng, &QPushButton::clicked, this, &RecordWindow::savePngClicked);
    // Any tick change hands the chart the whole ticked list again, not just the item that changed.
    connect(list_, &QListWidget::itemChanged, this,
            [this] { chart_->setQuantities(tickedQuantities()); });
    connect(recorder_, &CsvRecorder::rowWritten, this, &RecordWindow::showState);
    // The status line is refreshed first, so it shows the recorder's state after the failure, then
    // the message follows.
    connect(recorder_, &CsvRecorder::failed, this, [this](const QString& message) {
        showState();
        messages_.plain(message);
    });

    // Suggests a name carrying the current date and time as yyyyMMdd-HHmmss; a cancelled dialog
    // returns an empty string, which recordClicked() takes as nothing to do.
    chooseRecordPath_ = [this] {
        const QString name =
            QStringLiteral("измерения-%1.csv")
                .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
        return QFileDialog::getSaveFileName(this, QStringLiteral("Запись в файл"),
                                            DocumentsFile(name),
                                            QStringLiteral("Файлы CSV (*.csv)"));
    };
    choosePngPath_ = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить тренд"),
                                            DocumentsFile(QStringLiteral("тренд.png")),
                                            QStringLiteral("Рисунки PNG (*.png)"));
    };

    // The ticks above were set before the itemChanged connection existed, so the chart gets the
    // default quantities 0, 1 and 2 only from this call.
    chart_->setQuantities(tickedQuantities());
    showState();
    resize(980, 560);
}

// Rows are read top to bottom, so the list comes out in ascending quantity order, e.g. ticks on
// rows 2 and 0 give {0, 2}.
QList<int> RecordWindow::tickedQuantities() const {
    QList<int> out;
    for (int q = 0; q < list_->count(); ++q)
        if (list_->item(q)->checkState() == Qt::Checked) out << q;
    return out;
}

// The quantity must be a valid row; the change fires itemChanged, which updates the chart.
void RecordWindow::setTicked(int quantity, bool on) {
    list_->item(quantity)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void RecordWindow::showEvent(QShowEvent* event) {
    follow(true);
    QWidget::showEvent(event);
}

void RecordWindow::closeEvent(QCloseEvent* event) {
    follow(false);
    recorder_->stop();
    showState();
    QWidget::closeEvent(event);
}

void RecordWindow::follow(bool on) {
    // Nothing to do when the connection state already matches; a repeated show event would
    // otherwise connect the feed twice and plot every set twice.
    if (on == !connections_.isEmpty()) return;
    if (!on) {
        for (const auto& c : connections_)
            disconnect(c);
        connections_.clear();
        return;
    }
    // Points are stamped with the time they arrive here; a cleared feed leaves a gap at that
    // moment so the line is not drawn across it.
    connections_ << connect(&feed_, &MeasurementFeed::measured, this,
                            [this](const MeasuredSet& set) {
                                chart_->add(QDateTime::currentMSecsSinceEpoch(), set);
                            })
                 << connect(&feed_, &MeasurementFeed::cleared, this,
                            [this] { chart_->addGap(QDateTime::currentMSecsSinceEpoch()); });
}

void RecordWindow::recordClicked() {
    if (recorder_->recording()) {
        recorder_->stop();
        showState();
        return;
    }
    // No chooser set gives an empty path, which, like a cancelled dialog, leaves the recording
    // off.
    const QString path = chooseRecordPath_ ? chooseRecordPath_() : QString();
    if (path.isEmpty()) return;
    // On a failed start the message carries the recorder's error text; the state is shown in
    // either case.
    if (!recorder_->start(path))
        messages_.plain(QStringLiteral("Не удалось открыть файл %1 для записи: %2")
                            .arg(path, recorder_->errorString()));
    showState();
}

void RecordWindow::showState() {
    const bool on = recorder_->recording();
    record_->setText(on ? StopCaption : StartCaption);
    const QString file = QDir::toNativeSeparators(recorder_->path());
    const QString rows = Counted(recorder_->rows(), "измерение", "измерения", "измерений");
    // Three states: recording, stopped after writing at least one row (the file and count stay
    // shown), or idle when no row was written.
    if (on)
        state_->setText(QStringLiteral("Идет запись: %1, записано %2").arg(file, rows));
    else if (recorder_->rows() > 0)
        state_->setText(QStringLiteral("Запись остановлена: %1, записано %2").arg(file, rows));
    else
        state_->setText(QStringLiteral("Запись не ведется"));
}

void RecordWindow::savePngClicked() {
    const QString path = choosePngPath_ ? choosePngPath_() : QString();
    if (!path.isEmpty()) savePng(path);
}

bool RecordWindow::savePng(const QString& path) {
    // Redrawn first so the grabbed image holds the latest points; a failed save is reported and
    // returns false.
    chart_->redraw();
    if (chart_->grab().save(path, "PNG")) return true;
    messages_.plain(QStringLiteral("Не удалось сохранить рисунок %1").arg(path));
    return false;
}

} // namespace tarvik
