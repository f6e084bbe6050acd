// Reading a device's profile and writing one into it over the program's link: one request at a
// time, each sent only when the line is free and the next only after its reply.
#pragma once

#include "indicatorframes.h"
#include "profile.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <map>

namespace tarvik {
class ModbusLink;
struct Reply;
} // namespace tarvik

namespace tarvik::profile {

// Why a request got no good answer.
struct Failure {
    enum Kind { None, NoAnswer, Damaged, Exception, PortFailed };
    Kind kind = None;
    int exception = 0; // the device's code
    QString request; // what was asked: "чтение регистров 512..544", "запись «Яркость»"
    QString text() const; // Russian
    explicit operator bool() const { return kind != None; }
};

// The registers as the device reported them, by address.
using Registers = std::map<quint16, quint16>;

// The values of the table's settings in `registers` (the transducer's: no indicator rows).
Values DecodeSettings(const Registers& registers);
// The indicator's rows from what it reported, and its frame's settings from the rows.
Values DecodeIndicator(const IndicatorSettings& settings);
IndicatorSettings EncodeIndicator(const Values& values);

// One request of a write: its settings, its register values and how it goes, or the external
// indicator's write frame.
struct WriteStep {
    WriteRequest request;
    std::vector<quint16> words;
    QByteArray indicatorFrame;      // the indicator's write, all its rows; empty for registers
    QList<const Setting*> settings; // empty for the store command
    QString description() const;
};
// The writes that bring a device to `file` for the settings in `differences`, in the order they
// go: the settings page's order, the store command, the external indicator's frame when any
// of its rows differs, then what changes the line (the speed of the first port, the logical
// number). An indicator part the device read lacks is nowhere to write: no step. `keep`: the
// differences the user left out; a request that carries one of them along with a chosen
// setting (a block of registers, the indicator's frame) writes the device's own value for it.
QList<WriteStep> PlanWrites(const QList<Difference>& differences, const Values& file,
                            const QList<Difference>& keep = {});

struct WriteReport {
    Failure failure;                  // of the write that failed, or of the read-back
    QList<const Setting*> written;    // acknowledged by the device
    QList<const Setting*> notWritten; // not acknowledged or not sent
    bool stored = false;              // the store command was acknowledged
    std::optional<Profile> readBack;  // the device after the writes
    QList<Difference> remaining;      // what still differs from the file after them
    bool ok() const { return !failure && readBack && remaining.isEmpty(); }
};

class ProfileSession : public QObject {
    Q_OBJECT
public:
    explicit ProfileSession(ModbusLink& link, QObject* parent = nullptr);
    ~ProfileSession() override;

    // The logical number the requests go to; a written logical number becomes it.
    void setAddress(int address) { address_ = address; }
    int address() const { return address_; }
    // Told the new speed once the device acknowledged a new speed of its first port: the
    // program's port must follow before the next request.
    void setSpeedFollower(std::function<void(qint32 baud)> follow) {
        followSpeed_ = std::move(follow);
    }
    bool busy() const { return busy_; }

    // Reads every setting, the external indicator's after the transducer's when the line runs
    // at the indicator's speed (silence from it is no failure: the profile has no indicator
    // part then); readDone follows.
    void read();
    // Writes the settings in `differences` (from a read just made) to the values of `file`,
    // those in `keep` (left out by the user) at the device's own, then reads everything back
    // and compares it with the file; writeDone follows.
    void write(const QList<Difference>& differences, const Values& file,
               const QStringList& include = {}, const QList<Difference>& keep = {});

signals:
    void progress(int done, int total, const QString& step);
    void readDone(const tarvik::profile::Failure& failure, const tarvik::profile::Profile& profile);
    void writeDone(const tarvik::profile::WriteReport& report);

private:
    struct Request {
        bool read = true;
        bool indicator = false; // the external indicator's read
        quint16 start = 0, count = 0;
        WriteStep write;
        QString description;
    };
    void start(QList<Request> requests, std::function<void()> finished);
    void sendNext();
    void sendNow();
    void answered(const Reply& reply);
    void passed();
    void finish(Failure::Kind kind, int exception = 0);
    void readInto(std::function<void(const Failure&, const Profile&)> done);
    void readBack();

    ModbusLink& link_;
    int address_ = 1;
    std::function<void(qint32)> followSpeed_;
    bool busy_ = false;
    bool pending_ = false; // a request of ours awaits its reply
    bool damaged_ = false;
    QList<Request> requests_;
    int next_ = 0;
    Failure failure_;
    Registers registers_;
    std::optional<IndicatorSettings> indicator_; // as the indicator reported them
    std::function<void()> finished_;
    // The write in progress.
    WriteReport report_;
    Values file_;
    QStringList include_;
};

} // namespace tarvik::profile
