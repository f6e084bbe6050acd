// The metrology sub-page with the link-up polling: the transformer values the device reports,
// measurement blocks fed in as floats, and the frames of the calibration writes.
#pragma once

#include "calibrationpages.h"
#include "form2.h"
#include "settingsbench.h"
#include "sevensegment.h"
#include "spinbutton.h"

#include <QLabel>
#include <QToolButton>
#include <bit>
#include <map>

namespace tarvik {

// Floats as the device sends them: upper register first.
inline QByteArray Floats(std::initializer_list<float> values) {
    QByteArray out;
    for (float f : values) {
        const quint32 bits = std::bit_cast<quint32>(f);
        out += Words({int(bits >> 16), int(bits & 0xFFFF)});
    }
    return out;
}

// The measurement block (31 pairs) with the given pairs set, the others 0.
inline QByteArray MeasurementBlock(const std::map<int, float>& pairs) {
    QByteArray out;
    for (int k = 0; k < 31; ++k) {
        const auto it = pairs.find(k);
        out += Floats({it == pairs.end() ? 0.0f : it->second});
    }
    return out;
}

// A function 16 write of one float.
inline QByteArray FloatWrite(quint16 reg, float value, quint8 address = 1) {
    QByteArray body;
    body.append(char(address));
    body.append(char(0x10));
    body += Words({reg, 2});
    body.append(char(4));
    body += Floats({value});
    return WithCrc(body);
}

// A function 06 write.
inline QByteArray Write06(quint16 reg, quint16 value, quint8 address = 1) {
    QByteArray body;
    body.append(char(address));
    body.append(char(0x06));
    body += Words({reg, value});
    return WithCrc(body);
}

inline const QByteArray MetrologyPoll = Hex("01 03 00 00 00 3E C4 1A");

struct CalibrationBench : SettingsBench {
    CalibrationBench() { showSubPage("TSSetMetrol"); }

    const SchemeState& scheme() const { return page().metrologyPage()->scheme(); }
    CalibrationPages& calibration() const { return *page().metrologyPage()->calibration(); }
    TForm2& dialog() const { return *form->form2(); }
    QString text(const char* label) const { return find<QLabel>(label)->text(); }
    bool enabled(const char* control) const { return find(control)->isEnabled(); }

    // From idle to polling: the scheme register (0 four-wire) and the transformer values as the
    // device keeps them (primary values 1.3 x nominal).
    void startPolling(int scheme = 0, float u1 = 130, float i1 = 6.5f) {
        click("BitBtnSetNet");
        answer(Words({scheme}));
        tick();
        answer(Floats({u1, 100, i1, 5}));
    }
    // One poll sent by the tick and answered with these pairs; false when the tick sent
    // something else or nothing.
    [[nodiscard]] bool poll(const std::map<int, float>& pairs = {}) {
        if (!tick() || last() != MetrologyPoll) return false;
        answer(MeasurementBlock(pairs));
        return true;
    }
    SpinButton* spin(const char* name) const { return find<SpinButton>(name); }
    // Prepares a one-off request: a trim's up arrow or an enter button.
    void adjust(const QString& control) const {
        if (auto* trim = form->findChild<SpinButton*>(control))
            trim->upButton()->click();
        else
            click(qPrintable(control));
    }
    void doubleClick(const char* display) const {
        emit find<SevenSegmentDisplay>(display)->doubleClicked();
    }
    qsizetype countWritten(const QByteArray& frame) const {
        return std::count(port.written.begin(), port.written.end(), frame);
    }
};

} // namespace tarvik
