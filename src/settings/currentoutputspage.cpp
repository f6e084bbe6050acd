/*
 * Builds the current-output calibration sub-page: a hardware-variant selector with its write
 * button, a radio group of calibration points, three output boxes and a bottom panel with start,
 * status lamp and store. Each output box has a measured-value field, its enter button and three
 * trim spin buttons. The constructor makes every widget before wiring clicks, the variant's write
 * guard and the reply handlers, because the handlers in the logic file use those controls
 * directly. The settle timer's timeout runs settled(), which ends the device's pause after a write
 * and replays the clicks held meanwhile. The page starts idle, with the calibration controls off.
 */
#include "currentoutputspage.h"

#include "currentoutputs.h"
#include "decimalspinedit.h"
#include "decode.h"
#include "devicetarget.h"
#include "lamp.h"
#include "radiogroupbox.h"
#include "sequencer.h"
#include "settingswidgets.h"
#include "spinbutton.h"
#include "writeguard.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <bit>

namespace tarvik {

namespace {

const QString CaptionStart = QStringLiteral("   Старт");
constexpr int TrimPosition = 50;

// Object names carry the 1-based output number: output 0 with "sDecimalSpinEditCurr" gives
// "sDecimalSpinEditCurr1".
QString Numbered(const char* name, int output) {
    return QLatin1String(name) + QString::number(output + 1);
}

} // namespace

CurrentOutputsPage::CurrentOutputsPage(const SettingsContext& context, QWidget* parent)
    : QWidget(parent), context_(context), handlers_(context.link), settle_(this, SettleMs) {
    settle_.setObjectName(QStringLiteral("CurrentOutputsSettle"));
    auto* top = new QHBoxLayout;
    top->addWidget(buildVariantGroup());
    top->addWidget(buildPointGroup());
    top->addStretch(1);
    auto* outputs = new QHBoxLayout;
    // Each output box gets stretch 1, so the three share the width equally.
    for (int output = 0; output < 3; ++output)
        outputs->addWidget(buildOutput(output), 1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->addLayout(top);
    column->addLayout(outputs);
    column->addStretch(1);
    column->addWidget(buildPanel());

    // Must follow the builders: it connects to widgets they create. watchVariant creates
    // variantGuard_, which StartReply and the variant's write button rely on.
    connectControls();
    connectWrites();
    watchVariant();
    // Each reply kind goes to its handler; the range reply is passed nothing because RangeReply
    // reads the point back from CurrentRangeStep.
    handlers_.set(Request::CurrentOutputsStart, [this](const Reply& r) { StartReply(r); });
    handlers_.set(Request::CurrentOutputsWrite, [this](const Reply& r) { CurrentWriteReply(r); });
    handlers_.set(Request::CurrentRange, [this](const Reply&) { RangeReply(); });
    handlers_.set(Request::MeasuredCurrentWrite, [this](const Reply& r) { MeasuredReply(r); });
    connect(&settle_, &Timer::timeout, this, &CurrentOutputsPage::settled);

    // Idle state: trims, measured fields, point group and store are off, while the variant combo
    // and its write button are usable.
    EnableCurrentOutputControls(false); // idle
}

QWidget* CurrentOutputsPage::buildVariantGroup() {
    auto* box = new QGroupBox(QStringLiteral("Аппаратная реализация"), this);
    sComboBoxSelHwCurr =
        ListCombo("sComboBoxSelHwCurr", {"-5mA     0mA     +5mA", " 4mA   12mA   +20mA"}, box);
    // No variant is shown until the start reply sets it from the device's register.
    sComboBoxSelHwCurr->setCurrentIndex(-1);
    sComboBoxSelHwCurr->setMinimumWidth(180);
    sBitBtnSaveSelHwCurr = WriteButton("sBitBtnSaveSelHwCurr", box);
    auto* row = new QHBoxLayout(box);
    row->addWidget(sComboBoxSelHwCurr);
    row->addWidget(sBitBtnSaveSelHwCurr);
    return box;
}

RadioGroupBox* CurrentOutputsPage::buildPointGroup() {
    sRadioGroupHwCurr =
        new RadioGroupBox(QStringLiteral("sRadioGroupHwCurr"), QStringLiteral("Пределы"),
                          {QStringLiteral("Верхний предел"), QStringLiteral("Средний предел"),
                           QStringLiteral("Нижний предел")},
                          this);
    // The middle point is preselected; a start at it puts the device in calibration mode 2 (point
    // + 1).
    sRadioGroupHwCurr->setItemIndex(MiddlePoint);
    return sRadioGroupHwCurr;
}

QGroupBox* CurrentOutputsPage::buildOutput(int output) {
    auto* box = new QGroupBox(QStringLiteral("Токовый выход %1").arg(output + 1), this);
    auto* value = new QGroupBox(QStringLiteral("Измеренное значение"), box);
    measured_[output] =
        new DecimalSpinEdit(qPrintable(Numbered("sDecimalSpinEditCurr", output)), value);
    measured_[output]->setFixedWidth(96);
    enter_[output] = new QPushButton(QStringLiteral("Ввод"), value);
    enter_[output]->setObjectName(Numbered("sBitBtnEnterCurr", output));
    enter_[output]->setFixedWidth(52);
    auto* valueRow = new QHBoxLayout(value);
    valueRow->addWidget(measured_[output]);
    valueRow->addWidget(enter_[output]);

    auto* trims = new QGridLayout;
    // Binds each trim size to its name prefix, caption and the member array it fills, so one loop
    // makes all three spin buttons of an output.
    const struct {
        const char* name;
        const char* label;
        std::array<SpinButton*, 3>& controls;
    } sizes[] = {{"sUpDownCurr", "x 1", one_},
                 {"sUpDownFast", "x 10", ten_},
                 {"sUpDownSFast", "x 100", hundred_}};
    for (int i = 0; i < 3; ++i) {
        // For output 1 and the ten-step size this yields "sUpDownFast2".
        auto* spin = new SpinButton(qPrintable(Numbered(sizes[i].name, output)), 30, box, 20);
        // The middle position 50, the same one TrimCurrentOutput returns a button to after each
        // trim.
        spin->setPosition(TrimPosition);
        sizes[i].controls[output] = spin;
        trims->addWidget(new QLabel(QString::fromUtf8(sizes[i].label), box), 0, i,
                         Qt::AlignHCenter);
        trims->addWidget(spin, 1, i, Qt::AlignHCenter);
    }
    // The Tag is the output index. The enter handler uses it to pick the measured field and
    // register (output 2 at point 1 writes 1920 + 12 + 8 = 1940). The trims use it to pick the
    // trim value.
    for (QWidget* w :
         {static_cast<QWidget*>(enter_[output]), static_cast<QWidget*>(one_[output]),
          static_cast<QWidget*>(ten_[output]), static_cast<QWidget*>(hundred_[output])})
        w->setProperty("Tag", output);

    auto* column = new QVBoxLayout(box);
    column->addWidget(value);
    column->addLayout(trims);
    return box;
}

QWidget* CurrentOutputsPage::buildPanel() {
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("PanelCurrentOutputs"));
    panel->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    sBitBtnSetCurr = new QPushButton(CaptionStart, panel);
    sBitBtnSetCurr->setObjectName(QStringLiteral("sBitBtnSetCurr"));
    sBitBtnSetCurr->setMinimumWidth(100);
    ApdStatusLight2 = new Lamp(panel);
    ApdStatusLight2->setObjectName(QStringLiteral("ApdStatusLight2"));
    // The light keeps its place whether it is shown or not, so the row does not jump.
    QSizePolicy keep = ApdStatusLight2->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    ApdStatusLight2->setSizePolicy(keep);
    BitBtnSeveHwCurrInfo = new QPushButton(panel);
    BitBtnSeveHwCurrInfo->setObjectName(QStringLiteral("BitBtnSeveHwCurrInfo"));
    // The store button shows only the standard save icon, without a caption.
    BitBtnSeveHwCurrInfo->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    BitBtnSeveHwCurrInfo->setMinimumWidth(60);

    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(8, 4, 8, 4);
    row->addWidget(new QLabel(QStringLiteral("Установить связь:"), panel));
    row->addWidget(sBitBtnSetCurr);
    row->addWidget(ApdStatusLight2);
    row->addSpacing(40);
    row->addWidget(new QLabel(QStringLiteral("Сохранить изменения:"), panel));
    row->addWidget(BitBtnSeveHwCurrInfo);
    row->addStretch(1);
    return panel;
}

void CurrentOutputsPage::connectControls() {
    connect(sBitBtnSetCurr, &QPushButton::clicked, this, &CurrentOutputsPage::sBitBtnSetCurrClick);
    connect(BitBtnSeveHwCurrInfo, &QPushButton::clicked, this,
            &CurrentOutputsPage::BitBtnSeveHwCurrInfoClick);
    connect(sBitBtnSaveSelHwCurr, &QPushButton::clicked, this,
            &CurrentOutputsPage::sBitBtnSaveSelHwCurrClick);
    connect(sRadioGroupHwCurr, &RadioGroupBox::itemClicked, this,
            &CurrentOutputsPage::sRadioGroupHwCurrClick);
    for (int output = 0; output < 3; ++output) {
        QPushButton* enter = enter_[output];
        // The button is captured by value, so the shared handler learns which output's Tag to
        // read.
        connect(enter, &QPushButton::clicked, this,
                [this, enter] { sBitBtnEnterCurr1Click(enter); });
        // Maps each size's spin button to its member handler; the lambdas below call it through
        // the member pointer with the button and the direction.
        const struct {
            SpinButton* control;
            void (CurrentOutputsPage::*handler)(SpinButton*, bool);
        } trims[] = {{one_[output], &CurrentOutputsPage::sUpDownCurr1Click},
                     {ten_[output], &CurrentOutputsPage::sUpDownFast2Click},
                     {hundred_[output], &CurrentOutputsPage::sUpDownSFast2Click}};
        for (const auto& t : trims) {
            SpinButton* control = t.control;
            const auto handler = t.handler;
            // Up passes true, which the trim turns into register 642; down passes false, giving
            // 643.
            connect(control, &SpinButton::upClicked, this,
                    [this, control, handler] { (this->*handler)(control, true); });
            connect(control, &SpinButton::downClicked, this,
                    [this, control, handler] { (this->*handler)(control, false); });
        }
    }
}

void CurrentOutputsPage::watchVariant() {
    // Parented to the page, so it lives as long as the page; watch names the combo in the guard's
    // messages.
    variantGuard_ = new WriteGuard(context_.link.device(), context_.messages, this);
    variantGuard_->watch(sComboBoxSelHwCurr, QStringLiteral("Вариант токовых выходов"));
    // A value shown for one device does not hold for another, so the combo is cleared until the
    // next start reply reads it.
    connect(&context_.link.device(), &DeviceTarget::changed, this,
            [this] { sComboBoxSelHwCurr->setCurrentIndex(-1); });
}

} // namespace tarvik
