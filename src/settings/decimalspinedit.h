// A decimal spin edit: a number typed in the regional format, with arrows that step it by 0.001
// (three decimals). It keeps the text as given ("12.0" stays "12.0" until stepped), and takes
// only keystrokes that can still make a number, and no number beyond a single float.
#pragma once

#include <QAbstractSpinBox>

namespace tarvik {

class DecimalSpinEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    static constexpr double Step = 0.001;
    static constexpr int Decimals = 3;

    DecimalSpinEdit(const char* name, QWidget* parent = nullptr);

    void setText(const QString& text);

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;

protected:
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
};

} // namespace tarvik
