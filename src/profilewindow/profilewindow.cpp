/*
 * Shows a window that reads every setting of the addressed device through a ProfileSession and
 * then does one of three things: saves them to a file, lists how they differ from a file, or lists
 * the differences and writes the ticked ones. start checks the line, the logical number and the
 * file, then starts the read. onRead either saves the profile or fills differences_ and the table.
 * writeChecked asks for confirmation and sends the ticked rows to the session, and onWritten
 * reports the result. setWorking locks the controls for the whole operation, and done unlocks them
 * and emits finished. The following_ flag marks the times when the window itself moves the pages
 * to a new speed or logical number, so the device-change handler does not drop the shown
 * differences.
 */
#include "profilewindow.h"

#include "counted.h"
#include "devicetarget.h"
#include "indicatorframes.h"
#include "messages.h"
#include "modbuslink.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvik {

using namespace profile;

namespace {

// ColumnCount comes last, so its value is the number of columns the table is built with.
enum Column { CheckColumn, NameColumn, DeviceColumn, FileColumn, ColumnCount };

QString settingsCount(qsizetype n) {
    return Counted(n, "настройка", "настройки", "настроек");
}

} // namespace

// The session shares the window's link. The widgets are laid out top to bottom: the device line,
// the three action buttons, the per-device boxes, the difference table, then the result, progress
// bar and write button.
ProfileWindow::ProfileWindow(ModbusLink& link, Messages& messages, Host host, QWidget* parent)
    : QWidget(parent, Qt::Window), link_(link), messages_(messages), host_(std::move(host)),
      session_(link) {
    setObjectName(QStringLiteral("ProfileWindow"));
    setWindowTitle(QStringLiteral("Профиль прибора"));
    auto* column = new QVBoxLayout(this);

    device_ = new QLabel(this);
    device_->setWordWrap(true);
    column->addWidget(device_);

    auto* buttons = new QHBoxLayout;
    save_ = new QPushButton(QStringLiteral("Сохранить в файл…"), this);
    save_->setObjectName(QStringLiteral("profileSave"));
    save_->setToolTip(QStringLiteral("Прочитать все настройки прибора и сохранить их в файл"));
    compare_ = new QPushButton(QStringLiteral("Сравнить с файлом…"), this);
    compare_->setObjectName(QStringLiteral("profileCompare"));
    compare_->setToolTip(QStringLiteral("Показать настройки прибора, которые отличаются от файла"));
    apply_ = new QPushButton(QStringLiteral("Записать из файла…"), this);
    apply_->setObjectName(QStringLiteral("profileApply"));
    apply_->setToolTip(QStringLiteral("Показать отличия от файла и записать в прибор отмеченные"));
    for (QPushButton* b : {save_, compare_, apply_})
        buttons->addWidget(b);
    buttons->addStretch();
    column->addLayout(buttons);

    auto* own =
        new QGroupBox(QStringLiteral("Свои у каждого прибора: сравнивать и записывать"), this);
    auto* ownRow = new QHBoxLayout(own);
    includeAddress_ = new QCheckBox(QStringLiteral("логический номер"), own);
    includeAddress_->setObjectName(QStringLiteral("includeAddress"));
    includeNumber_ = new QCheckBox(QStringLiteral("номер прибора"), own);
    includeNumber_->setObjectName(QStringLiteral("includeNumber"));
    ownRow->addWidget(includeAddress_);
    ownRow->addWidget(includeNumber_);
    ownRow->addStretch();
    column->addWidget(own);

    table_ = new QTableWidget(0, ColumnCount, this);
    table_->setObjectName(QStringLiteral("profileDifferences"));
    table_->setHorizontalHeaderLabels({QString(), QStringLiteral("Настройка"),
                                       QStringLiteral("В приборе"), QStringLiteral("В файле")});
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(true);
    // The tick column stays hidden until an Apply shows differences that can be written.
    table_->setColumnHidden(CheckColumn, true);
    column->addWidget(table_, 1);

    auto* bottom = new QHBoxLayout;
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("profileProgress"));
    progress_->hide();
    result_ = new QLabel(this);
    result_->setObjectName(QStringLiteral("profileResult"));
    result_->setWordWrap(true);
    write_ = new QPushButton(QStringLiteral("Записать отмеченные"), this);
    write_->setObjectName(QStringLiteral("profileWrite"));
    write_->hide();
    bottom->addWidget(result_, 1);
    bottom->addWidget(progress_, 1);
    bottom->addWidget(write_);
    column->addLayout(bottom);

    connect(save_, &QPushButton::clicked, this, [this] { start(Mode::Save); });
    connect(compare_, &QPushButton::clicked, this, [this] { start(Mode::Compare); });
    connect(apply_, &QPushButton::clicked, this, [this] { start(Mode::Apply); });
    connect(write_, &QPushButton::clicked, this, &ProfileWindow::writeChecked);
    connect(table_, &QTableWidget::itemChanged, this, &ProfileWindow::checkTogether);
    connect(&session_, &ProfileSession::progress, this,
            [this](int done, int total, const QString& step) {
                // The maximum is kept at 1 or more, because a bar whose minimum and maximum are
                // both 0 shows a busy animation instead of a count. The format shows, for example,
                // "3 из 20: " followed by the step.
                progress_->setMaximum(std::max(total, 1));
                progress_->setValue(done);
                progress_->setFormat(QStringLiteral("%v из %m: ") + step);
            });
    connect(&session_, &ProfileSession::readDone, this, &ProfileWindow::onRead);
    connect(&session_, &ProfileSession::writeDone, this, &ProfileWindow::onWritten);
    session_.setSpeedFollower([this](qint32 baud) {
        // following_ stays true only while the host callback runs, and the rollback restores it on
        // return. The DeviceTarget::changed that this callback causes is then ignored below.
        const QScopedValueRollback following(following_, true);
        if (host_.followSpeed) host_.followSpeed(baud);
    });
    // Another device addressed: the differences shown are not its differences, and nothing of
    // them may be written to it. The device's own new speed or logical number, which the window
    // follows after writing them, leaves it the same device.
    connect(&link_.device(), &DeviceTarget::changed, this, [this] {
        // The table is kept when the window itself is following, while the session is working, or
        // when nothing is shown.
        if (following_ || session_.busy() || differences_.isEmpty()) return;
        differences_.clear();
        table_->setRowCount(0);
        write_->hide();
        result_->setText(QStringLiteral("Адресуется другой прибор: сравните его с файлом заново"));
    });
    resize(minimumSizeHint().expandedTo(QSize(640, 420)));
}

// These are the same names that IncludeNames gives for the per-device settings.
QStringList ProfileWindow::include() const {
    QStringList names;
    if (includeAddress_->isChecked()) names << QStringLiteral("address");
    if (includeNumber_->isChecked()) names << QStringLiteral("number");
    return names;
}

// Every button and box is locked during an operation, including the write button while it is
// hidden. A new operation starts the bar at zero and clears the previous result.
void ProfileWindow::setWorking(bool working) {
    for (QWidget* w : std::initializer_list<QWidget*>{save_, compare_, apply_, includeAddress_,
                                                      includeNumber_, write_})
        w->setEnabled(!working);
    progress_->setVisible(working);
    if (working) {
        progress_->setValue(0);
        result_->clear();
    }
}

void ProfileWindow::done(const QString& text) {
    setWorking(false);
    result_->setText(text);
    emit finished();
}

// The order is: the session, then the host's line, then the logical number. Any refusal returns
// before mode_ or address_ change. Without an address callback the logical number is 1.
void ProfileWindow::start(Mode mode) {
    if (session_.busy()) return;
    if (const QString why = host_.busy ? host_.busy() : QString(); !why.isEmpty()) {
        messages_.plain(why);
        return;
    }
    const std::optional<int> address = host_.address ? host_.address() : std::optional<int>(1);
    if (!address) {
        messages_.plain(QStringLiteral("Логический номер прибора не задан"));
        return;
    }
    mode_ = mode;
    address_ = *address;
    device_->setText(QStringLiteral("Прибор: логический номер %1, %2")
                         .arg(address_)
                         .arg(host_.portText ? host_.portText() : QString()));
    // A cancelled dialog, or no chooser at all, ends here. mode_ and address_ are already set by
    // this point, but no read starts.
    file_ = host_.chooseFile ? host_.chooseFile(mode == Mode::Save) : QString();
    if (file_.isEmpty()) return;
    if (mode != Mode::Save) {
        QFile f(file_);
        if (!f.open(QIODevice::ReadOnly)) {
            messages_.plain(QStringLiteral("Файл %1 не читается: %2").arg(file_, f.errorString()));
            return;
        }
        // For Compare and Apply, the whole file is parsed before the device is read. A file that
        // cannot be opened or is rejected leaves fileProfile_ as it was.
        const ParsedProfile parsed = ParseProfile(f.readAll());
        if (!parsed.profile) {
            messages_.plain(QStringLiteral("Файл %1 не принят: %2").arg(file_, parsed.error));
            return;
        }
        fileProfile_ = *parsed.profile;
    }
    // The old differences are cleared before reading so the table never shows them beside the new
    // operation.
    table_->setRowCount(0);
    write_->hide();
    setWorking(true);
    session_.setAddress(address_);
    session_.read();
}

void ProfileWindow::onRead(const Failure& failure, const Profile& device) {
    // A failed read ends the operation with the session's failure text, and no file is written.
    if (failure) return done(QStringLiteral("Не прочитано: ") + failure.text());
    if (mode_ == Mode::Save) {
        // QSaveFile writes to a temporary file and replaces the target only on commit. A failure
        // at any of the three steps therefore leaves an existing file untouched, and errorString
        // reports the step that failed.
        QSaveFile f(file_);
        if (!f.open(QIODevice::WriteOnly) || f.write(FormatProfile(device)) < 0 || !f.commit()) {
            messages_.plain(QStringLiteral("Файл %1 не записан: %2").arg(file_, f.errorString()));
            return done(QStringLiteral("Профиль не сохранен"));
        }
        return done(QStringLiteral("Профиль сохранен в %1").arg(file_) + indicatorNote(device));
    }
    // The per-device boxes are locked during the read, so the names passed here match those in
    // effect when the read began.
    differences_ = Compare(device, fileProfile_.values, include());
    showDifferences(differences_, mode_ == Mode::Apply);
    if (differences_.isEmpty())
        return done(QStringLiteral("Прибор совпадает с файлом") + indicatorNote(device));
    const QString differ =
        QStringLiteral("Отличается от файла: %1").arg(settingsCount(differences_.size()));
    // Only Apply shows the write button, and setWorking(false) in done unlocks it.
    if (mode_ == Mode::Apply) {
        write_->show();
        return done(differ + QStringLiteral(". Отметьте, что записать") + indicatorNote(device));
    }
    done(differ + indicatorNote(device));
}

// No note is added when the indicator's rows were read, or when the session recorded an absence
// other than NotAsked.
QString ProfileWindow::indicatorNote(const Profile& device) const {
    if (HasIndicator(device.values) || device.indicatorAbsence != IndicatorAbsence::NotAsked)
        return {};
    return QStringLiteral(". Внешний индикатор не опрошен: он отвечает только на %1 бод, а "
                          "линия работает на другой скорости")
        .arg(IndicatorBaud);
}

void ProfileWindow::showDifferences(const QList<Difference>& differences, bool checkable) {
    // Blocking signals stops the setCheckState calls below from reaching checkTogether while rows
    // are still being created.
    const QSignalBlocker quiet(table_);
    table_->setColumnHidden(CheckColumn, !checkable);
    table_->setRowCount(int(differences.size()));
    for (int row = 0; row < differences.size(); ++row) {
        const Difference& d = differences[row];
        auto* check = new QTableWidgetItem;
        // The file's indicator part with no indicator heard has nowhere to be written: no box.
        check->setFlags(d.setting ? Qt::ItemIsUserCheckable | Qt::ItemIsEnabled
                                  : Qt::ItemIsEnabled);
        // Every row that can be written starts ticked. A row with no setting is enabled but has no
        // box.
        if (d.setting) check->setCheckState(Qt::Checked);
        table_->setItem(row, CheckColumn, check);
        table_->setItem(row, NameColumn, new QTableWidgetItem(d.name()));
        table_->setItem(row, DeviceColumn, new QTableWidgetItem(d.deviceText()));
        table_->setItem(row, FileColumn, new QTableWidgetItem(d.fileText()));
    }
}

void ProfileWindow::checkTogether(QTableWidgetItem* item) {
    // One frame carries all the external indicator's rows: they are chosen together, or a row
    // left out would be written all the same.
    if (item->column() != CheckColumn || item->row() >= differences_.size()) return;
    const Setting* s = differences_[item->row()].setting;
    if (!s || !s->indicator) return;
    // Signals are blocked so that setting the other rows does not call this method again for each
    // of them. For example, unticking one indicator row unticks every indicator row in the table.
    const QSignalBlocker quiet(table_);
    for (int row = 0; row < table_->rowCount() && row < differences_.size(); ++row) {
        const Setting* other = differences_[row].setting;
        if (other && other->indicator)
            table_->item(row, CheckColumn)->setCheckState(item->checkState());
    }
}

void ProfileWindow::writeChecked() {
    if (session_.busy()) return;
    // The rows are split by their tick into chosen and left, keeping table order. The left rows go
    // to the session so it can keep the device's values in any block that carries them.
    QList<Difference> chosen, left;
    for (int row = 0; row < table_->rowCount() && row < differences_.size(); ++row)
        (table_->item(row, CheckColumn)->checkState() == Qt::Checked ? chosen : left)
            << differences_[row];
    if (chosen.isEmpty()) {
        messages_.plain(QStringLiteral("Не отмечено ни одной настройки"));
        return;
    }
    // The host's line is checked again, because it may have become busy since the read.
    if (const QString why = host_.busy ? host_.busy() : QString(); !why.isEmpty()) {
        messages_.plain(why);
        return;
    }
    QStringList names;
    // The confirmation lists each chosen setting with the value from the file that will be
    // written.
    for (const Difference& d : chosen)
        names << QStringLiteral("  %1: %2").arg(d.name(), d.fileText());
    const QString question =
        QStringLiteral("Записать %1 в прибор с логическим номером %2 (%3)?\n\n%4")
            .arg(Counted(chosen.size(), "настройку", "настройки", "настроек"))
            .arg(address_)
            .arg(host_.portText ? host_.portText() : QString())
            .arg(names.join('\n'));
    if (!messages_.question(question, QStringLiteral("Записать"))) return;
    // The write button is hidden before writing and is not shown again by this operation.
    write_->hide();
    setWorking(true);
    // A row left unticked keeps the device's value even where one request carries it along
    // with a ticked row (the setpoints of the display lines go in one block).
    session_.write(chosen, fileProfile_.values, include(), left);
}

void ProfileWindow::onWritten(const WriteReport& report) {
    // The line follows what the device acknowledged, whatever came after.
    if (session_.address() != address_) {
        address_ = session_.address();
        const QScopedValueRollback following(following_, true);
        if (host_.followAddress) host_.followAddress(address_);
    }
    QStringList written, notWritten;
    for (const Setting* s : report.written)
        written << s->name;
    for (const Setting* s : report.notWritten)
        notWritten << s->name;
    // After a read-back, the table is replaced with what still differs, and it has no tick boxes.
    if (report.readBack) showDifferences(report.remaining, false);
    // When a write fails with no read-back, the message lists which settings were written and
    // which were not.
    if (report.failure && !report.readBack) {
        QString text = QStringLiteral("Запись прервана: %1.").arg(report.failure.text());
        if (!written.isEmpty())
            text += QStringLiteral("\nЗаписаны: %1.").arg(written.join(QStringLiteral(", ")));
        if (!notWritten.isEmpty())
            text += QStringLiteral("\nНе записаны: %1.").arg(notWritten.join(QStringLiteral(", ")));
        done(text);
        // A refusal and a port failure have had their box from the link already; the account of
        // what was written stays beside the table.
        if (report.failure.kind != Failure::Exception && report.failure.kind != Failure::PortFailed)
            messages_.plain(text);
        return;
    }
    // The read-back still differs, so the count is shown both beside the table and in a message
    // box.
    if (!report.remaining.isEmpty()) {
        const QString text = QStringLiteral("Записано, но после чтения прибор отличается от "
                                            "файла: %1")
                                 .arg(settingsCount(report.remaining.size()));
        done(text);
        messages_.plain(text);
        return;
    }
    done(QStringLiteral("Записано и сохранено: %1. Прочитано снова: прибор совпадает с файлом")
             .arg(settingsCount(report.written.size())));
}

} // namespace tarvik
