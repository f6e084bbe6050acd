// "Профиль прибора": the settings of the transducer the pages address saved to a profile file,
// compared with one, and written from one, on the window's link, each request in its turn.
#pragma once

#include "profile.h"
#include "profilesession.h"

#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace tarvik {

class ModbusLink;
class Messages;

class ProfileWindow : public QWidget {
    Q_OBJECT
public:
    // What the window needs from the main window.
    struct Host {
        // Why the line cannot be used now (the port listens to the information channel, a
        // chain of the settings page runs...); empty when it can.
        std::function<QString()> busy;
        // The logical number of the page in use; nothing when its text is not one.
        std::function<std::optional<int>()> address;
        // The port and its speed, for the confirmation: "Comm1, 9600 бод".
        std::function<QString()> portText;
        // The device acknowledged a new speed of its first port or a new logical number: the
        // program follows, as after the settings page's own writes.
        std::function<void(qint32 baud)> followSpeed;
        std::function<void(int address)> followAddress;
        // The file to save to (save) or to read (otherwise); empty when the user cancelled.
        std::function<QString(bool save)> chooseFile;
    };

    ProfileWindow(ModbusLink& link, Messages& messages, Host host, QWidget* parent = nullptr);

    // The buttons, the table and the progress, for the tests.
    QPushButton* saveButton() const { return save_; }
    QPushButton* compareButton() const { return compare_; }
    QPushButton* applyButton() const { return apply_; }
    QPushButton* writeButton() const { return write_; }
    QTableWidget* table() const { return table_; }
    QProgressBar* progressBar() const { return progress_; }
    QLabel* resultLabel() const { return result_; }
    QCheckBox* includeAddress() const { return includeAddress_; }
    QCheckBox* includeNumber() const { return includeNumber_; }
    bool busy() const { return session_.busy(); }

signals:
    // The operation started by a button is over (its result is shown).
    void finished();

private:
    enum class Mode { Save, Compare, Apply };
    void start(Mode mode);
    void onRead(const profile::Failure& failure, const profile::Profile& device);
    void onWritten(const profile::WriteReport& report);
    void showDifferences(const QList<profile::Difference>& differences, bool checkable);
    void writeChecked();
    void checkTogether(QTableWidgetItem* item);
    // Why the external indicator is missing from the device read, for the status text.
    QString indicatorNote(const profile::Profile& device) const;
    void setWorking(bool working);
    void done(const QString& text);
    QStringList include() const;

    ModbusLink& link_;
    Messages& messages_;
    Host host_;
    profile::ProfileSession session_;
    Mode mode_ = Mode::Compare;
    QString file_;
    profile::Profile fileProfile_;
    QList<profile::Difference> differences_;
    int address_ = 1;
    // The window itself moves the pages to the device's new speed or logical number.
    bool following_ = false;

    QLabel* device_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* compare_ = nullptr;
    QPushButton* apply_ = nullptr;
    QCheckBox* includeAddress_ = nullptr;
    QCheckBox* includeNumber_ = nullptr;
    QTableWidget* table_ = nullptr;
    QPushButton* write_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* result_ = nullptr;
};

} // namespace tarvik
