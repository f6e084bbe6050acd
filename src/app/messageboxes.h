// The program's message boxes on QMessageBox.
#pragma once

#include "messages.h"

#include <QMessageBox>

namespace tarvik {

// A box with one "ОК" button (Qt's Russian translation keeps "OK" in Latin letters), in front
// of `parent`, until it is closed.
void ShowOkBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
               QWidget* parent);

class MessageBoxes : public Messages {
public:
    // A box without caption and with one OK button.
    void plain(const QString& text) override;
    // The information box with the application's name as caption.
    void information(const QString& text) override;
    // The error display: the application's name as caption, the error icon, OK.
    void error(const QString& text) override;
    // The question with `act` and "Отмена"; "Отмена" is the default and Escape's.
    bool question(const QString& text, const QString& act) override;
};

} // namespace tarvik
