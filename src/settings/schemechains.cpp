#include "schemechains.h"

#include "decode.h"
#include "devicetarget.h"
#include "messages.h"
#include "metrologypage.h"
#include "modbuslink.h"
#include "paramcodes.h"
#include "schemegroup.h"
#include "sequencer.h"
#include "writeguard.h"

#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <bit>
#include <cmath>

namespace tarvik {

namespace {

// The save: each kind is also the step that sends it.
constexpr quint16 SchemeRegister = 528;
constexpr quint16 CurrentMethodRegister = 546;
// The device takes its time over the scheme and the method.
constexpr int SlowWriteTimeoutMs = 5000;
constexpr int TickMs = 100;
constexpr int FinalPauseMs = 100;

// The four float writes of the save, in their order.
struct RatioStep {
    Request step; // also the kind of its request
    int progress;
    const char* status;
    quint16 reg;
    QComboBox* SchemeGroup::*box;
    const char* name; // for the message about a value the device cannot take
};
constexpr RatioStep RatioSteps[] = {
    {Request::VoltageRatioWrite, 20, "  Запись значения напряжения трансформатора напряжения", 2048,
     &SchemeGroup::ComboBoxMaxValU, "Первичное напряжение"},
    {Request::InputVoltageWrite, 40, "  Запись значения входного напряжения", 2052,
     &SchemeGroup::ComboBoxMaxValU_, "Вторичное напряжение"},
    {Request::CurrentRatioWrite, 60, "  Запись значения тока трансформатора тока", 2056,
     &SchemeGroup::ComboBoxMaxValI, "Первичный ток"},
    {Request::InputCurrentWrite, 80, "  Запись значение входного тока", 2060,
     &SchemeGroup::ComboBoxMaxValI_, "Вторичный ток"},
};

// What each acknowledged write of the save leads to.
constexpr struct {
    Request kind, next;
} NextSteps[] = {{Request::SchemeWrite, Request::CurrentMethodWrite},
                 {Request::CurrentMethodWrite, Request::VoltageRatioWrite},
                 {Request::VoltageRatioWrite, Request::InputVoltageWrite},
                 {Request::InputVoltageWrite, Request::CurrentRatioWrite},
                 {Request::CurrentRatioWrite, Request::InputCurrentWrite},
                 {Request::InputCurrentWrite, Request::RatiosStore}};

// The text of a single as the user would write it: the fewest decimals that read back as the
// same single, with the regional separator and no grouping (a single has no more digits to
// show, and typing never gains spurious ones).
QString GeneralText(float value) {
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    for (int decimals = 0; decimals <= 15; ++decimals) {
        const QString text = locale.toString(double(value), 'f', decimals);
        bool ok = false;
        if (float(locale.toDouble(text, &ok)) == value && ok) return text;
    }
    return locale.toString(double(value), 'g', 9);
}

QString NotAFloatMessage(const QString& text) {
    return QStringLiteral("«%1» не является допустимым числом с плавающей точкой").arg(text);
}

// A pause in which the window is still painted (the progress bar at 100 is seen).
void Pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

SchemeChains::SchemeChains(const SettingsContext& context, MetrologyPage& page, QObject* parent)
    : QObject(parent), context_(context), page_(page), group_(*page.schemeGroup()),
      handlers_(context.link), timerSaveMaxVal_(this, TickMs, false) {
    timerSaveMaxVal_.setObjectName(QStringLiteral("TimerSaveMaxVal"));
    connect(&timerSaveMaxVal_, &Timer::timeout, this, &SchemeChains::TimerSaveMaxValTimer);
    connect(group_.BitBtnReadSchKp, &QPushButton::clicked, this,
            &SchemeChains::BitBtnReadSchKpClick);
    connect(group_.BitBtnSaveSchKp, &QPushButton::clicked, this,
            &SchemeChains::BitBtnSaveSchKpClick);
    // The user's choices and typing only; the program sets these boxes quietly.
    for (QComboBox* c : {group_.ComboBoxSetSch, group_.ComboBoxCurrMeasure})
        connect(c, &QComboBox::activated, this, &SchemeChains::ComboBoxSetSchChange);
    const struct {
        QComboBox* box;
        void (SchemeChains::*change)();
    } limited[] = {{group_.ComboBoxMaxValU, &SchemeChains::ComboBoxMaxValUChange},
                   {group_.ComboBoxMaxValI, &SchemeChains::ComboBoxMaxValIChange}};
    for (const auto& l : limited) {
        connect(l.box, &QComboBox::activated, this, l.change);
        connect(l.box->lineEdit(), &QLineEdit::textEdited, this, l.change);
    }

    handlers_.set(Request::SchemeRead, [this](const Reply& r) { SchemeRead(r); });
    handlers_.set(Request::CurrentMethodRead, [this](const Reply& r) { CurrentMethodRead(r); });
    handlers_.set(Request::RatiosRead, [this](const Reply& r) { RatiosRead(r); });
    for (const auto& n : NextSteps)
        handlers_.set(n.kind, [this, next = n.next](const Reply&) { StepWritten(next); });
    handlers_.set(Request::RatiosStore, [this](const Reply&) { SaveDone(); });
    connect(&context_.link.device(), &DeviceTarget::changed, this, &SchemeChains::abandonSave);
}

// ---------------------------------------------------------------- read chain

void SchemeChains::BitBtnReadSchKpClick() {
    SchemeGroup::SetTextQuietly(group_.ComboBoxMaxValU, QString());
    SchemeGroup::SetTextQuietly(group_.ComboBoxMaxValU_, QString());
    context_.link.SendInquiryRead03(context_.sequencer.steps().ReadSchemeStep);
}

void SchemeChains::SchemeRead(const Reply& reply) {
    page_.SetSchemeFromDevice(GetRegister(reply.data(), 0));
    group_.guard().markRead({group_.ComboBoxSetSch});
    group_.FillNominalVoltages();
    InquiryRecord& method = context_.sequencer.steps().CurrentMethodStep;
    method.Kind = Request::CurrentMethodRead; // the save leaves it a write
    context_.sequencer.setNextStep(method);
    context_.sequencer.TimerSetAuto().setEnabled(true);
}

void SchemeChains::CurrentMethodRead(const Reply& reply) {
    {
        const QSignalBlocker quiet(group_.ComboBoxCurrMeasure);
        // Beyond the list: no selection, and the save refuses it.
        group_.ComboBoxCurrMeasure->setCurrentIndex(GetRegister(reply.data(), 0));
    }
    group_.guard().markRead({group_.ComboBoxCurrMeasure});
    group_.UpdateCurrentMethod();
    context_.sequencer.setNextStep(context_.sequencer.steps().ReadRatiosStep);
    context_.sequencer.TimerSetAuto().setEnabled(true);
}

void SchemeChains::RatiosRead(const Reply& reply) {
    // The primary values are shown nominal, as the link-up shows them: the device keeps 1.3 x
    // the value written, so what is shown is what "Записать  " writes back unchanged. Shown as
    // kept, a read followed by a save would multiply them by 1.3 each time.
    page_.ShowTransformerValues(reply.data(), true);
    group_.guard().markRead({group_.ComboBoxMaxValU, group_.ComboBoxMaxValU_,
                             group_.ComboBoxMaxValI, group_.ComboBoxMaxValI_});
    context_.sequencer.TimerSetAuto().setEnabled(false);
}

// ---------------------------------------------------------------- save chain

std::optional<SchemeChains::SaveValues> SchemeChains::valuesToSave() const {
    SaveValues v;
    const std::optional<quint16> address = context_.slaveAddress();
    if (!address || !context_.CheckComboSelected(group_.ComboBoxSetSch) ||
        !context_.CheckComboSelected(group_.ComboBoxCurrMeasure))
        return std::nullopt;
    v.address = *address;
    v.scheme = quint16(group_.ComboBoxSetSch->currentIndex()); // 0 three-wire, 1 four-wire
    v.method = quint16(group_.ComboBoxCurrMeasure->currentIndex());
    for (std::size_t i = 0; i < std::size(RatioSteps); ++i) {
        const RatioStep& s = RatioSteps[i];
        const std::optional<float> value = boxValue(group_.*s.box);
        if (!value) return std::nullopt;
        // A transformer of no or negative voltage or current has no ratio.
        if (!(*value > 0)) {
            context_.messages.plain(QStringLiteral("%1: значение должно быть больше нуля")
                                        .arg(QString::fromUtf8(s.name)));
            return std::nullopt;
        }
        v.ratios[i] = *value;
    }
    return v;
}

void SchemeChains::BitBtnSaveSchKpClick() {
    // From the beginning: a tick armed by the save before must not send its step now.
    timerSaveMaxVal_.setEnabled(false);
    save_.reset();
    const std::optional<SaveValues> values = valuesToSave();
    if (!values || !group_.guard().mayWrite(group_.savedControls())) return;
    save_ = values;
    emit progress(0);
    context_.link.ShowStatusMessage(QStringLiteral("  Запись схемы подключения"));
    sendScheme();
}

void SchemeChains::TimerSaveMaxValTimer() {
    timerSaveMaxVal_.setEnabled(false);
    if (!save_) return;
    switch (SaveRatioStep) {
    case Request::CurrentMethodWrite:
        emit progress(10);
        sendCurrentMethod();
        break;
    case Request::RatiosStore:
        emit progress(99);
        sendStoreCommand();
        break;
    default:
        sendRatio(SaveRatioStep);
        break;
    }
}

template <typename Send> void SchemeChains::sendStep(Send send) {
    // The save stops here: no reply will move it on, nor hide its bar.
    if (send() != SendOutcome::Sent) {
        save_.reset();
        emit progressHidden();
    }
}

void SchemeChains::abandonSave() {
    if (!save_) return;
    timerSaveMaxVal_.setEnabled(false);
    save_.reset();
    emit progressHidden();
}

void SchemeChains::sendScheme() {
    sendStep([this] {
        InquiryRecord r;
        r.Address = save_->address;
        r.StartRegister = SchemeRegister;
        r.Value16 = save_->scheme;
        r.Kind = Request::SchemeWrite;
        context_.link.setReplyTimeout(SlowWriteTimeoutMs);
        return context_.link.SendInquiryWrite06(r);
    });
}

void SchemeChains::sendCurrentMethod() {
    sendStep([this] {
        InquiryRecord& r = context_.sequencer.steps().CurrentMethodStep;
        r.Address = save_->address;
        r.StartRegister = CurrentMethodRegister;
        r.Value16 = save_->method;
        r.Kind = Request::CurrentMethodWrite;
        context_.link.setReplyTimeout(SlowWriteTimeoutMs);
        return context_.link.SendInquiryWrite06(r);
    });
}

void SchemeChains::sendRatio(Request step) {
    for (std::size_t i = 0; i < std::size(RatioSteps); ++i) {
        const RatioStep& s = RatioSteps[i];
        if (s.step != step) continue;
        emit progress(s.progress);
        context_.link.ShowStatusMessage(QString::fromUtf8(s.status));
        sendStep([this, &s, value = save_->ratios[i]] {
            InquiryRecord& r = context_.sequencer.steps().RatioWriteStep;
            r.StartRegister = s.reg;
            r.RegisterCount = 2; // one float
            r.Value32 = std::bit_cast<quint32>(value);
            r.Kind = s.step;
            return context_.link.SendInquiryWrite16Long(r);
        });
        return;
    }
}

void SchemeChains::sendStoreCommand() {
    sendStep([this] {
        InquiryRecord& r =
            PrepareCommandStep(context_.sequencer.steps(), save_->address, StoreCommandRegister, 0);
        r.Kind = Request::RatiosStore;
        return context_.link.SendInquiryWrite06(r);
    });
}

void SchemeChains::StepWritten(Request next) {
    SaveRatioStep = next;
    timerSaveMaxVal_.setEnabled(true);
}

void SchemeChains::SaveDone() {
    timerSaveMaxVal_.setEnabled(false);
    save_.reset();
    emit progress(100);
    const QPointer<SchemeChains> alive(this);
    Pause(FinalPauseMs);
    if (!alive) return;
    page_.EnableSchemeControls(true);
    emit progressHidden();
    context_.messages.information(QStringLiteral("Информация записана "));
}

// ---------------------------------------------------------------- change handlers

std::optional<float> SchemeChains::boxValue(const QComboBox* box) const {
    const QString text = box->currentText();
    const std::optional<double> value = TextToNumber(text);
    if (!value || !std::isfinite(*value)) {
        context_.messages.error(NotAFloatMessage(text));
        return std::nullopt;
    }
    return float(*value);
}

void SchemeChains::limitBox(QComboBox* box, float limit) {
    const std::optional<float> value = boxValue(box);
    if (!value) return; // the text stays as typed
    // Rewritten from the number after every change: a separator typed after a whole number goes
    // again at once.
    const QString text = GeneralText(std::min(*value, limit));
    if (text != box->currentText()) SchemeGroup::SetTextQuietly(box, text);
}

void SchemeChains::ComboBoxMaxValUChange() {
    limitBox(group_.ComboBoxMaxValU, MaxPrimaryVoltage);
}

void SchemeChains::ComboBoxMaxValIChange() {
    limitBox(group_.ComboBoxMaxValI, MaxPrimaryCurrent);
}

void SchemeChains::ComboBoxSetSchChange() {
    // The voltages as singles; a text that is not a number is left to the save to report.
    for (QComboBox* box : {group_.ComboBoxMaxValU, group_.ComboBoxMaxValU_})
        if (const std::optional<double> v = TextToNumber(box->currentText());
            v && std::isfinite(*v))
            SchemeGroup::SetTextQuietly(box, GeneralText(float(*v)));
    page_.ApplySchemeAndNominals();
    group_.UpdateCurrentMethod();
}

} // namespace tarvik
