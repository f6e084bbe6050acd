// Whether a sender really put a frame on the line: the guard may find the port unusable, and a
// logical number that is not a number stops the sender before it writes. Either way the page or
// chain that sent must not wait for a reply that cannot come.
#pragma once

#include "modbuslink.h"

#include <QObject>

namespace tarvik {

template <typename Send> bool FrameSent(ModbusLink& link, Send&& send) {
    bool sent = false;
    const QMetaObject::Connection c =
        QObject::connect(&link, &ModbusLink::requestSent, [&sent] { sent = true; });
    send();
    QObject::disconnect(c);
    return sent;
}

} // namespace tarvik
