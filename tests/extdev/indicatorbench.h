// The external-devices page on a link of its own and an in-memory port, as the window builds it.
#pragma once

#include "extdevpage.h"
#include "fakeserialport.h"
#include "frames.h"
#include "indicatorframes.h"
#include "indicatorpage.h"
#include "listcombo.h"
#include "modbuslink.h"
#include "radiogroupbox.h"
#include "setpointedit.h"

#include <QPushButton>
#include <QRadioButton>

#include <memory>

namespace tarvik {

constexpr int ThreeWireScheme = 0;
constexpr int FourWireScheme = 1;

struct IndicatorBench {
    FakeSerialPort port;
    RecordingMessages messages;
    ModbusLink link{port, messages};
    std::unique_ptr<ExtDevPage> page = std::make_unique<ExtDevPage>(link, messages);
    IndicatorPage& ind = *page->indicator();

    template <typename T = QWidget> T* get(const QString& name) const {
        T* w = page->findChild<T*>(name);
        if (!w) qFatal("no control %s", qPrintable(name));
        return w;
    }
    QPushButton* read() const { return page->BitBtnRead; }
    QPushButton* save() const { return page->BitBtnSave; }
    const IndicatorPage::Row& row(int n) const { return ind.IndicatorRows[size_t(n)]; }

    // The page comes to the front: every line gets the defaults of its quantity.
    void enterPage() {
        for (int n = 0; n < 3; ++n)
            page->ApplyIndicatorLimits(n, true);
    }
    // The user picks a quantity for a line.
    void choose(int n, int index) {
        ListCombo* list = row(n).param;
        list->setCurrentIndex(index);
        emit list->activated(index);
    }
    // The user clicks a scheme.
    void clickScheme(int index) { ind.RGSchema->findChildren<QRadioButton*>()[index]->click(); }
    // The user enters a setpoint edit, types and leaves it.
    void type(SetpointEdit* edit, const QString& text) {
        edit->Enter();
        edit->setText(text);
        edit->Exit();
    }
    // Upper and lower texts of the three lines.
    QStringList setpoints() const {
        QStringList out;
        for (int n = 0; n < 3; ++n)
            out << row(n).upper->text() << row(n).lower->text();
        return out;
    }
    QList<bool> setpointsEnabled() const {
        QList<bool> out;
        for (int n = 0; n < 3; ++n)
            out << row(n).upper->isEnabled() << row(n).lower->isEnabled();
        return out;
    }

    // A read reply as the indicator sends it.
    static QByteArray ReadReply(const IndicatorSettings& s) {
        QByteArray r = IndicatorWriteRequest(s).left(63);
        r[2] = char(0xF0);
        return WithCrc(r);
    }
    static QByteArray WriteAck() { return WithCrc(Hex("03 00 E0 00")); }
};

} // namespace tarvik
