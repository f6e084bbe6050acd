// The link-up panel at the bottom of the metrology sub-page: "Установить связь:" starts a chain
// that reads the connection scheme and the transformer values and then polls
// the measurement block for the calibration once per second until it is stopped;
// "Сохранить изменения:" makes the device store its settings (the store command).
//
// States: idle ("   Старт"), starting (first request sent, other pages locked), running (scheme
// read, "   Стоп"), polling (transformer values read, calibration pages shown).
#pragma once

#include "settingscontext.h"

#include <QFrame>

class QPushButton;

namespace tarvik {

class Lamp;
class MetrologyPage;
struct Reply;

class LinkUpPanel : public QFrame {
    Q_OBJECT
public:
    LinkUpPanel(const SettingsContext& context, MetrologyPage& page, QWidget* parent = nullptr);

    // Starts the link-up, or stops a running one (the page changes call it to stop).
    void BitBtnSetNetClick();
    void BitBtnSeveSetInfoClick();
    // Ends the link-up: calibration pages hidden, timer off, scheme group unlocked.
    void StopLinkUp();
    // StopLinkUp, and the pages and buttons that the link-up locked are given back.
    void ReturnToIdle();

    Lamp* light() const { return ApdStatusLight1; }

    static constexpr int CommandReplyTimeoutMs = 5000;

signals:
    // The sub-page of the main parameters, the main pages "Измеряемая информация" and "Внешние
    // устройства" and the exit button: locked from the start of the link-up until it ends.
    void pagesEnabled(bool on);
    // StopLinkUp ran: the value-entry dialog closes, the progress bar goes, the exit button is
    // enabled.
    void stopped();
    // The device acknowledged "Сохранить изменения:": it stored the calibration made so far.
    void settingsStored();

private:
    void SchemeReply(const Reply& reply);
    void RatiosReply(const Reply& reply);
    void CommandReply(const Reply& reply);
    void pollMeasurements();

    SettingsContext context_;
    MetrologyPage& page_;
    ReplyHandlers handlers_;
    QPushButton* BitBtnSetNet = nullptr;
    Lamp* ApdStatusLight1 = nullptr;
    QPushButton* BitBtnSeveSetInfo = nullptr;
};

} // namespace tarvik
