/*
 * Lays out the metrology sub-page: the scheme group on top, a tab control with a three-wire and a
 * four-wire calibration tab, and the link-up panel at the bottom. scheme_ is shared by reference
 * with the calibration pages, which this page fills from the device's replies. LinkUpPanel calls
 * SetSchemeFromDevice, ShowTransformerValues, ApplySchemeAndNominals, EnableSchemeControls and
 * ShowCalibrationPages as its replies arrive.
 */
#include "metrologypage.h"

#include "calibrationpages.h"
#include "devicetarget.h"
#include "linkup.h"
#include "pagecontrol.h"
#include "schemegroup.h"

#include <QComboBox>
#include <QVBoxLayout>

namespace tarvik {

MetrologyPage::MetrologyPage(const SettingsContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
    schemeGroup_ = new SchemeGroup(context.link.device(), context.messages, this);
    PageControl2or3Elem = new PageControl(this);
    PageControl2or3Elem->setObjectName(QStringLiteral("PageControl2or3Elem"));
    TabSheet4 = new QWidget(PageControl2or3Elem);
    TabSheet4->setObjectName(QStringLiteral("TabSheet4"));
    TabSheet3 = new QWidget(PageControl2or3Elem);
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    PageControl2or3Elem->addTab(TabSheet4, QStringLiteral("Трехпроводная"));
    PageControl2or3Elem->addTab(TabSheet3, QStringLiteral("Четырехпроводная"));
    // The lambda reads the current-measure combo each time it is called, so the calibration pages
    // always see its present choice; index 0 gives true.
    calibration_ = new CalibrationPages(
        context, scheme_, TabSheet4, TabSheet3,
        [this] { return schemeGroup_->ComboBoxCurrMeasure->currentIndex() == 0; }, this);
    linkUp_ = new LinkUpPanel(context, *this, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->addWidget(schemeGroup_);
    // The panel stays at the bottom whether the calibration pages are shown or not.
    column->addWidget(PageControl2or3Elem, 100);
    column->addStretch(1);
    column->addWidget(linkUp_);

    // The four-wire tab until the device says otherwise; the pages wait for the link-up.
    PageControl2or3Elem->setTabVisible(0, false);
    PageControl2or3Elem->setTabVisible(1, true);
    PageControl2or3Elem->hide();

    // Another device: its scheme and transformer values are not known until read.
    connect(&context.link.device(), &DeviceTarget::changed, this, [this] {
        calibration_->PollingEnded();
        schemeGroup_->ShowDefaults();
        ApplySchemeAndNominals();
    });
}

void MetrologyPage::SetSchemeFromDevice(quint16 scheme) {
    // ThreeWire takes whatever the scheme group reports for the device's scheme code.
    scheme_.ThreeWire = schemeGroup_->SetSchemeFromDevice(scheme);
}

void MetrologyPage::ShowTransformerValues(QByteArrayView block, bool nominal) {
    const TransformerValues v = DecodeTransformerValues(block, context_.decoder);
    scheme_.FullScaleU = v.primaryU;
    // The line voltage range is set equal to the phase voltage range. ComputeDerivedRanges runs
    // last, after all three ranges and the shown values are set.
    scheme_.FullScaleULine = scheme_.FullScaleU;
    scheme_.FullScaleI = v.primaryI;
    schemeGroup_->ShowTransformerValues(v, nominal ? InverseOf1_3 : 1.0);
    scheme_.ComputeDerivedRanges();
}

void MetrologyPage::ApplySchemeAndNominals() {
    const bool threeWire = schemeGroup_->threeWireSelected();
    // Tabs are found by their sheet, and exactly one of the two is visible for either scheme.
    PageControl2or3Elem->setTabVisible(PageControl2or3Elem->indexOf(TabSheet3), !threeWire);
    PageControl2or3Elem->setTabVisible(PageControl2or3Elem->indexOf(TabSheet4), threeWire);
    schemeGroup_->SnapVoltages();
}

void MetrologyPage::EnableSchemeControls(bool on) {
    schemeGroup_->setControlsEnabled(on);
}

void MetrologyPage::ShowCalibrationPages(bool on) {
    PageControl2or3Elem->setVisible(on);
}

bool MetrologyPage::calibrationPagesShown() const {
    // isHidden gives the tab control's own flag, so the answer holds even while this page itself
    // is not shown.
    return !PageControl2or3Elem->isHidden();
}

} // namespace tarvik
