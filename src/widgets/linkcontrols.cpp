/*
 * Builds a page's link controls. The port combo always lists Comm1 to Comm16. A speed combo offers
 * the first fields.speeds entries of the shared speed table. An address edit starts at "1". The
 * speed combo and the address edit are made only when their object names are given.
 */
#include "linkcontrols.h"

#include <QComboBox>
#include <QLineEdit>

namespace tarvik {

const QStringList& BaudRateTable() {
    static const QStringList table{"1200",  "2400",  "4800",  "9600",
                                   "19200", "38400", "57600", "115200"};
    return table;
}

int BaudIndex(const QString& text) {
    const int i = int(BaudRateTable().indexOf(text));
    // An unknown text falls back to position 3, "9600": "14400" gives 3, "57600" gives 6.
    return i < 0 ? 3 : i;
}

namespace {

// A pick-from-list combo of "Comm1" .. "Comm16".
QComboBox* MakePortCombo(const QString& name, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    for (int n = 1; n <= 16; ++n)
        combo->addItem(QStringLiteral("Comm%1").arg(n));
    return combo;
}

// A pick-from-list combo of the first `count` speeds of BaudRateTable.
QComboBox* MakeBaudCombo(const QString& name, int count, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    // With a count of 4 the combo offers 1200 to 9600; a count above 8 offers all eight speeds.
    combo->addItems(BaudRateTable().mid(0, count));
    return combo;
}

} // namespace

LinkControls MakeLinkControls(const LinkFields& fields, QWidget* parent) {
    LinkControls controls;
    controls.port = MakePortCombo(QLatin1String(fields.port), parent);
    // A null baud name leaves controls.baud null, so callers must check it before use.
    if (fields.baud)
        controls.baud = MakeBaudCombo(QLatin1String(fields.baud), fields.speeds, parent);
    if (fields.address) {
        controls.address = new QLineEdit(QStringLiteral("1"), parent);
        controls.address->setObjectName(QLatin1String(fields.address));
    }
    return controls;
}

} // namespace tarvik
