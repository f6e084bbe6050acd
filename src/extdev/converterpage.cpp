/*
 * Builds the converter sub-page: one titled column of six list combos, each filled from the shared
 * 25-name quantity list and given a numbered object name and a starting item. The combos are kept
 * in the public lists array in top-to-bottom order. The page only lays out and fills them here.
 */
#include "converterpage.h"

#include "listcombo.h"

#include <QGroupBox>
#include <QVBoxLayout>

namespace tarvik {

const QStringList& ConverterPage::ConverterQuantityNames() {
    // The static is built once, on the first call, and every combo then reads the same list. Each
    // name's position in the list is the item index a combo reports, so the numbered comments give
    // the index of each entry.
    static const QStringList names = [] {
        QStringList out;
        // The literals are UTF-8 source text, so fromUtf8 turns the Cyrillic into QString without
        // loss.
        for (const char* name : {
                 "Напряжение  Ua",                   // 0
                 "Напряжение  Ub",                   // 1
                 "Напряжение  Uc",                   // 2
                 "Ток  Ia",                          // 3
                 "Ток  Ib",                          // 4
                 "Ток  Ic",                          // 5
                 "Напряжение линейное  Ua-b",        // 6
                 "Напряжение линейное  Ub-c",        // 7
                 "Напряжение линейное  Uc-a",        // 8
                 "Мощность активная  Pa",            // 9
                 "Мощность активная  Pb",            // 10
                 "Мощность активная  Pc",            // 11
                 "Мощность реактивная  Qa",          // 12
                 "Мощность реактивная  Qb",          // 13
                 "Мощность реактивная  Qc",          // 14
                 "Мощность полная  Sa",              // 15
                 "Мощность полная  Sb",              // 16
                 "Мощность полная  Sc",              // 17
                 "Мощность активная суммарная  P",   // 18
                 "Мощность реактивная суммарная  Q", // 19
                 "Мощность полная суммарная  S",     // 20
                 "Коеффициент мощности  Cos Fa",     // 21
                 "Коеффициент мощности  Cos Fb",     // 22
                 "Коеффициент мощности  Cos Fc",     // 23
                 "Частота  F",                       // 24
             })
            out << QString::fromUtf8(name);
        return out;
    }();
    return names;
}

ConverterPage::ConverterPage(QWidget* parent) : QWidget(parent) {
    auto* given = new QGroupBox(QStringLiteral("Задаваемые параметры"), this);
    auto* names = new QGroupBox(QStringLiteral("Наименование"), given);
    (new QVBoxLayout(given))->addWidget(names);
    auto* column = new QVBoxLayout(names);
    column->setSpacing(10);
    // lists holds 6 entries, so i runs from 0 to 5 and arg(i) gives the names CBCurParamName00 to
    // CBCurParamName05, each with a single digit after the 0.
    for (int i = 0; i < int(lists.size()); ++i) {
        auto* list = new ListCombo(QStringLiteral("CBCurParamName0%1").arg(i),
                                   ConverterQuantityNames(), names);
        list->setFixedSize(340, 24);
        // Ua, Ub, Uc, Ia, Ib, Ic from the start.
        list->setItemIndex(i);
        column->addWidget(list);
        // Indexed in step with the layout order, so lists[0] is the top combo.
        lists[size_t(i)] = list;
    }
    auto* row = new QHBoxLayout;
    row->addWidget(given);
    // The stretch keeps the group box at its natural width on the left.
    row->addStretch();
    auto* page = new QVBoxLayout(this);
    page->addLayout(row);
    // The stretch pushes the group to the top of the page.
    page->addStretch();
}

} // namespace tarvik
