// Records what the link announces, in order, so tests can check it without a window.
#pragma once

#include "modbuslink.h"

#include <QHash>
#include <QStringList>

namespace tarvik {

// Every signal handler is wired up in the constructor and never disconnected. The connections have
// no receiver object, so they last as long as the link. The probe must therefore stay alive and
// unmoved while the link can still emit.
struct LinkProbe {
    explicit LinkProbe(ModbusLink& link) {
        // Each handler keeps its own copy of note, which points back to this probe, so events land
        // in log in the order the link emits them.
        auto note = [this](const QString& event) { log << event; };
        QObject::connect(&link, &ModbusLink::requestSent,
                         [=](quint8 kind) { note(QStringLiteral("sent %1").arg(kind)); });
        QObject::connect(&link, &ModbusLink::sendRefused, [=] { note("refused"); });
        QObject::connect(&link, &ModbusLink::replyArrived, [=] { note("arrived"); });
        QObject::connect(&link, &ModbusLink::replyDamaged, [=] { note("damaged"); });
        QObject::connect(&link, &ModbusLink::replyValid, [=] { note("valid"); });
        QObject::connect(&link, &ModbusLink::deviceException,
                         [=](int code) { note(QStringLiteral("exception %1").arg(code)); });
        QObject::connect(&link, &ModbusLink::replyHandled,
                         [=](quint8 kind) { note(QStringLiteral("handled %1").arg(kind)); });
        QObject::connect(&link, &ModbusLink::replyTimedOut, [=] { note("timed out"); });
        QObject::connect(&link, &ModbusLink::portFailed, [this, note] {
            ++portFailures;
            note("port failed");
        });
        QObject::connect(&link, &ModbusLink::counterChanged,
                         [this](ModbusLink::Counter c, quint16 v) { counters[c] = v; });
        QObject::connect(&link, &ModbusLink::statisticsCleared, [this] { counters.clear(); });
        QObject::connect(&link, &ModbusLink::responseTime,
                         [this, &link](int s, int ms, bool newMax) {
                             // A reply of 1 s and 250 ms shows as "1c 250mc"; the maximum is read
                             // from the link only when newMax is set.
                             responseTime = QString::asprintf("%dc %dmc", s, ms);
                             if (newMax)
                                 maxResponse = QString::asprintf("%dmc", link.maxResponseMs());
                         });
        QObject::connect(&link, &ModbusLink::statusText, [this, note](const QString& t) {
            status = t;
            note("status=" + t);
        });
    }

    // The shown text of a counter: empty until it first changes or after "Сброс".
    QString counterText(ModbusLink::Counter c) const {
        return counters.contains(c) ? QString::number(counters[c]) : QString();
    }
    // Counts whole entries only, so count("sent") matches none of "sent 3".
    int count(const QString& event) const { return int(log.count(event)); }

    QStringList log;
    QHash<ModbusLink::Counter, quint16> counters;
    QString responseTime, maxResponse, status;
    int portFailures = 0;
};

} // namespace tarvik
