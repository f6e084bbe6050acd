// The main window offscreen on the in-memory port with the settings page in front: clicks, the
// frames written, the device's replies fed in and TimerSetAuto driven by hand.
#pragma once

#include "appfixture.h"
#include "calibrationstate.h"
#include "frames.h"
#include "mainparamspage.h"
#include "metrologypage.h"
#include "sequencer.h"
#include "settingspage.h"

#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <initializer_list>

namespace tarvik {

// Registers high byte first.
inline QByteArray Words(std::initializer_list<int> words) {
    QByteArray out;
    for (int w : words) {
        out.append(char((w >> 8) & 0xFF));
        out.append(char(w & 0xFF));
    }
    return out;
}

// The message boxes, recorded, with a hook that runs while a box is "open".
struct BoxMessages : RecordingMessages {
    std::function<void()> whileOpen;
    void information(const QString& text) override {
        RecordingMessages::information(text);
        if (whileOpen) whileOpen();
    }
};

struct SettingsBench {
    QTemporaryDir dir;
    FixturePort port;
    BoxMessages messages;
    std::unique_ptr<TForm1> form;

    SettingsBench() {
        form = std::make_unique<TForm1>(port, messages, dir.filePath(QStringLiteral("Tarvik.ini")));
        // Calibration records of the tests stay out of the user's data folder.
        form->calibrationRecorder().setLog(
            CalibrationLog(dir.filePath(QStringLiteral("calibration"))));
        form->pages()->setCurrentIndex(TForm1::PageSettings);
    }
    ~SettingsBench() { form.reset(); }

    SettingsPage& page() const { return *form->settingsPage(); }
    Sequencer& sequencer() const { return page().sequencer(); }
    ModbusLink& link() const { return form->link(); }
    template <typename T = QWidget> T* find(const char* name) const {
        T* w = form->findChild<T*>(QLatin1String(name));
        if (!w) qFatal("no control %s", name);
        return w;
    }
    void click(const char* button) const { find<QPushButton>(button)->click(); }
    void showSubPage(const char* name) const {
        page().PageControlSetAllParam->setCurrentWidget(find(name));
    }

    // A tick of TimerSetAuto if it runs; true when it wrote a frame.
    bool tick() {
        if (!sequencer().TimerSetAuto().enabled()) return false;
        const qsizetype before = port.written.size();
        sequencer().TimerSetAuto().fire();
        return port.written.size() > before;
    }
    QStringList logicalNumbers() const {
        return {form->linkControls(TForm1::PageMeasure).address->text(),
                form->linkControls(TForm1::PageSettings).address->text(),
                form->linkControls(TForm1::PageEnergy).address->text()};
    }
    QByteArray last() const { return port.lastWritten(); }
    // The device answers a read with these data bytes.
    void answer(const QByteArray& data, quint8 address = 1) {
        port.feed(Read03Reply(address, data));
    }
    // The device acknowledges the write just sent (function 06 echoes it).
    void acknowledge06() { port.feed(last()); }
    void acknowledge16() { port.feed(WithCrc(last().left(6))); }
    void timeOut() { link().TimerWaitAnswTimer(); }
};

} // namespace tarvik
