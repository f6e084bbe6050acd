/*
 * Shows the calibration records of one log at a time in a read-only table and exports them. The
 * device list has one entry per log, with the log's path as its item data. reload rebuilds that
 * list, and showLog reads the chosen file into reading_, fills the table and the status line, and
 * enables the export buttons. The exports write reading_ as it was last read, without reading the
 * file again. They get their target from the two path choosers, which by default open save dialogs
 * in the documents folder.
 */
#include "calibrationrecordswindow.h"

#include "calibrationexport.h"
#include "counted.h"
#include "messages.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// "Прибор № 123456" from the records of a log, or from its file name while it holds none.
QString DeviceTitle(const QString& path) {
    // Takes everything after the first dash of the file name without its last suffix:
    // "calib-123456.csv" gives 123456, while a name with no dash or with no number there gives
    // DeviceNumberText no number.
    const QString name = QFileInfo(path).completeBaseName().section(u'-', 1);
    bool numbered = false;
    const quint32 number = name.toUInt(&numbered);
    return QStringLiteral("Прибор ") +
           DeviceNumberText(numbered ? std::optional<quint32>(number) : std::nullopt);
}

} // namespace

CalibrationRecordsWindow::CalibrationRecordsWindow(const CalibrationLog& log, Messages& messages,
                                                   QWidget* parent)
    : QWidget(parent, Qt::Window), log_(log), messages_(messages) {
    setObjectName(QStringLiteral("CalibrationRecordsWindow"));
    setWindowTitle(QStringLiteral("Протокол калибровки"));

    devices_ = new QComboBox(this);
    devices_->setObjectName(QStringLiteral("ComboBoxCalibrationDevice"));
    devices_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    csv_ = new QPushButton(QStringLiteral("Экспорт в CSV…"), this);
    csv_->setObjectName(QStringLiteral("ButtonCalibrationCsv"));
    pdf_ = new QPushButton(QStringLiteral("Экспорт в PDF…"), this);
    pdf_->setObjectName(QStringLiteral("ButtonCalibrationPdf"));
    state_ = new QLabel(this);
    state_->setObjectName(QStringLiteral("LabelCalibrationState"));
    state_->setWordWrap(true);
    state_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    QStringList columns{QStringLiteral("Сеанс")};
    columns << CalibrationColumns();
    table_ = new QTableWidget(0, int(columns.size()), this);
    table_->setObjectName(QStringLiteral("TableCalibrationRecords"));
    table_->setHorizontalHeaderLabels(columns);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(true);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Прибор:"), this));
    top->addWidget(devices_);
    top->addStretch(1);
    top->addWidget(csv_);
    top->addWidget(pdf_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(table_, 1);
    layout->addWidget(state_);

    // Any change of the chosen log reads that log again; reload blocks this signal while it
    // refills the list.
    connect(devices_, &QComboBox::currentIndexChanged, this, &CalibrationRecordsWindow::showLog);
    connect(csv_, &QPushButton::clicked, this, &CalibrationRecordsWindow::exportCsvClicked);
    connect(pdf_, &QPushButton::clicked, this, &CalibrationRecordsWindow::exportPdfClicked);

    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The dialog suggests a name built from the log chosen at the moment of the click, not at
    // construction.
    chooseCsvPath_ = [this, documents] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Экспорт в CSV"),
                                            QDir(documents).filePath(exportName("csv")),
                                            QStringLiteral("Файлы CSV (*.csv)"));
    };
    choosePdfPath_ = [this, documents] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Экспорт в PDF"),
                                            QDir(documents).filePath(exportName("pdf")),
                                            QStringLiteral("Документы PDF (*.pdf)"));
    };
    // Fills the list and the table before the first show; showEvent does it again each time.
    reload();
    resize(1100, 520);
}

void CalibrationRecordsWindow::setLog(const CalibrationLog& log) {
    log_ = log;
    reload();
}

QString CalibrationRecordsWindow::currentLog() const {
    return devices_->currentData().toString();
}

void CalibrationRecordsWindow::chooseLog(const QString& path) {
    const int index = devices_->findData(path);
    // A path that is not in the list leaves the current choice as it is.
    if (index >= 0) devices_->setCurrentIndex(index);
}

void CalibrationRecordsWindow::reload() {
    // Saved before the list is cleared, so the same log can be chosen again if it is still there.
    const QString chosen = currentLog();
    {
        // Without the blocker, clear and each addItem could fire currentIndexChanged and read logs
        // again and again; showLog runs once below instead.
        const QSignalBlocker quiet(devices_);
        devices_->clear();
        for (const QString& path : log_.logs())
            devices_->addItem(DeviceTitle(path), path);
        const int index = devices_->findData(chosen);
        // If the chosen log is gone, the first entry is chosen, or nothing at all when no log
        // exists; currentLog then gives an empty path.
        devices_->setCurrentIndex(index >= 0 ? index : (devices_->count() ? 0 : -1));
    }
    showLog();
}

void CalibrationRecordsWindow::showEvent(QShowEvent* event) {
    // Logs made while the window was hidden appear each time it is shown.
    reload();
    QWidget::showEvent(event);
}

void CalibrationRecordsWindow::showLog() {
    const QString path = currentLog();
    // With no log chosen, the reading is reset to empty, so the table and the exports see no
    // records.
    reading_ = path.isEmpty() ? CalibrationLogReading{} : CalibrationLog::read(path);
    table_->setRowCount(0);
    int row = 0;
    int number = 0;
    for (const CalibrationSession& session : GroupSessions(reading_.records)) {
        // The sessions numbered in the order they began.
        const QString ordinal = QString::number(++number);
        for (const CalibrationRecord& record : session.records) {
            table_->insertRow(row);
            QStringList fields{ordinal};
            fields << CalibrationFields(record);
            for (int column = 0; column < fields.size(); ++column) {
                auto* item = new QTableWidgetItem(fields[column]);
                if (column == 0 || (column >= 4 && column <= 7))
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                table_->setItem(row, column, item);
            }
            ++row;
        }
    }
    // Export is offered whenever the file gave at least one record, even if some of its lines were
    // damaged.
    const bool any = !reading_.records.isEmpty();
    csv_->setEnabled(any);
    pdf_->setEnabled(any);
    QString state;
    if (path.isEmpty())
        state = QStringLiteral("Записей калибровки нет. Они появятся в папке %1 после первого "
                               "шага калибровки.")
                    .arg(QDir::toNativeSeparators(log_.folder()));
    else
        state = QStringLiteral("Файл: %1").arg(QDir::toNativeSeparators(path));
    if (!reading_.error.isEmpty())
        state += QStringLiteral("\nФайл не прочитан: %1").arg(reading_.error);
    if (!reading_.damagedLines.isEmpty()) {
        QStringList numbers;
        for (int n : reading_.damagedLines)
            numbers << QString::number(n);
        state += QStringLiteral("\nПропущено: %1 (номера %2).")
                     .arg(Counted(reading_.damagedLines.size(), "повреждённая строка",
                                  "повреждённые строки", "повреждённых строк"),
                          numbers.join(u", "));
    }
    state_->setText(state);
}

QString CalibrationRecordsWindow::exportName(const QString& suffix) const {
    // For the log "calib-123456.csv" and the suffix "pdf" the name is
    // "протокол-калибровки-calib-123456.pdf"; with no log chosen the base is "device".
    const QString base = QFileInfo(currentLog()).completeBaseName();
    return QStringLiteral("протокол-калибровки-%1.%2")
        .arg(base.isEmpty() ? QStringLiteral("device") : base, suffix);
}

void CalibrationRecordsWindow::exportCsvClicked() {
    // With no chooser, or an empty answer such as a cancelled dialog, nothing is written.
    const QString path = chooseCsvPath_ ? chooseCsvPath_() : QString();
    if (!path.isEmpty()) exportCsv(path);
}

void CalibrationRecordsWindow::exportPdfClicked() {
    const QString path = choosePdfPath_ ? choosePdfPath_() : QString();
    if (!path.isEmpty()) exportPdf(path);
}

bool CalibrationRecordsWindow::exportCsv(const QString& path) {
    QString error;
    // Writes the records as the last showLog read them, not the file as it is now; on failure the
    // user sees the error and the caller gets false.
    if (!ExportCalibrationCsv(path, reading_.records, &error)) {
        messages_.plain(QStringLiteral("Ошибка записи в файл %1: %2").arg(path, error));
        return false;
    }
    return true;
}

bool CalibrationRecordsWindow::exportPdf(const QString& path) {
    QString error;
    // The PDF is built from the records grouped into sessions, the same grouping the table shows.
    if (!ExportCalibrationPdf(path, GroupSessions(reading_.records), &error)) {
        messages_.plain(QStringLiteral("Ошибка записи в файл %1: %2").arg(path, error));
        return false;
    }
    return true;
}

} // namespace tarvik
