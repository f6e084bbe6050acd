/*
 * Shows and writes the device's indication settings: the brightness and, for each of three display
 * lines, the quantity shown and its upper and lower setpoint. Read blocks come in through
 * SelectBrightness, DecodeIndParams and DecodeSetpoints, which fill the controls and mark them
 * read in the WriteGuard; each write asks the guard first. The brightness goes as a
 * single-register write, while the line quantities and the setpoints share one block request whose
 * words buffer is refilled before each send. A change of device clears every display.
 */
#include "indicationpage.h"

#include "convert.h"
#include "decode.h"
#include "devicetarget.h"
#include "displaylines.h"
#include "listcombo.h"
#include "messages.h"
#include "modbuslink.h"
#include "paramcodes.h"
#include "quantitylimits.h"
#include "setpointedit.h"
#include "settingswidgets.h"
#include "writeguard.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

IndicationPage::IndicationPage(const SettingsContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
    // The block request points at blockWords_ once; each block write only refills the words and
    // sets the start and count.
    BlockWriteRequest.Words = blockWords_.data();
    BlockWriteRequest.Kind = Request::SettingsBlockWrite;

    IBitBtnMainParam = ReadButton("IBitBtnMainParam", this);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->addWidget(buildBrightness(), 0, 0, Qt::AlignLeft);
    grid->addWidget(buildQuantities(), 1, 0, Qt::AlignTop);
    grid->addWidget(buildSetpoints(), 1, 1, Qt::AlignTop | Qt::AlignLeft);
    // The spare row and column take the extra space, keeping the groups at the top left and the
    // read button at the bottom.
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(2, 1);
    grid->addWidget(IBitBtnMainParam, 3, 0, Qt::AlignLeft | Qt::AlignBottom);

    connect(BitBtnWriteBrightness, &QPushButton::clicked, this,
            &IndicationPage::BitBtnWriteBrightnessClick);
    connect(BitBtnSaveIndParam, &QPushButton::clicked, this,
            &IndicationPage::BitBtnSaveIndParamClick);
    connect(BitBtnSaveUst, &QPushButton::clicked, this, &IndicationPage::BitBtnSaveUstClick);
    connectLink();
    // After the build: the guard watches the controls the builders have just created.
    watchValues();
}

void IndicationPage::watchValues() {
    guard_ = new WriteGuard(context_.link.device(), context_.messages, this);
    guard_->watch(ComboBoxBrightness, QStringLiteral("Яркость"));
    for (int row = 0; row < 3; ++row) {
        const Row& r = DisplayRows[size_t(row)];
        guard_->watch(r.param, QStringLiteral("Строка %1").arg(row + 1));
        guard_->watch(r.upper, QStringLiteral("Строка %1: уставка превышения, %").arg(row + 1));
        guard_->watch(r.lower, QStringLiteral("Строка %1: уставка принижения, %").arg(row + 1));
    }
    // Another device: its indication settings are not known until read.
    connect(&context_.link.device(), &DeviceTarget::changed, this, &IndicationPage::ClearDisplays);
}

QGroupBox* IndicationPage::buildBrightness() {
    auto* box = new QGroupBox(QStringLiteral("Яркость"), this);
    ComboBoxBrightness =
        tarvik::ListCombo("ComboBoxBrightness", BrightnessNames(), box);
    // No selection at first: CheckComboSelected refuses the brightness write until one is read or
    // chosen.
    ComboBoxBrightness->setCurrentIndex(-1);
    ComboBoxBrightness->setMinimumWidth(160);
    BitBtnWriteBrightness = WriteButton("BitBtnWriteBrightness", box);
    auto* row = new QHBoxLayout(box);
    row->addWidget(ComboBoxBrightness);
    row->addSpacing(12);
    row->addWidget(BitBtnWriteBrightness);
    return box;
}

QGroupBox* IndicationPage::buildQuantities() {
    auto* box = new QGroupBox(QStringLiteral("Отображаемые параметры"), this);
    auto* names = new QGroupBox(QStringLiteral("Наименование"), box);
    auto* column = MakeLineColumn(names);
    const QStringList items = IndicationQuantityNames();
    for (int row = 0; row < 3; ++row) {
        // The list's own class: a text typed over the list leaves it without a selection.
        using QuantityList = class ListCombo;
        auto* param = new QuantityList(QStringLiteral("ComboBoxIndParam%1").arg(row), items, names);
        param->setFixedSize(320, DisplayLineHeight);
        // Each line starts on the list's first quantity until the device's value is read.
        param->setItemIndex(0);
        DisplayRows[size_t(row)].param = param;
        // A change of quantity gives the line's save back and resets its setpoint limits and
        // defaults.
        connect(param, &QuantityList::changed, this, [this, row] { ComboBoxIndParamChange(row); });
        auto* line = new QHBoxLayout;
        line->addWidget(new QLabel(QStringLiteral("Строка %1").arg(row + 1), names));
        line->addWidget(param);
        column->addLayout(line);
    }
    BitBtnSaveIndParam = WriteButton("BitBtnSaveIndParam", box);
    auto* outer = new QVBoxLayout(box);
    outer->addWidget(names);
    outer->addWidget(BitBtnSaveIndParam, 0, Qt::AlignRight);
    return box;
}

QGroupBox* IndicationPage::buildSetpoints() {
    const SetpointGroup group = MakeSetpointGroup(this);
    for (int row = 0; row < 3; ++row) {
        Row& r = DisplayRows[size_t(row)];
        const auto [upper, lower] =
            AddSetpointLine(group, QStringLiteral("ITEUstMax0%1").arg(row),
                            QStringLiteral("ITEUstMin0%1").arg(row), EditTextOnEnter);
        r.upper = upper;
        r.lower = lower;
        // Leaving one setpoint re-applies the limits of all three lines.
        for (SetpointEdit* edit : {upper, lower})
            connect(edit, &SetpointEdit::exited, this, [this] {
                // Applied with reset false: the setpoints are kept within their limits without
                // being marked as defaults.
                for (int line = 0; line < 3; ++line)
                    ApplySetpointLimits(line, false);
            });
    }
    group.aboveColumn->addStretch();
    BitBtnSaveUst = WriteButton("BitBtnSaveUst", group.below);
    group.belowColumn->addWidget(BitBtnSaveUst, 0, Qt::AlignRight);
    return group.box;
}

void IndicationPage::connectLink() {
    // Each save button waits for the end of an exchange: any valid reply or any time-out.
    for (auto event : {&ModbusLink::replyValid, &ModbusLink::replyTimedOut})
        connect(&context_.link, event, this, [this] {
            // Any valid reply or time-out gives both buttons back, whether or not it answers their
            // own write.
            BitBtnSaveIndParam->setEnabled(true);
            BitBtnSaveUst->setEnabled(true);
        });
}

// ---------------------------------------------------------------- read-out

void IndicationPage::ClearDisplays() {
    for (const Row& r : DisplayRows) {
        // With no quantity selected, BitBtnSaveIndParamClick refuses to write until the lines are
        // read or chosen again.
        r.param->setItemIndex(-1);
        r.upper->clear();
        r.lower->clear();
    }
    ComboBoxBrightness->setCurrentIndex(-1);
}

void IndicationPage::SelectBrightness(quint16 index) {
    ComboBoxBrightness->setCurrentIndex(index); // beyond the list: no selection
    // The shown value now counts as the device's own, so the guard allows writing it.
    guard_->markRead({ComboBoxBrightness});
}

void IndicationPage::DecodeIndParams(QByteArrayView block) {
    // Shown as read: the lines keep the setpoints that follow, no defaults are put.
    for (int line = 0; line < 3; ++line) {
        class ListCombo* param = DisplayRows[size_t(line)].param;
        param->setItemIndex(GetRegister(block, quint16(line)));
        guard_->markRead({param});
    }
}

void IndicationPage::DecodeSetpoints(QByteArrayView block) {
    for (int line = 0; line < 3; ++line) {
        const Row& r = DisplayRows[size_t(line)];
        // Registers 2k and 2k+1 hold line k's upper and lower setpoint, signed: a register of
        // 0xFFF6 shows as -10.
        r.upper->setText(QString::number(qint16(GetRegister(block, quint16(2 * line)))));
        r.lower->setText(QString::number(qint16(GetRegister(block, quint16(2 * line + 1)))));
        guard_->markRead({r.upper, r.lower});
    }
}

// ---------------------------------------------------------------- writes

void IndicationPage::BitBtnWriteBrightnessClick() {
    const std::optional<quint16> address = context_.slaveAddress();
    // Any failed check ends the click with nothing sent.
    if (!address || !context_.CheckComboSelected(ComboBoxBrightness) ||
        !guard_->mayWrite({ComboBoxBrightness}))
        return;
    InquiryRecord r;
    r.Address = *address;
    r.StartRegister = BrightnessRegister;
    // The list index is the register value: the third brightness goes as 2.
    r.Value16 = quint16(ComboBoxBrightness->currentIndex());
    r.Kind = Request::SettingsWrite;
    // A single-register write; no button is locked for it.
    context_.link.SendInquiryWrite06(r);
}

void IndicationPage::BitBtnSaveIndParamClick() {
    // A line whose text names no quantity of the list has nothing the device could show: the
    // write is refused as the brightness without a selection is.
    for (std::size_t line = 0; line < 3; ++line) {
        const int index = DisplayRows[line].param->itemIndex();
        // A refusal may leave earlier words already overwritten; nothing is sent, and every block
        // write refills its words first.
        if (index < 0) {
            context_.messages.plain(QStringLiteral("Информация не корректна"));
            return;
        }
        blockWords_[line] = quint16(index);
    }
    // The guard is asked only once all three lines name a quantity.
    if (!guard_->mayWrite({DisplayRows[0].param, DisplayRows[1].param, DisplayRows[2].param}))
        return;
    writeBlock(DisplayRegister, 3, BitBtnSaveIndParam);
}

void IndicationPage::disableSavesUntilRead() {
    // The buttons come back at the end of any exchange, and the quantity save also on a change of
    // quantity.
    BitBtnSaveIndParam->setEnabled(false);
    BitBtnSaveUst->setEnabled(false);
}

void IndicationPage::BitBtnSaveUstClick() {
    // All six setpoints are checked before the guard, so a bad value is reported first.
    const Checked<std::array<quint16, 6>> words = SetpointWords(DisplayRows);
    if (!words.value) {
        context_.messages.plain(words.refusal);
        return;
    }
    QList<QWidget*> setpoints;
    for (const Row& r : DisplayRows)
        setpoints << r.upper << r.lower;
    if (!guard_->mayWrite(setpoints)) return;
    // Copied only after every check passed, so a refused save leaves the buffer as the last write
    // left it.
    blockWords_ = *words.value;
    writeBlock(SetpointRegister, 6, BitBtnSaveUst);
}

Checked<std::array<quint16, 6>> IndicationPage::SetpointWords(const std::array<Row, 3>& rows) {
    // The device keeps each setpoint in a signed register, in whole percent.
    static constexpr SetpointRange Register{-32768, 32767, true};
    std::array<quint16, 6> words{};
    std::size_t k = 0; // upper and lower setpoint of each line, in the order of the registers
    for (std::size_t line = 0; line < rows.size(); ++line) {
        for (const SetpointEdit* edit : {rows[line].upper, rows[line].lower}) {
            // Each setpoint is checked against its line's quantity and the signed register range;
            // the first refusal ends the whole save.
            const Checked<double> setpoint = SetpointToWrite(int(line), edit, Register);
            if (!setpoint.value) return Checked<std::array<quint16, 6>>::refused(setpoint.refusal);
            // Stored as the signed value's bit pattern: -10 becomes the word 65526 (0xFFF6), the
            // form DecodeSetpoints reads back.
            words[k++] = quint16(qint16(*setpoint.value));
        }
    }
    return {words, {}};
}

void IndicationPage::writeBlock(quint16 start, quint16 count, QPushButton* button) {
    BlockWriteRequest.StartRegister = start;
    BlockWriteRequest.RegisterCount = count;
    // Derived from the count: 3 registers give 11, 6 registers give 17.
    BlockWriteRequest.ExpectedLength = quint16(count * 2 + 5);
    // Locked until the exchange ends; connectLink gives it back.
    button->setEnabled(false);
    // Nothing went out (the logical number or the port): no reply will give the button back.
    if (context_.link.SendInquiryWrite16(BlockWriteRequest) != SendOutcome::Sent)
        button->setEnabled(true);
}

// ---------------------------------------------------------------- lines

void IndicationPage::ComboBoxIndParamChange(int row) {
    // The save is given back even while a block write waits, as any change of quantity can be
    // written again.
    BitBtnSaveIndParam->setEnabled(true);
    ApplySetpointLimits(row, true);
}

void IndicationPage::ApplySetpointLimits(int row, bool reset) {
    const Row& r = DisplayRows[size_t(row)];
    // Enabled before the lookup, so a line with no quantity keeps editable setpoints with no
    // limits applied.
    r.upper->setEnabled(true);
    r.lower->setEnabled(true);
    // The limits are the transducer's own; the external indicator's scheme has no say here.
    const DisplayQuantity* q = DisplayQuantityAt(r.param->itemIndex());
    // No selection or an index outside the list: the limits stay as they were.
    if (!q) return;
    ApplyLimitsToEdits(q->limits, reset, r.upper, r.lower);
    // The quantity's defaults are the program's, not the device's nor the user's.
    if (reset) {
        // The reset values are the program's defaults, so the guard is told they were neither read
        // nor typed.
        guard_->markDefault(r.upper);
        guard_->markDefault(r.lower);
    }
}

} // namespace tarvik
