// The sub-page "Токовый преобразователь" of the external-devices page: the choice of the six
// quantities an external current converter is to handle. This edition keeps it a form: nothing
// reads the lists from a device or writes them to one.
#pragma once

#include <QStringList>
#include <QWidget>

#include <array>

namespace tarvik {

class ListCombo;

class ConverterPage : public QWidget {
    Q_OBJECT
public:
    explicit ConverterPage(QWidget* parent = nullptr);

    // The 25 quantities of the converter's lists (not the indicator's: no total power factor,
    // no mean and no zero-sequence values, the totals before the power factors).
    static const QStringList& ConverterQuantityNames();

    // CBCurParamName00 .. CBCurParamName05, top to bottom.
    std::array<ListCombo*, 6> lists{};
};

} // namespace tarvik
