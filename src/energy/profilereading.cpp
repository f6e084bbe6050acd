// The profile readings of the energy page. A 3-minute reading asks for records 0..9 and 10..19
// of file 0 (one hour); a 30-minute reading reads the clearing time, then one record of file 0A
// after another, from the present interval back to the clearing. The pauses between requests
// are timers, so the window stays responsive while a reading runs.
#include "convert.h"
#include "decode.h"
#include "energypage.h"
#include "modbuslink.h"
#include "profilechart.h"
#include "profilegrid.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace tarvik {

namespace {

constexpr int PauseBeforeNextBatchMs = 500;
constexpr int PauseBeforeFirstRecordMs = 500;
constexpr int PauseBetweenRecordsMs = 100;
constexpr quint16 ValueFormat = 3; // "#,##0.000"

} // namespace

void EnergyPage::sBitBtnRead30minAllClick() {
    // A reading still running ends here, its table without its empty last row; its next
    // request, if it was pausing, would mix with ours.
    endReading();
    // Before anything is sent: a request that cannot go out ends the reading at once, and
    // leaves the stop button as it should be.
    ProfileStopRequested = false;
    stop_->setEnabled(true);
    lastDate_->clear();
    lastTime_->clear();

    const Profile p = profiles_->currentIndex() == 0 ? Profile::ThreeMinute : Profile::ThirtyMinute;
    reading_ = p;
    grid(p)->SetRowCount(2);
    grid(p)->ClearRow(1);
    chart(p)->clear();

    if (p == Profile::ThreeMinute) {
        ProfileBatch = 0;
        PrepareProfileRequest(File3Minute, 0, Batch3Minute, Request::Profile3Batch);
        sendProfileRequest();
        return;
    }
    profileRequest_.ProfileBase = 0;
    profileRequest_.ProfileIndex = 0;
    const auto address = slaveAddress();
    if (!address) {
        endReading();
        return;
    }
    if (link_.SendInquiry(Read03Inquiry(*address, ClearTimeFirstRegister, ClearTimeReadCount,
                                        Request::Profile30Start)) != SendOutcome::Sent)
        endReading();
}

void EnergyPage::sBitBtnStopReadEnClick() {
    // Acts on the next reply of the reading.
    ProfileStopRequested = true;
}

void EnergyPage::PrepareProfileRequest(quint16 file, quint16 firstRecord, quint16 records,
                                       Request kind) {
    // The sender takes the address from the logical number itself; the record keeps it too.
    profileRequest_.Address = quint16(StrToInt(address_ ? address_() : QString()).value_or(0));
    profileRequest_.FileNumber = file;
    profileRequest_.RecordNumber = firstRecord;
    profileRequest_.RecordCount = records;
    profileRequest_.ExpectedLength = Read20ReplyLength(records);
    profileRequest_.Kind = kind;
}

void EnergyPage::pauseThenSend(int ms) {
    profilePause_.setInterval(ms);
    profilePause_.setEnabled(true);
}

void EnergyPage::ProfilePauseTimer() {
    if (!reading_) {
        profilePause_.setEnabled(false);
        return;
    }
    // Another page's request is on the line: the next tick tries again, so requests never
    // overlap.
    if (link_.awaitingReply()) return;
    profilePause_.setEnabled(false);
    sendProfileRequest();
}

void EnergyPage::sendProfileRequest() {
    if (link_.SendInquiryRead20(profileRequest_) != SendOutcome::Sent) endReading();
}

void EnergyPage::endReading() {
    if (!reading_) return;
    ProfileGrid* g = grid(*reading_);
    g->SetRowCount(g->RowCount() - 1);
    stop_->setEnabled(false);
    profilePause_.setEnabled(false);
    reading_.reset();
}

void EnergyPage::readingFailed() {
    if (!reading_ || profilePause_.enabled()) return;
    const Request kind = link_.inquiryKind();
    if (kind == Request::Profile3Batch || kind == Request::Profile30Start ||
        kind == Request::Profile30Record)
        endReading();
}

// ---------------------------------------------------------------- replies

void EnergyPage::profile3MinReply(const Reply& reply) {
    // A reply of a reading that has ended (a new one started meanwhile) is not shown.
    if (reading_ != Profile::ThreeMinute) return;
    ShowProfile3Min(reply.frame);
    if (ProfileStopRequested) ++ProfileBatch;
    if (ProfileBatch < 1) {
        ++ProfileBatch;
        PrepareProfileRequest(File3Minute, quint16(Batch3Minute * ProfileBatch), Batch3Minute,
                              Request::Profile3Batch);
        pauseThenSend(PauseBeforeNextBatchMs);
        return;
    }
    endReading();
}

void EnergyPage::profile30StartReply(const Reply& reply) {
    if (reading_ != Profile::ThirtyMinute) return;
    ShowClearTime(reply.data());
    const auto clearTime = DeviceDateTime(DeviceTimeFromRegisters(reply.data()));
    EnergyClearTime =
        clearTime ? std::optional<qint64>(clearTime->toSecsSinceEpoch()) : std::nullopt;
    PrepareProfileRequest(File30Minute,
                          quint16(profileRequest_.ProfileBase + profileRequest_.ProfileIndex), 1,
                          Request::Profile30Record);
    pauseThenSend(PauseBeforeFirstRecordMs);
}

void EnergyPage::profile30RecordReply(const Reply& reply) {
    if (reading_ != Profile::ThirtyMinute) return;
    if (ProfileStopRequested) {
        endReading();
        return;
    }
    const bool goOn = ShowProfile30Min(reply.frame);
    const quint32 next = quint32(profileRequest_.ProfileBase) + profileRequest_.ProfileIndex + 1;
    // The record number has 16 bits: a reading without a lower bound ends at the last one.
    if (!goOn || next > 0xFFFF) {
        endReading();
        return;
    }
    ++profileRequest_.ProfileIndex;
    PrepareProfileRequest(File30Minute, quint16(next), 1, Request::Profile30Record);
    pauseThenSend(PauseBetweenRecordsMs);
}

// ---------------------------------------------------------------- rows

void EnergyPage::showProfileRecord(Profile p, QByteArrayView frame, int i, int row, qint64 start) {
    ProfileGrid* g = grid(p);
    const QDateTime at = QDateTime::fromSecsSinceEpoch(start);
    g->SetCell(0, row, RowDateText(at));
    g->SetCell(1, row, RowTimeText(at));
    lastTime_->setText(RowTimeText(at));
    lastDate_->setText(FullDateText(at));

    const ProfileRecord record = ProfileRecordAt(frame, i, decoder_);
    ProfileChart::Values values;
    for (int k = 0; k < ProfileValueCount; ++k) {
        const auto ku = std::size_t(k);
        // Each value is shown with its own no-information state: a marker shows "нет информ."
        g->SetCell(2 + k, row,
                   RegisterDecoder::FormatValue(ValueFormat, record.values[ku], record.noInfo[ku]));
        if (!record.noInfo[ku]) values[ku] = double(record.values[ku]);
    }
    g->SetCell(6, row, NoteText(record.note, p));
    g->SetRowCount(g->RowCount() + 1);
    chart(p)->addInterval(at, values);
}

void EnergyPage::ShowProfile3Min(QByteArrayView frame) {
    const int n = ProfileRecordCount(frame);
    const quint16 first = profileRequest_.RecordNumber;
    qint64 t = IntervalStart(now_().toSecsSinceEpoch(), Profile::ThreeMinute, first);
    for (int i = 0; i < n; ++i) {
        showProfileRecord(Profile::ThreeMinute, frame, i, first + i + 1, t);
        t -= IntervalSeconds(Profile::ThreeMinute);
    }
}

bool EnergyPage::ShowProfile30Min(QByteArrayView frame) {
    // The reply carries one record; the expected length guarantees its bytes.
    const quint32 record = quint32(profileRequest_.ProfileBase) + profileRequest_.ProfileIndex;
    const qint64 t = IntervalStart(now_().toSecsSinceEpoch(), Profile::ThirtyMinute, record);
    showProfileRecord(Profile::ThirtyMinute, frame, 0, int(record) + 1, t);
    return ThirtyMinuteGoesOn(t, EnergyClearTime);
}

} // namespace tarvik
