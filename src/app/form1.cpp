// The main window's frame, its start (FormCreate) and its end.
#include "form1.h"

#include "busscanwindow.h"
#include "calibrationpages.h"
#include "calibrationrecorder.h"
#include "calibrationrecordswindow.h"
#include "clockpage.h"
#include "convert.h"
#include "currentoutputspage.h"
#include "energypage.h"
#include "extdevpage.h"
#include "form2.h"
#include "indicationpage.h"
#include "infochanpage.h"
#include "linkup.h"
#include "measurepage.h"
#include "messageboxes.h"
#include "messages.h"
#include "metrologypage.h"
#include "modbuslink.h"
#include "pagecontrol.h"
#include "profilewindow.h"
#include "recordwindow.h"
#include "schemechains.h"
#include "screenfit.h"
#include "serialport.h"
#include "settingspage.h"
#include "themes.h"
#include "toolplacement.h"
#include "trafficmonitor.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace tarvik {

namespace {

// [Вид] ВсеСтраницы=1 (any number but 0) in the settings file shows the pages whose tabs are
// hidden at start.
const char* const ViewSection = "Вид";
const char* const AllPagesKey = "ВсеСтраницы";

// The window's designed size, status bar included.
constexpr QSize WindowSize(846, 630);

// The text of "О программе".
QString AboutText() {
    return QStringLiteral("<b>Tarvik</b> %1<p>Настройка и контроль трехфазных измерительных "
                          "преобразователей Tarvik по Modbus RTU.</p><p>© 2026 Разработчики "
                          "Tarvik</p><p>Лицензия: Apache 2.0</p>")
        .arg(QStringLiteral(TARVIK_VERSION));
}

} // namespace

TForm1::TForm1(SerialPort& port, Messages& messages, const QString& iniPath, QWidget* parent)
    : QMainWindow(parent), messages_(messages), settings_(iniPath, &messages) {
    setObjectName(QStringLiteral("Form1"));
    link_ = new ModbusLink(port, messages, this);
    link_->setObjectName(QStringLiteral("ModbusLink"));
    // The theme before any widget: built under it, the widgets are polished once, not polished
    // again for the theme (which cost about a tenth of the start).
    LoadSkin();
    buildFrame();
    takeLinkControls();
    link_->device().setAddress(StrToInt(Edit1->text()).value_or(0));
    connectHandlers();
    FormCreate();
    // The value-entry window comes after the main window, hidden until the metrology page
    // shows it.
    form2_ = new TForm2(messages_, this);
    form2_->hide();
    settingsPage_->setEntryDialog(form2_);
    connectSettingsPage();
}

TForm1::~TForm1() {
    stopTimers();
    // The tool windows listen to the link and the pages: they go before them.
    delete trafficMonitor_;
    delete recordWindow_;
    delete calibrationRecords_;
    delete busScanWindow_; // it holds the link: before the link goes
    delete profileWindow_;
    // The pages hold references to the link and the decoder: they go first.
    delete takeCentralWidget();
    delete form2_;
}

void TForm1::buildFrame() {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Banner: the maker's name, the theme choice, the exit button at the right.
    sPanel3 = new QFrame(central);
    sPanel3->setObjectName(QStringLiteral("sPanel3"));
    sPanel3->setFixedHeight(28);
    sPanel3->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    FollowThemeInBanner(sPanel3);
    auto* banner = new QHBoxLayout(sPanel3);
    banner->setContentsMargins(8, 1, 4, 1);
    sLabelFX1 = new QLabel(QStringLiteral("Вельдар"), sPanel3);
    sLabelFX1->setObjectName(QStringLiteral("sLabelFX1"));
    QFont bannerFont = sLabelFX1->font();
    bannerFont.setBold(true);
    bannerFont.setItalic(true);
    bannerFont.setPointSizeF(bannerFont.pointSizeF() * 1.35);
    sLabelFX1->setFont(bannerFont);
    sBitBtn1 = new QPushButton(QStringLiteral("Скины"), sPanel3);
    sBitBtn1->setObjectName(QStringLiteral("sBitBtn1"));
    sBitBtn1->setProperty("Tag", 0);
    sComboBoxSkin = new QComboBox(sPanel3);
    sComboBoxSkin->setObjectName(QStringLiteral("sComboBoxSkin"));
    sComboBoxSkin->addItems(ThemeNames());
    sComboBoxSkin->setMaxVisibleItems(ThemeNames().size());
    sComboBoxSkin->hide();
    BitBtnExit = new QPushButton(QStringLiteral("Выход"), sPanel3);
    BitBtnExit->setObjectName(QStringLiteral("BitBtnExit"));
    // The tools come after the theme choice, so the banner's own controls keep their places.
    sBitBtnMonitor = new QPushButton(QStringLiteral("Монитор"), sPanel3);
    sBitBtnMonitor->setObjectName(QStringLiteral("sBitBtnMonitor"));
    sBitBtnMonitor->setToolTip(QStringLiteral("Монитор обмена"));
    sBitBtnRecord = new QPushButton(QStringLiteral("Запись"), sPanel3);
    sBitBtnRecord->setObjectName(QStringLiteral("sBitBtnRecord"));
    sBitBtnRecord->setToolTip(QStringLiteral("Запись в файл и тренд измерений"));
    sBitBtnProfile = new QPushButton(QStringLiteral("Профиль"), sPanel3);
    sBitBtnProfile->setObjectName(QStringLiteral("sBitBtnProfile"));
    sBitBtnProfile->setToolTip(
        QStringLiteral("Профиль прибора: сохранить настройки в файл, сравнить, записать"));
    sBitBtnCalibrationRecords = new QPushButton(QStringLiteral("Протокол"), sPanel3);
    sBitBtnCalibrationRecords->setObjectName(QStringLiteral("sBitBtnCalibrationRecords"));
    sBitBtnCalibrationRecords->setToolTip(QStringLiteral("Протокол калибровки"));
    auto* about = new QPushButton(QStringLiteral("О программе"), sPanel3);
    about->setObjectName(QStringLiteral("sBitBtnAbout"));
    connect(about, &QPushButton::clicked, this, [this] {
        ShowOkBox(QMessageBox::Information, QStringLiteral("О программе"), AboutText(), this);
    });
    for (QPushButton* b : {sBitBtn1, BitBtnExit})
        b->setFixedSize(90, 24);
    // The tools' buttons are as wide as the banner's own, or as their captions need.
    for (QPushButton* b :
         {sBitBtnMonitor, sBitBtnRecord, sBitBtnProfile, sBitBtnCalibrationRecords, about}) {
        b->setFixedHeight(24);
        b->setMinimumWidth(90);
    }
    sComboBoxSkin->setFixedHeight(24);
    banner->addWidget(sLabelFX1);
    banner->addSpacing(24);
    banner->addWidget(sBitBtn1);
    banner->addWidget(sComboBoxSkin);
    banner->addSpacing(24);
    banner->addWidget(sBitBtnMonitor);
    banner->addWidget(sBitBtnRecord);
    banner->addWidget(sBitBtnProfile);
    banner->addWidget(sBitBtnCalibrationRecords);
    banner->addWidget(about);
    banner->addStretch();
    banner->addWidget(BitBtnExit);
    layout->addWidget(sPanel3);

    // The working area: five pages, the last one's tab hidden.
    PageControl1 = new PageControl(central, 40); // tabs 40 pixels high
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(false);
    measurePage_ = new MeasurePage(*link_, decoder_, messages_, PageControl1);
    settingsPage_ = new SettingsPage(*link_, decoder_, messages_, PageControl1);
    extDevPage_ = new ExtDevPage(*link_, messages_, PageControl1);
    infoChanPage_ = new InfoChanPage(*link_, messages_, PageControl1);
    energyPage_ = new EnergyPage(*link_, decoder_, messages_, PageControl1);
    const struct {
        QWidget* page;
        const char* name;
        const char* caption;
    } pages[] = {
        {measurePage_, "TS_Tarvik", "Измеряемая информация"},
        {settingsPage_, "TStuning", "Настройка"},
        {extDevPage_, "TS_ExtDev", "Внешние устройства"},
        {infoChanPage_, "sTabSheet4", "Информационный канал"},
        {energyPage_, "sTabSheet8", "   Энергия   "},
    };
    for (const auto& p : pages) {
        p.page->setObjectName(QLatin1String(p.name));
        PageControl1->addTab(p.page, QString::fromUtf8(p.caption));
    }
    layout->addWidget(PageControl1, 1);
    // The banner and the pages scroll inside the window where the screen cannot hold it whole.
    auto* scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("ScrollBoxForm"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setWidget(central);
    content_ = central;
    setCentralWidget(scroller);

    // The clock and pulse output fill the settings sub-page "Прочие настройки".
    QWidget* otherSettings = settingsPage_->otherSettingsPage();
    clockPage_ = new ClockPage(*link_, messages_, otherSettings);
    clockPage_->setObjectName(QStringLiteral("ClockPage"));
    auto* otherLayout =
        otherSettings->layout() ? otherSettings->layout() : new QVBoxLayout(otherSettings);
    otherLayout->setContentsMargins(0, 0, 0, 0);
    otherLayout->addWidget(clockPage_);

    // Status bar: panel 0 names the port device, panel 1 carries the link's messages.
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    StatusBarPanel0 = new QLabel(StatusBar);
    StatusBarPanel0->setObjectName(QStringLiteral("StatusBarPanel0"));
    StatusBarPanel0->setMinimumWidth(260);
    StatusBarPanel1 = new QLabel(StatusBar);
    StatusBarPanel1->setObjectName(QStringLiteral("StatusBarPanel1"));
    sProgressBarSchKp = new QProgressBar(StatusBar);
    sProgressBarSchKp->setObjectName(QStringLiteral("sProgressBarSchKp"));
    sProgressBarSchKp->setRange(0, 100);
    sProgressBarSchKp->setFixedWidth(200);
    sProgressBarSchKp->hide();
    StatusBar->addWidget(StatusBarPanel0);
    StatusBar->addWidget(StatusBarPanel1, 1);
    StatusBar->addPermanentWidget(sProgressBarSchKp);
    setStatusBar(StatusBar);

    fitToScreen();
    WatchWindowScreen(this, [this] { fitToScreen(); });
}

void TForm1::fitToScreen() {
    // The content keeps its designed size; the window around it is what the screen allows.
    content_->setMinimumSize(WindowSize - QSize(0, StatusBar->sizeHint().height()));
    FitWindowToScreen(this, WindowSize);
}

void TForm1::takeLinkControls() {
    const LinkControls measure = measurePage_->linkControls();
    const LinkControls settings = settingsPage_->linkControls();
    const LinkControls energy = energyPage_->linkControls();
    ComboBoxPort1 = measure.port;
    ComboBoxPort3 = settings.port;
    ComboBoxPort2 = extDevPage_->linkControls().port;
    ComboBoxPort4 = infoChanPage_->linkControls().port;
    ComboBoxPort5 = energy.port;
    ComboBoxBaud1 = measure.baud;
    ComboBoxBaud2 = settings.baud;
    ComboBoxBaud4 = energy.baud;
    Edit1 = measure.address;
    Edit2 = settings.address;
    Edit12 = energy.address;
    sEditNetAddr = infoChanPage_->linkControls().address;
}

LinkControls TForm1::linkControls(Page page) const {
    switch (page) {
    case PageMeasure:
        return measurePage_->linkControls();
    case PageSettings:
        return settingsPage_->linkControls();
    case PageExtDev:
        return extDevPage_->linkControls();
    case PageInfoChan:
        return infoChanPage_->linkControls();
    case PageEnergy:
        break;
    }
    return energyPage_->linkControls();
}

void TForm1::connectHandlers() {
    // The link listens to the port's data events itself (queued, so that they run while a box
    // is open); a second, direct listener here would handle a reply inside the port's own signal,
    // where the port raises no further event until the handler and its box are done.
    // Every timer of the window can be found by its name.
    if (infoChanPage_->TimerChanInfo().objectName().isEmpty())
        infoChanPage_->TimerChanInfo().setObjectName(QStringLiteral("TimerChanInfo"));
    connect(link_, &ModbusLink::portFailed, this, &TForm1::onPortFailed);
    connectPortStatus();
    connect(link_, &ModbusLink::statusText, StatusBarPanel1, &QLabel::setText);
    // The progress bar of the multi-step writes goes when the device refuses or stays silent.
    connect(link_, &ModbusLink::deviceException, sProgressBarSchKp, &QWidget::hide);
    connect(link_, &ModbusLink::replyTimedOut, sProgressBarSchKp, &QWidget::hide);
    // The senders that take no address from their record use the settings page's number.
    link_->setAddressText([edit = Edit2] { return edit->text(); });
    // The clock and energy pages' reads take the first page's number (all three are the same).
    clockPage_->setAddressSource([edit = Edit1] { return edit->text(); });
    energyPage_->setAddressSource([edit = Edit1] { return edit->text(); });

    connect(BitBtnExit, &QPushButton::clicked, this, &TForm1::BitBtnExitClick);
    // Polling locks the exit button until it is stopped.
    connect(measurePage_, &MeasurePage::exitButtonEnabled, BitBtnExit, &QWidget::setEnabled);
    connect(measurePage_, &MeasurePage::busScanRequested, this, &TForm1::ShowBusScan);
    connect(sBitBtn1, &QPushButton::clicked, this, &TForm1::sBitBtn1Click);
    connect(sBitBtnMonitor, &QPushButton::clicked, this, &TForm1::ShowTrafficMonitor);
    connect(sBitBtnRecord, &QPushButton::clicked, this, &TForm1::ShowRecordWindow);
    connect(sBitBtnProfile, &QPushButton::clicked, this, &TForm1::ShowProfileWindow);
    connect(sBitBtnCalibrationRecords, &QPushButton::clicked, this,
            &TForm1::ShowCalibrationRecords);
    connectCalibrationRecords();
    // A theme picked from the list, the one in force included: the list closes either way.
    connect(sComboBoxSkin, &QComboBox::activated, this, &TForm1::sComboBoxSkinChange);
    connect(PageControl1, &QTabWidget::currentChanged, this, &TForm1::PageControl1Change);

    // Choices made by the user; the program sets these controls with their signals blocked.
    connect(ComboBoxPort1, &QComboBox::currentIndexChanged, this, &TForm1::ComboBoxPort1Change);
    connect(ComboBoxPort2, &QComboBox::currentIndexChanged, this, &TForm1::ComboBoxPort2Change);
    connect(ComboBoxPort3, &QComboBox::currentIndexChanged, this, &TForm1::ComboBoxPort3Change);
    connect(ComboBoxPort4, &QComboBox::currentIndexChanged, this, &TForm1::ComboBoxPort4Change);
    connect(ComboBoxPort5, &QComboBox::currentIndexChanged, this, &TForm1::ComboBoxPort5Change);
    connect(ComboBoxBaud1, &QComboBox::currentIndexChanged, this, &TForm1::ComboBoxBaud1Change);
    connect(ComboBoxBaud2, &QComboBox::currentIndexChanged, this, &TForm1::ComboBoxBaud2Change);
    connect(ComboBoxBaud4, &QComboBox::currentIndexChanged, this, &TForm1::ComboBoxBaud4Change);
    // Any change of the text, typed or set, as the three logical numbers follow each other.
    connect(Edit1, &QLineEdit::textChanged, this, &TForm1::Edit1Change);
    connect(Edit2, &QLineEdit::textChanged, this, &TForm1::Edit2Change);
    connect(Edit12, &QLineEdit::textChanged, this, &TForm1::Edit12Change);
    connect(sEditNetAddr, &QLineEdit::textChanged, this, &TForm1::Edit1Change);
}

void TForm1::FormCreate() {
    // The settings file was read, and its theme applied, before the frame was built; what else
    // a page needs at its start it does itself.
    placeWindow();
    hideTabsUnlessAllPagesAsked();
    showFirstPage();
    resetLinkState();
    disableWritesUntilRead();
}

void TForm1::placeWindow() {
    move(100, 50);
    fitToScreen();
    setWindowTitle(QStringLiteral("Tarvik v5.01"));
}

void TForm1::hideTabsUnlessAllPagesAsked() {
    // The energy page and the settings sub-page "Прочие настройки" keep their indices, their
    // tabs hidden, unless the settings file asks for every page.
    PageControl1->setTabVisible(PageEnergy, false);
    settingsPage_->setOtherSettingsTabVisible(false);
    if (settings_.readInteger(ViewSection, AllPagesKey, 0) != 0) ShowHiddenPages();
}

void TForm1::showFirstPage() {
    // The port settings of the first page apply, as if the user had brought it to the front.
    ShowPage(PageMeasure);
    PageControl1Change();
}

void TForm1::resetLinkState() {
    // The port is the Modbus master's, not the information channel's listener. The counters
    // start at zero with the link, the settings sequences idle with their sequencer.
    link_->setInfoChanMode(false);
}

void TForm1::disableWritesUntilRead() {
    settingsPage_->indicationPage()->disableSavesUntilRead();
}

void TForm1::ShowTrafficMonitor() {
    if (!trafficMonitor_)
        trafficMonitor_ = new TrafficMonitor(*link_, infoChanPage_->feed(), messages_, this);
    ShowToolWindow(trafficMonitor_, this);
}

void TForm1::ShowRecordWindow() {
    if (!recordWindow_)
        recordWindow_ = new RecordWindow(measurePage_->feed(), *link_, messages_, this);
    ShowToolWindow(recordWindow_, this);
}

void TForm1::connectCalibrationRecords() {
    calibrationRecorder_ = new CalibrationRecorder(link_->device(), messages_, this);
    CalibrationRecorder* recorder = calibrationRecorder_;
    MetrologyPage* metrology = settingsPage_->metrologyPage();
    CurrentOutputsPage* outputs = settingsPage_->currentOutputsPage();
    connect(metrology->calibration(), &CalibrationPages::calibrationStep, recorder,
            &CalibrationRecorder::record);
    connect(outputs, &CurrentOutputsPage::calibrationStep, recorder, &CalibrationRecorder::record);
    connect(metrology->linkUp(), &LinkUpPanel::settingsStored, recorder,
            &CalibrationRecorder::stored);
    connect(outputs, &CurrentOutputsPage::settingsStored, recorder, &CalibrationRecorder::stored);
    // Each run is a session of its own.
    connect(metrology->linkUp(), &LinkUpPanel::stopped, recorder, &CalibrationRecorder::endSession);
    connect(outputs, &CurrentOutputsPage::stopped, recorder, &CalibrationRecorder::endSession);
    connect(recorder, &CalibrationRecorder::appended, this, [this] {
        if (calibrationRecords_ && calibrationRecords_->isVisible()) calibrationRecords_->reload();
    });
}

void TForm1::ShowCalibrationRecords() {
    if (!calibrationRecords_)
        calibrationRecords_ =
            new CalibrationRecordsWindow(calibrationRecorder_->log(), messages_, this);
    else
        calibrationRecords_->setLog(calibrationRecorder_->log());
    ShowToolWindow(calibrationRecords_, this);
}

void TForm1::BitBtnExitClick() {
    close();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Nothing is saved. An outstanding request is abandoned: no time-out, poll, watchdog tick or
    // late reply may reach the pages once the window is going.
    stopTimers();
    link_->disconnectPort();
    // The tool windows end with the program: the recording is closed, nothing listens.
    for (QWidget* w :
         {static_cast<QWidget*>(trafficMonitor_), static_cast<QWidget*>(recordWindow_),
          static_cast<QWidget*>(calibrationRecords_), static_cast<QWidget*>(profileWindow_)})
        if (w) w->close();
    event->accept();
}

void TForm1::stopTimers() {
    for (Timer* t : {&link_->TimerWaitAnsw(), &link_->TimerMess(), &measurePage_->TimerAuto(),
                     &settingsPage_->sequencer().TimerSetAuto(), &infoChanPage_->TimerChanInfo(),
                     &clockPage_->TimerClock(), &energyPage_->ProfilePause(), &TimerSaveMaxVal()})
        t->setEnabled(false);
}

void TForm1::connectSettingsPage() {
    // The link-up keeps the user on the settings page until it ends.
    connect(settingsPage_, &SettingsPage::otherPagesEnabled, this, [this](bool on) {
        PageControl1->setTabEnabled(PageMeasure, on);
        PageControl1->setTabEnabled(PageExtDev, on);
        BitBtnExit->setEnabled(on);
    });
    connect(settingsPage_, &SettingsPage::exitButtonEnabled, BitBtnExit, &QWidget::setEnabled);
    connect(settingsPage_, &SettingsPage::linkUpStopped, this, [this] {
        form2_->close();
        sProgressBarSchKp->hide();
        BitBtnExit->setEnabled(true);
    });
    // A function 06 write of the settings pages acknowledged (before its box): the progress bar
    // goes.
    connect(settingsPage_, &SettingsPage::writeAcknowledged, sProgressBarSchKp, &QWidget::hide);
    // The save of the scheme and the transformer values shows its steps on the bar.
    connect(settingsPage_, &SettingsPage::progress, this, [bar = sProgressBarSchKp](int percent) {
        bar->setValue(percent);
        bar->show();
    });
    connect(settingsPage_, &SettingsPage::progressHidden, sProgressBarSchKp, &QWidget::hide);
    // The device took a new logical number: through Edit1's change it reaches Edit2 and Edit12.
    // The program follows the same device there, so what was read stays its own.
    connect(settingsPage_, &SettingsPage::logicalNumberWritten, this, [this](const QString& n) {
        link_->device().followAddress(StrToInt(n).value_or(0));
        Edit1->setText(n);
    });
    connect(settingsPage_, &SettingsPage::portSpeedWritten, this, &TForm1::followDeviceSpeed);
}

void TForm1::followDeviceSpeed(int index) {
    // The three speed lists show it (the two short ones nothing for 57600 and 115200), then the
    // speed choice of the first page takes it to the port and the settings file.
    setBaudCombos(index);
    ComboBoxBaud1Change();
}

void TForm1::ShowHiddenPages() {
    PageControl1->setTabVisible(PageEnergy, true);
    settingsPage_->setOtherSettingsTabVisible(true);
}

Timer& TForm1::TimerClock() {
    return clockPage_->TimerClock();
}

Timer& TForm1::TimerSaveMaxVal() {
    return settingsPage_->schemeChains()->TimerSaveMaxVal();
}

} // namespace tarvik
