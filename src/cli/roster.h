// The transducers a gateway polls and when each is due. A device that stops answering is
// asked again after a growing pause, so that a dead address does not cost a reply time-out
// on every round; after three missed reads in a row it is offline, at its first answer online.
#pragma once

#include <QList>
#include <QtGlobal>

namespace tarvik::cli {

class Roster {
public:
    enum class State { Unknown, Online, Offline };
    struct Device {
        int address = 1;
        int misses = 0;   // missed reads in a row
        qint64 dueAt = 0; // not asked before this time
        State state = State::Unknown;
    };
    // Offline at this many missed reads in a row.
    static constexpr int OfflineAfter = 3;
    // The longest pause between two tries of a silent device.
    static constexpr qint64 LongestPauseMs = 60000;

    // `pauseMs`: the pause after the first miss, one round; it doubles with every miss after.
    Roster(const QList<int>& addresses, qint64 pauseMs);

    int size() const { return int(devices_.size()); }
    const Device& device(int index) const { return devices_[index]; }

    // The first device from `index` on (in the order given) that is due at `now`; -1 when none.
    int dueFrom(int index, qint64 now) const;
    // The time the next device is due.
    qint64 nextDue() const;

    // The device answered, or missed a read, in the round that started at `roundStart`. True
    // when its state changed (to online; to offline).
    bool answered(int index);
    bool missed(int index, qint64 roundStart);

private:
    QList<Device> devices_;
    qint64 pauseMs_;
};

} // namespace tarvik::cli
