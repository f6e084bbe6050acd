// The bus scan's window in the program: when the link may be given to it, and what choosing a
// device found does to the measurement page's link group.
#include "form1.h"

#include "busscanwindow.h"
#include "energypage.h"
#include "linkcontrols.h"
#include "measurepage.h"
#include "toolplacement.h"
#include "modbuslink.h"
#include "settingspage.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

namespace tarvik {

void TForm1::ShowBusScan() {
    if (!busScanWindow_) {
        BusScanWindow::Host host;
        host.busy = [this]() -> QString {
            if (const QString why = lineBusyReason(); !why.isEmpty()) return why;
            if (link_->awaitingReply())
                return QStringLiteral("Ожидается ответ на запрос: повторите поиск чуть позже");
            return {};
        };
        host.choose = [this](int address, qint32 baud) {
            // As if the user had typed the number and picked the speed: the other pages'
            // numbers follow, the speed goes to the port and the settings file.
            Edit1->setText(QString::number(address));
            {
                const QSignalBlocker quiet(ComboBoxBaud1);
                ComboBoxBaud1->setCurrentIndex(BaudIndex(QString::number(baud)));
            }
            ComboBoxBaud1Change();
        };
        busScanWindow_ = new BusScanWindow(*link_, std::move(host), this);
    }
    PlaceToolWindow(busScanWindow_, this);
    busScanWindow_->open();
    busScanWindow_->raise();
    busScanWindow_->activateWindow();
}

} // namespace tarvik
