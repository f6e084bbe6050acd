/*
 * Tracks for each watched control whether its value came from the device, from the user or from
 * neither, and gates writes on that. Each watch overload stores a Field with a text getter and
 * hooks the control's user-only signals to userChanged. markRead records the text shown as what
 * the device holds, and originOf treats a Device value as Unknown once the shown text differs from
 * that record. A change of device clears the records through forgetDevice. mayWrite asks through
 * Messages only when some value to be written is Unknown.
 */
#include "writeguard.h"

#include "devicetarget.h"
#include "messages.h"
#include "radiogroupbox.h"

#include <QComboBox>
#include <QLineEdit>

namespace tarvik {

const QString WriteGuard::NotRead = QStringLiteral("не прочитано");

WriteGuard::WriteGuard(DeviceTarget& device, Messages& messages, QObject* parent, Scope scope)
    : QObject(parent), device_(device), messages_(messages), scope_(scope) {
    // In Line scope only lineChanged forgets the device's values; otherwise the broader changed
    // signal does.
    connect(&device_, scope == Scope::Line ? &DeviceTarget::lineChanged : &DeviceTarget::changed,
            this, &WriteGuard::forgetDevice);
}

void WriteGuard::watch(QWidget* control, const QString& name, std::function<QString()> text) {
    Field f;
    f.control = control;
    f.name = name;
    f.text = std::move(text);
    fields_.push_back(std::move(f));
}

void WriteGuard::watch(QLineEdit* edit, const QString& name) {
    watch(edit, name, [edit] { return edit->text(); });
    // textEdited comes from typing only, not from setText, so the program's own fills never make a
    // value chosen.
    connect(edit, &QLineEdit::textEdited, this, [this, edit] { userChanged(edit); });
}

void WriteGuard::watch(QComboBox* combo, const QString& name) {
    watch(combo, name, [combo] { return combo->currentText(); });
    // activated, unlike currentIndexChanged, is emitted only for the user's choice.
    connect(combo, &QComboBox::activated, this, [this, combo] { userChanged(combo); });
    if (QLineEdit* edit = combo->lineEdit())
        connect(edit, &QLineEdit::textEdited, this, [this, combo] { userChanged(combo); });
}

void WriteGuard::watch(RadioGroupBox* group, const QString& name) {
    watch(group, name, [group] { return group->itemText(group->itemIndex()); });
    connect(group, &RadioGroupBox::itemChosen, this, [this, group] { userChanged(group); });
}

WriteGuard::Field* WriteGuard::field(const QWidget* control) {
    for (Field& f : fields_)
        if (f.control == control) return &f;
    return nullptr;
}

const WriteGuard::Field* WriteGuard::field(const QWidget* control) const {
    for (const Field& f : fields_)
        if (f.control == control) return &f;
    return nullptr;
}

void WriteGuard::userChanged(QWidget* control) {
    if (Field* f = field(control)) f->origin = Origin::User;
}

void WriteGuard::markRead(const QList<QWidget*>& controls) {
    for (QWidget* c : controls) {
        Field* f = field(c);
        Q_ASSERT_X(f, "WriteGuard::markRead", "a control that is not watched");
        // The skip matters in release builds, where Q_ASSERT_X does nothing.
        if (!f) continue;
        f->origin = Origin::Device;
        // Records the text shown now, so markRead must come after the reply has filled the
        // controls.
        f->deviceText = f->text();
        f->deviceKnown = true;
    }
}

void WriteGuard::markDefault(QWidget* control) {
    if (Field* f = field(control)) f->origin = Origin::Unknown;
}

WriteGuard::Origin WriteGuard::origin(const QWidget* control) const {
    const Field* f = field(control);
    return f ? originOf(*f) : Origin::Unknown;
}

WriteGuard::Origin WriteGuard::originOf(const Field& f) {
    // A value read counts as the device's for as long as it is what was read: the program's own
    // changes (a default, a limit, a value emptied) make it the device's no longer, however
    // quietly they were made. What the user chose stays chosen when the program only tidies it.
    if (f.origin == Origin::Device && f.text() != f.deviceText) return Origin::Unknown;
    return f.origin;
}

void WriteGuard::forgetDevice() {
    for (Field& f : fields_) {
        // The user's choices survive a change of device. Every record goes, so the question then
        // says NotRead.
        if (f.origin == Origin::Device) f.origin = Origin::Unknown;
        f.deviceKnown = false;
        f.deviceText.clear();
    }
}

bool WriteGuard::mayWrite(const QList<QWidget*>& controls) {
    std::vector<Field*> written;
    bool ask = false;
    for (QWidget* c : controls) {
        Field* f = field(c);
        Q_ASSERT_X(f, "WriteGuard::mayWrite", "a control that is not watched");
        if (!f) continue;
        written.push_back(f);
        // For example, with one value read and unchanged and one holding a default, the second is
        // Unknown; the question is asked and lists both.
        ask = ask || originOf(*f) == Origin::Unknown;
    }
    if (!ask) return true;
    if (!messages_.question(question(written), QStringLiteral("Записать"))) return false;
    for (Field* f : written)
        f->origin = Origin::User;
    return true;
}

QString WriteGuard::question(const std::vector<Field*>& fields) const {
    QString text = lead_ + QStringLiteral("?\n");
    // A device of the line is named by the line alone.
    const QString device =
        scope_ == Scope::Line ? device_.portDescription() : device_.description();
    if (!device.isEmpty())
        text += (scope_ == Scope::Line ? QStringLiteral("Линия: %1.\n")
                                       : QStringLiteral("Прибор: %1.\n"))
                    .arg(device);
    text += QStringLiteral("Не все значения прочитаны из прибора или заданы вручную.\n");
    for (const Field* f : fields) {
        const QString value = f->text();
        text += QStringLiteral("\n%1: %2 (в приборе: %3)")
                    .arg(f->name, value.isEmpty() ? QStringLiteral("—") : value,
                         f->deviceKnown ? f->deviceText : NotRead);
    }
    return text;
}

} // namespace tarvik
