#include "indicationpage.h"

#include "decode.h"
#include "settingswidgets.h"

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

const char* const QuantityCombos[3] = {"ComboBoxIndParam0", "ComboBoxIndParam1",
                                       "ComboBoxIndParam2"};
// Upper and lower setpoint of each line, in the order of the setpoint registers.
const char* const SetpointEdits[6] = {"ITEUstMax00", "ITEUstMin00", "ITEUstMax01",
                                      "ITEUstMin01", "ITEUstMax02", "ITEUstMin02"};

} // namespace

const QStringList& IndicationPage::QuantityNames() {
    static const QStringList names{
        "Напряжение  Ua",
        "Напряжение  Ub",
        "Напряжение  Uc",
        "Ток  Ia",
        "Ток  Ib",
        "Ток  Ic",
        "Напряжение линейное  Uab",
        "Напряжение линейное  Ubc",
        "Напряжение линейное  Uca",
        "Мощность активная  Pa",
        "Мощность активная  Pb",
        "Мощность активная  Pc",
        "Мощность реактивная  Qa",
        "Мощность реактивная  Qb",
        "Мощность реактивная  Qc",
        "Мощность полная  Sa",
        "Мощность полная  Sb",
        "Мощность полная  Sc",
        "Коэффициент мощности  Kpa",
        "Коэффициент мощности  Kpb",
        "Коэффициент мощности  Kpc",
        "Мощность активная суммарная  P",
        "Мощность реактивная суммарная  Q",
        "Мощность полная суммарная  S",
        "Коэффициент мощности сумм.  Kp",
        "Частота  F",
        "Напряжение среднее  Uф ср",
        "Ток средний  I ср",
        "Напряжение линейное среднее Uл ср",
        "Напряжение нулевой последовательности Uo",
        "Ток нулевой последовательности Io",
    };
    return names;
}

IndicationPage::IndicationPage(QWidget* parent) : QWidget(parent) {
    IBitBtnMainParam = ReadButton("IBitBtnMainParam", this);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->addWidget(buildBrightness(), 0, 0, Qt::AlignLeft);
    grid->addWidget(buildQuantities(), 1, 0);
    grid->addWidget(buildSetpoints(), 1, 1);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(2, 1);
    grid->addWidget(IBitBtnMainParam, 3, 0, Qt::AlignLeft | Qt::AlignBottom);
}

QGroupBox* IndicationPage::buildBrightness() {
    auto* box = new QGroupBox(QStringLiteral("Яркость"), this);
    ComboBoxBrightness =
        ListCombo("ComboBoxBrightness", {"максимальная", "средняя", "низкая"}, box);
    ComboBoxBrightness->setCurrentIndex(-1);
    ComboBoxBrightness->setMinimumWidth(160);
    auto* row = new QHBoxLayout(box);
    row->addWidget(ComboBoxBrightness);
    return box;
}

QGroupBox* IndicationPage::buildQuantities() {
    auto* box = new QGroupBox(QStringLiteral("Отображаемые параметры"), this);
    auto* names = new QGroupBox(QStringLiteral("Наименование"), box);
    auto* grid = new QGridLayout(names);
    for (int line = 0; line < 3; ++line) {
        quantity_[line] = ListCombo(QuantityCombos[line], QuantityNames(), names, true);
        quantity_[line]->setMinimumWidth(300);
        grid->addWidget(new QLabel(QStringLiteral("Строка %1").arg(line + 1), names), line, 0);
        grid->addWidget(quantity_[line], line, 1);
    }
    auto* column = new QVBoxLayout(box);
    column->addWidget(names);
    return box;
}

QGroupBox* IndicationPage::buildSetpoints() {
    auto* box = new QGroupBox(QStringLiteral("Уставки"), this);
    auto* row = new QHBoxLayout(box);
    const char* const captions[2] = {"превышения", "принижения"};
    for (int side = 0; side < 2; ++side) {
        auto* inner = new QGroupBox(QString::fromUtf8(captions[side]), box);
        auto* grid = new QGridLayout(inner);
        for (int line = 0; line < 3; ++line) {
            QLineEdit*& edit = setpoint_[std::size_t(line * 2 + side)];
            edit = NamedEdit(SetpointEdits[line * 2 + side], 60, inner);
            grid->addWidget(edit, line, 0);
            grid->addWidget(new QLabel(QStringLiteral("%"), inner), line, 1);
        }
        row->addWidget(inner);
    }
    return box;
}

void IndicationPage::ClearDisplays() {
    for (QComboBox* c : quantity_)
        c->setCurrentIndex(-1);
    for (QLineEdit* e : setpoint_)
        e->clear();
    ComboBoxBrightness->setCurrentIndex(-1);
}

void IndicationPage::SelectBrightness(quint16 index) {
    ComboBoxBrightness->setCurrentIndex(index); // beyond the list: no selection
}

void IndicationPage::DecodeIndParams(QByteArrayView block) {
    for (int line = 0; line < 3; ++line)
        quantity_[line]->setCurrentIndex(GetRegister(block, quint16(line)));
}

void IndicationPage::DecodeSetpoints(QByteArrayView block) {
    for (std::size_t k = 0; k < setpoint_.size(); ++k)
        setpoint_[k]->setText(QString::number(qint16(GetRegister(block, quint16(k)))));
}

} // namespace tarvik
