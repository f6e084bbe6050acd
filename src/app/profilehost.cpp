// The window "Профиль прибора" in the program: the device of the page in use, when the line may
// be used, and what the program follows after the device took a new speed or logical number.
#include "form1.h"

#include "energypage.h"
#include "measurepage.h"
#include "modbuslink.h"
#include "profilewindow.h"
#include "settingspage.h"
#include "toolplacement.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QSignalBlocker>

namespace tarvik {

// Checks the line's users in a fixed order and gives the text for the first one found busy; an
// empty string means the line is free.
QString TForm1::lineBusyReason() {
    if (measurePage_->autoPolling())
        return QStringLiteral("Идёт автоопрос: остановите его кнопкой «Стоп»");
    if (link_->infoChanMode()) return QStringLiteral("Порт слушает информационный канал");
    // A running TimerSetAuto of the settings sequencer or the form's TimerSaveMaxVal counts as a
    // settings exchange.
    if (settingsPage_->sequencer().TimerSetAuto().enabled() || TimerSaveMaxVal().enabled())
        return QStringLiteral("Идёт обмен страницы «Настройка»: дождитесь его конца");
    if (energyPage_->profileReading())
        return QStringLiteral("Идёт чтение профилей мощности: дождитесь его конца");
    return {};
}

void TForm1::ShowProfileWindow() {
    // The window is built on the first call only; later calls just show the same one.
    if (!profileWindow_) {
        ProfileWindow::Host host;
        host.busy = [this] { return lineBusyReason(); };
        // An empty result when Edit1 is not a whole number in 1..247: "0" or "250" give nothing,
        // "17" gives 17.
        host.address = [this]() -> std::optional<int> {
            bool ok = false;
            const int n = Edit1->text().toInt(&ok);
            if (!ok || n < 1 || n > 247) return std::nullopt;
            return n;
        };
        host.portText = [this] {
            return QStringLiteral("%1, %2 бод")
                .arg(link_->device().portDescription())
                .arg(link_->port().baudRate());
        };
        // The blocker stops the combo's own change signals, and its scope closes before
        // ComboBoxBaud1Change, which is then called once.
        host.followSpeed = [this](qint32 baud) {
            {
                const QSignalBlocker quiet(ComboBoxBaud1);
                ComboBoxBaud1->setCurrentIndex(BaudIndex(QString::number(baud)));
            }
            ComboBoxBaud1Change();
        };
        host.followAddress = [this](int address) { Edit1->setText(QString::number(address)); };
        host.chooseFile = [this](bool save) {
            // When profileFileChooser_ is set, it replaces the dialogs and its answer is returned
            // as is.
            if (profileFileChooser_) return profileFileChooser_(save);
            const QString filter = QStringLiteral("Профили прибора (*.profile);;Все файлы (*)");
            return save ? QFileDialog::getSaveFileName(profileWindow_,
                                                       QStringLiteral("Сохранить профиль"),
                                                       QString(), filter)
                        : QFileDialog::getOpenFileName(
                              profileWindow_, QStringLiteral("Открыть профиль"), QString(), filter);
        };
        profileWindow_ = new ProfileWindow(*link_, messages_, std::move(host), this);
    }
    ShowToolWindow(profileWindow_, this);
}

} // namespace tarvik
