// The sub-page "Настройка метрологии" (TSSetMetrol): the scheme-and-ratio group at the top, the
// calibration pages PageControl2or3Elem in the middle (shown while the link-up polls; one tab
// per connection scheme), and the link-up panel at the bottom. It keeps the scheme and the
// full-scale values the calibration works against.
#pragma once

#include "paramcodes.h"
#include "settingscontext.h"

#include <QByteArrayView>
#include <QWidget>

class QTabWidget;

namespace tarvik {

class CalibrationPages;
class LinkUpPanel;
class SchemeGroup;

class MetrologyPage : public QWidget {
    Q_OBJECT
public:
    MetrologyPage(const SettingsContext& context, QWidget* parent = nullptr);

    SchemeGroup* schemeGroup() const { return schemeGroup_; }
    LinkUpPanel* linkUp() const { return linkUp_; }
    // The calibration on the two pages: displays, enter buttons, trims, the value-entry window.
    CalibrationPages* calibration() const { return calibration_; }
    // The calibration pages of the three-wire and the four-wire scheme, for the calibration.
    QWidget* threeWirePage() const { return TabSheet4; }
    QWidget* fourWirePage() const { return TabSheet3; }

    // ThreeWire and the full-scale values, as the device reported them last.
    const SchemeState& scheme() const { return scheme_; }

    // The scheme register as the device reports it: the scheme choice and ThreeWire.
    void SetSchemeFromDevice(quint16 scheme);
    // The transformer values of a read of 8 registers from 2048: the full-scale values and the
    // derived power ranges; the texts show the primary values divided by 1.3 when `nominal`.
    void ShowTransformerValues(QByteArrayView block, bool nominal);
    // The calibration tab of the chosen scheme; the voltage texts snapped to nominal values.
    void ApplySchemeAndNominals();
    void EnableSchemeControls(bool on);
    void ShowCalibrationPages(bool on);
    bool calibrationPagesShown() const;

private:
    SettingsContext context_;
    SchemeState scheme_;
    SchemeGroup* schemeGroup_ = nullptr;
    QTabWidget* PageControl2or3Elem = nullptr;
    QWidget* TabSheet4 = nullptr; // "Трехпроводная"
    QWidget* TabSheet3 = nullptr; // "Четырехпроводная"
    CalibrationPages* calibration_ = nullptr;
    LinkUpPanel* linkUp_ = nullptr;
};

} // namespace tarvik
