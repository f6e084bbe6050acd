#include "settingspage.h"

#include "calibrationpages.h"
#include "calibrationrows.h"
#include "currentoutputspage.h"
#include "form2.h"
#include "indicationpage.h"
#include "linkcontrols.h"
#include "linkup.h"
#include "mainparamspage.h"
#include "metrologypage.h"
#include "modbuslink.h"
#include "pagecontrol.h"
#include "readout.h"
#include "schemechains.h"
#include "schemegroup.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tarvik {

namespace {


} // namespace

SettingsPage::SettingsPage(ModbusLink& link, RegisterDecoder& decoder, Messages& messages,
                           QWidget* parent)
    : QWidget(parent), link_(link), messages_(messages), sequencer_(link), context_{link,
                                                                                    sequencer_,
                                                                                    calibration_,
                                                                                    messages,
                                                                                    decoder,
                                                                                    [this] { return Edit2 ? Edit2->text() : QString(); }},
      handlers_(link) {
    buildSubPages();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(PageControlSetAllParam, 1);
    auto* bottom = new QHBoxLayout;
    linkGroup_ = buildLinkGroup();
    bottom->addWidget(linkGroup_);
    bottom->addStretch(1);
    layout->addLayout(bottom);

    sequencer_.setExchangeLights(metrology_->linkUp()->light(), currentOutputs_->light());
    handlers_.set(Request::MetrologyPoll, [this](const Reply& r) { MetrologyPollReply(r); });
    handlers_.set(Request::SettingsBlockWrite, [this](const Reply& r) { WriteConfirmation(r); });
    handlers_.set(Request::SettingsWrite, [this](const Reply& r) { RegisterWritten(r); });
    connectLink();
    connectLinkUp();
    connect(PageControlSetAllParam, &QTabWidget::currentChanged, this,
            &SettingsPage::PageControlSetAllParamChange);

    // Start: scheme group usable, calibration controls free.
    metrology_->EnableSchemeControls(true);
    calibration_.UnlockCalibrationControls();
}

QWidget* SettingsPage::buildLinkGroup() {
    auto* group = new QGroupBox(QStringLiteral("Связь"), this);
    group->setObjectName(QStringLiteral("GroupBox51"));
    auto* row = new QHBoxLayout(group);
    const LinkControls controls =
        MakeLinkControls({"ComboBoxPort3", "ComboBoxBaud2", 6, "Edit2"}, group);
    port_ = controls.port;
    baud_ = controls.baud;
    Edit2 = controls.address;
    row->addWidget(new QLabel(QStringLiteral("Порт:"), group));
    row->addWidget(port_);
    row->addSpacing(12);
    row->addWidget(new QLabel(QStringLiteral("Скорость:"), group));
    row->addWidget(baud_);
    row->addSpacing(12);
    row->addWidget(new QLabel(QStringLiteral("Паритет:"), group));
    auto* parity = new QLabel(QStringLiteral("отключен"), group);
    parity->setObjectName(QStringLiteral("sLabel33"));
    parity->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    parity->setMinimumWidth(70);
    row->addWidget(parity);
    row->addSpacing(12);
    row->addWidget(new QLabel(QStringLiteral("Логический номер:"), group));
    Edit2->setFixedWidth(50);
    row->addWidget(Edit2);
    return group;
}

namespace {

// Keeps every title of a tab bar wholly visible: where the visible tabs need more room than the
// tab widget has (the fifth tab shown), their font is made smaller, down to a floor; where they
// fit, it is the font they started with.
class TabTitleFit : public QObject {
public:
    explicit TabTitleFit(QTabWidget* tabs)
        : QObject(tabs), tabs_(tabs), base_(tabs->tabBar()->font()) {
        tabs->installEventFilter(this);
        tabs->tabBar()->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) fit();
        return false;
    }

private:
    int needed(const QFont& font) const {
        const QTabBar* bar = tabs_->tabBar();
        const QFontMetrics metrics(font);
        // The room a tab takes beside its text, as the style lays it out.
        const int beside = bar->tabRect(0).width() - bar->fontMetrics().horizontalAdvance(
                                                         bar->tabText(0));
        int width = 0;
        for (int i = 0; i < bar->count(); ++i)
            if (bar->isTabVisible(i)) width += metrics.horizontalAdvance(bar->tabText(i)) + beside;
        return width;
    }

    void fit() {
        QTabBar* bar = tabs_->tabBar();
        if (fitting_ || bar->count() == 0 || tabs_->width() <= 0) return;
        fitting_ = true;
        QFont font = base_;
        const double floor = base_.pointSizeF() * 0.8;
        while (needed(font) > tabs_->width() - 4 && font.pointSizeF() - 0.25 >= floor)
            font.setPointSizeF(font.pointSizeF() - 0.25);
        if (font != bar->font()) bar->setFont(font);
        fitting_ = false;
    }

    QTabWidget* tabs_;
    QFont base_;
    bool fitting_ = false;
};

} // namespace

void SettingsPage::setOtherSettingsTabVisible(bool visible) {
    PageControlSetAllParam->setTabVisible(PageControlSetAllParam->indexOf(otherSettings_), visible);
}

void SettingsPage::buildSubPages() {
    PageControlSetAllParam = new PageControl(this);
    PageControlSetAllParam->setObjectName(QStringLiteral("PageControlSetAllParam"));
    // The four long captions of the inner tabs fit the page's width in a slightly smaller font.
    QFont tabFont = PageControlSetAllParam->tabBar()->font();
    tabFont.setPointSizeF(tabFont.pointSizeF() * 0.9);
    PageControlSetAllParam->tabBar()->setFont(tabFont);
    new TabTitleFit(PageControlSetAllParam);

    mainParams_ = new MainParamsPage(context_, PageControlSetAllParam);
    indication_ = new IndicationPage(context_, PageControlSetAllParam);
    metrology_ = new MetrologyPage(context_, PageControlSetAllParam);
    currentOutputs_ = new CurrentOutputsPage(context_, PageControlSetAllParam);
    otherSettings_ = new QWidget(PageControlSetAllParam);
    const struct {
        QWidget* page;
        const char* name;
        const char* caption;
    } pages[] = {
        {mainParams_, "TSSetParam", "Насторойка основных параметров"},
        {indication_, "sTabSetInd", "Настройка параметров индикации"},
        {metrology_, "TSSetMetrol", "Настройка метрологии"},
        {currentOutputs_, "TSSetCurrent", "Настройка токовых выходов"},
        {otherSettings_, "TSSetTime", "Прочие настройки"},
    };
    for (const auto& p : pages) {
        p.page->setObjectName(QLatin1String(p.name));
        PageControlSetAllParam->addTab(p.page, QString::fromUtf8(p.caption));
    }
    readOut_ = new ReadOut(context_, *mainParams_, *indication_, this);
    schemeChains_ = new SchemeChains(context_, *metrology_, this);
    connect(schemeChains_, &SchemeChains::progress, this, &SettingsPage::progress);
    connect(schemeChains_, &SchemeChains::progressHidden, this, &SettingsPage::progressHidden);
}

void SettingsPage::connectLink() {
    // A complete reply, good or not, and the end of a wait give the read-out button back.
    connect(&link_, &ModbusLink::replyArrived, this,
            [this] { mainParams_->readButton()->setEnabled(true); });
    connect(&link_, &ModbusLink::replyTimedOut, this, [this] {
        calibration_.UnlockCalibrationControls();
        // The link-up keeps the scheme group locked while it runs.
        if (!sequencer_.linkUpRunning()) metrology_->EnableSchemeControls(true);
        mainParams_->readButton()->setEnabled(true);
        // A power trim or the store command got no reply: the tick switched the polling off to
        // send it, and no reply will switch it on again. The polling resumes; the trim is not
        // sent again, as a second step could be applied twice.
        if (link_.inquiryKind() == Request::Command) resumeMetrologyPolling();
    });
    connect(&link_, &ModbusLink::deviceException, this, [this] {
        // In this order: the next step is decided while CalibrationBusy still says whether a
        // one-off calibration request is waiting for the tick (it stays next) or a chain's step
        // was refused (the chain falls back to the metrology polling); the unlock then clears it.
        // A one-off request that the device refused goes back to the polling too: sent again,
        // it would only be refused again, a box every second.
        const Request refused = link_.inquiryKind();
        if (refused == Request::CalibrationWrite || refused == Request::Command)
            resumeMetrologyPolling();
        else if (!calibration_.calibrationBusy())
            sequencer_.setNextStep(sequencer_.steps().MetrologyPollStep);
        calibration_.UnlockCalibrationControls();
        metrology_->EnableSchemeControls(true);
    });
    // The port cannot be used: the link-up and the current-output calibration cannot go on,
    // and must not hold the pages and the exit button they locked.
    for (auto event : {&ModbusLink::sendRefused, &ModbusLink::portFailed})
        connect(&link_, event, this, [this] {
            if (sequencer_.linkUpRunning()) metrology_->linkUp()->ReturnToIdle();
            if (sequencer_.currentOutputsRunning()) currentOutputs_->ReturnToIdle(false);
        });
    connect(&sequencer_, &Sequencer::failuresExceeded, this,
            &SettingsPage::stopChainsAfterFailures);
}

void SettingsPage::connectLinkUp() {
    LinkUpPanel* linkUp = metrology_->linkUp();
    connect(linkUp, &LinkUpPanel::pagesEnabled, this, [this](bool on) {
        PageControlSetAllParam->setTabEnabled(PageControlSetAllParam->indexOf(mainParams_), on);
        emit otherPagesEnabled(on);
    });
    connect(linkUp, &LinkUpPanel::stopped, this, &SettingsPage::linkUpStopped);
    connect(currentOutputs_, &CurrentOutputsPage::exitEnabled, this,
            &SettingsPage::exitButtonEnabled);
    // The device being calibrated is the one the port and the logical number address: they stay
    // as they are until the link-up or the current-output calibration ends, as the first page's
    // logical number stays while it polls.
    connect(linkUp, &LinkUpPanel::pagesEnabled, linkGroup_, &QWidget::setEnabled);
    connect(currentOutputs_, &CurrentOutputsPage::exitEnabled, linkGroup_, &QWidget::setEnabled);
    connect(currentOutputs_, &CurrentOutputsPage::started, metrology_,
            &MetrologyPage::ApplySchemeAndNominals);
    connect(currentOutputs_, &CurrentOutputsPage::stopped, this, [this] {
        if (entryDialog_ && entryDialog_->isVisible()) entryDialog_->close();
    });
}

void SettingsPage::setEntryDialog(TForm2* dialog) {
    entryDialog_ = dialog;
    metrology_->calibration()->setEntryDialog(dialog);
}

void SettingsPage::resumeMetrologyPolling() {
    sequencer_.setNextStep(sequencer_.steps().MetrologyPollStep);
    if (sequencer_.linkUpRunning()) sequencer_.TimerSetAuto().setEnabled(true);
}

void SettingsPage::stopChainsAfterFailures() {
    // The device stopped answering: the link-up and the current-output calibration go back to
    // idle, pages and buttons given back.
    LinkUpPanel* linkUp = metrology_->linkUp();
    if (sequencer_.linkUpRunning())
        linkUp->ReturnToIdle();
    else
        linkUp->StopLinkUp();
    if (sequencer_.currentOutputsRunning()) currentOutputs_->ReturnToIdle();
}

void SettingsPage::BitBtnSetNetClick() {
    metrology_->linkUp()->BitBtnSetNetClick();
}

void SettingsPage::PageControlSetAllParamChange() {
    if (sequencer_.linkUpRunning()) BitBtnSetNetClick();
    if (sequencer_.currentOutputsRunning()) currentOutputs_->sBitBtnSetCurrClick();
    metrology_->schemeGroup()->UpdateCurrentMethod();
}

void SettingsPage::ApplySetpointLimits(int row, bool reset) {
    indication_->ApplySetpointLimits(row, reset);
}

void SettingsPage::MetrologyPollReply(const Reply& reply) {
    calibration_.ShowCalibrationValues(reply.data().toByteArray());
    QWidget* shown = PageControlSetAllParam->currentWidget();
    if (shown == mainParams_ || shown == indication_)
        sequencer_.TimerSetAuto().setEnabled(false); // the polling ends off the metrology page
    else if (!calibration_.calibrationBusy())
        sequencer_.setNextStep(sequencer_.steps().MetrologyPollStep);
}

} // namespace tarvik
