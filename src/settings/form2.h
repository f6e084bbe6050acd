// The value-entry window "Введите значение" of the metrology calibration: the user types the true
// value of the signal now on a channel, and each "Ввод" (or Enter) hands it to the calibration,
// which has it written to the channel. Created hidden with the main window; while it is shown the
// main window takes no input. It talks to no device.
#pragma once

#include "convert.h"

#include <QWidget>
#include <functional>

class QLineEdit;
class QPushButton;

namespace tarvik {

class Messages;

class TForm2 : public QWidget {
    Q_OBJECT
public:
    TForm2(Messages& messages, QWidget* parent = nullptr);

    // Where the window takes its text from when it opens (the display it was opened on) and
    // whom it hands an entered value to.
    void setEntryHandlers(std::function<QString()> entryText, std::function<void(float)> apply);

    // Shows the window with the display's text and disables the main window. `channel` names the
    // quantity whose value is asked for ("Uab"): the window's caption stays the same for every
    // channel, the edit and the button name it in their tips and to screen readers.
    void open(const QString& channel = {});

    void FormActivate();
    void EditImpValueEnter();
    void EditImpValueChange();
    void EditImpValueExit();
    void ButtonEnterValClick();

    QString savedEntryText() const { return SavedEntryText; }
    // The value "Ввод" hands on, or the message that says why there is none.
    static Checked<float> EnteredValue(const QString& text);

    QLineEdit* EditImpValue = nullptr;
    QPushButton* ButtonEnterVal = nullptr;

protected:
    // FormClose: the window is only hidden, and the main window takes input again.
    void closeEvent(QCloseEvent* event) override;
    // Escape closes the window as its close box does: nothing is handed on, nothing written.
    void keyPressEvent(QKeyEvent* event) override;

private:
    Messages& messages_;
    std::function<QString()> entryText_;
    std::function<void(float)> apply_;
    QString SavedEntryText;
};

} // namespace tarvik
