// The write confirmations of the settings pages: their function 16 writes and their function 06
// writes, with what the program changes in itself after its own connection settings were
// written.
#include "settingspage.h"

#include "calibrationstate.h"
#include "mainparamspage.h"
#include "messages.h"
#include "modbuslink.h"

#include <QPointer>

namespace tarvik {

namespace {

const QString Written = QStringLiteral("Информация записана ");

} // namespace

void SettingsPage::WriteConfirmation(const Reply&) {
    const QPointer<SettingsPage> alive(this);
    messages_.information(Written);
    if (alive) calibration_.UnlockCalibrationControls();
}

void SettingsPage::RegisterWritten(const Reply& reply) {
    const InquiryRecord& written = reply.request;
    emit writeAcknowledged();
    const QPointer<SettingsPage> alive(this);
    messages_.information(Written);
    if (!alive) return;
    switch (written.StartRegister) {
    case MainParamsPage::LogicalNumberRegister:
        // From now on the device answers at its new address only.
        emit logicalNumberWritten(QString::number(written.Value16));
        break;
    case MainParamsPage::Speed1Register:
        emit portSpeedWritten(written.Value16); // the position in the list
        break;
    case MainParamsPage::Mode2Register:
        mainParams_->SecondPortModeWritten(written.Value16);
        break;
    default:
        break;
    }
}

} // namespace tarvik
