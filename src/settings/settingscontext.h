// What the sub-pages of the settings page share: the link, the sequencer, the calibration state,
// the message boxes, the register decoder and the page's logical number.
#pragma once

#include "modbuslink.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLineEdit;

namespace tarvik {

class CalibrationState;
class Messages;
class RegisterDecoder;
class Sequencer;

struct SettingsContext {
    ModbusLink& link;
    Sequencer& sequencer;
    CalibrationState& calibration;
    Messages& messages;
    RegisterDecoder& decoder;
    // The text of Edit2, the logical number of the settings pages.
    std::function<QString()> addressText;

    // The logical number as a slave address; the standard error display and nothing when the
    // text is not a whole number.
    std::optional<quint16> slaveAddress() const;
    // True when the combo has a selection; otherwise "Информация не корректна" and false, and
    // the caller sends nothing.
    bool CheckComboSelected(const QComboBox* combo) const;
};

// The reply handlers an object registers with the link, removed when it goes: a reply that
// arrives later must not reach it.
class ReplyHandlers {
public:
    explicit ReplyHandlers(ModbusLink& link) : link_(&link) {}
    ReplyHandlers(const ReplyHandlers&) = delete;
    ReplyHandlers& operator=(const ReplyHandlers&) = delete;
    ~ReplyHandlers();
    void set(Request kind, ModbusLink::Handler handler);

private:
    QPointer<ModbusLink> link_;
    std::vector<Request> kinds_;
};

// Runs `enter` when the edit gains the input focus and `exit` when it loses it.
void WatchFocus(QLineEdit* edit, std::function<void()> enter, std::function<void()> exit);

} // namespace tarvik
