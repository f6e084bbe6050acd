// The link groups ("Связь") that every page carries: port and speed choices, logical number.
#pragma once

#include <QStringList>

class QComboBox;
class QLineEdit;
class QWidget;

namespace tarvik {

// A page's link group as the main window sees it: the port choice, the speed choice (on the pages
// that offer one) and the logical number (on the pages that have one).
struct LinkControls {
    QComboBox* port = nullptr;
    QComboBox* baud = nullptr;
    QLineEdit* address = nullptr;
};

// What a page's link group holds, by objectName: the port choice, the speed choice with the
// number of speeds it offers (none where the speed is fixed), the logical number (none where
// there is none).
struct LinkFields {
    const char* port;
    const char* baud = nullptr;
    int speeds = 0;
    const char* address = nullptr;
};

// The controls of a link group, made in `parent` for the page to lay out; the logical number
// starts at "1".
LinkControls MakeLinkControls(const LinkFields& fields, QWidget* parent);

// "1200" .. "115200", the speeds the program offers.
const QStringList& BaudRateTable();
// Position of a speed text in BaudRateTable, or 3 ("9600") when it is not there.
int BaudIndex(const QString& text);

} // namespace tarvik
