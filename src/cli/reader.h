// One read of the measurement block over the link, and what became of it: the same request,
// reception and checks as the window's "Читать", with the outcome told apart for the exit
// status.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QStringList>

namespace tarvik {
class ModbusLink;
}

namespace tarvik::cli {

struct ReadResult {
    enum Status { Ok, NoAnswer, Damaged, Exception, PortFailed };
    Status status = NoAnswer;
    QByteArray data;   // the 124 data bytes of a good reply
    int exception = 0; // the device's exception code
    // Damaged: why the intact frames that came were not the answer ("чужой адрес 2"), each
    // once; empty when all that came was damaged by the line.
    QStringList rejected;
    QDateTime at; // when the reply came (or the wait ended)
};

class MeasurementReader : public QObject {
    Q_OBJECT
public:
    explicit MeasurementReader(ModbusLink& link, QObject* parent = nullptr);
    ~MeasurementReader() override;

    // Sends the request; `done` follows, possibly before this returns (a port that cannot be
    // used).
    void read(int address);

signals:
    void done(const tarvik::cli::ReadResult& result);

private:
    void finish(ReadResult::Status status, int exception = 0);

    ModbusLink& link_;
    bool pending_ = false;
    bool damaged_ = false;
    QStringList rejected_;
    QByteArray data_;
};

} // namespace tarvik::cli
