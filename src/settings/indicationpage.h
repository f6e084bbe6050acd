// The sub-page "Настройка параметров индикации" (sTabSetInd): the brightness of the device's
// display, the quantity each of its three lines shows and their setpoints, as the read-out
// fills them, with the read-out's second "     Читать" button.
#pragma once

#include <QByteArrayView>
#include <QStringList>
#include <QWidget>
#include <array>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace tarvik {

class IndicationPage : public QWidget {
    Q_OBJECT
public:
    explicit IndicationPage(QWidget* parent = nullptr);

    // The 31 quantities a display line can show, by the index the device keeps.
    static const QStringList& QuantityNames();

    QPushButton* readButton() const { return IBitBtnMainParam; }
    // Empties the brightness, the three quantities and the six setpoints.
    void ClearDisplays();
    void SelectBrightness(quint16 index);
    // The displayed-parameter block from 1024: the quantities of the three lines.
    void DecodeIndParams(QByteArrayView block);
    // The setpoint block from 2816: upper and lower setpoint of each line, signed percent.
    void DecodeSetpoints(QByteArrayView block);

private:
    QGroupBox* buildBrightness();
    QGroupBox* buildQuantities();
    QGroupBox* buildSetpoints();

    QComboBox* ComboBoxBrightness = nullptr;
    std::array<QComboBox*, 3> quantity_{}; // ComboBoxIndParam0..2
    std::array<QLineEdit*, 6> setpoint_{}; // ITEUstMax00, ITEUstMin00, ITEUstMax01, ...
    QPushButton* IBitBtnMainParam = nullptr;
};

} // namespace tarvik
