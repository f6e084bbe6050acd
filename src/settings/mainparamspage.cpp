/*
 * Builds the main-parameter sub-page, fills it from the read-out block and sends one write per
 * value. Single-register values go out through writeRegister as a function 06 write; the device
 * number goes as a two-word function 16 block through DeviceNumberRequest, whose words point into
 * deviceNumberWords_. Each write needs a slave address, a value that passes its check and the
 * WriteGuard's consent, and DecodeMainParams marks the decoded values as read for that guard. The
 * second port's mode and speed are locked until EnableSecondPortControls, and locked again by
 * DeviceChanged.
 */
#include "mainparamspage.h"

#include "convert.h"
#include "decode.h"
#include "devicetarget.h"
#include "linkcontrols.h"
#include "messages.h"
#include "modbuslink.h"
#include "paramcodes.h"
#include "settingswidgets.h"
#include "sunkentext.h"
#include "writeguard.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// A read-only display of what the device reported: 150 pixels wide.
const SunkenTextLook IdentityLook{.width = 150, .heightMargin = 8};

// A group with one value control and its "Запись" button.
QGroupBox* WriteGroup(const QString& caption, QWidget* value, QPushButton* write, QWidget* parent) {
    auto* box = new QGroupBox(caption, parent);
    auto* row = new QHBoxLayout(box);
    // The value and its button are moved into the box whatever parent they were made with.
    value->setParent(box);
    write->setParent(box);
    // A list takes the width; an edit keeps its own and the button follows it.
    const bool fixedWidth = value->maximumWidth() < QWIDGETSIZE_MAX;
    row->addWidget(value, fixedWidth ? 0 : 1);
    if (fixedWidth) row->addSpacing(12);
    row->addWidget(write);
    if (fixedWidth) row->addStretch(1);
    return box;
}

} // namespace

MainParamsPage::MainParamsPage(const SettingsContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
    // Filled once: the request always writes 2 registers from 520, expects a 9-byte reply and
    // reads its words from deviceNumberWords_, so a save only refreshes that array before sending.
    DeviceNumberRequest.StartRegister = DeviceNumberRegister;
    DeviceNumberRequest.RegisterCount = 2;
    DeviceNumberRequest.ExpectedLength = 9;
    DeviceNumberRequest.Words = deviceNumberWords_.data();
    DeviceNumberRequest.Kind = Request::SettingsBlockWrite;

    BitBtnMainParam = ReadButton("BitBtnMainParam", this);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->addWidget(buildIdentity(), 0, 0);
    // The channel settings take the right column over two rows; row 2 stretches so the read button
    // sits at the bottom left.
    grid->addWidget(buildChannels(), 0, 1, 2, 1);
    grid->addWidget(buildDeviceNumber(), 1, 0, Qt::AlignTop);
    grid->setRowStretch(2, 1);
    grid->addWidget(BitBtnMainParam, 3, 0, Qt::AlignLeft | Qt::AlignBottom);
    grid->setColumnStretch(1, 1);

    // The second port's settings wait for the first reply of a read-out.
    setSecondPortControlsEnabled(false);
    // Connected here, before the guard exists, but the slots only run on a click or an edit after
    // the constructor ends.
    connectControls();

    // Created after the controls, since it watches the five writable values, each with its
    // caption.
    guard_ = new WriteGuard(context_.link.device(), context_.messages, this);
    guard_->watch(EditReadLog, QStringLiteral("Логический номер"));
    guard_->watch(ComboBoxBaudComA, QStringLiteral("Скорость (Rs485_1)"));
    guard_->watch(sComboBoxStatComB, QStringLiteral("Конфигурация Rs485_2"));
    guard_->watch(ComboBoxBaudComB, QStringLiteral("Скорость (Rs485_2)"));
    guard_->watch(EditNumDev, QStringLiteral("Номер прибора"));
    connect(&context_.link.device(), &DeviceTarget::changed, this, &MainParamsPage::DeviceChanged);
}

QWidget* MainParamsPage::buildIdentity() {
    auto* box = new QGroupBox(this);
    box->setObjectName(QStringLiteral("GroupBoxIdentity"));
    auto* grid = new QGridLayout(box);
    // Each entry names a caption, an object name and the member that receives the created label.
    const struct {
        const char* caption;
        const char* name;
        QLabel** text;
    } rows[] = {
        {"Версия прибора:", "StaticTextVersDev", &StaticTextVersDev},
        {"Версия программы:", "StaticTextVersPrg", &StaticTextVersPrg},
        {"Число измеряемых параметров:", "StaticTextNumMeasureParam", &StaticTextNumMeasureParam},
        {"Схема подключения:", "StaticTextSchInp", &StaticTextSchInp},
    };
    int row = 0;
    for (const auto& r : rows) {
        *r.text = SunkenText(QLatin1String(r.name), IdentityLook, box);
        grid->addWidget(new QLabel(QString::fromUtf8(r.caption), box), row, 0);
        grid->addWidget(*r.text, row++, 1);
    }
    return box;
}

QGroupBox* MainParamsPage::buildChannels() {
    auto* box = new QGroupBox(QStringLiteral("Настройки каналов связи"), this);
    box->setObjectName(QStringLiteral("GroupBox34"));
    EditReadLog = NamedEdit("EditReadLog", 80, box);
    BitBtnWriteLog = WriteButton("BitBtnWriteLog", box);
    ComboBoxBaudComA = ListCombo("ComboBoxBaudComA", BaudRateTable(), box);
    BitBtnWriteBaudComA = WriteButton("BitBtnWriteBaudComA", box);
    sComboBoxStatComB = ListCombo("sComboBoxStatComB", SecondPortModeNames(), box);
    sBitBtnWriteStatysComB = WriteButton("sBitBtnWriteStatysComB", box);
    ComboBoxBaudComB = ListCombo("ComboBoxBaudComB", BaudRateTable(), box);
    BitBtnWriteBaudComB = WriteButton("BitBtnWriteBaudComB", box);
    // No selection until a read-out or the user chooses one.
    for (QComboBox* c : {ComboBoxBaudComA, sComboBoxStatComB, ComboBoxBaudComB})
        c->setCurrentIndex(-1);

    auto* column = new QVBoxLayout(box);
    column->addWidget(
        WriteGroup(QStringLiteral("Логический номер"), EditReadLog, BitBtnWriteLog, box));
    column->addWidget(WriteGroup(QStringLiteral("Скорость (Rs485_1)"), ComboBoxBaudComA,
                                 BitBtnWriteBaudComA, box));
    column->addWidget(WriteGroup(QStringLiteral("Конфигурация Rs485_2"), sComboBoxStatComB,
                                 sBitBtnWriteStatysComB, box));
    column->addWidget(WriteGroup(QStringLiteral("Скорость  (Rs485_2)"), ComboBoxBaudComB,
                                 BitBtnWriteBaudComB, box));
    column->addStretch(1);
    return box;
}

QGroupBox* MainParamsPage::buildDeviceNumber() {
    EditNumDev = NamedEdit("EditNumDev", 120, this);
    BitBtnSaveNumDev = WriteButton("BitBtnSaveNumDev", this);
    QGroupBox* box =
        WriteGroup(QStringLiteral("Номер прибора"), EditNumDev, BitBtnSaveNumDev, this);
    box->setObjectName(QStringLiteral("GroupBox37"));
    return box;
}

void MainParamsPage::connectControls() {
    connect(BitBtnWriteLog, &QPushButton::clicked, this, &MainParamsPage::BitBtnWriteLogClick);
    connect(BitBtnWriteBaudComA, &QPushButton::clicked, this,
            &MainParamsPage::BitBtnWriteBaudComAClick);
    connect(sBitBtnWriteStatysComB, &QPushButton::clicked, this,
            &MainParamsPage::sBitBtnWriteStatysComBClick);
    connect(BitBtnWriteBaudComB, &QPushButton::clicked, this,
            &MainParamsPage::BitBtnWriteBaudComBClick);
    connect(BitBtnSaveNumDev, &QPushButton::clicked, this, &MainParamsPage::BitBtnSaveNumDevClick);
    connect(EditReadLog, &QLineEdit::textChanged, this, &MainParamsPage::EditReadLogChange);
    connect(EditNumDev, &QLineEdit::textChanged, this, &MainParamsPage::EditNumDevChange);
    WatchFocus(
        EditReadLog, [this] { EditReadLogEnter(); }, [this] { EditReadLogExit(); });
    WatchFocus(
        EditNumDev, [this] { EditNumDevEnter(); }, [this] { EditNumDevExit(); });
}

// ---------------------------------------------------------------- read-out

void MainParamsPage::ClearDisplays() {
    // The logical number edit is left as it is; DeviceChanged clears it separately.
    for (QLabel* l :
         {StaticTextVersDev, StaticTextVersPrg, StaticTextNumMeasureParam, StaticTextSchInp})
        l->clear();
    EditNumDev->clear();
    for (QComboBox* c : {ComboBoxBaudComA, sComboBoxStatComB, ComboBoxBaudComB})
        c->setCurrentIndex(-1);
}

void MainParamsPage::DecodeMainParams(QByteArrayView block) {
    // k counts registers from the start of the block.
    const auto word = [block](quint16 k) { return GetRegister(block, k); };
    StaticTextVersPrg->setText(QString::number(word(0)));
    StaticTextNumMeasureParam->setText(QString::number(word(1)));
    EditReadLog->setText(QString::number(word(2)));
    // Words 4 and 5 make the device number, which also goes to the device target.
    const quint32 number = DeviceNumber(word(4), word(5));
    EditNumDev->setText(QString::number(number));
    context_.link.device().setDeviceNumber(number);
    // A rate not found in the table leaves the speed combo as it was.
    if (const auto index = BaudIndexOfRate(word(6))) ComboBoxBaudComA->setCurrentIndex(*index);
    StaticTextSchInp->setText(SchemeText(word(8)));
    StaticTextVersDev->setText(DeviceVersionText(word(9)));
    sComboBoxStatComB->setCurrentIndex(word(14)); // beyond the list: no selection
    if (const auto index = BaudIndexOfRate(word(15))) ComboBoxBaudComB->setCurrentIndex(*index);
    guard_->markRead(
        {EditReadLog, ComboBoxBaudComA, sComboBoxStatComB, ComboBoxBaudComB, EditNumDev});
    // The speed of the second port matters only in "Modbus"; "Информ." or none locks it.
    setSecondPortSpeedEnabled(sComboBoxStatComB->currentIndex() > 0);
}

void MainParamsPage::EnableSecondPortControls() {
    setSecondPortControlsEnabled(true);
}

void MainParamsPage::setSecondPortControlsEnabled(bool on) {
    // The mode pair and the speed pair of the second port together; setSecondPortSpeedEnabled
    // touches only the speed pair.
    for (QWidget* w : std::initializer_list<QWidget*>{sComboBoxStatComB, sBitBtnWriteStatysComB,
                                                      ComboBoxBaudComB, BitBtnWriteBaudComB})
        w->setEnabled(on);
}

void MainParamsPage::DeviceChanged() {
    ClearDisplays();
    EditReadLog->clear();
    setSecondPortControlsEnabled(false);
}

void MainParamsPage::setSecondPortSpeedEnabled(bool on) {
    ComboBoxBaudComB->setEnabled(on);
    BitBtnWriteBaudComB->setEnabled(on);
}

// ---------------------------------------------------------------- writes

void MainParamsPage::writeRegister(quint16 address, quint16 reg, quint16 value) {
    // A fresh record for each write, sent as function 06 with the settings-write kind.
    InquiryRecord r;
    r.Address = address;
    r.StartRegister = reg;
    r.Value16 = value;
    r.Kind = Request::SettingsWrite;
    context_.link.SendInquiryWrite06(r);
}

void MainParamsPage::writeSelection(QComboBox* combo, quint16 reg) {
    const std::optional<quint16> address = context_.slaveAddress();
    // The checks run in order and stop at the first that fails: address, then a selection, then
    // the guard.
    if (!address || !context_.CheckComboSelected(combo) || !guard_->mayWrite({combo})) return;
    // Speeds go as their position in the list, not as the rate.
    writeRegister(*address, reg, quint16(combo->currentIndex()));
}

void MainParamsPage::BitBtnWriteLogClick() {
    const std::optional<quint16> address = context_.slaveAddress();
    if (!address) return;
    // The value check comes before the guard, and its refusal text is shown as a plain message.
    const Checked<quint16> number = LogicalNumberToWrite(EditReadLog->text());
    if (!number.value) {
        context_.messages.plain(number.refusal);
        return;
    }
    if (!guard_->mayWrite({EditReadLog})) return;
    writeRegister(*address, LogicalNumberRegister, *number.value);
}

// Empty or blank text is refused first; then anything StrToInt rejects or outside 1..247 is
// refused, so "248" is refused and "17" is sent as 17.
Checked<quint16> MainParamsPage::LogicalNumberToWrite(const QString& text) {
    if (text.trimmed().isEmpty())
        return Checked<quint16>::refused(QStringLiteral("Информация не задана"));
    // A device given a number beyond them would take it and be out of the program's reach, or
    // answer every request on the line (0).
    const std::optional<qint32> value = StrToInt(text);
    if (!value || *value < 1 || *value > 247)
        return Checked<quint16>::refused(
            QStringLiteral("Логический номер должен \nнаходиться в пределах \nот 1 до 247 "));
    return {quint16(*value), {}};
}

void MainParamsPage::BitBtnWriteBaudComAClick() {
    writeSelection(ComboBoxBaudComA, Speed1Register);
}

void MainParamsPage::sBitBtnWriteStatysComBClick() {
    // Without a selection there is nothing sensible to send: refused as the speeds are.
    writeSelection(sComboBoxStatComB, Mode2Register);
}

void MainParamsPage::BitBtnWriteBaudComBClick() {
    writeSelection(ComboBoxBaudComB, Speed2Register);
}

void MainParamsPage::BitBtnSaveNumDevClick() {
    const Checked<DeviceNumberWords> words = DeviceNumberToWrite(EditNumDev->text());
    if (!words.value) {
        context_.messages.plain(words.refusal);
        return;
    }
    if (!guard_->mayWrite({EditNumDev})) return;
    // Written into the array DeviceNumberRequest points to, then sent as it stands.
    deviceNumberWords_ = {words.value->register520, words.value->register522};
    context_.link.SendInquiryWrite16(DeviceNumberRequest);
}

// Blank text is refused; otherwise the text must read as a whole number and SplitDeviceNumber must
// accept it. The refusal names the upper bound 65535 × 10000 + 9999 = 655359999.
Checked<DeviceNumberWords> MainParamsPage::DeviceNumberToWrite(const QString& text) {
    if (text.trimmed().isEmpty())
        return Checked<DeviceNumberWords>::refused(QStringLiteral("Информация не задана"));
    // Register 520 takes the last four digits and 522 the rest, as the read-out composes them;
    // a number they cannot hold would be stored cut.
    const std::optional<qint64> number = WholeNumberValue(text);
    const std::optional<DeviceNumberWords> words =
        number ? SplitDeviceNumber(*number) : std::nullopt;
    if (!words)
        return Checked<DeviceNumberWords>::refused(
            QStringLiteral("Номер прибора должен быть целым числом от 0 до %1")
                .arg(qint64(0xFFFF) * 10000 + 9999));
    return {words, {}};
}

// Mode 0 shows index 3 of the speed list and locks the speed; any other mode unlocks it.
void MainParamsPage::SecondPortModeWritten(quint16 mode) {
    if (mode == 0) {
        ComboBoxBaudComB->setCurrentIndex(3); // "9600"
        setSecondPortSpeedEnabled(false);
    } else {
        setSecondPortSpeedEnabled(true);
    }
}

// ---------------------------------------------------------------- edit rules

void MainParamsPage::EditReadLogEnter() {
    // One string serves both edits: it holds the text of whichever edit took focus last.
    EditTextOnEnter = EditReadLog->text();
}

// Text that is not a number is cleared; a value over 65535 loses its last digit, so typing "65536"
// leaves "6553".
void MainParamsPage::EditReadLogChange() {
    const QString text = EditReadLog->text();
    if (text.isEmpty()) return;
    const std::optional<qint32> value = StrToInt(text);
    if (!value)
        EditReadLog->clear();
    else if (*value > 65535)
        EditReadLog->setText(QString::number(*value / 10)); // the digit just typed goes again
}

// Leaving the edit with text StrToInt rejects puts "1" in it.
void MainParamsPage::EditReadLogExit() {
    if (!StrToInt(EditReadLog->text())) EditReadLog->setText(QStringLiteral("1"));
}

void MainParamsPage::EditNumDevEnter() {
    EditTextOnEnter = EditNumDev->text();
}

// When MayBecomeNumber, with StrToInt as its test, rejects the new text, the edit goes back to the
// text it had on focus.
void MainParamsPage::EditNumDevChange() {
    if (!MayBecomeNumber(EditNumDev->text(), [](const QString& t) { return bool(StrToInt(t)); }))
        EditNumDev->setText(EditTextOnEnter);
}

void MainParamsPage::EditNumDevExit() {
    // Leaving the edit with text StrToInt rejects puts "0" in it.
    if (!StrToInt(EditNumDev->text())) EditNumDev->setText(QStringLiteral("0"));
}

} // namespace tarvik
