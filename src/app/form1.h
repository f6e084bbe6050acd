// The main window: the banner with the theme choice and the exit button, the five pages, the
// status bar, the timers, the Modbus link and the one serial port's configuration per page.
#pragma once

#include "decode.h"
#include "linkcontrols.h"
#include "settingsfile.h"
#include "timer.h"

#include <QMainWindow>
#include <functional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTabWidget;

namespace tarvik {

class BusScanWindow;
class ProfileWindow;
class ClockPage;
class EnergyPage;
class ExtDevPage;
class InfoChanPage;
class MeasurePage;
class Messages;
class ModbusLink;
class RecordWindow;
class CalibrationRecorder;
class CalibrationRecordsWindow;
class SerialPort;
class SettingsPage;
class TForm2;
class TrafficMonitor;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // Page indices of PageControl1; the hidden energy page keeps its index.
    enum Page {
        PageMeasure = 0,
        PageSettings = 1,
        PageExtDev = 2,
        PageInfoChan = 3,
        PageEnergy = 4
    };

    // Builds the window, runs FormCreate (which applies the stored theme and the port settings
    // of the first page, possibly with messages) and creates the value-entry window hidden.
    TForm1(SerialPort& port, Messages& messages, const QString& iniPath, QWidget* parent = nullptr);
    ~TForm1() override;

    // ---- Start and end.
    void FormCreate();
    void BitBtnExitClick();

    // ---- Themes ("Скины").
    void LoadSkin();
    void ChangeSkin(const QString& name);
    void sBitBtn1Click();
    void sComboBoxSkinChange();
    const QString& currentSkin() const { return currentSkin_; }

    // ---- The tools of the banner: the traffic monitor, the recording with the trend and the
    // calibration records, each in a window of its own, made when first asked for.
    void ShowTrafficMonitor();
    void ShowRecordWindow();
    void ShowCalibrationRecords();
    TrafficMonitor* trafficMonitor() const { return trafficMonitor_; }
    RecordWindow* recordWindow() const { return recordWindow_; }
    CalibrationRecordsWindow* calibrationRecordsWindow() const { return calibrationRecords_; }
    // Keeps the log of every calibration step the settings page reports.
    CalibrationRecorder& calibrationRecorder() const { return *calibrationRecorder_; }

    // ---- Pages and the port.
    // The page-change handling; runs when the user brings another page to the front.
    void PageControl1Change();
    void ConfigurePortForPage(int index);
    // Port, speed and parity from the settings file (pages 0 and 1).
    void ApplyPortSettings();
    // Port from the settings file, 9600 baud without parity (pages 2 and 3).
    void ApplyPortFixedSpeed();
    void ComboBoxPort1Change();
    void ComboBoxPort2Change();
    void ComboBoxPort3Change();
    void ComboBoxPort4Change();
    void ComboBoxPort5Change();
    void ComboBoxBaud1Change();
    void ComboBoxBaud2Change();
    void ComboBoxBaud4Change();
    // Keeps a logical number (Modbus slave address) within 1..247: anything else empties the edit.
    void ControlInfoEdit(QLineEdit* edit);
    void Edit1Change();
    void Edit2Change();
    void Edit12Change();
    // Brings a page to the front from the program: the page-change handling does not run.
    void ShowPage(int index);
    // Shows the tabs that are hidden at start: the energy page and the settings sub-page
    // "Прочие настройки" (the clock and the pulse output). The settings file asks for it with
    // [Вид] ВсеСтраницы=1, the command line with --all-pages.
    void ShowHiddenPages();

    // ---- "Поиск устройства" (busscanhost.cpp), from the measurement page's link group.
    void ShowBusScan();
    BusScanWindow* busScanWindow() const { return busScanWindow_; }
    // Why a tool may not take the line now (polling, the information channel, a chain of the
    // settings page, the reading of the power profiles); empty when it may.
    QString lineBusyReason();

    // ---- "Профиль прибора" (profilehost.cpp), from the banner's "Профиль".
    void ShowProfileWindow();
    ProfileWindow* profileWindow() const { return profileWindow_; }
    QPushButton* profileButton() const { return sBitBtnProfile; }
    // Where the window's files come from instead of the file dialogs (the tests).
    void setProfileFileChooser(std::function<QString(bool save)> choose) {
        profileFileChooser_ = std::move(choose);
    }

    // ---- What the window owns.
    ModbusLink& link() const { return *link_; }
    RegisterDecoder& decoder() { return decoder_; }
    SettingsFile& settingsFile() { return settings_; }
    MeasurePage* measurePage() const { return measurePage_; }
    SettingsPage* settingsPage() const { return settingsPage_; }
    ExtDevPage* extDevPage() const { return extDevPage_; }
    InfoChanPage* infoChanPage() const { return infoChanPage_; }
    EnergyPage* energyPage() const { return energyPage_; }
    // The clock and pulse-output sub-page of the settings page.
    ClockPage* clockPage() const { return clockPage_; }
    TForm2* form2() const { return form2_; }

    // The timers the clock page and the save of the scheme and the transformer values own (the
    // link, the measurement page, the settings page's sequencer and the information-channel page
    // own the other five).
    Timer& TimerClock();
    Timer& TimerSaveMaxVal();

    // ---- Controls of the frame.
    QFrame* banner() const { return sPanel3; }
    QPushButton* themeButton() const { return sBitBtn1; }
    QComboBox* themeList() const { return sComboBoxSkin; }
    QPushButton* exitButton() const { return BitBtnExit; }
    QPushButton* monitorButton() const { return sBitBtnMonitor; }
    QPushButton* recordButton() const { return sBitBtnRecord; }
    QPushButton* calibrationRecordsButton() const { return sBitBtnCalibrationRecords; }
    QTabWidget* pages() const { return PageControl1; }
    // The status bar's panels: the port device at the left, the link's messages beside it.
    QLabel* portPanel() const { return StatusBarPanel0; }
    QLabel* messagePanel() const { return StatusBarPanel1; }
    QProgressBar* progressBar() const { return sProgressBarSchKp; }
    // The link group of a page, as the page built it.
    LinkControls linkControls(Page page) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Gives the window its designed size, or as much of it as its screen's free area holds.
    void fitToScreen();
    // The steps of the start (FormCreate).
    void placeWindow();
    void hideTabsUnlessAllPagesAsked();
    void showFirstPage();
    void resetLinkState();
    void disableWritesUntilRead();

    QWidget* content_ = nullptr; // the banner and the pages, inside the window's scroll area
    QFrame* sPanel3 = nullptr;
    QLabel* sLabelFX1 = nullptr;
    QPushButton* sBitBtn1 = nullptr;
    QComboBox* sComboBoxSkin = nullptr;
    QPushButton* BitBtnExit = nullptr;
    QPushButton* sBitBtnMonitor = nullptr;
    QPushButton* sBitBtnRecord = nullptr;
    QPushButton* sBitBtnProfile = nullptr;
    QPushButton* sBitBtnCalibrationRecords = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* StatusBarPanel0 = nullptr;
    QLabel* StatusBarPanel1 = nullptr;
    QProgressBar* sProgressBarSchKp = nullptr;

    // ---- The link groups of the pages, as the pages built them.
    QComboBox* ComboBoxPort1 = nullptr; // page 0
    QComboBox* ComboBoxPort3 = nullptr; // page 1
    QComboBox* ComboBoxPort2 = nullptr; // page 2
    QComboBox* ComboBoxPort4 = nullptr; // page 3
    QComboBox* ComboBoxPort5 = nullptr; // page 4
    QComboBox* ComboBoxBaud1 = nullptr; // page 0, eight speeds
    QComboBox* ComboBoxBaud2 = nullptr; // page 1, six speeds
    QComboBox* ComboBoxBaud4 = nullptr; // page 4, six speeds
    QLineEdit* Edit1 = nullptr;         // page 0
    QLineEdit* Edit2 = nullptr;         // page 1
    QLineEdit* Edit12 = nullptr;        // page 4
    QLineEdit* sEditNetAddr = nullptr;  // page 3

    void buildFrame();
    void takeLinkControls();
    // Reads "Порт" and gives it to the port, with the messages of a failed read and of an
    // invalid number (which is replaced by 1 and written back).
    void applyStoredPortNumber(bool leaveInfoChanOnFailure);
    void connectHandlers();
    void connectSettingsPage();
    // The device's port "Rs485_1" was set to the speed of BaudRateTable's `index`: the program
    // follows it and stores it.
    void followDeviceSpeed(int index);
    void portComboChanged(QComboBox* changed, bool noPortOnFailure);
    void baudComboChanged(QComboBox* changed);
    void copyLogicalNumber(QLineEdit* from);
    void setPortCombos(int index);
    void setBaudCombos(int index);
    void showPortDevice();
    void onPortFailed();
    void stopTimers();
    // The calibration pages report their steps to the recorder of the calibration records.
    void connectCalibrationRecords();

    Messages& messages_;
    SettingsFile settings_;
    RegisterDecoder decoder_;
    ModbusLink* link_ = nullptr;
    MeasurePage* measurePage_ = nullptr;
    SettingsPage* settingsPage_ = nullptr;
    ExtDevPage* extDevPage_ = nullptr;
    InfoChanPage* infoChanPage_ = nullptr;
    EnergyPage* energyPage_ = nullptr;
    ClockPage* clockPage_ = nullptr;
    TForm2* form2_ = nullptr;
    TrafficMonitor* trafficMonitor_ = nullptr;
    RecordWindow* recordWindow_ = nullptr;
    CalibrationRecorder* calibrationRecorder_ = nullptr;
    CalibrationRecordsWindow* calibrationRecords_ = nullptr;
    BusScanWindow* busScanWindow_ = nullptr;
    ProfileWindow* profileWindow_ = nullptr;
    std::function<QString(bool)> profileFileChooser_;
    QString currentSkin_;

    // ---- The port's state in the left panel of the status bar (portselection.cpp).
    void connectPortStatus();
    bool portProblemShown_ = false; // the panel says what keeps the port from working
};

} // namespace tarvik
