// The measurement page on the in-memory port, as the window builds it, with the helpers the
// tests of its reads and of its polling share.
#pragma once

#include "convert.h"
#include "fakeserialport.h"
#include "frames.h"
#include "lamp.h"
#include "measurepage.h"
#include "modbuslink.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

using namespace tarvik;

namespace measuretest {

inline const QByteArray ReadFrame = Hex("01 03 00 00 00 3E C4 1A");
inline const QString Read = QStringLiteral("     Читать");
inline const QString Stop = QStringLiteral("     Стoп"); // Latin o
inline const QString NoInfoText = QStringLiteral("нет информ.");

// The edits of the currents; every other edit shows three decimals.
inline const QStringList CurrentEdits{"EditIa", "EditIb", "EditIc", "EditI", "EditIo"};

inline QByteArray Data(const QByteArray& pair, int markerPair = -1) {
    QByteArray data;
    for (int i = 0; i < 31; ++i)
        data += i == markerPair ? Hex("FF FF FF FF") : pair;
    return data;
}

inline QByteArray Reply220(int markerPair = -1) {
    return Read03Reply(1, Data(Hex("43 5C 80 00"), markerPair));
}

// The page on a link of its own, as the window builds it.
struct Bench {
    FakeSerialPort port;
    RecordingMessages messages;
    ModbusLink link{port, messages};
    RegisterDecoder decoder;
    std::unique_ptr<MeasurePage> page = std::make_unique<MeasurePage>(link, decoder, messages);
    // The clock of the polling's periods and exchanges: moved by the test, never by itself.
    qint64 nowNs = 0;

    Bench() {
        page->setClock([this] { return nowNs; });
    }
    void advanceMs(qint64 ms) { nowNs += ms * 1'000'000; }

    template <typename T = QWidget> T* get(const QString& name) const {
        T* w = page->findChild<T*>(name);
        if (!w) qFatal("no control %s", qPrintable(name));
        return w;
    }
    QString text(const QString& name) const { return get<QLineEdit>(name)->text(); }
    QPushButton* start() const { return get<QPushButton>("BitBtnStart"); }
    QCheckBox* autoBox() const { return get<QCheckBox>("CheckBoxAuto"); }
    Lamp* lamp() const { return get<Lamp>("ApdStatusLight3"); }
    QStringList valueEdits() const {
        QStringList names;
        for (const auto& v : MeasurePage::MeasuredValues())
            names << QLatin1String(v.edit);
        return names;
    }
    // A measurement request of the page's kind for only the registers `pairs` holds, answered
    // with them: a reply that carries fewer pairs than the page shows (the link takes no reply
    // of fewer registers than its request asked).
    void readShortBlock(const QByteArray& pairs) {
        InquiryRecord r;
        r.Address = 1;
        r.RegisterCount = quint16(pairs.size() / 2);
        r.ExpectedLength = Read03ReplyLength(r.RegisterCount);
        link.SendInquiry(r);
        port.feed(Read03Reply(1, pairs));
    }
    void startPolling(const QString& period) {
        get<QLineEdit>("EditAuto")->setText(period);
        autoBox()->setChecked(true);
        start()->click();
    }
};

} // namespace measuretest
