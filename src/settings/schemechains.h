// The read and the save of the connection scheme, the current-B method and the transformer
// values of the group at the top of the metrology sub-page, and the group's change handlers.
//
// "Прочитать  " reads the scheme, the method and the four transformer values on the sequencer.
// "Записать  " writes them in seven steps, one per reply: scheme, method, the four values and
// the store command, each a request kind of its own; each reply arms
// TimerSaveMaxVal, whose next tick sends the next step. A missing reply leaves the save standing
// where it is; a new click starts it again from the beginning.
#pragma once

#include "settingscontext.h"
#include "timer.h"

#include <QObject>
#include <array>
#include <optional>

class QComboBox;

namespace tarvik {

class MetrologyPage;
class SchemeGroup;
struct Reply;

class SchemeChains : public QObject {
    Q_OBJECT
public:
    SchemeChains(const SettingsContext& context, MetrologyPage& page, QObject* parent = nullptr);

    void BitBtnReadSchKpClick();
    void BitBtnSaveSchKpClick();
    void TimerSaveMaxValTimer();
    // Either the scheme or the current-B method chosen by the user.
    void ComboBoxSetSchChange();
    void ComboBoxMaxValUChange();
    void ComboBoxMaxValIChange();

    Timer& TimerSaveMaxVal() { return timerSaveMaxVal_; }
    // The step the next tick of TimerSaveMaxVal sends.
    Request saveRatioStep() const { return SaveRatioStep; }

    static constexpr float MaxPrimaryVoltage = 750000;
    static constexpr float MaxPrimaryCurrent = 20000;

signals:
    // The progress bar of the status bar shows `percent`.
    void progress(int percent);
    // The progress bar goes.
    void progressHidden();

private:
    // What a save writes, taken from the group when "Записать  " is clicked and checked whole
    // before the first frame: a value the device cannot take stops the save before it starts,
    // and nothing typed while it runs reaches the device halfway through.
    struct SaveValues {
        quint16 address = 0;
        quint16 scheme = 0;
        quint16 method = 0;
        std::array<float, 4> ratios{}; // in the order of the four float writes
    };
    // The group's values, or nothing (and the message) when one of them cannot be written.
    std::optional<SaveValues> valuesToSave() const;
    // Another device is addressed: a save under way stops.
    void abandonSave();

    // The replies of the read chain.
    void SchemeRead(const Reply& reply);
    void CurrentMethodRead(const Reply& reply);
    void RatiosRead(const Reply& reply);
    // The replies of the save: the next step goes at the next tick; the last one ends it.
    void StepWritten(Request next);
    void SaveDone();

    void sendScheme();
    void sendCurrentMethod();
    void sendRatio(Request step);
    void sendStoreCommand();
    // Runs a sender; a step that sends nothing (a refused choice or value, no address, no port)
    // stops the save, and its progress bar goes.
    template <typename Send> void sendStep(Send send);
    // A single value from the text of a transformer box; the conversion error and nothing for a
    // text that is not a number.
    std::optional<float> boxValue(const QComboBox* box) const;
    void limitBox(QComboBox* box, float limit);

    SettingsContext context_;
    MetrologyPage& page_;
    SchemeGroup& group_;
    ReplyHandlers handlers_;
    Timer timerSaveMaxVal_;
    Request SaveRatioStep = Request::Measurement;
    std::optional<SaveValues> save_;
};

} // namespace tarvik
