/*
 * Builds the external-devices page: a link group with the port choice, fixed speed and parity
 * text, and the read and write buttons, above a tab widget with the indicator and
 * current-converter sub-pages. The buttons are created here, but they are handed to the indicator
 * sub-page, which connects and enables them. The page itself only forwards ApplyIndicatorLimits to
 * that sub-page and exposes its children.
 */
#include "extdevpage.h"

#include "converterpage.h"
#include "indicatorpage.h"
#include "linkcontrols.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// A sunken, framed label for a value that cannot be changed, at least 70 pixels wide so it looks
// like a field.
QLabel* fixedText(const QString& text, const QString& name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    label->setMinimumWidth(70);
    return label;
}

// Both link buttons share a 110-pixel minimum width so they line up.
QPushButton* button(const QString& caption, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setMinimumWidth(110);
    return b;
}

} // namespace

ExtDevPage::ExtDevPage(ModbusLink& link, Messages& messages, QWidget* parent) : QWidget(parent) {
    auto* group = new QGroupBox(QStringLiteral("Связь"), this);
    group->setObjectName(QStringLiteral("GroupBox25"));
    auto* port = new QGroupBox(QStringLiteral("Настройки порта"), group);
    port->setObjectName(QStringLiteral("GroupBox26"));
    auto* portRow = new QHBoxLayout(port);
    portRow->addWidget(new QLabel(QStringLiteral("Порт:"), port));
    // Of the controls built for the single name, only the port combo is kept; linkControls later
    // reports it with no other controls.
    port_ = MakeLinkControls({"ComboBoxPort2"}, port).port;
    portRow->addWidget(port_);
    portRow->addSpacing(12);
    portRow->addWidget(new QLabel(QStringLiteral("Скорость:"), port));
    portRow->addWidget(fixedText(QStringLiteral("9600"), QStringLiteral("StaticText9"), port));
    portRow->addSpacing(12);
    portRow->addWidget(new QLabel(QStringLiteral("Паритет:"), port));
    portRow->addWidget(fixedText(QStringLiteral("отключен"), QStringLiteral("StaticText10"), port));

    BitBtnRead = button(QStringLiteral("Прочитать  "), QStringLiteral("BitBtnRead"), group);
    BitBtnSave = button(QStringLiteral("Записать  "), QStringLiteral("BitBtnSave"), group);
    auto* groupRow = new QHBoxLayout(group);
    groupRow->addWidget(port);
    groupRow->addSpacing(16);
    groupRow->addWidget(BitBtnRead);
    groupRow->addWidget(BitBtnSave);
    groupRow->addStretch();

    PageControl3 = new QTabWidget(this);
    PageControl3->setObjectName(QStringLiteral("PageControl3"));
    // The read and write buttons go to the indicator sub-page, so their clicks always concern the
    // indicator, whichever tab is shown.
    indicator_ = new IndicatorPage(link, messages, BitBtnRead, BitBtnSave, PageControl3);
    indicator_->setObjectName(QStringLiteral("TSInd"));
    PageControl3->addTab(indicator_, QStringLiteral("Индикатор"));
    converter_ = new ConverterPage(PageControl3);
    converter_->setObjectName(QStringLiteral("TSAmp"));
    PageControl3->addTab(converter_, QStringLiteral("Токовый преобразователь"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    // Stretch factor 1 gives the tab widget all the extra height; the link group keeps its natural
    // size.
    layout->addWidget(PageControl3, 1);
}

void ExtDevPage::ApplyIndicatorLimits(int row, bool reset) {
    // Forwarded unchanged; row and reset mean what they mean in IndicatorPage.
    indicator_->ApplyIndicatorLimits(row, reset);
}

} // namespace tarvik
