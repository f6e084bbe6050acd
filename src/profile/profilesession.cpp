#include "profilesession.h"

#include "busscan.h"
#include "modbuslink.h"
#include "paramcodes.h"

#include <QTimer>
#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>

namespace tarvik::profile {

namespace {

// The reads that hold every setting: the parameter block 512..544, the current-B method, the
// display lines, the setpoints and the transformer values, as the settings pages read them.
constexpr struct {
    quint16 start, count;
} Reads[] = {{512, 17}, {546, 1}, {1024, 3}, {2816, 6}, {2048, 8}};

// The device takes its time over the scheme and the method.
constexpr int SlowWriteTimeoutMs = 5000;
// A look at the line while another request of the program awaits its reply.
constexpr int LineBusyRetryMs = 20;
// The indicator answers within a few tens of milliseconds at 9600 baud, when there is one:
// a line without it is not kept waiting the whole reply time-out.
constexpr int IndicatorReadTimeoutMs = 500;

const tarvik::Request OurKinds[] = {
    tarvik::Request::ProfileRead, tarvik::Request::ProfileWrite, tarvik::Request::ProfileBlockWrite,
    tarvik::Request::ProfileIndicatorRead, tarvik::Request::ProfileIndicatorWrite};

QString indicatorKey(int line, const char* what) {
    return QStringLiteral("indicator_line_%1_%2").arg(line).arg(QLatin1String(what));
}
const QString IndicatorSchemeKey = QStringLiteral("indicator_scheme");

quint16 at(const Registers& r, quint16 address) {
    const auto it = r.find(address);
    return it == r.end() ? 0 : it->second;
}

double decode(const Setting& s, const Registers& r) {
    const quint16 w = at(r, s.reg);
    switch (s.codec) {
    case Codec::Word:
        return w;
    case Codec::Signed:
        return qint16(w);
    case Codec::Speed:
        if (const auto i = BaudIndexOfRate(w)) return BusScan::AllSpeeds().value(*i);
        return w; // a rate of no list: kept as it reads, and refused by the file
    case Codec::Scheme:
        return w != 0 ? 3 : 4;
    case Codec::DeviceNumber:
        return DeviceNumber(w, at(r, quint16(s.reg + 2)));
    case Codec::Float:
    case Codec::PrimaryFloat: {
        const float f = std::bit_cast<float>(quint32(w) << 16 | at(r, quint16(s.reg + 2)));
        // The device keeps 1.3 x the primary value written; the profile holds the value
        // written, as precise as the device's float.
        return s.codec == Codec::PrimaryFloat ? double(float(double(f) * InverseOf1_3)) : double(f);
    }
    }
    return w;
}

// The registers that carry `value` of `s`, from its own register on.
std::vector<quint16> encode(const Setting& s, double value) {
    switch (s.codec) {
    case Codec::Word:
        return {quint16(value)};
    case Codec::Signed:
        return {quint16(qint16(value))};
    case Codec::Speed:
        return {quint16(std::max<qsizetype>(0, BusScan::AllSpeeds().indexOf(qint32(value))))};
    case Codec::Scheme:
        return {quint16(value == 3 ? 0 : 1)};
    case Codec::DeviceNumber: {
        const auto words = SplitDeviceNumber(qint64(value));
        return {words ? words->register520 : quint16(0), words ? words->register522 : quint16(0)};
    }
    case Codec::Float:
    case Codec::PrimaryFloat: {
        const quint32 bits = std::bit_cast<quint32>(float(value));
        return {quint16(bits >> 16), quint16(bits & 0xFFFF)};
    }
    }
    return {};
}

QString names(const QList<const Setting*>& settings) {
    QStringList n;
    for (const Setting* s : settings)
        n << QStringLiteral("«%1»").arg(s->name);
    return n.join(QStringLiteral(", "));
}

} // namespace

QString Failure::text() const {
    switch (kind) {
    case None:
        return {};
    case NoAnswer:
        return QStringLiteral("%1: нет ответа от прибора").arg(request);
    case Damaged:
        return QStringLiteral("%1: ответ искажен или не на этот запрос").arg(request);
    case Exception: {
        const QString t = ModbusLink::ExceptionText(exception);
        return QStringLiteral("%1: прибор отказал, исключение %2%3")
            .arg(request)
            .arg(exception)
            .arg(t.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(t));
    }
    case PortFailed:
        return QStringLiteral("%1: порт недоступен").arg(request);
    }
    return {};
}

Values DecodeSettings(const Registers& registers) {
    Values v;
    for (const Setting& s : Settings())
        if (!s.indicator) v.insert(s.key, decode(s, registers));
    return v;
}

Values DecodeIndicator(const IndicatorSettings& settings) {
    Values v;
    // The scheme byte: 0 three-wire, anything else four-wire (as the page shows it).
    v.insert(IndicatorSchemeKey, settings.scheme == 0 ? 3 : 4);
    for (int n = 0; n < IndicatorLineCount; ++n) {
        const IndicatorLine& line = settings.lines[size_t(n)];
        v.insert(indicatorKey(n + 1, "quantity"), line.parameter);
        // Whole percent, as the page shows them: the fractions come back as single floats
        // (1.3 reads 129.99999...). Not a number stays so, and the file refuses it.
        v.insert(indicatorKey(n + 1, "upper"), std::round(line.upperPercent));
        v.insert(indicatorKey(n + 1, "lower"), std::round(line.lowerPercent));
    }
    return v;
}

IndicatorSettings EncodeIndicator(const Values& values) {
    IndicatorSettings s;
    s.scheme = values.value(IndicatorSchemeKey) == 3 ? 0 : 1;
    for (int n = 0; n < IndicatorLineCount; ++n) {
        IndicatorLine& line = s.lines[size_t(n)];
        line.parameter = quint8(values.value(indicatorKey(n + 1, "quantity")));
        line.upperPercent = values.value(indicatorKey(n + 1, "upper"));
        line.lowerPercent = values.value(indicatorKey(n + 1, "lower"));
    }
    return s;
}

QString WriteStep::description() const {
    if (!indicatorFrame.isEmpty()) return QStringLiteral("запись внешнего индикатора");
    return settings.isEmpty() ? QStringLiteral("сохранение настроек в памяти прибора")
                              : QStringLiteral("запись %1").arg(names(settings));
}

QList<WriteStep> PlanWrites(const QList<Difference>& differences, const Values& file,
                            const QList<Difference>& keep) {
    // What the requests carry: the file's values, but the device's own for the settings left
    // out, which a block or the indicator's frame carries along with a chosen one.
    Values values = file;
    for (const Difference& d : keep)
        if (d.setting) values.insert(d.setting->key, d.device);
    QList<WriteStep> steps;
    const auto differs = [&](const Setting& s) {
        for (const Difference& d : differences)
            if (d.setting == &s) return true;
        return false;
    };
    const bool indicatorDiffers =
        std::any_of(differences.begin(), differences.end(),
                    [](const Difference& d) { return d.setting && d.setting->indicator; });
    // A block carries all its settings: the chosen ones at the file's values, the others as
    // they are.
    QList<quint16> planned;
    bool linkChanges = false;
    const auto plan = [&](bool changesLink) {
        for (const Setting& s : Settings()) {
            if (s.indicator || s.changesLink != changesLink || !differs(s) ||
                planned.contains(s.write.start))
                continue;
            planned << s.write.start;
            WriteStep step;
            step.request = s.write;
            step.words.assign(s.write.count, 0);
            for (const Setting& member : Settings()) {
                if (member.indicator || member.write.start != s.write.start) continue;
                const std::vector<quint16> words = encode(member, values.value(member.key));
                const int index = (member.reg - s.write.start) / 2;
                for (std::size_t k = 0; k < words.size() && index + k < step.words.size(); ++k)
                    step.words[index + k] = words[k];
                step.settings << &member;
            }
            linkChanges = linkChanges || changesLink;
            steps << step;
        }
    };
    plan(false);
    if (!steps.isEmpty()) {
        WriteStep store;
        store.request = {StoreCommandRegister, 1, false};
        store.words = {0};
        steps << store;
    }
    // The indicator's frame carries all its rows. It goes after the transducer's settings are
    // stored, so that an indicator that fails to answer leaves none of them unstored, and
    // before the speed and the logical number: the indicator answers at 9600 baud only, and
    // once the transducer's first port takes another speed the program's port follows it and
    // can no longer be heard by the indicator.
    if (indicatorDiffers) {
        WriteStep step;
        step.indicatorFrame = IndicatorWriteRequest(EncodeIndicator(values));
        step.settings = IndicatorRows();
        steps << step;
    }
    plan(true);
    return steps;
}

ProfileSession::ProfileSession(ModbusLink& link, QObject* parent) : QObject(parent), link_(link) {
    for (auto kind : OurKinds)
        link_.setHandler(kind, [this](const Reply& reply) { answered(reply); });
    const auto ours = [this] {
        return pending_ && std::find(std::begin(OurKinds), std::end(OurKinds),
                                     link_.inquiryKind()) != std::end(OurKinds);
    };
    connect(&link_, &ModbusLink::replyHandled, this, [this, ours](quint8 kind) {
        if (ours() && kind == KindNumber(link_.inquiryKind())) passed();
    });
    connect(&link_, &ModbusLink::deviceException, this, [this, ours](int code) {
        if (ours()) finish(Failure::Exception, code);
    });
    connect(&link_, &ModbusLink::replyDamaged, this, [this, ours] {
        if (ours()) damaged_ = true;
    });
    connect(&link_, &ModbusLink::replyTimedOut, this, [this, ours] {
        if (!ours()) return;
        // No indicator on the line, or it is off: the profile goes without its part. A damaged
        // answer is a failure like any other.
        if (!damaged_ && requests_.value(next_).indicator) return passed();
        finish(damaged_ ? Failure::Damaged : Failure::NoAnswer);
    });
    for (auto signal : {&ModbusLink::sendRefused, &ModbusLink::portFailed})
        connect(&link_, signal, this, [this] {
            if (busy_) finish(Failure::PortFailed);
        });
}

ProfileSession::~ProfileSession() {
    for (auto kind : OurKinds)
        link_.clearHandler(kind);
}

void ProfileSession::passed() {
    pending_ = false;
    ++next_;
    emit progress(next_, int(requests_.size()), requests_.value(next_ - 1).description);
    // The link finishes its reply after this signal: the next request after it.
    QTimer::singleShot(0, this, &ProfileSession::sendNext);
}

void ProfileSession::start(QList<Request> requests, std::function<void()> finished) {
    requests_ = std::move(requests);
    finished_ = std::move(finished);
    next_ = 0;
    failure_ = {};
    busy_ = true;
    emit progress(0, int(requests_.size()), requests_.value(0).description);
    QTimer::singleShot(0, this, &ProfileSession::sendNext);
}

void ProfileSession::sendNext() {
    if (!busy_ || pending_) return;
    if (next_ >= requests_.size()) {
        busy_ = false;
        if (finished_) finished_();
        return;
    }
    // Another request of the program is on the line: ours waits for its turn.
    if (link_.awaitingReply()) {
        QTimer::singleShot(LineBusyRetryMs, this, &ProfileSession::sendNext);
        return;
    }
    sendNow();
}

void ProfileSession::sendNow() {
    const Request& r = requests_[next_];
    pending_ = true;
    damaged_ = false;
    if (r.indicator) {
        link_.setReplyTimeout(IndicatorReadTimeoutMs);
        link_.SetInquiryKind(tarvik::Request::ProfileIndicatorRead);
        link_.SendRawFrame(IndicatorReadRequest(), IndicatorReadReplyLength);
        return;
    }
    if (!r.write.indicatorFrame.isEmpty()) {
        link_.SetInquiryKind(tarvik::Request::ProfileIndicatorWrite);
        link_.SendRawFrame(r.write.indicatorFrame, IndicatorWriteReplyLength);
        return;
    }
    if (r.read) {
        link_.SendInquiry(
            Read03Inquiry(quint16(address_), r.start, r.count, tarvik::Request::ProfileRead));
        return;
    }
    InquiryRecord rec;
    rec.Address = quint16(address_);
    rec.StartRegister = r.write.request.start;
    rec.RegisterCount = r.write.request.count;
    const bool slow = r.write.request.start == 528 || r.write.request.start == 546;
    if (slow) link_.setReplyTimeout(std::max(SlowWriteTimeoutMs, link_.defaultReplyTimeout()));
    if (!r.write.request.block) {
        rec.Value16 = r.write.words.front();
        rec.Kind = tarvik::Request::ProfileWrite;
        link_.SendInquiryWrite06(rec);
        return;
    }
    // Function 16 to the profile's own address, not to the settings page's logical number.
    rec.Words = r.write.words.data();
    rec.Kind = tarvik::Request::ProfileBlockWrite;
    const QByteArray frame = FrameWrite16(quint8(address_), rec);
    link_.SetInquiryKind(tarvik::Request::ProfileBlockWrite);
    link_.SendRawFrame(frame, ReplyExpectation::Modbus(frame));
}

void ProfileSession::answered(const Reply& reply) {
    if (!pending_ || next_ >= requests_.size()) return;
    const Request& r = requests_[next_];
    if (r.indicator) {
        indicator_ = ParseIndicatorReply(reply.frame);
        return;
    }
    if (r.read) {
        const QByteArrayView data = reply.data();
        for (int i = 0; i < r.count && 2 * i + 1 < data.size(); ++i)
            registers_[quint16(r.start + 2 * i)] =
                quint16(quint8(data[2 * i]) << 8 | quint8(data[2 * i + 1]));
        return;
    }
    report_.written << r.write.settings;
    for (const Setting* s : r.write.settings)
        report_.notWritten.removeOne(s);
    if (r.write.settings.isEmpty()) report_.stored = true;
    for (const Setting* s : r.write.settings) {
        const double v = file_.value(s->key);
        if (s->key == QLatin1String("address")) address_ = int(v);
        // After the link has finished with this reply, before the next request leaves.
        if (s->key == QLatin1String("port1_speed") && followSpeed_)
            QTimer::singleShot(0, this, [this, v] { followSpeed_(qint32(v)); });
    }
}

void ProfileSession::finish(Failure::Kind kind, int exception) {
    if (!busy_) return;
    pending_ = false;
    busy_ = false;
    failure_.kind = kind;
    failure_.exception = exception;
    failure_.request = requests_.value(next_).description;
    if (finished_) finished_();
}

void ProfileSession::read() {
    readInto([this](const Failure& failure, const Profile& profile) {
        emit readDone(failure, profile);
    });
}

void ProfileSession::readInto(std::function<void(const Failure&, const Profile&)> done) {
    registers_.clear();
    indicator_.reset();
    QList<Request> list;
    for (const auto& r : Reads) {
        Request q;
        q.start = r.start;
        q.count = r.count;
        q.description =
            QStringLiteral("чтение регистров %1..%2").arg(r.start).arg(r.start + 2 * (r.count - 1));
        list << q;
    }
    // The indicator shares the line but talks at its own speed only.
    const bool askIndicator = link_.port().baudRate() == IndicatorBaud;
    if (askIndicator) {
        Request q;
        q.indicator = true;
        q.description = QStringLiteral("чтение внешнего индикатора");
        list << q;
    }
    start(list, [this, askIndicator, done = std::move(done)] {
        Profile p;
        if (!failure_) {
            p.values = DecodeSettings(registers_);
            if (indicator_) p.values.insert(DecodeIndicator(*indicator_));
            p.indicatorAbsence =
                askIndicator ? IndicatorAbsence::NoAnswer : IndicatorAbsence::NotAsked;
            p.programVersion = at(registers_, ProgramVersionRegister);
            p.readAt = QDateTime::currentDateTime();
        }
        done(failure_, p);
    });
}

void ProfileSession::write(const QList<Difference>& differences, const Values& file,
                           const QStringList& include, const QList<Difference>& keep) {
    report_ = {};
    file_ = file;
    include_ = include;
    QList<Request> list;
    for (const WriteStep& step : PlanWrites(differences, file, keep)) {
        Request q;
        q.read = false;
        q.write = step;
        q.description = step.description();
        report_.notWritten << step.settings;
        list << q;
    }
    start(list, [this] {
        if (failure_) {
            report_.failure = failure_;
            emit writeDone(report_);
            return;
        }
        readBack();
    });
}

void ProfileSession::readBack() {
    readInto([this](const Failure& failure, const Profile& profile) {
        report_.failure = failure;
        if (!failure) {
            report_.readBack = profile;
            report_.remaining = Compare(profile, file_, include_);
        }
        emit writeDone(report_);
    });
}

} // namespace tarvik::profile
