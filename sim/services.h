// The services of tarvik-sim on its terminals: the Modbus side (bytes to a slave, replies back
// with the timing the options ask for) and the information-channel stream.
#pragma once

#include "infopacket.h"
#include "line.h"
#include "options.h"
#include "ptyline.h"
#include "slave.h"
#include "transducer.h"

#include <QTimer>
#include <functional>
#include <vector>

namespace tarvik::sim {

// Bytes from the line go to the slaves on it (each takes the requests to its own address),
// their replies go back with the timing the options ask for. While `enabled` says no, what
// arrives is not for this service and is dropped. With --verbose the exchanges are printed,
// after `label` when there is one.
class ModbusService {
public:
    ModbusService(const SimOptions& options, Line& line, std::vector<Slave*> slaves,
                  std::function<bool()> enabled = {}, QString label = {});

private:
    void answer(const std::vector<Exchange>& exchanges);
    void receive(QByteArrayView bytes);
    void lineIdle();
    // --silent-file: the device at `address` keeps silent now.
    bool silent(int address) const;

    const SimOptions& options_;
    Line& line_;
    std::vector<Slave*> slaves_;
    std::function<bool()> enabled_;
    QString label_;
    QTimer idle_;
};

// The information channel: packets back to back, paced by the line, while the stream is on
// and the device's second interface is set to the stream (540 = 0).
class InfoService {
public:
    InfoService(const SimOptions& options, PtyLine& line, Transducer& device);

    // Sends the next packet if the line is free and the stream is on; the program calls it
    // every second too, so that the stream comes back when the interface returns to it.
    // `follow`: the packet before has just left, and this one goes right behind it.
    void next(bool follow = false);
    // SIGUSR1: the stream off and on again.
    void toggle();

private:
    const SimOptions& options_;
    PtyLine& line_;
    InfoStream stream_;
    Transducer& device_;
    bool on_ = true;
    bool followPending_ = false; // the line has drained; next(true) is queued
};

} // namespace tarvik::sim
