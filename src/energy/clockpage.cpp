#include "clockpage.h"

#include "convert.h"
#include "decode.h"
#include "devicetarget.h"
#include "messages.h"
#include "modbuslink.h"
#include "paramcodes.h"
#include "radiogroupbox.h"
#include "writeguard.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLocale>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <tuple>
#include <utility>

namespace tarvik {

namespace {

QLabel* CentredText(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    label->setMinimumWidth(
        label->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000 00:00:00")) + 16);
    return label;
}

QPushButton* Button(const QString& caption, const char* name, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setMinimumWidth(90);
    return b;
}

// "Запись" and "Чтение" side by side at the foot of a group.
std::pair<QPushButton*, QPushButton*> WriteReadButtons(const char* writeName, const char* readName,
                                                       QBoxLayout* column, QWidget* box) {
    auto* buttons = new QHBoxLayout;
    QPushButton* write = Button(QStringLiteral("Запись"), writeName, box);
    QPushButton* read = Button(QStringLiteral("Чтение"), readName, box);
    buttons->addWidget(write);
    buttons->addWidget(read);
    column->addLayout(buttons);
    return {write, read};
}

} // namespace

const QStringList& ClockPage::PulseModes() {
    return PulseModeNames();
}

ClockPage::ClockPage(ModbusLink& link, Messages& messages, QWidget* parent)
    : QWidget(parent), link_(link), linkAlive_(&link), messages_(messages),
      timerClock_(this, 1000, true), now_([] { return QDateTime::currentDateTime(); }) {
    timerClock_.setObjectName(QStringLiteral("TimerClock"));

    auto* row = new QHBoxLayout(this);
    row->addWidget(buildClockGroup());
    row->addWidget(buildPulseGroup(), 0, Qt::AlignTop);
    row->addStretch(1);

    connect(&timerClock_, &Timer::timeout, this, &ClockPage::TimerClockTimer);
    connectLink();
    watchValues();
    link_.setHandler(Request::ClockRead, [page = QPointer<ClockPage>(this)](const Reply& reply) {
        if (page) page->ShowDeviceTime(reply.data());
    });
    link_.setHandler(Request::PulseModeRead,
                     [page = QPointer<ClockPage>(this)](const Reply& reply) {
                         if (page) page->ShowPulseMode(reply.data());
                     });
    for (Request write : {Request::ClockWrite, Request::PulseModeWrite})
        link_.setHandler(write, [page = QPointer<ClockPage>(this)](const Reply&) {
            if (page) page->messages_.information(QStringLiteral("Информация записана "));
        });
}

ClockPage::~ClockPage() {
    if (!linkAlive_) return;
    for (Request kind :
         {Request::ClockRead, Request::PulseModeRead, Request::ClockWrite, Request::PulseModeWrite})
        linkAlive_->clearHandler(kind);
}

// An hour, minute or second. The spin box itself says nothing while its text is not a number
// (empty, for one): its editor does, and the page reaches it here.
class ClockSpin : public QSpinBox {
public:
    using QSpinBox::lineEdit;
    using QSpinBox::QSpinBox;
};

ClockSpin* ClockPage::makeSpin(const char* name, int maximum, void (ClockPage::*changed)()) {
    auto* spin = new ClockSpin(this);
    spin->setObjectName(QLatin1String(name));
    spin->setRange(0, maximum);
    spin->setSingleStep(1);
    spin->setValue(0);
    spin->setMinimumWidth(64);
    QLineEdit* edit = spin->lineEdit();
    connect(edit, &QLineEdit::textChanged, this, changed);
    // A click on the arrows or into the text stops the following of the PC clock.
    spin->installEventFilter(this);
    edit->installEventFilter(this);
    return spin;
}

QWidget* ClockPage::buildClockGroup() {
    auto* box = new QGroupBox(QStringLiteral("Дата и время"), this);
    auto* column = new QVBoxLayout(box);

    calendar_ = new QCalendarWidget(box);
    calendar_->setObjectName(QStringLiteral("sMonthCalendar"));
    // Month and day names in Russian like the rest of the page, whatever the system language;
    // the week starts on Monday.
    calendar_->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    calendar_->setFirstDayOfWeek(Qt::Monday);
    calendar_->setSelectedDate(now_().date());
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar_->setFixedSize(calendar_->sizeHint().expandedTo(QSize(280, 180)));
    connect(calendar_, &QCalendarWidget::clicked, this, &ClockPage::sMonthCalendarChange);
    connect(calendar_, &QCalendarWidget::activated, this, &ClockPage::sMonthCalendarChange);
    column->addWidget(calendar_, 0, Qt::AlignHCenter);

    hour_ = makeSpin("sSpinEditHour", 23, &ClockPage::sSpinEditHourChange);
    minute_ = makeSpin("sSpinEditMin", 59, &ClockPage::sSpinEditMinChange);
    second_ = makeSpin("sSpinEditSek", 59, &ClockPage::sSpinEditSekChange);
    auto* spins = new QGridLayout;
    const struct {
        QSpinBox* spin;
        const char* caption;
    } parts[] = {{hour_, "часов"}, {minute_, "минут"}, {second_, "секунд"}};
    for (int i = 0; i < 3; ++i) {
        spins->addWidget(parts[i].spin, 0, i);
        spins->addWidget(new QLabel(QString::fromUtf8(parts[i].caption), box), 1, i,
                         Qt::AlignHCenter);
    }
    column->addLayout(spins);

    followPc_ = new QCheckBox(QStringLiteral("Текущее время"), box);
    followPc_->setObjectName(QStringLiteral("sCheckSaveCurrTime"));
    column->addWidget(followPc_);

    std::tie(writeTime_, readTime_) =
        WriteReadButtons("sBitBtnWriteTime", "sBitBtnReadTime", column, box);

    auto* texts = new QGridLayout;
    deviceTime_ = CentredText("sLabelTimeRW", box);
    pcTime_ = CentredText("sLabelCurrTime", box);
    difference_ = CentredText("sLabelDifTime", box);
    texts->addWidget(deviceTime_, 0, 0, 1, 2);
    texts->addWidget(new QLabel(QStringLiteral("Текущее время:"), box), 1, 0);
    texts->addWidget(pcTime_, 1, 1);
    texts->addWidget(new QLabel(QStringLiteral("Разница:"), box), 2, 0);
    texts->addWidget(difference_, 2, 1);
    column->addLayout(texts);
    column->addStretch(1);

    connect(writeTime_, &QPushButton::clicked, this, &ClockPage::sBitBtnWriteTimeClick);
    connect(readTime_, &QPushButton::clicked, this, &ClockPage::sBitBtnReadTimeClick);
    return box;
}

QWidget* ClockPage::buildPulseGroup() {
    auto* box = new QGroupBox(QStringLiteral("Импульсный выход"), this);
    auto* column = new QVBoxLayout(box);
    pulseModes_ =
        new RadioGroupBox(QStringLiteral("RGImpuls"), QStringLiteral("Режимы"), PulseModes(), box);
    pulseModes_->setItemIndex(0);
    column->addWidget(pulseModes_);
    std::tie(savePulse_, readPulse_) =
        WriteReadButtons("sBitBtnSaveImpuls", "sBitBtnReadImpuls", column, box);

    connect(savePulse_, &QPushButton::clicked, this, &ClockPage::sBitBtnSaveImpulsClick);
    connect(readPulse_, &QPushButton::clicked, this, &ClockPage::sBitBtnReadImpulsClick);
    // A mode the device reported outside the list selects nothing, and nothing is written until
    // the user picks one.
    connect(pulseModes_, &RadioGroupBox::itemClicked, savePulse_,
            [this] { savePulse_->setEnabled(pulseModes_->itemIndex() >= 0); });
    return box;
}

void ClockPage::connectLink() {
    // The write buttons wait for the reply, whatever it is, or for the end of the wait: a
    // second press meanwhile would send the write again.
    for (auto waitOver : {&ModbusLink::replyArrived, &ModbusLink::replyTimedOut})
        connect(&link_, waitOver, this, [this] {
            writeTime_->setEnabled(true);
            savePulse_->setEnabled(pulseModes_->itemIndex() >= 0);
        });
    // A read of the clock that got no answer, a damaged one or a refusal leaves no device time
    // to show: the one shown before is not the device's now.
    for (auto failed : {&ModbusLink::replyTimedOut, &ModbusLink::replyDamaged})
        connect(&link_, failed, this, [this] {
            if (link_.inquiryKind() == Request::ClockRead) clearDeviceTime();
        });
    connect(&link_, &ModbusLink::deviceException, this, [this] {
        if (link_.inquiryKind() == Request::ClockRead) clearDeviceTime();
    });
}

void ClockPage::clearDeviceTime() {
    for (QLabel* l : {deviceTime_, pcTime_, difference_})
        l->clear();
}

void ClockPage::watchValues() {
    guard_ = new WriteGuard(link_.device(), messages_, this);
    // The date and the time are one value to the device: one line of the question. The user
    // sets it by hand (the calendar, the spin edits) or by following the PC clock; the program
    // puts its start values or the time read, which has moved on by the time it is written.
    QWidget* clock = calendar_->parentWidget();
    guard_->watch(clock, QStringLiteral("Дата и время"), [this] { return timeToWrite(); });
    connect(followPc_, &QCheckBox::clicked, this, [this, clock](bool on) {
        if (on) guard_->userChanged(clock);
    });
    // Typed or stepped from the keyboard: the control has the focus.
    const auto byUser = [this, clock](QWidget* control) {
        const QWidget* focus = QApplication::focusWidget();
        if (focus && (focus == control || control->isAncestorOf(focus))) guard_->userChanged(clock);
    };
    for (QSpinBox* spin : {hour_, minute_, second_})
        connect(spin, &QSpinBox::valueChanged, this, [byUser, spin] { byUser(spin); });
    connect(calendar_, &QCalendarWidget::selectionChanged, this,
            [byUser, this] { byUser(calendar_); });
    guard_->watch(pulseModes_, QStringLiteral("Режим импульсного выхода"));
    connect(&link_.device(), &DeviceTarget::changed, this, &ClockPage::DeviceChanged);
}

QString ClockPage::timeToWrite() const {
    return QStringLiteral("%1 %2:%3:%4")
        .arg(calendar_->selectedDate().toString(QStringLiteral("dd.MM.yyyy")))
        .arg(hour_->value(), 2, 10, QLatin1Char('0'))
        .arg(minute_->value(), 2, 10, QLatin1Char('0'))
        .arg(second_->value(), 2, 10, QLatin1Char('0'));
}

void ClockPage::DeviceChanged() {
    clearDeviceTime();
    pulseModes_->setItemIndex(0); // as at the start
    guard_->markDefault(pulseModes_);
    savePulse_->setEnabled(true);
}

bool ClockPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) sMonthCalendarChange();
    return QWidget::eventFilter(watched, event);
}

std::optional<quint16> ClockPage::slaveAddress() {
    const auto value = StrToIntOrReport(address_ ? address_() : QString(), messages_);
    if (!value) return std::nullopt;
    return quint16(*value);
}

// ---------------------------------------------------------------- following the PC clock

void ClockPage::TimerClockTimer() {
    if (!followPc_->isChecked()) return;
    const QDateTime now = now_();
    calendar_->setSelectedDate(now.date());
    second_->setValue(now.time().second());
    minute_->setValue(now.time().minute());
    hour_->setValue(now.time().hour());
}

void ClockPage::sMonthCalendarChange() {
    followPc_->setChecked(false);
    guard_->userChanged(calendar_->parentWidget());
}

void ClockPage::zeroWhenEmpty(ClockSpin* spin) {
    if (!spin->cleanText().isEmpty()) return;
    // The value may still be the one the text had before it was emptied.
    spin->setValue(0);
    if (spin->lineEdit()->text().isEmpty()) spin->lineEdit()->setText(QStringLiteral("0"));
}

void ClockPage::sSpinEditHourChange() {
    zeroWhenEmpty(hour_);
}

void ClockPage::sSpinEditMinChange() {
    zeroWhenEmpty(minute_);
}

void ClockPage::sSpinEditSekChange() {
    zeroWhenEmpty(second_);
}

// ---------------------------------------------------------------- clock

void ClockPage::sBitBtnReadTimeClick() {
    // From now on the spin edits show the device's time, not the PC's.
    followPc_->setChecked(false);
    const auto address = slaveAddress();
    if (!address) return;
    link_.SendInquiry(
        Read03Inquiry(*address, ClockFirstRegister, ClockReadCount, Request::ClockRead));
}

void ClockPage::ShowDeviceTime(QByteArrayView data) {
    const QDateTime pc = now_();
    pcTime_->setText(PcTimeText(pc));
    const DeviceTime t = DeviceTimeFromRegisters(data);
    deviceTime_->setText(DeviceTimeText(t, QStringLiteral(" ")));
    hour_->setValue(t[2]);
    minute_->setValue(t[1]);
    second_->setValue(t[0]);
    difference_->setText(TimeDifferenceText(pc, DeviceDateTime(t)));
    // What the device held then; written back later, it would set the clock back.
    QWidget* clock = calendar_->parentWidget();
    guard_->markRead({clock});
    guard_->markDefault(clock);
}

void ClockPage::sBitBtnWriteTimeClick() {
    int parts[3] = {};
    const QSpinBox* spins[3] = {second_, minute_, hour_};
    for (int i = 0; i < 3; ++i) {
        const auto value = StrToInt(spins[i]->cleanText());
        if (!value) {
            messages_.error(NotAnIntegerMessage(spins[i]->cleanText()));
            return;
        }
        parts[i] = *value;
    }
    if (!guard_->mayWrite({calendar_->parentWidget()})) return;
    const auto values = ClockWriteValues(calendar_->selectedDate(), parts[2], parts[1], parts[0]);

    InquiryRecord r;
    r.StartRegister = ClockFirstRegister;
    r.RegisterCount = ClockWriteCount;
    r.Words = values.data();
    r.Kind = Request::ClockWrite;
    // Enabled again by the reply or the end of the wait; a frame that never went out has
    // neither.
    writeTime_->setEnabled(false);
    if (link_.SendInquiryWrite16(r) != SendOutcome::Sent) writeTime_->setEnabled(true);
}

// ---------------------------------------------------------------- pulse output

void ClockPage::sBitBtnReadImpulsClick() {
    const auto address = slaveAddress();
    if (!address) return;
    link_.SendInquiry(Read03Inquiry(*address, PulseModeRegister, 1, Request::PulseModeRead));
}

void ClockPage::ShowPulseMode(QByteArrayView data) {
    pulseModes_->setItemIndex(GetRegister(data, 0));
    guard_->markRead({pulseModes_});
}

void ClockPage::sBitBtnSaveImpulsClick() {
    const int mode = pulseModes_->itemIndex();
    if (mode < 0) return;
    const auto address = slaveAddress();
    if (!address || !guard_->mayWrite({pulseModes_})) return;
    InquiryRecord r;
    r.Address = *address;
    r.StartRegister = PulseModeRegister;
    r.Value16 = quint16(mode);
    r.Kind = Request::PulseModeWrite;
    savePulse_->setEnabled(false);
    if (link_.SendInquiryWrite06(r) != SendOutcome::Sent) savePulse_->setEnabled(true);
}

} // namespace tarvik
