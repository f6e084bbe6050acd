#include "measurepage.h"

#include "convert.h"
#include "devicetarget.h"
#include "flatbackdrop.h"
#include "lamp.h"
#include "linkcontrols.h"
#include "messages.h"
#include "modbuslink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <bit>
#include <utility>

namespace tarvik {

namespace {

const QString CaptionRead = QStringLiteral("     Читать");
const QString CaptionStop = QStringLiteral("     Стoп"); // the o is a Latin letter

constexpr int MaxPollingPeriodMs = 60000;

// The nine group boxes of the value grid, row by row.
const char* const GroupTitles[9] = {
    "Напряжение",
    "Напряжение линейное",
    "Ток",
    "Мощность активная",
    "Мощность реактивная",
    "Мощность полная",
    "Коэффициент мощности",
    "Частота",
    "Значения нулевой",
};
// The zero-sequence box has a second caption line; a group box title has room for one, so the
// second line stands at the top inside the box.
constexpr int ZeroSequenceGroup = 8;
const char* const ZeroSequenceSecondLine = "последовательности";

// A statistics text. Its size is fixed: the texts change at every request and reply, and a
// label whose size may follow its text makes every change a layout pass of the whole page; it
// paints its own backdrop, so that a change repaints the label alone.
QLabel* SunkenText(const QString& name, QWidget* parent) {
    auto* label = new OnFlatBackdrop<QLabel>(parent);
    label->setObjectName(name);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    const QFontMetrics fm = label->fontMetrics();
    label->setFixedSize(fm.horizontalAdvance(QStringLiteral("59c 999mc")) + 10, fm.height() + 6);
    return label;
}

// A magnifying glass for the bus scan's button.
QIcon MagnifierIcon(const QColor& colour) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 3.5));
    p.drawEllipse(QRectF(4, 4, 16, 16));
    p.setPen(QPen(colour, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(19, 19), QPointF(27, 27));
    return QIcon(pixmap);
}

// A tool button with that glass in its text colour, drawn again whenever the theme changes it.
class MagnifierButton : public QToolButton {
public:
    explicit MagnifierButton(QWidget* parent) : QToolButton(parent) { drawIcon(); }

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::PaletteChange) drawIcon();
        QToolButton::changeEvent(event);
    }

private:
    void drawIcon() { setIcon(MagnifierIcon(palette().color(QPalette::ButtonText))); }
};

// Keeps a small widget at the right end of a group box's title line.
class TitleCorner : public QObject {
public:
    TitleCorner(QGroupBox* box, QWidget* corner) : QObject(box), corner_(corner) {
        box->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize)
            corner_->move(static_cast<QWidget*>(watched)->width() - corner_->width(), 0);
        return false;
    }

private:
    QWidget* corner_;
};

// Sets a value's text. A value too long for the edit loses its last digits, not its first. At
// every poll most values come back as they were: an edit that would look the same afterwards
// is left alone, so a poll repaints only the values that changed.
void ShowValue(QLineEdit* edit, const QString& text) {
    if (edit->text() == text && edit->cursorPosition() == 0 && !edit->hasSelectedText()) return;
    edit->setText(text);
    edit->setCursorPosition(0);
}

QFrame* Bevel(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

MeasurePage::MeasurePage(ModbusLink& link, RegisterDecoder& decoder, Messages& messages,
                         QWidget* parent)
    : QWidget(parent), link_(link), linkAlive_(&link), decoder_(decoder), messages_(messages),
      timerAuto_(this, 1000, false), portRetry_(this, PortRetryMs, false) {
    timerAuto_.setObjectName(QStringLiteral("TimerAuto"));
    portRetry_.setObjectName(QStringLiteral("TimerPortRetry"));

    auto* left = new QVBoxLayout;
    left->addWidget(buildLinkGroup());
    left->addWidget(buildPollingGroup());
    left->addStretch(1);

    auto* page = new QHBoxLayout(this);
    page->setContentsMargins(4, 4, 4, 4);
    page->addLayout(left);
    page->addWidget(buildValueGrid(), 1);

    connect(&timerAuto_, &Timer::timeout, this, &MeasurePage::TimerAutoTimer);
    connect(&portRetry_, &Timer::timeout, this, &MeasurePage::PortRetryTimer);
    connectLink();
    link_.setHandler(Request::Measurement,
                     [page = QPointer<MeasurePage>(this)](const Reply& reply) {
                         if (page) page->ShowMeasurements(reply.data());
                     });
}

void MeasurePage::connectLink() {
    connect(&link_, &ModbusLink::inquirySent, this, &MeasurePage::AutoPollingStep);
    // A complete reply, good or not, and the end of a wait give the read button back.
    connect(&link_, &ModbusLink::replyArrived, bitBtnStart_,
            [b = bitBtnStart_] { b->setEnabled(true); });
    connect(&link_, &ModbusLink::replyDamaged, this, &MeasurePage::ClearMeasurementEdits);
    connect(&link_, &ModbusLink::replyValid, this, [this] {
        lamp_->setLitColour(Qt::green);
        lamp_->setLit(true);
    });
    connect(&link_, &ModbusLink::replyHandled, this, [this] { lamp_->setLit(false); });
    connect(&link_, &ModbusLink::replyTimedOut, this, [this] {
        ClearMeasurementEdits();
        bitBtnStart_->setEnabled(true);
        // Red from now on, shown the next time the lamp is lit, until a good reply.
        lamp_->setLitColour(Qt::red);
        lamp_->setLit(false);
    });
    // A refusal of the device leaves nothing to show either.
    connect(&link_, &ModbusLink::deviceException, this, [this] {
        if (link_.inquiryKind() == Request::Measurement) ClearMeasurementEdits();
    });
    // The port cannot be used: nothing went out, so the lamp does not stay lit as if the line
    // worked, and the polling waits for the port instead of opening the port message at every
    // tick.
    connect(&link_, &ModbusLink::sendRefused, this, [this] {
        bitBtnStart_->setEnabled(true);
        lamp_->setLit(false);
        ClearMeasurementEdits();
        if (AutoPolling) portLostWhilePolling();
    });
    connect(&link_, &ModbusLink::portFailed, this, [this] {
        ClearMeasurementEdits();
        if (AutoPolling) portLostWhilePolling();
    });
    // Another device addressed: the values shown are not its values.
    connect(&link_.device(), &DeviceTarget::changed, this, &MeasurePage::ClearMeasurementEdits);
    // The end of a wait that a tick found: posted, so that every page has had the end of the
    // wait before the next request goes out, and so that it comes before the repaint the reply
    // asked for (a repaint waits behind posted calls): one repaint shows the reply and the
    // request.
    connect(&link_, &ModbusLink::replyHandled, this, &MeasurePage::waitEnded, Qt::QueuedConnection);
    connect(&link_, &ModbusLink::replyTimedOut, this, &MeasurePage::waitEnded,
            Qt::QueuedConnection);
    connect(&link_, &ModbusLink::deviceException, this, &MeasurePage::waitEnded,
            Qt::QueuedConnection);

    connect(&link_, &ModbusLink::counterChanged, this,
            [this](ModbusLink::Counter c, quint16 value) {
                counterText(c)->setText(QString::number(value));
            });
    connect(&link_, &ModbusLink::statisticsCleared, this, [this] {
        for (auto c : {ModbusLink::Counter::Requests, ModbusLink::Counter::NoAnswer,
                       ModbusLink::Counter::CrcErrors})
            counterText(c)->clear();
    });
    connect(&link_, &ModbusLink::responseTime, this, [this](int s, int ms, bool newMaximum) {
        // At every reply: built directly, not through a format string.
        staticTextTimeMeasure_->setText(QString::number(s) + QLatin1String("c ") +
                                        QString::number(ms) + QLatin1String("mc"));
        // The maximum is the whole time, not its millisecond part.
        if (newMaximum)
            staticTextMax_->setText(QString::number(link_.maxResponseMs()) + QLatin1String("mc"));
    });
}

QLabel* MeasurePage::counterText(ModbusLink::Counter c) const {
    switch (c) {
    case ModbusLink::Counter::Requests:
        return staticTextAllEnquiry_;
    case ModbusLink::Counter::NoAnswer:
        return staticTextNoAnsw_;
    case ModbusLink::Counter::CrcErrors:
        break;
    }
    return staticTextErrCRC_;
}

MeasurePage::~MeasurePage() {
    // A reply that arrives after the page is gone must not reach it.
    if (linkAlive_) linkAlive_->clearHandler(Request::Measurement);
}

QGroupBox* MeasurePage::buildLinkGroup() {
    auto* box = new QGroupBox(QStringLiteral("Связь"), this);
    box->setObjectName(QStringLiteral("GroupBox2"));
    auto* column = new QVBoxLayout(box);
    auto* grid = new QGridLayout;
    column->addLayout(grid);

    auto* parity = new QLabel(QStringLiteral("отключен"), box);
    parity->setObjectName(QStringLiteral("LabelParity1"));
    grid->addWidget(new QLabel(QStringLiteral("Порт:"), box), 0, 0);
    grid->addWidget(MakePortCombo(QStringLiteral("ComboBoxPort1"), box), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Скорость:"), box), 1, 0);
    grid->addWidget(MakeBaudCombo(QStringLiteral("ComboBoxBaud1"), 8, box), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Паритет:"), box), 2, 0);
    grid->addWidget(parity, 2, 1);

    // The logical number (slave address) gets a row of its own: its caption is the longest.
    auto* address = new QHBoxLayout;
    column->addLayout(address);
    edit1_ = new QLineEdit(QStringLiteral("1"), box);
    edit1_->setObjectName(QStringLiteral("Edit1"));
    edit1_->setMaximumWidth(edit1_->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 16);
    auto* caption = new QLabel(QStringLiteral("Логический номер:"), box);
    caption->setBuddy(edit1_);
    address->addWidget(caption);
    address->addWidget(edit1_);
    // The bus scan finds the logical number and the speed of a transducer nobody remembers.
    // Its button sits at the end of the group's title line, where it moves no control of the
    // page. It needs the line to itself: not while polling runs.
    auto* scan = new MagnifierButton(box);
    scan->setObjectName(QStringLiteral("ButtonBusScan"));
    scan->setToolTip(QStringLiteral("Поиск устройства"));
    scan->setText(QStringLiteral("Поиск"));
    scan->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    scan->setAutoRaise(true);
    const int side = box->fontMetrics().height();
    scan->setIconSize(QSize(side - 2, side - 2));
    scan->setFixedSize(scan->sizeHint().width(), side + 2);
    new TitleCorner(box, scan);
    connect(scan, &QToolButton::clicked, this, &MeasurePage::busScanRequested);
    connect(this, &MeasurePage::exitButtonEnabled, scan, &QWidget::setEnabled);
    return box;
}

QGroupBox* MeasurePage::buildPollingGroup() {
    auto* box = new QGroupBox(QStringLiteral("Опрос"), this);
    box->setObjectName(QStringLiteral("GroupBox5"));
    auto* grid = new QGridLayout(box);

    auto* periodLabel = new QLabel(QStringLiteral("Период, мс"), box);
    periodLabel->setObjectName(QStringLiteral("Label5"));
    editAuto_ = new QLineEdit(QStringLiteral("100"), box);
    editAuto_->setObjectName(QStringLiteral("EditAuto"));
    editAuto_->setMaximumWidth(
        editAuto_->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16);
    checkBoxAuto_ = new QCheckBox(QStringLiteral("Авто опрос"), box);
    checkBoxAuto_->setObjectName(QStringLiteral("CheckBoxAuto"));
    bitBtnStart_ = new QPushButton(CaptionRead, box);
    bitBtnStart_->setObjectName(QStringLiteral("BitBtnStart"));
    lamp_ = new Lamp(box);
    lamp_->setObjectName(QStringLiteral("ApdStatusLight3"));
    lamp_->setLitColour(Qt::green);

    grid->addWidget(periodLabel, 0, 0);
    grid->addWidget(editAuto_, 0, 1);
    grid->addWidget(checkBoxAuto_, 1, 0, 1, 2);
    grid->addWidget(bitBtnStart_, 2, 0);
    grid->addWidget(lamp_, 2, 1, Qt::AlignCenter);

    // The link statistics.
    const struct {
        const char* caption;
        const char* text;
        QLabel** label;
    } statistics[] = {
        {"Всего запросов:", "StaticTextAllEnquiry", &staticTextAllEnquiry_},
        {"Нет ответа", "StaticTextNoAnsw", &staticTextNoAnsw_},
        {"Ошибка CRC", "StaticTextErrCRC", &staticTextErrCRC_},
        {"Время ответа:", "StaticTextTimeMeasure", &staticTextTimeMeasure_},
        {"max =", "StaticTextMax", &staticTextMax_},
    };
    int row = 3;
    for (const auto& s : statistics) {
        grid->addWidget(new QLabel(QString::fromUtf8(s.caption), box), row, 0);
        *s.label = SunkenText(QLatin1String(s.text), box);
        grid->addWidget(*s.label, row, 1);
        ++row;
    }
    auto* clear = new QPushButton(QStringLiteral("Сброс"), box);
    clear->setObjectName(QStringLiteral("ButtonStatClear"));
    grid->addWidget(clear, row, 0, 1, 2);

    connect(bitBtnStart_, &QPushButton::clicked, this, &MeasurePage::BitBtnStartClick);
    connect(clear, &QPushButton::clicked, &link_, &ModbusLink::ButtonStatClearClick);
    return box;
}

QWidget* MeasurePage::buildValueGrid() {
    auto* area = new QWidget(this);
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setRowStretch(3, 1); // spare height goes below the boxes

    struct Box {
        QGroupBox* widget;
        QGridLayout* rows;
        int next = 0;
    };
    std::array<Box, 9> boxes{};
    for (int g = 0; g < 9; ++g) {
        auto* widget = new QGroupBox(QString::fromUtf8(GroupTitles[g]), area);
        boxes[g] = {widget, new QGridLayout(widget)};
        boxes[g].rows->setVerticalSpacing(4);
        if (g == ZeroSequenceGroup)
            boxes[g].rows->addWidget(new QLabel(QString::fromUtf8(ZeroSequenceSecondLine), widget),
                                     boxes[g].next++, 0, 1, 2);
        grid->addWidget(widget, g / 3, g % 3);
    }

    // Wide enough for a value in the millions and for the no-information text.
    const QFontMetrics fm = area->fontMetrics();
    const int editWidth = std::max(fm.horizontalAdvance(QStringLiteral("-0 000 000,000")),
                                   fm.horizontalAdvance(QStringLiteral("нет информ."))) +
                          12;
    const auto& table = MeasuredValues();
    for (std::size_t pair = 0; pair < table.size(); ++pair) {
        const MeasuredValue& v = table[pair];
        Box& box = boxes[std::size_t(v.group)];
        if (v.row == MeasuredValue::Total)
            box.rows->addWidget(Bevel(box.widget), box.next++, 0, 1, 2);
        // A value changes at every poll of a live device: the edit repaints itself alone.
        auto* edit = new OnFlatBackdrop<QLineEdit>(box.widget);
        edit->setObjectName(QLatin1String(v.edit));
        edit->setReadOnly(true);
        edit->setFixedWidth(editWidth);
        box.rows->addWidget(new QLabel(QString::fromUtf8(v.label), box.widget), box.next, 0);
        box.rows->addWidget(edit, box.next++, 1);
        valueEdits_[pair] = edit;
    }
    for (Box& box : boxes)
        box.rows->setRowStretch(box.next, 1);
    return area;
}

// ---------------------------------------------------------------- polling

bool MeasurePage::pollingRuns() const {
    return AutoPolling && checkBoxAuto_->isChecked();
}

void MeasurePage::BitBtnStartClick() {
    if (AutoPolling) {
        // A request still outstanding is left to complete; its reply fills the edits.
        checkBoxAuto_->setChecked(false);
        AutoPolling = false;
        bitBtnStart_->setText(CaptionRead);
        timerAuto_.setEnabled(false);
        portRetry_.setEnabled(false);
        tickMissed_ = false;
        heldFromSend_ = false;
        lastExchangeMs_ = 0;
        checkBoxAuto_->setEnabled(true);
        emit exitButtonEnabled(true);
        edit1_->setEnabled(true);
        lamp_->setLit(false);
        return;
    }

    const auto address = StrToIntOrReport(edit1_->text(), messages_);
    if (!address) return;
    lamp_->setLitColour(Qt::green);
    lamp_->setLit(true);
    if (checkBoxAuto_->isChecked()) {
        AutoPolling = true;
        bitBtnStart_->setText(CaptionStop);
        checkBoxAuto_->setEnabled(false);
        emit exitButtonEnabled(false);
        edit1_->setEnabled(false);
        lamp_->setLit(false);
    } else {
        // Enabled again by the reply or the time-out.
        bitBtnStart_->setEnabled(false);
    }

    measurementRequest_ = InquiryRecord{};
    measurementRequest_.Address = quint16(*address);
    measurementRequest_.StartRegister = MeasureFirstRegister;
    measurementRequest_.RegisterCount = MeasureRegisterCount;
    measurementRequest_.ExpectedLength = MeasureReplyLength;
    measurementRequest_.Kind = Request::Measurement;
    link_.SendInquiry(measurementRequest_);
}

void MeasurePage::AutoPollingStep() {
    // Only the polling of this page is re-armed; a request of another page sent while the box
    // is merely ticked leaves the page idle.
    if (!pollingRuns()) return;
    sentAt_.start();
    edit1_->setEnabled(false);
    // A whole number of milliseconds, at most 60000: a longer one, however long, is held to
    // 60000 and shown so. A text that is no period (a negative number among them) is emptied,
    // and the previous period goes on.
    const std::optional<qint64> value = WholeNumberValue(editAuto_->text());
    if (value && *value >= 0) {
        if (*value > MaxPollingPeriodMs) editAuto_->setText(QString::number(MaxPollingPeriodMs));
        timerAuto_.setInterval(int(std::min<qint64>(*value, MaxPollingPeriodMs)));
    } else {
        editAuto_->clear();
    }
    timerAuto_.setEnabled(true);
}

void MeasurePage::TimerAutoTimer() {
    if (!pollingRuns()) return;
    edit1_->setEnabled(false);
    lamp_->setLit(true);
    // A reply still outstanding: requests never queue up. The ticks hold until the wait ends,
    // and the request this tick would have sent goes out then (waitEnded): at a period shorter
    // than an exchange the requests follow each other without a gap, and the program does
    // not wake at every period to find the link busy.
    if (link_.awaitingReply()) {
        tickMissed_ = true;
        timerAuto_.hold();
        return;
    }
    link_.SendInquiry(measurementRequest_);
    // A period shorter than the last exchange: the next tick would only find the link waiting.
    // The timer holds from now, a wake-up a poll saved, and the end of the wait does what that
    // tick would have done.
    if (link_.awaitingReply() && timerAuto_.ticking() && timerAuto_.interval() < lastExchangeMs_) {
        heldFromSend_ = true;
        timerAuto_.hold();
    }
}

void MeasurePage::waitEnded() {
    if (pollingRuns() && sentAt_.isValid()) lastExchangeMs_ = sentAt_.elapsed();
    if (std::exchange(heldFromSend_, false) && !tickMissed_) {
        if (!timerAuto_.heldTickDue()) {
            // A reply quicker than the period: the tick comes when it was due.
            timerAuto_.resumeAtHeldTick();
            return;
        }
        tickMissed_ = true; // it fell due during the wait
    }
    if (!tickMissed_) return;
    tickMissed_ = false;
    timerAuto_.resume(); // nothing when polling has stopped meanwhile
    TimerAutoTimer();
}

QString MeasurePage::portText() const {
    const DeviceTarget& device = link_.device();
    return device.portDevice().isEmpty()
               ? device.portName()
               : QStringLiteral("%1 (%2)").arg(device.portName(), device.portDevice());
}

void MeasurePage::portLostWhilePolling() {
    // The polling goes on as far as the user is concerned ("     Стoп" stays): it holds until
    // the port opens again, which it is tried for once a second, without a message each time.
    timerAuto_.setEnabled(false);
    tickMissed_ = false;
    heldFromSend_ = false;
    lamp_->setLit(false);
    portRetry_.setEnabled(true);
    link_.ShowStatusMessage(
        QStringLiteral("  Порт %1 недоступен: опрос продолжится, когда он появится")
            .arg(portText()));
}

void MeasurePage::PortRetryTimer() {
    if (!AutoPolling) {
        portRetry_.setEnabled(false);
        return;
    }
    // Opening the port is all the check does; nothing is sent until it is open.
    if (!link_.port().flushOutput()) {
        link_.ShowStatusMessage(
            QStringLiteral("  Порт %1 недоступен: ожидание подключения").arg(portText()));
        return;
    }
    portRetry_.setEnabled(false);
    link_.ShowStatusMessage(
        QStringLiteral("  Порт %1 снова доступен: опрос продолжается").arg(portText()));
    timerAuto_.setEnabled(true);
    TimerAutoTimer();
}

// ---------------------------------------------------------------- values

void MeasurePage::ShowMeasurements(QByteArrayView block) {
    const auto& table = MeasuredValues();
    MeasuredSet set;
    if (const QLocale locale; locale != formattedIn_) {
        formattedIn_ = locale;
        formatted_.fill({});
    }
    for (std::size_t pair = 0; pair < table.size(); ++pair) {
        // Read and format one pair at a time, so a marker shows in its own edit only.
        const float value = decoder_.GetRegisterFloat(block, quint16(pair));
        set.values[pair] = value;
        set.noInfo[pair] = decoder_.NoInfo;
        Formatted& f = formatted_[pair];
        const quint32 bits = std::bit_cast<quint32>(value);
        if (f.text.isNull() || f.bits != bits || f.noInfo != decoder_.NoInfo)
            f = {bits, decoder_.NoInfo, decoder_.FormatValue(table[pair].code, value)};
        ShowValue(valueEdits_[pair], f.text);
    }
    feed_.publish(set);
}

void MeasurePage::ClearMeasurementEdits() {
    // All 31: the zero-sequence values too, or they would stand there stale, looking current.
    for (QLineEdit* edit : valueEdits_)
        if (!edit->text().isEmpty()) edit->clear(); // an edit left as it is is not repainted
    feed_.clear();
}

} // namespace tarvik
