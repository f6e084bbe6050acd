/*
 * Makes one read of the measurement block and reports its outcome once, through done. read()
 * resets the state and sends the inquiry; the link's signals then all lead into finish(), whose
 * pending_ check lets only the first of them emit done for that read. The measurement handler
 * keeps the reply bytes, a handled measurement reply finishes the read as Ok, and a time-out
 * becomes Damaged or NoAnswer depending on whether anything broken or foreign came meanwhile. The
 * destructor removes the handler from the link, which outlives the reader.
 */
#include "reader.h"

#include "measuredvalues.h"
#include "modbuslink.h"

namespace tarvik::cli {

MeasurementReader::MeasurementReader(ModbusLink& link, QObject* parent)
    : QObject(parent), link_(link) {
    // The handler only keeps the bytes; finish passes data_ on when the read ends as Ok.
    link_.setHandler(Request::Measurement,
                     [this](const Reply& reply) { data_ = reply.data().toByteArray(); });
    connect(&link_, &ModbusLink::replyHandled, this, [this](quint8 kind) {
        // Replies of other request kinds on the same link do not end this read.
        if (pending_ && kind == KindNumber(Request::Measurement)) finish(ReadResult::Ok);
    });
    // Not checked against pending_ here: finish ignores it when no read is waiting.
    connect(&link_, &ModbusLink::deviceException, this,
            [this](int code) { finish(ReadResult::Exception, code); });
    // A damaged reply leaves the wait running: the time-out ends it, as a damaged read. So
    // does a frame that is not the answer (another device's): something came, but not the
    // values asked for.
    connect(&link_, &ModbusLink::replyDamaged, this, [this] { damaged_ = true; });
    connect(&link_, &ModbusLink::frameReceived, this,
            [this](const QDateTime&, const QByteArray&, const ReplyVerdict& verdict) {
                // These verdicts are not recorded as foreign frames; every other verdict's text is
                // kept once, and only during a read.
                switch (verdict.kind) {
                case ReplyVerdict::Taken:
                case ReplyVerdict::BadCrc:
                case ReplyVerdict::Surplus:
                case ReplyVerdict::Incomplete:
                    return;
                default:
                    if (pending_ && !rejected_.contains(verdict.text()))
                        rejected_ << verdict.text();
                }
            });
    connect(&link_, &ModbusLink::replyTimedOut, this,
            [this] { finish(damaged_ ? ReadResult::Damaged : ReadResult::NoAnswer); });
    // Both end the read as PortFailed, possibly from inside SendInquiry.
    for (auto signal : {&ModbusLink::sendRefused, &ModbusLink::portFailed})
        connect(&link_, signal, this, [this] { finish(ReadResult::PortFailed); });
}

MeasurementReader::~MeasurementReader() {
    link_.clearHandler(Request::Measurement);
}

// The state is reset before SendInquiry because done may be emitted before that call returns.
void MeasurementReader::read(int address) {
    InquiryRecord r;
    r.Address = quint16(address);
    r.StartRegister = MeasureFirstRegister;
    r.RegisterCount = MeasureRegisterCount;
    r.ExpectedLength = MeasureReplyLength;
    r.Kind = Request::Measurement;
    pending_ = true;
    damaged_ = false;
    rejected_.clear();
    data_.clear();
    link_.SendInquiry(r);
}

// Clearing pending_ first makes every later signal for this read a no-op; the data goes out only
// with Ok and the rejected frames only with Damaged.
void MeasurementReader::finish(ReadResult::Status status, int exception) {
    if (!pending_) return;
    pending_ = false;
    ReadResult result;
    result.status = status;
    result.exception = exception;
    result.at = QDateTime::currentDateTime();
    if (status == ReadResult::Ok) result.data = data_;
    if (status == ReadResult::Damaged) result.rejected = rejected_;
    emit done(result);
}

} // namespace tarvik::cli
