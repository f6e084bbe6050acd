// Where the measured values go out to whoever records or draws them: the measurement page
// publishes each reply's values and the emptying of its values; the recording and the trend
// listen here and need no page.
#pragma once

#include "measuredset.h"

#include <QObject>

namespace tarvik {

class MeasurementFeed : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void publish(const MeasuredSet& set) { emit measured(set); }
    void clear() { emit cleared(); }

signals:
    // The values of one reply were taken and shown.
    void measured(const tarvik::MeasuredSet& set);
    // The values were emptied: a reply missing or damaged.
    void cleared();
};

} // namespace tarvik
