// Where the values of a write group's controls came from: read from the transducer the pages
// address now, chosen by the user, or neither (the program's own default, or a value read from a
// device the pages no longer address). A write whose every value was read or chosen goes out at
// once; any other is asked about first, each value to be written beside what the device holds.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QComboBox;
class QLineEdit;
class QWidget;

namespace tarvik {

class DeviceTarget;
class Messages;
class RadioGroupBox;

class WriteGuard : public QObject {
    Q_OBJECT
public:
    enum class Origin { Unknown, Device, User };
    // Whose values the group holds: the transducer addressed (forgotten when the port or the
    // logical number changes), or a device of the line that has no logical number (forgotten
    // when the port changes).
    enum class Scope { Transducer, Line };

    WriteGuard(DeviceTarget& device, Messages& messages, QObject* parent,
               Scope scope = Scope::Transducer);

    // Watches a control under the name the question gives it. The user's changes make its value
    // chosen; a value read stays the device's while the control shows what was read.
    void watch(QLineEdit* edit, const QString& name);
    void watch(QComboBox* combo, const QString& name);
    void watch(RadioGroupBox* group, const QString& name);
    // A control of another kind: `text` gives its value as the question shows it; the page
    // tells of the user's changes with userChanged().
    void watch(QWidget* control, const QString& name, std::function<QString()> text);
    void userChanged(QWidget* control);

    // The controls show what the device holds (a reply has just filled them).
    void markRead(const QList<QWidget*>& controls);
    // The program has put a value of its own (a default) into the control.
    void markDefault(QWidget* control);

    Origin origin(const QWidget* control) const;
    // The question's first words: "Записать в прибор" unless told otherwise.
    void setQuestionLead(const QString& lead) { lead_ = lead; }

    // Before writing the values of `controls`: true at once when each was read or chosen;
    // otherwise the question, and true only when the user agrees (the values count as chosen
    // from then on).
    bool mayWrite(const QList<QWidget*>& controls);

    // "не прочитано": what the question says of a value the device holds but nobody has read.
    static const QString NotRead;

private:
    struct Field {
        QPointer<QWidget> control;
        QString name;
        std::function<QString()> text;
        Origin origin = Origin::Unknown;
        // What the device held when last read; empty while unknown.
        QString deviceText;
        bool deviceKnown = false;
    };
    static Origin originOf(const Field& f);
    Field* field(const QWidget* control);
    const Field* field(const QWidget* control) const;
    void forgetDevice();
    QString question(const std::vector<Field*>& fields) const;

    DeviceTarget& device_;
    Messages& messages_;
    Scope scope_;
    QString lead_ = QStringLiteral("Записать в прибор");
    std::vector<Field> fields_;
};

} // namespace tarvik
