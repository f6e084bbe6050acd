#include "indicatorpage.h"

#include "decode.h"
#include "devicetarget.h"
#include "displaylines.h"
#include "indicatorframes.h"
#include "listcombo.h"
#include "messages.h"
#include "modbuslink.h"
#include "quantitylimits.h"
#include "radiogroupbox.h"
#include "setpointedit.h"
#include "writeguard.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cfloat>
#include <cmath>

namespace tarvik {

namespace {

constexpr int ThreeWire = 0;

// The quantities the lines show when the window opens: Ua, Ia, Pa.
constexpr std::array<int, 3> InitialQuantities{0, 3, 9};

// The quantity on a line's list as the frames carry it: the low byte of the position, 255 for
// no selection.
quint8 parameterByte(int itemIndex) {
    return quint8(itemIndex);
}

} // namespace

IndicatorPage::IndicatorPage(ModbusLink& link, Messages& messages, QPushButton* read,
                             QPushButton* save, QWidget* parent)
    : QWidget(parent), BitBtnRead(read), BitBtnSave(save), link_(link), linkAlive_(&link),
      messages_(messages) {
    buildLines();
    connect(BitBtnRead, &QPushButton::clicked, this, &IndicatorPage::BitBtnReadClick);
    connect(BitBtnSave, &QPushButton::clicked, this, &IndicatorPage::BitBtnSaveClick);
    connectLink();
    watchValues();
}

void IndicatorPage::watchValues() {
    // The indicator answers frames of its own, whatever the logical number: what was read from
    // it stays its own until the line changes.
    guard_ = new WriteGuard(link_.device(), messages_, this, WriteGuard::Scope::Line);
    guard_->setQuestionLead(QStringLiteral("Записать в индикатор"));
    for (int row = 0; row < 3; ++row) {
        const Row& r = IndicatorRows[size_t(row)];
        guard_->watch(r.param, QStringLiteral("Строка %1").arg(row + 1));
        guard_->watch(r.upper, QStringLiteral("Строка %1: уставка превышения, %").arg(row + 1));
        guard_->watch(r.lower, QStringLiteral("Строка %1: уставка принижения, %").arg(row + 1));
    }
    guard_->watch(RGSchema, QStringLiteral("Схема подключения"));
    connect(&link_.device(), &DeviceTarget::lineChanged, this, &IndicatorPage::LineChanged);
}

QList<QWidget*> IndicatorPage::writtenControls() const {
    QList<QWidget*> controls;
    for (const Row& r : IndicatorRows)
        controls << r.param << r.upper << r.lower;
    controls << RGSchema;
    return controls;
}

void IndicatorPage::LineChanged() {
    // As when the window opened: the first quantities, the four-wire scheme, each line with the
    // defaults of its quantity.
    for (int row = 0; row < 3; ++row)
        IndicatorRows[size_t(row)].param->setItemIndex(InitialQuantities[size_t(row)]);
    SchemeClickRefills = false;
    RGSchema->setItemIndex(1);
    SchemeClickRefills = true;
    for (int row = 0; row < 3; ++row)
        ApplyIndicatorLimits(row, true);
    for (QWidget* c : writtenControls())
        guard_->markDefault(c);
}

IndicatorPage::~IndicatorPage() {
    // A reply that arrives after the page is gone must not reach it.
    if (linkAlive_) {
        linkAlive_->clearHandler(Request::IndicatorRead);
        linkAlive_->clearHandler(Request::IndicatorWrite);
    }
}

void IndicatorPage::buildLines() {
    auto* shown = new QGroupBox(QStringLiteral("Отображаемые параметры"), this);
    auto* names = new QGroupBox(QStringLiteral("Наименование"), shown);
    MakeLineColumn(shown)->addWidget(names);
    auto* nameColumn = MakeLineColumn(names);
    const SetpointGroup setpoints = MakeSetpointGroup(this);

    const QStringList items = IndicatorQuantityNames();
    for (int row = 0; row < 3; ++row) {
        const QString n = QString::number(row);
        Row& r = IndicatorRows[size_t(row)];
        r.param = new ListCombo(QStringLiteral("CBIndParamName0") + n, items, names);
        r.param->setFixedSize(340, DisplayLineHeight);
        r.param->setItemIndex(InitialQuantities[size_t(row)]);
        nameColumn->addWidget(r.param);
        connect(r.param, &ListCombo::changed, this, [this, row] { CBIndParamNameChange(row); });
        // Empty until the page is first shown, when each line gets its defaults.
        const auto [upper, lower] =
            AddSetpointLine(setpoints, QStringLiteral("TEUstMax0") + n,
                            QStringLiteral("TEUstMin0") + n, editTextOnEnter_);
        r.upper = upper;
        r.lower = lower;
        // Leaving one setpoint re-applies the limits of all three lines.
        for (SetpointEdit* edit : {upper, lower})
            connect(edit, &SetpointEdit::exited, this, [this] {
                for (int line = 0; line < 3; ++line)
                    ApplyIndicatorLimits(line, false);
            });
    }

    RGSchema = new RadioGroupBox(
        QStringLiteral("RGSchema"), QStringLiteral("Схема подключения"),
        {QStringLiteral("трехпроводная"), QStringLiteral("четырехпроводная")}, this);
    RGSchema->setItemIndex(1);
    RGSchema->setFixedWidth(220);
    connect(RGSchema, &RadioGroupBox::itemClicked, this, &IndicatorPage::RGSchemaClick);

    auto* top = new QHBoxLayout;
    top->addWidget(shown);
    top->addWidget(setpoints.box);
    top->addStretch();
    auto* page = new QVBoxLayout(this);
    page->addLayout(top);
    page->addWidget(RGSchema);
    page->addStretch();
}

void IndicatorPage::connectLink() {
    // The end of every exchange, whichever page asked: a complete reply (before its check) and
    // a time-out.
    connect(&link_, &ModbusLink::replyArrived, this, &IndicatorPage::ExchangeEnded);
    connect(&link_, &ModbusLink::replyTimedOut, this, &IndicatorPage::ExchangeEnded);
    // A frame of this page that the port refused never gets a reply or a time-out.
    connect(&link_, &ModbusLink::sendRefused, this, [this] {
        if (sending_) giveButtonsBack();
    });
    link_.setHandler(Request::IndicatorRead,
                     [page = QPointer<IndicatorPage>(this)](const Reply& r) {
                         if (page) page->ShowIndicatorSettings(r);
                     });
    link_.setHandler(Request::IndicatorWrite, [page = QPointer<IndicatorPage>(this)](const Reply&) {
        if (page) page->BitBtnSave->setEnabled(page->IndicatorSaveAllowed());
    });
}

void IndicatorPage::giveButtonsBack() {
    BitBtnRead->setEnabled(true);
    BitBtnSave->setEnabled(IndicatorSaveAllowed());
}

// ---------------------------------------------------------------- the two requests

void IndicatorPage::BitBtnReadClick() {
    BitBtnSave->setEnabled(false);
    BitBtnRead->setEnabled(false);
    link_.SetInquiryKind(Request::IndicatorRead);
    sending_ = true;
    link_.SendRawFrame(IndicatorReadRequest(), IndicatorReadReplyLength);
    sending_ = false;
}

bool IndicatorPage::setpointsReady() {
    // The indicator takes each setpoint as a single float fraction of the percent.
    static constexpr SetpointRange Fraction{-double(FLT_MAX) * 100, double(FLT_MAX) * 100, false};
    for (int row = 0; row < 3; ++row) {
        const Row& r = IndicatorRows[size_t(row)];
        for (const SetpointEdit* edit : {r.upper, r.lower}) {
            const Checked<double> setpoint = SetpointToWrite(row, edit, Fraction);
            if (setpoint.value) continue;
            messages_.plain(setpoint.refusal);
            return false;
        }
    }
    return true;
}

void IndicatorPage::BitBtnSaveClick() {
    // Everything is checked before anything is disabled or sent: a line that cannot be written
    // leaves both buttons as they are.
    if (!setpointsReady() || !guard_->mayWrite(writtenControls())) return;
    BitBtnSave->setEnabled(false);
    BitBtnRead->setEnabled(false);
    link_.SetInquiryKind(Request::IndicatorWrite);
    IndicatorSettings s;
    for (int row = 0; row < 3; ++row) {
        const Row& r = IndicatorRows[size_t(row)];
        IndicatorLine& line = s.lines[size_t(row)];
        line.parameter = parameterByte(r.param->itemIndex());
        line.upperPercent = TextToNumber(r.upper->text()).value_or(0);
        line.lowerPercent = TextToNumber(r.lower->text()).value_or(0);
    }
    s.scheme = quint8(RGSchema->itemIndex());
    sending_ = true;
    link_.SendRawFrame(IndicatorWriteRequest(s), IndicatorWriteReplyLength);
    sending_ = false;
}

void IndicatorPage::ShowIndicatorSettings(const Reply& reply) {
    const auto s = ParseIndicatorReply(reply.frame);
    if (!s) return; // not a read reply: nothing to show
    for (int row = 0; row < 3; ++row) {
        const Row& r = IndicatorRows[size_t(row)];
        const IndicatorLine& line = s->lines[size_t(row)];
        r.param->setItemIndex(line.parameter); // above the list: no selection
        // A value the indicator has no number for (not a number, infinite) is shown as nothing.
        r.upper->setText(std::isfinite(line.upperPercent) ? WholeNumberText(line.upperPercent)
                                                          : QString());
        r.lower->setText(std::isfinite(line.lowerPercent) ? WholeNumberText(line.lowerPercent)
                                                          : QString());
    }
    // The scheme read is shown without refilling the lines just read.
    SchemeClickRefills = false;
    RGSchema->setItemIndex(std::min<int>(s->scheme, RGSchema->itemCount() - 1));
    // As read; the limits and the three-wire rule below may still change some of them.
    guard_->markRead(writtenControls());
    BitBtnSave->setEnabled(IndicatorSaveAllowed());
    // Values read beyond the limits are corrected at once, and the three-wire rule applies.
    for (int row = 0; row < 3; ++row)
        ApplyIndicatorLimits(row, false);
    SchemeClickRefills = true;
}

// ---------------------------------------------------------------- lines and scheme

void IndicatorPage::CBIndParamNameChange(int row) {
    ApplyIndicatorLimits(row, true);
}

void IndicatorPage::RGSchemaClick() {
    if (!SchemeClickRefills) {
        SchemeClickRefills = true;
        return;
    }
    for (int row = 0; row < 3; ++row)
        ApplyIndicatorLimits(row, true);
}

bool IndicatorPage::xNoInfoInd(int row) {
    if (RGSchema->itemIndex() != ThreeWire) {
        BitBtnSave->setEnabled(true);
        return false;
    }
    const Row& r = IndicatorRows[size_t(row)];
    r.upper->clear();
    r.lower->clear();
    r.upper->setEnabled(false);
    r.lower->setEnabled(false);
    BitBtnSave->setEnabled(false);
    return true;
}

bool IndicatorPage::IndicatorSaveAllowed() const {
    if (RGSchema->itemIndex() != ThreeWire) return true;
    for (const Row& r : IndicatorRows) {
        const DisplayQuantity* q = DisplayQuantityAt(parameterByte(r.param->itemIndex()));
        if (q && q->blocksIndicatorSaveInThreeWire) return false;
    }
    return true;
}

void IndicatorPage::ApplyIndicatorLimits(int row, bool reset) {
    const Row& r = IndicatorRows[size_t(row)];
    r.upper->setEnabled(true);
    r.lower->setEnabled(true);
    BitBtnSave->setEnabled(IndicatorSaveAllowed());
    const DisplayQuantity* q = DisplayQuantityAt(r.param->itemIndex());
    if (!q) return;
    if (q->emptiedInThreeWire && xNoInfoInd(row)) return;
    ApplyLimitsToEdits(q->limits, reset, r.upper, r.lower);
    // The quantity's defaults are the program's, not the indicator's nor the user's.
    if (reset && guard_) {
        guard_->markDefault(r.upper);
        guard_->markDefault(r.lower);
    }
}

void IndicatorPage::ExchangeEnded() {
    BitBtnRead->setEnabled(true);
    // This runs after every exchange of every page. Only in the three-wire scheme do the lines
    // whose quantity needs the neutral lose their setpoints; what the user typed on the other
    // lines stays. In the four-wire scheme the lines' quantities are not even looked up.
    if (RGSchema->itemIndex() == ThreeWire) {
        for (int row = 0; row < 3; ++row) {
            const DisplayQuantity* q =
                DisplayQuantityAt(IndicatorRows[size_t(row)].param->itemIndex());
            if (q && q->emptiedInThreeWire) xNoInfoInd(row);
        }
    }
    BitBtnSave->setEnabled(IndicatorSaveAllowed());
}

} // namespace tarvik
