// Page 2, "Внешние устройства": the port group and the buttons that read and write the external
// indicator, above the sub-pages of the indicator and of the current converter.
#pragma once

#include "linkcontrols.h"

#include <QWidget>

class QComboBox;
class QPushButton;
class QTabWidget;

namespace tarvik {

class ConverterPage;
class IndicatorPage;
class Messages;
class ModbusLink;

class ExtDevPage : public QWidget {
    Q_OBJECT
public:
    ExtDevPage(ModbusLink& link, Messages& messages, QWidget* parent = nullptr);

    // The setpoints of indicator line 0..2 for its chosen quantity; reset writes both edits.
    // The main window runs it with reset for the three lines each time the page comes to the
    // front.
    void ApplyIndicatorLimits(int row, bool reset);

    IndicatorPage* indicator() const { return indicator_; }
    ConverterPage* converter() const { return converter_; }
    // The port choice of the link group "Связь"; the speed is fixed, there is no logical number.
    LinkControls linkControls() const { return {port_, nullptr, nullptr}; }

    QTabWidget* PageControl3 = nullptr;
    // They act on the indicator whichever sub-page is shown.
    QPushButton* BitBtnRead = nullptr;
    QPushButton* BitBtnSave = nullptr;

private:
    QComboBox* port_ = nullptr;
    IndicatorPage* indicator_ = nullptr;
    ConverterPage* converter_ = nullptr;
};

} // namespace tarvik
