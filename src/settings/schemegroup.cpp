/*
 * Builds the scheme-and-ratio group and keeps its six controls in step with the program and the
 * device without firing the user's change handlers, because every program-side change runs under a
 * QSignalBlocker. The constructor creates the controls, hands them to the write guard, shows the
 * defaults and lays out the group. The other methods are called from outside to show device values
 * or defaults, snap the voltages, and tie the current method to the scheme.
 */
#include "schemegroup.h"

#include "decode.h"
#include "devicetarget.h"
#include "paramcodes.h"
#include "settingswidgets.h"
#include "writeguard.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace tarvik {

namespace {

// Cap on the primary voltage, applied by SnapVoltages before snapping.
constexpr float MaxPrimaryVoltage = 750000;
const QStringList NominalVoltages{"100",   "400",   "6000",   "10000",  "10500",
                                  "15750", "35000", "110000", "220000", "500000"};

QGroupBox* Box(const QString& caption, QWidget* parent) {
    auto* box = new QGroupBox(caption, parent);
    new QHBoxLayout(box);
    return box;
}

// "primary / secondary , unit" in one row.
QGroupBox* RatioBox(const QString& caption, QComboBox* primary, QComboBox* secondary,
                    const QString& unit, QWidget* parent) {
    QGroupBox* box = Box(caption, parent);
    // The cast holds because Box always gives its group a QHBoxLayout.
    auto* row = static_cast<QHBoxLayout*>(box->layout());
    primary->setParent(box);
    secondary->setParent(box);
    // Stretch 3 to 2: the primary box gets the wider share of the row.
    row->addWidget(primary, 3);
    row->addWidget(new QLabel(QStringLiteral("/"), box));
    row->addWidget(secondary, 2);
    row->addWidget(new QLabel(unit, box));
    return box;
}

// An editable box of values: what is typed is a value, not a new item, and no completion
// changes it behind the change handler's back.
void ValueBox(QComboBox* combo) {
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
}

QPushButton* ChainButton(const char* name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setMinimumWidth(110);
    return button;
}

} // namespace

void SchemeGroup::SetTextQuietly(QComboBox* combo, const QString& text) {
    // Only the combo's own signals are blocked; the textEdited connection on its line edit fires
    // for typing alone, so it stays silent here as well.
    const QSignalBlocker quiet(combo);
    combo->setEditText(text);
}

SchemeGroup::SchemeGroup(DeviceTarget& device, Messages& messages, QWidget* parent)
    : QGroupBox(parent), guard_(new WriteGuard(device, messages, this)) {
    setObjectName(QStringLiteral("GroupBoxNetSchKp"));
    ComboBoxSetSch = ListCombo("ComboBoxSetSch", {"трехпроводная", "четырехпроводная"}, this);
    ComboBoxCurrMeasure = ListCombo("ComboBoxCurrMeasure", CurrentMethodNames(), this);
    // The primary voltage list starts with an extra empty item after the nominal values;
    // FillNominalVoltages later rebuilds the list without it.
    ComboBoxMaxValU = ListCombo("ComboBoxMaxValU", NominalVoltages + QStringList{""}, this, true);
    ComboBoxMaxValU_ = ListCombo("ComboBoxMaxValU_", {"100"}, this, true);
    ComboBoxMaxValI = ListCombo("ComboBoxMaxValI",
                                {"1",    "5",    "50",   "60",   "75",   "100",  "150",  "200",
                                 "250",  "300",  "400",  "500",  "600",  "750",  "1000", "1500",
                                 "2000", "2500", "3000", "4000", "5000", "6000", "7500", "10000"},
                                this, true);
    ComboBoxMaxValI_ = ListCombo("ComboBoxMaxValI_", {"1", "5"}, this, true);
    for (QComboBox* c : {ComboBoxMaxValU, ComboBoxMaxValU_, ComboBoxMaxValI, ComboBoxMaxValI_})
        ValueBox(c);
    // Runs before the boxes are watched and before the buttons and layout exist; it needs only the
    // six combos and guard_.
    ShowDefaults();
    const struct {
        QComboBox* box;
        const char* name;
    } watched[] = {
        {ComboBoxSetSch, "Схема подключения"},
        {ComboBoxCurrMeasure, "Метод получения значения тока B"},
        {ComboBoxMaxValU, "Первичное напряжение, В"},
        {ComboBoxMaxValU_, "Вторичное напряжение, В"},
        {ComboBoxMaxValI, "Первичный ток, А"},
        {ComboBoxMaxValI_, "Вторичный ток, А"},
    };
    for (const auto& w : watched)
        guard_->watch(w.box, QString::fromUtf8(w.name));
    BitBtnReadSchKp = ChainButton("BitBtnReadSchKp", QStringLiteral("Прочитать  "), this);
    BitBtnSaveSchKp = ChainButton("BitBtnSaveSchKp", QStringLiteral("Записать  "), this);

    QGroupBox* scheme = Box(QStringLiteral("Схема подключения"), this);
    ComboBoxSetSch->setParent(scheme);
    scheme->layout()->addWidget(ComboBoxSetSch);
    QGroupBox* method = Box(QStringLiteral("Метод получения значения тока B"), this);
    ComboBoxCurrMeasure->setParent(method);
    method->layout()->addWidget(ComboBoxCurrMeasure);

    // Row 0: scheme, method, read button; row 1: voltage ratio, current ratio, save button.
    auto* grid = new QGridLayout(this);
    grid->addWidget(scheme, 0, 0);
    grid->addWidget(method, 0, 1);
    grid->addWidget(RatioBox(QStringLiteral("Коефф. преобразования напряжения"), ComboBoxMaxValU,
                             ComboBoxMaxValU_, QStringLiteral(", B"), this),
                    1, 0);
    grid->addWidget(RatioBox(QStringLiteral("Коефф. преобразования тока"), ComboBoxMaxValI,
                             ComboBoxMaxValI_, QStringLiteral(", A"), this),
                    1, 1);
    // The buttons stand in the group, so that locking the group locks them too.
    grid->addWidget(BitBtnReadSchKp, 0, 2, Qt::AlignBottom);
    grid->addWidget(BitBtnSaveSchKp, 1, 2, Qt::AlignBottom);
}

QList<QWidget*> SchemeGroup::savedControls() const {
    return {ComboBoxSetSch,   ComboBoxCurrMeasure, ComboBoxMaxValU,
            ComboBoxMaxValU_, ComboBoxMaxValI,     ComboBoxMaxValI_};
}

void SchemeGroup::ShowDefaults() {
    const QSignalBlocker quietScheme(ComboBoxSetSch);
    const QSignalBlocker quietMethod(ComboBoxCurrMeasure);
    ComboBoxSetSch->setCurrentIndex(0);      // "трехпроводная"
    ComboBoxCurrMeasure->setCurrentIndex(0); // "измерительный"
    // 100 / 100 V and 5 / 5 A, chosen from the lists as at the start.
    const struct {
        QComboBox* box;
        int item;
    } values[] = {
        {ComboBoxMaxValU, 0}, {ComboBoxMaxValU_, 0}, {ComboBoxMaxValI, 1}, {ComboBoxMaxValI_, 1}};
    for (const auto& v : values) {
        const QSignalBlocker quiet(v.box);
        v.box->setCurrentIndex(v.item);
        // setCurrentIndex does nothing when that item is already current, which would leave a
        // typed text in place; setting the edit text too makes the default show in every case.
        v.box->setEditText(v.box->itemText(v.item));
    }
    // Each saved control is then recorded with the guard as a default, not as a read value.
    for (QWidget* c : savedControls())
        guard_->markDefault(c);
}

quint16 SchemeGroup::SetSchemeFromDevice(quint16 scheme) {
    const QSignalBlocker quiet(ComboBoxSetSch); // the device's choice, not the user's
    // Zero selects four-wire and returns 0; any other value, such as 1 or 7, selects three-wire
    // and returns 1.
    ComboBoxSetSch->setCurrentIndex(scheme == 0 ? 1 : 0);
    return scheme == 0 ? 0 : 1;
}

bool SchemeGroup::threeWireSelected() const {
    return ComboBoxSetSch->currentIndex() == 0;
}

void SchemeGroup::ShowTransformerValues(const TransformerValues& v, double primaryFactor) {
    // With primaryFactor 1/1.3, a kept primary voltage of 13000 is shown as 10000; the secondary
    // values are never scaled.
    SetTextQuietly(ComboBoxMaxValU, FormatNumber(v.primaryU * primaryFactor, 0, false));
    SetTextQuietly(ComboBoxMaxValU_, FormatNumber(v.secondaryU, 0, false));
    SetTextQuietly(ComboBoxMaxValI, FormatNumber(v.primaryI * primaryFactor, 1, false));
    SetTextQuietly(ComboBoxMaxValI_, FormatNumber(v.secondaryI, 1, false));
}

void SchemeGroup::SnapVoltages() {
    // A typed 900000 is cut to 750000 before SnapToNominal; the secondary voltage has no cap.
    if (const auto u1 = TextToNumber(ComboBoxMaxValU->currentText()))
        SetTextQuietly(ComboBoxMaxValU, SnapToNominal(qMin(float(*u1), MaxPrimaryVoltage)));
    if (const auto u2 = TextToNumber(ComboBoxMaxValU_->currentText()))
        SetTextQuietly(ComboBoxMaxValU_, SnapToNominal(float(*u2)));
}

void SchemeGroup::UpdateCurrentMethod() {
    // Index -1, no selection, also counts as four-wire, so the method is reset and disabled then
    // too.
    const bool fourWire = ComboBoxSetSch->currentIndex() != 0;
    if (fourWire) {
        const QSignalBlocker quiet(ComboBoxCurrMeasure);
        ComboBoxCurrMeasure->setCurrentIndex(0); // "измерительный"
    }
    ComboBoxCurrMeasure->setEnabled(!fourWire);
}

void SchemeGroup::setControlsEnabled(bool on) {
    // Disabling the group box disables every child, both buttons included.
    setEnabled(on);
}

void SchemeGroup::FillNominalVoltages() {
    const QSignalBlocker quiet(ComboBoxMaxValU);
    const QString shown = ComboBoxMaxValU->currentText();
    // clear() also empties the edit text, hence the copy taken above.
    ComboBoxMaxValU->clear();
    ComboBoxMaxValU->addItems(NominalVoltages);
    // addItems on the empty list makes the first nominal voltage current; index -1 undoes that
    // before the saved text is put back.
    ComboBoxMaxValU->setCurrentIndex(-1);
    ComboBoxMaxValU->setEditText(shown);
}

} // namespace tarvik
