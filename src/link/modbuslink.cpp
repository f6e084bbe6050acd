#include "modbuslink.h"

#include "convert.h"
#include "portmessage.h"

#include <QMetaMethod>

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>

namespace tarvik {

namespace {

const QString StatusCrcError = QStringLiteral("  Ошибка контрольной суммы !");
const QString StatusNoAnswer = QStringLiteral("  Нет ответа от устройства !");
const QString StatusDone = QStringLiteral("  Операция завершена успешно");

} // namespace

QByteArrayView Reply::data() const {
    if (frame.size() < 5) return {};
    const qsizetype available = frame.size() - 5; // address, function, count ... CRC
    return frame.sliced(3, std::min<qsizetype>(available, quint8(frame[2])));
}

ModbusLink::ModbusLink(SerialPort& port, Messages& messages, QObject* parent)
    : QObject(parent), port_(port), messages_(messages),
      timerWaitAnsw_(this, DefaultReplyTimeoutMs, false), timerMess_(this, 3000, false),
      // UTC: the response time is a difference, and local time costs a look at the time zone.
      now_([] { return QDateTime::currentDateTimeUtc(); }) {
    timerWaitAnsw_.setObjectName(QStringLiteral("TimerWaitAnsw"));
    timerMess_.setObjectName(QStringLiteral("TimerMess"));
    connect(&timerWaitAnsw_, &Timer::timeout, this, &ModbusLink::TimerWaitAnswTimer);
    connect(&timerMess_, &Timer::timeout, this, &ModbusLink::TimerMessTimer);
    connect(&port_, &SerialPort::dataAvailable, this, &ModbusLink::onDataNoticed);
}

void ModbusLink::disconnectPort() {
    disconnect(&port_, nullptr, this, nullptr);
    listening_ = false; // a data event already queued finds nobody listening
    timerWaitAnsw_.setEnabled(false);
    timerMess_.setEnabled(false);
}

void ModbusLink::setDefaultReplyTimeout(int ms) {
    defaultReplyTimeoutMs_ = ms;
    timerWaitAnsw_.setInterval(ms);
}

bool ModbusLink::setHandler(Request kind, Handler handler) {
    Handler& slot = handlers_[KindNumber(kind)];
    if (slot && handler) {
        // Two pages would take the same replies: the one registered first keeps them.
        Q_ASSERT_X(false, "ModbusLink::setHandler", "a second handler for a request kind");
        qWarning("ModbusLink: kind %d (%s) has a handler already; the second one is refused",
                 int(KindNumber(kind)), RequestName(kind));
        return false;
    }
    slot = std::move(handler);
    return true;
}

void ModbusLink::clearHandler(Request kind) {
    handlers_[KindNumber(kind)] = {};
}

quint16 ModbusLink::counter(Counter c) const {
    switch (c) {
    case Counter::Requests:
        return requestCount_;
    case Counter::NoAnswer:
        return noAnswerCount_;
    case Counter::CrcErrors:
        return crcErrorCount_;
    }
    return 0;
}

// ---------------------------------------------------------------- sending

void ModbusLink::reportPort() {
    if (portMessageOpen_) return;
    portMessageOpen_ = true;
    messages_.plain(PortErrorMessage(port_));
    portMessageOpen_ = false;
}

bool ModbusLink::PortNotReady() {
    if (port_.flushOutput()) return false;
    emit sendRefused();
    reportPort();
    return true;
}

bool ModbusLink::addressFromEdit(quint8& address) {
    const auto value = StrToIntOrReport(addressText_ ? addressText_() : QString(), messages_);
    if (!value) return false;
    address = quint8(*value);
    return true;
}

SendOutcome ModbusLink::send(const InquiryRecord& r, const QByteArray& frame, quint16 expected,
                             bool stamp, ReplyExpectation reply, Statistics statistics) {
    txLength_ = std::min<qsizetype>(frame.size(), FrameSize);
    std::memcpy(txFrame_.data(), frame.constData(), size_t(txLength_));
    if (PortNotReady()) return SendOutcome::PortNotReady;
    // Whatever is still in the input (a reply that came after its time-out, noise) would be
    // read together with the reply to this request: it goes now.
    if (!port_.flushInput() || !port_.write(frame)) {
        // The port went away between the guard and the write: the same report as the guard.
        emit sendRefused();
        reportPort();
        return SendOutcome::PortNotReady;
    }
    // A wait still running (the senders do not look) ends here: its reply is not this one's.
    if (reception_.active()) endReception();
    const QDateTime at = now_();
    if (isSignalConnected(QMetaMethod::fromSignal(&ModbusLink::frameSent)))
        emit frameSent(at, frame);
    expectedReplyLength_ = expected;
    reception_.start(reply.request().isEmpty() ? ReplyExpectation::Modbus(frame) : reply);
    ++waitNumber_;
    sentToDevice_ = device_.generation();
    statistics_ = statistics;
    timerWaitAnsw_.setEnabled(true);
    if (stamp) requestSentAt_ = at;
    request_ = r;
    request_.Words = nullptr; // the caller's values; they need not outlive the write
    awaitingReply_ = true;
    emit requestSent(KindNumber(inquiryKind_));
    return SendOutcome::Sent;
}

SendOutcome ModbusLink::SendInquiry(InquiryRecord r) {
    SetInquiryKind(r.Kind);
    const SendOutcome outcome = send(r, FrameRead03(quint8(r.Address), r), r.ExpectedLength, true);
    if (outcome != SendOutcome::Sent) return outcome;
    emit inquirySent();
    count(requestCount_, Counter::Requests);
    return outcome;
}

SendOutcome ModbusLink::SendInquiryRead03(InquiryRecord r) {
    SetInquiryKind(r.Kind);
    quint8 address = 0;
    if (!addressFromEdit(address)) return SendOutcome::BadAddress;
    return send(r, FrameRead03(address, r), r.ExpectedLength, false);
}

SendOutcome ModbusLink::SendInquiryWrite06(InquiryRecord r) {
    SetInquiryKind(r.Kind);
    return send(r, FrameWrite06(quint8(r.Address), r), 8, false);
}

SendOutcome ModbusLink::SendInquiryWrite06Seq(InquiryRecord r) {
    return SendInquiryWrite06(r);
}

SendOutcome ModbusLink::SendInquiryWrite16Long(InquiryRecord r) {
    SetInquiryKind(r.Kind);
    quint8 address = 0;
    if (!addressFromEdit(address)) return SendOutcome::BadAddress;
    return send(r, FrameWrite16Long(address, r), 8, false);
}

SendOutcome ModbusLink::SendInquiryWrite16(InquiryRecord r) {
    SetInquiryKind(r.Kind);
    // The frame of more than 2043 registers would not fit the transmit buffer.
    Q_ASSERT(r.RegisterCount <= (FrameSize - 9) / 2);
    quint8 address = 0;
    if (!addressFromEdit(address)) return SendOutcome::BadAddress;
    return send(r, FrameWrite16(address, r), 8, true);
}

SendOutcome ModbusLink::SendInquiryRead20(InquiryRecord r) {
    SetInquiryKind(r.Kind);
    quint8 address = 0;
    if (!addressFromEdit(address)) return SendOutcome::BadAddress;
    return send(r, FrameRead20(address, r), r.ExpectedLength, false);
}

SendOutcome ModbusLink::SendByLayout(const InquiryRecord& r) {
    switch (RequestOf(r.Kind).layout) {
    case Layout::Read03Polled:
        return SendInquiry(r);
    case Layout::Read03:
        return SendInquiryRead03(r);
    case Layout::Write06:
        return SendInquiryWrite06(r);
    case Layout::Write06Chain:
        return SendInquiryWrite06Seq(r);
    case Layout::Write16Float:
        return SendInquiryWrite16Long(r);
    case Layout::Write16Block:
        return SendInquiryWrite16(r);
    case Layout::Read20:
        return SendInquiryRead20(r);
    case Layout::RawFrame:
        break;
    }
    Q_ASSERT_X(false, "ModbusLink::SendByLayout", "a frame of its own layout has no record");
    return SendOutcome::PortNotReady;
}

SendOutcome ModbusLink::SendRawFrame(const QByteArray& frame, quint16 expectedReplyLength) {
    return send(InquiryRecord{.Kind = inquiryKind_}, frame, expectedReplyLength, false,
                ReplyExpectation::OwnLayout(frame, std::min<int>(expectedReplyLength, FrameSize)));
}

SendOutcome ModbusLink::SendRawFrame(const QByteArray& frame, ReplyExpectation expected,
                                     Statistics statistics) {
    const auto length = quint16(std::clamp<qsizetype>(expected.replyLength(), 0, FrameSize));
    return send(InquiryRecord{.Kind = inquiryKind_}, frame, length, false, std::move(expected),
                statistics);
}

// ---------------------------------------------------------------- reception

bool ModbusLink::onlyPartOfReply() const {
    if (infoChanMode_ || !awaitingReply_ || reception_.buffered() > 0) return false;
    const ReplyExpectation& expected = reception_.expectation();
    const qint64 waiting = port_.bytesAvailable();
    if (waiting <= 0 || waiting >= expected.replyLength()) return false;
    // Address, function and byte count: the beginning of the answer, not of another frame.
    char head[3] = {};
    const qsizetype seen = std::min<qint64>(waiting, 3);
    for (qsizetype i = 0; i < seen; ++i)
        head[i] = char(port_.peek(int(i + 1)));
    return expected.beginsAnswer(QByteArrayView(head, seen));
}

void ModbusLink::onDataNoticed() {
    // A paced line brings a reply in pieces, and all that the beginning of the answer, short of
    // its length, does is set the reply's wait back to its default: done here, without a trip
    // through the event loop. Everything else goes through the loop.
    if (!dataEventQueued_ && onlyPartOfReply()) {
        timerWaitAnsw_.setInterval(defaultReplyTimeoutMs_);
        return;
    }
    if (dataEventQueued_) return; // the one queued reads whatever is there by then
    dataEventQueued_ = true;
    QMetaObject::invokeMethod(this, &ModbusLink::onDataAvailable, Qt::QueuedConnection);
}

void ModbusLink::onDataAvailable() {
    dataEventQueued_ = false;
    if (!listening_) return;
    // Queued: the count of the event may be stale by now, and an earlier call may already have
    // read the bytes.
    const qint64 waiting = port_.bytesAvailable();
    if (waiting > 0) ComPortTriggerAvail(int(std::min<qint64>(waiting, INT_MAX)));
}

void ModbusLink::ComPortTriggerAvail(int count) {
    timerWaitAnsw_.setInterval(defaultReplyTimeoutMs_);
    if (infoChanMode_) {
        emit infoChannelData(count);
        return;
    }
    // Nothing asked: nobody will read these bytes, and a talker on the line must not fill the
    // memory.
    if (!awaitingReply_) {
        port_.flushInput();
        return;
    }
    // The bytes go to the reception as far as it holds them, and it says what they are, until
    // the answer is in or nothing more waits in the port.
    const quint32 wait = waitNumber_;
    while (readPiece()) {
        if (judgePieces(wait)) return;
    }
}

bool ModbusLink::readPiece() {
    if (!awaitingReply_) return false;
    const qint64 wanted = std::min<qint64>(port_.bytesAvailable(), reception_.room());
    if (wanted <= 0) return false;
    QByteArray piece(qsizetype(wanted), Qt::Uninitialized);
    const qint64 got = port_.read(piece.data(), wanted);
    if (got < 0) {
        // The bytes cannot be had: they count as a damaged reply, and go.
        const quint32 wait = waitNumber_;
        messages_.plain(QStringLiteral(" Ошибка приема информации !"));
        if (wait != waitNumber_ || !awaitingReply_) return false;
        emit replyArrived();
        crcError();
        port_.flushInput();
        return false;
    }
    reception_.append(QByteArrayView(piece).first(got));
    return got > 0;
}

// True when the wait is over (the answer was taken) or another began meanwhile.
bool ModbusLink::judgePieces(quint32 wait) {
    while (std::optional<ReplyReception::Event> e = reception_.next()) {
        switch (e->type) {
        case ReplyReception::Event::DamageBegins:
            emit replyArrived();
            crcError();
            break;
        case ReplyReception::Event::PassedOver:
            reportFrame(e->bytes, e->verdict);
            break;
        case ReplyReception::Event::Rejected:
            emit replyArrived();
            reportFrame(e->bytes, e->verdict);
            crcError();
            break;
        case ReplyReception::Event::Answer:
            emit replyArrived();
            reportFrame(e->bytes, e->verdict);
            takeAnswer(e->bytes);
            return true;
        }
        // A page may have sent another request on one of these events.
        if (wait != waitNumber_ || !awaitingReply_) return true;
    }
    return false;
}

void ModbusLink::takeAnswer(const QByteArray& frame) {
    rxLength_ = std::min<qsizetype>(frame.size(), FrameSize);
    std::memcpy(rxFrame_.data(), frame.constData(), size_t(rxLength_));
    endReception(); // what came behind it
    awaitingReply_ = false;
    timerWaitAnsw_.setEnabled(false);
    emit replyValid();

    if (rxFrame_[1] > 0x80)
        handleException();
    else
        dispatch();
}

void ModbusLink::reportFrame(const QByteArray& bytes, const ReplyVerdict& verdict) {
    if (isSignalConnected(QMetaMethod::fromSignal(&ModbusLink::frameReceived)))
        emit frameReceived(now_(), bytes, verdict);
}

void ModbusLink::endReception() {
    for (const ReplyReception::Event& e : reception_.finish())
        reportFrame(e.bytes, e.verdict);
}

void ModbusLink::crcError() {
    emit replyDamaged();
    if (statistics_ == Statistics::Counted) count(crcErrorCount_, Counter::CrcErrors);
    ShowStatusMessage(StatusCrcError);
    // Still waiting: the answer may come yet, otherwise the time-out ends the wait.
}

void ModbusLink::TimerWaitAnswTimer() {
    timerWaitAnsw_.setEnabled(false);
    // What is still in the port came for this wait (the beginning of a reply that did not end
    // is left there until it does): the traffic monitor shows it with the rest.
    if (reception_.active()) {
        QByteArray rest(qsizetype(std::min<qint64>(port_.bytesAvailable(), reception_.room())),
                        Qt::Uninitialized);
        const qint64 got = rest.isEmpty() ? 0 : port_.read(rest.data(), rest.size());
        if (got > 0) reception_.append(QByteArrayView(rest).first(got));
    }
    endReception();
    ShowStatusMessage(StatusNoAnswer);
    if (statistics_ == Statistics::Counted) count(noAnswerCount_, Counter::NoAnswer);
    FlushPortBuffers();
    awaitingReply_ = false;
    timerWaitAnsw_.setInterval(defaultReplyTimeoutMs_);
    emit replyTimedOut();
}

void ModbusLink::ShowStatusMessage(const QString& text) {
    emit statusText(text);
    timerMess_.setEnabled(true); // a running period goes on: an early message is cleared early
}

void ModbusLink::TimerMessTimer() {
    timerMess_.setEnabled(false);
    emit statusText(QString());
}

void ModbusLink::ShowResponseTime() {
    const qint64 elapsed = std::max<qint64>(0, requestSentAt_.msecsTo(now_()));
    const int seconds = int(elapsed / 1000 % 60);
    const int ms = int(elapsed % 1000);
    // The whole time takes part in the maximum: a reply of 1 s 20 ms is slower than one of
    // 500 ms. Beyond what 16 bits hold (65 s) it stays at the top.
    const auto whole = quint16(std::min<qint64>(elapsed, 0xFFFF));
    const bool newMaximum = whole > maxResponseMs_;
    if (newMaximum) maxResponseMs_ = whole;
    emit responseTime(seconds, ms, newMaximum);
}

void ModbusLink::ButtonStatClearClick() {
    noAnswerCount_ = 0;
    crcErrorCount_ = 0;
    requestCount_ = 0;
    maxResponseMs_ = 0;
    emit statisticsCleared();
}

bool ModbusLink::FlushPortBuffers() {
    if (!port_.flushInput()) {
        emit portFailed();
        reportPort();
        return false;
    }
    emit inputFlushed();
    // The output is never emptied: what is in it is a request the program has just written
    // (a handler may send the next request before the tail runs), and it must reach the line.
    return true;
}

void ModbusLink::count(quint16& field, Counter which) {
    ++field; // 16 bits, wrapping
    emit counterChanged(which, field);
}

// ---------------------------------------------------------------- dispatch

void ModbusLink::dispatch() {
    const Request kind = inquiryKind_;
    const Reply reply{lastReply(), request_};
    // The answer of a device the pages addressed when the request left, not the one they address
    // now: what it says must not show as the new device's, nor count as read from it.
    const bool sameDevice = sentToDevice_ == device_.generation();
    // A copy: the handler may register another handler for its kind, or its page may go.
    if (const Handler handler = handlers_[KindNumber(kind)]; handler && sameDevice) handler(reply);

    ShowResponseTime();
    ShowStatusMessage(StatusDone);
    emit replyHandled(KindNumber(kind));
    // A handler that sent the next request has emptied the input itself, and the reply to that
    // request may be arriving.
    if (!awaitingReply_) FlushPortBuffers();
}

void ModbusLink::handleException() {
    // The code is taken as a signed byte: 128..255 are negative and have no text.
    const int code = qint8(rxFrame_[2]);
    emit deviceException(code);
    ShowExceptionText(code);
    if (!awaitingReply_) FlushPortBuffers();
}

QString ModbusLink::ExceptionText(int code) {
    switch (code) {
    case 0:
        return QStringLiteral("MB_EX_NONE");
    case 1:
        return QStringLiteral("Код запроса не поддерживается");
    case 2:
        return QStringLiteral("Адрес данных указанный в запросе недоступен");
    case 3:
        return QStringLiteral("Данные в запросе являются недопустимой величиной");
    case 4:
        return QStringLiteral("Невосстанавливаемая ошибка");
    case 5:
        return QStringLiteral("Обработка запроса требует много времени");
    case 6:
        return QStringLiteral("Подчиненный занят обработкой команды");
    case 7:
        return QStringLiteral("На изменяемый параметр установлена аппаратная защита");
    case 8:
        return QStringLiteral("Ошибка паритета");
    case 10:
        return QStringLiteral("MB_EX_GATEWAY_PATH_FAILED");
    case 11:
        return QStringLiteral("MB_EX_GATEWAY_TGT_FAILED");
    case 64:
        return QStringLiteral("Начало информации не кратно размерности");
    case 65:
        return QStringLiteral("Размер запрашиваемой информации превышает допустимую величину");
    case 66:
        return QStringLiteral("По запрашиваемому адресу информация отсутствует или закрыта");
    case 67:
        return QStringLiteral("Не указан точный размер информации");
    case 68:
        return QStringLiteral("недопустимый сетевой адрес");
    case 69:
        return QStringLiteral("Попытка установить недопустимое значение");
    case 70:
        return QStringLiteral("На изменяемый параметр установлена аппаратная защита");
    case 71:
        return QStringLiteral("Передан неверный пароль");
    default:
        return {};
    }
}

void ModbusLink::ShowExceptionText(int code) {
    const QString text = ExceptionText(code);
    if (!text.isEmpty()) messages_.plain(text);
}

} // namespace tarvik
