#include "currentoutputspage.h"

#include "lamp.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tarvik {

CurrentOutputsPage::CurrentOutputsPage(QWidget* parent) : QWidget(parent) {
    workArea_ = new QWidget(this);
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("PanelCurrentOutputs"));
    panel->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    ApdStatusLight2 = new Lamp(panel);
    ApdStatusLight2->setObjectName(QStringLiteral("ApdStatusLight2"));
    QSizePolicy keep = ApdStatusLight2->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    ApdStatusLight2->setSizePolicy(keep);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(8, 4, 8, 4);
    row->addWidget(ApdStatusLight2);
    row->addStretch(1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->addWidget(workArea_, 1);
    column->addWidget(panel);
}

} // namespace tarvik
