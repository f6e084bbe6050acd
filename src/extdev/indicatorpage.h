// The sub-page "Индикатор" of the external-devices page: the external indicator's three lines
// (quantity, upper and lower setpoint), its connection scheme, and the reading and writing of
// them with the buttons "Прочитать  " and "Записать  " of the page's link group.
#pragma once

#include <QPointer>
#include <QWidget>

#include <array>

class QPushButton;

namespace tarvik {

class ListCombo;
class Messages;
class ModbusLink;
class RadioGroupBox;
class SetpointEdit;
class WriteGuard;
struct Reply;

class IndicatorPage : public QWidget {
    Q_OBJECT
public:
    // The two buttons stand in the page's link group, above the sub-pages; this page runs them.
    IndicatorPage(ModbusLink& link, Messages& messages, QPushButton* read, QPushButton* save,
                  QWidget* parent = nullptr);
    ~IndicatorPage() override;

    // One indicator line: its quantity and its two setpoints.
    struct Row {
        ListCombo* param;
        SetpointEdit* upper;
        SetpointEdit* lower;
    };
    std::array<Row, 3> IndicatorRows{};
    RadioGroupBox* RGSchema = nullptr;
    QPushButton* BitBtnRead = nullptr;
    QPushButton* BitBtnSave = nullptr;

    void BitBtnReadClick();
    void BitBtnSaveClick();
    // A quantity chosen for a line: its default setpoints.
    void CBIndParamNameChange(int row);
    void RGSchemaClick();

    // Opens the line's edits, decides "Записать  ", and puts the limits of the line's quantity
    // into its setpoints: the defaults with reset, otherwise only a setpoint beyond its limit is
    // corrected. In the three-wire scheme a line whose quantity needs the neutral is emptied.
    void ApplyIndicatorLimits(int row, bool reset);
    // The three-wire rule of a line: in the three-wire scheme the line's setpoints are emptied
    // and disabled, "Записать  " too (true); in the four-wire scheme "Записать  " is enabled.
    bool xNoInfoInd(int row);
    // False when, in the three-wire scheme, a line shows a quantity the indicator cannot be
    // written with.
    bool IndicatorSaveAllowed() const;
    // A read reply: the lines, the setpoints and the scheme.
    void ShowIndicatorSettings(const Reply& reply);
    // Every reply that came in full and every time-out, whatever request it ended.
    void ExchangeEnded();
    // Another line: the indicator on it has not been read. The lines are emptied.
    void LineChanged();
    // Which of the settings were read from the indicator or chosen by the user.
    WriteGuard& guard() const { return *guard_; }

    // Refills the lines when the scheme is clicked; off only while a read reply sets it.
    bool SchemeClickRefills = true;

private:
    void buildLines();
    void connectLink();
    // Both buttons back after a request that never went out.
    void giveButtonsBack();
    // True when all six setpoints can be sent; otherwise a message names the line that cannot.
    bool setpointsReady();

    void watchValues();
    QList<QWidget*> writtenControls() const;

    ModbusLink& link_;
    QPointer<ModbusLink> linkAlive_;
    Messages& messages_;
    WriteGuard* guard_ = nullptr;
    QString editTextOnEnter_;
    // A request of this page is being handed to the link (a refusal concerns these buttons).
    bool sending_ = false;
};

} // namespace tarvik
