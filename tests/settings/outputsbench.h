// The current-output sub-page on the in-memory port: its controls found by name, the start, the
// points and the writes of the sequencer acknowledged, the device's second after them ended.
#pragma once

#include "calibrationbench.h"
#include "currentoutputspage.h"
#include "radiogroupbox.h"

#include <QAbstractSpinBox>
#include <QGroupBox>
#include <QRadioButton>

namespace tarvik {

inline const QString Start = QStringLiteral("   Старт");
inline const QString Stop = QStringLiteral("   Стоп");
inline const QByteArray VariantRead = WithCrc(Hex("01 03 02 16 00 01"));
inline const QByteArray OutputsPoll = WithCrc(Hex("01 03 02 14 00 01"));
inline const QByteArray Busy06 = WithCrc(Hex("01 86 06")); // a write refused: the device is busy

// The controls a click of which writes to the device.
inline const char* const CalibrationControls[] = {
    "sRadioGroupHwCurr", "sUpDownCurr1",        "sUpDownCurr2",      "sUpDownCurr3",
    "sUpDownFast1",      "sUpDownFast2",        "sUpDownFast3",      "sUpDownSFast1",
    "sUpDownSFast2",     "sUpDownSFast3",       "sBitBtnEnterCurr1", "sBitBtnEnterCurr2",
    "sBitBtnEnterCurr3", "BitBtnSeveHwCurrInfo"};

struct OutputsBench : SettingsBench {
    OutputsBench() { showSubPage("TSSetCurrent"); }
    CurrentOutputsPage& outputs() const { return *page().currentOutputsPage(); }
    QString field(int output) const {
        return find<QAbstractSpinBox>(
                   qPrintable(QStringLiteral("sDecimalSpinEditCurr%1").arg(output)))
            ->text();
    }
    bool enabled(const QString& name) const { return find(qPrintable(name))->isEnabled(); }
    // The device's second after a write of the mode, a trim or the store is over.
    void settle() { outputs().settlePause().fire(); }
    // Started against a device of this variant, the mode written and acknowledged.
    void calibrating(int variant = 1) {
        click("sBitBtnSetCurr");
        answer(Words({variant}));
        tick();
        acknowledge06();
        settle();
    }
    void clickPoint(int point) const {
        find<QGroupBox>("sRadioGroupHwCurr")->findChildren<QRadioButton*>().at(point)->click();
    }
    int shownPoint() const { return find<RadioGroupBox>("sRadioGroupHwCurr")->itemIndex(); }
    // The calibration controls that can be clicked now.
    QStringList usable() const {
        QStringList on;
        for (const char* name : CalibrationControls)
            if (enabled(QLatin1String(name))) on << QLatin1String(name);
        return on;
    }
    // What the middle point offers: every trim, no "Ввод".
    static QStringList atMiddle() {
        QStringList on;
        for (const char* name : CalibrationControls)
            if (!QByteArray(name).startsWith("sBitBtnEnterCurr")) on << QLatin1String(name);
        return on;
    }
    // The point chosen and written to the device.
    void choosePoint(int point) {
        clickPoint(point);
        tick();
        acknowledge06();
    }
    // One request of the sequencer, acknowledged; the pause after it is over.
    void writeAcknowledged() {
        tick();
        acknowledge06();
        settle();
    }
};

} // namespace tarvik
