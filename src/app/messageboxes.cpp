/*
 * Implements the program's Messages interface with modal Qt message boxes, each blocking in exec()
 * until the user closes it. The plain, information and error boxes go through the file-local show,
 * which parents them to the active window and passes them to ShowOkBox. The question box is built
 * separately with its own two buttons.
 */
#include "messageboxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace tarvik {

void ShowOkBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
               QWidget* parent) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("ОК"));
    box.exec();
}

namespace {

void show(QMessageBox::Icon icon, const QString& caption, const QString& text) {
    // The window the user works in owns the box, so it stays in front of it.
    ShowOkBox(icon, caption, text, QApplication::activeWindow());
}

} // namespace

void MessageBoxes::plain(const QString& text) {
    show(QMessageBox::NoIcon, QString(), text);
}

void MessageBoxes::information(const QString& text) {
    show(QMessageBox::Information, QApplication::applicationName(), text);
}

void MessageBoxes::error(const QString& text) {
    show(QMessageBox::Critical, QApplication::applicationName(), text);
}

bool MessageBoxes::question(const QString& text, const QString& act) {
    // NoButton leaves the box with only the two buttons added below.
    QMessageBox box(QMessageBox::Question, QApplication::applicationName(), text,
                    QMessageBox::NoButton, QApplication::activeWindow());
    QPushButton* yes = box.addButton(act, QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    // Escape or closing the box reports the cancel button, so only a click on `act` returns true.
    return box.clickedButton() == yes;
}

} // namespace tarvik
