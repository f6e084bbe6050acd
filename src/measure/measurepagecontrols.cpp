// The controls of the measurement page: the link group, the polling group with the link
// statistics, and the grid of the 31 values in their nine boxes.
#include "measurepage.h"

#include "lamp.h"
#include "linkcontrols.h"
#include "sunkentext.h"
#include "valueboxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace tarvik {

namespace {

// The nine group boxes of the value grid, row by row.
const char* const GroupTitles[9] = {
    "Напряжение",
    "Напряжение линейное",
    "Ток",
    "Мощность активная",
    "Мощность реактивная",
    "Мощность полная",
    "Коэффициент мощности",
    "Частота",
    "Значения нулевой",
};
// The zero-sequence box has a second caption line; a group box title has room for one, so the
// second line stands at the top inside the box.
constexpr int ZeroSequenceGroup = 8;
const char* const ZeroSequenceSecondLine = "последовательности";

// A statistics text. Its size is fixed: the texts change at every request and reply, and a
// label whose size may follow its text makes every change a layout pass of the whole page.
const SunkenTextLook StatisticsLook{.widest = QStringLiteral("59c 999mc"),
                                    .width = 10,
                                    .heightMargin = 6,
                                    .fixedHeight = true,
                                    .ownBackdrop = true};

// A magnifying glass for the bus scan's button.
QIcon MagnifierIcon(const QColor& colour) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 3.5));
    p.drawEllipse(QRectF(4, 4, 16, 16));
    p.setPen(QPen(colour, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(19, 19), QPointF(27, 27));
    return QIcon(pixmap);
}

// A tool button with that glass in its text colour, drawn again whenever the theme changes it.
class MagnifierButton : public QToolButton {
public:
    explicit MagnifierButton(QWidget* parent) : QToolButton(parent) { drawIcon(); }

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::PaletteChange) drawIcon();
        QToolButton::changeEvent(event);
    }

private:
    void drawIcon() { setIcon(MagnifierIcon(palette().color(QPalette::ButtonText))); }
};

// Keeps a small widget at the right end of a group box's title line.
class TitleCorner : public QObject {
public:
    TitleCorner(QGroupBox* box, QWidget* corner) : QObject(box), corner_(corner) {
        box->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize)
            corner_->move(static_cast<QWidget*>(watched)->width() - corner_->width(), 0);
        return false;
    }

private:
    QWidget* corner_;
};

} // namespace

QGroupBox* MeasurePage::buildLinkGroup() {
    auto* box = new QGroupBox(QStringLiteral("Связь"), this);
    box->setObjectName(QStringLiteral("GroupBox2"));
    auto* column = new QVBoxLayout(box);
    auto* grid = new QGridLayout;
    column->addLayout(grid);
    const LinkControls controls =
        MakeLinkControls({"ComboBoxPort1", "ComboBoxBaud1", 8, "Edit1"}, box);
    port_ = controls.port;
    baud_ = controls.baud;
    edit1_ = controls.address;

    auto* parity = new QLabel(QStringLiteral("отключен"), box);
    parity->setObjectName(QStringLiteral("LabelParity1"));
    grid->addWidget(new QLabel(QStringLiteral("Порт:"), box), 0, 0);
    grid->addWidget(port_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Скорость:"), box), 1, 0);
    grid->addWidget(baud_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Паритет:"), box), 2, 0);
    grid->addWidget(parity, 2, 1);

    // The logical number (slave address) gets a row of its own: its caption is the longest.
    auto* address = new QHBoxLayout;
    column->addLayout(address);
    edit1_->setMaximumWidth(edit1_->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 16);
    auto* caption = new QLabel(QStringLiteral("Логический номер:"), box);
    caption->setBuddy(edit1_);
    address->addWidget(caption);
    address->addWidget(edit1_);
    // The bus scan finds the logical number and the speed of a transducer nobody remembers.
    // Its button sits at the end of the group's title line, where it moves no control of the
    // page. It needs the line to itself: not while polling runs.
    auto* scan = new MagnifierButton(box);
    scan->setObjectName(QStringLiteral("ButtonBusScan"));
    scan->setToolTip(QStringLiteral("Поиск устройства"));
    scan->setText(QStringLiteral("Поиск"));
    scan->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    scan->setAutoRaise(true);
    const int side = box->fontMetrics().height();
    scan->setIconSize(QSize(side - 2, side - 2));
    scan->setFixedSize(scan->sizeHint().width(), side + 2);
    new TitleCorner(box, scan);
    connect(scan, &QToolButton::clicked, this, &MeasurePage::busScanRequested);
    connect(this, &MeasurePage::exitButtonEnabled, scan, &QWidget::setEnabled);
    return box;
}

QGroupBox* MeasurePage::buildPollingGroup() {
    auto* box = new QGroupBox(QStringLiteral("Опрос"), this);
    box->setObjectName(QStringLiteral("GroupBox5"));
    auto* grid = new QGridLayout(box);

    auto* periodLabel = new QLabel(QStringLiteral("Период, мс"), box);
    periodLabel->setObjectName(QStringLiteral("Label5"));
    editAuto_ = new QLineEdit(QStringLiteral("100"), box);
    editAuto_->setObjectName(QStringLiteral("EditAuto"));
    editAuto_->setMaximumWidth(
        editAuto_->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16);
    checkBoxAuto_ = new QCheckBox(QStringLiteral("Авто опрос"), box);
    checkBoxAuto_->setObjectName(QStringLiteral("CheckBoxAuto"));
    bitBtnStart_ = new QPushButton(box); // its caption says what a click does
    bitBtnStart_->setObjectName(QStringLiteral("BitBtnStart"));
    lamp_ = new Lamp(box);
    lamp_->setObjectName(QStringLiteral("ApdStatusLight3"));
    lamp_->setLitColour(Qt::green);

    grid->addWidget(periodLabel, 0, 0);
    grid->addWidget(editAuto_, 0, 1);
    grid->addWidget(checkBoxAuto_, 1, 0, 1, 2);
    grid->addWidget(bitBtnStart_, 2, 0);
    grid->addWidget(lamp_, 2, 1, Qt::AlignCenter);

    // The link statistics.
    const struct {
        const char* caption;
        const char* text;
        QLabel** label;
    } statistics[] = {
        {"Всего запросов:", "StaticTextAllEnquiry", &staticTextAllEnquiry_},
        {"Нет ответа", "StaticTextNoAnsw", &staticTextNoAnsw_},
        {"Ошибка CRC", "StaticTextErrCRC", &staticTextErrCRC_},
        {"Время ответа:", "StaticTextTimeMeasure", &staticTextTimeMeasure_},
        {"max =", "StaticTextMax", &staticTextMax_},
    };
    int row = 3;
    for (const auto& s : statistics) {
        grid->addWidget(new QLabel(QString::fromUtf8(s.caption), box), row, 0);
        *s.label = SunkenText(QLatin1String(s.text), StatisticsLook, box);
        grid->addWidget(*s.label, row, 1);
        ++row;
    }
    auto* clear = new QPushButton(QStringLiteral("Сброс"), box);
    clear->setObjectName(QStringLiteral("ButtonStatClear"));
    grid->addWidget(clear, row, 0, 1, 2);

    connect(bitBtnStart_, &QPushButton::clicked, this, &MeasurePage::BitBtnStartClick);
    connect(clear, &QPushButton::clicked, &link_, &ModbusLink::ButtonStatClearClick);
    return box;
}

QWidget* MeasurePage::buildValueGrid() {
    auto* area = new QWidget(this);
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setRowStretch(3, 1); // spare height goes below the boxes

    struct Box {
        QGridLayout* rows;
        int next = 0;
    };
    std::array<Box, 9> boxes{};
    for (int g = 0; g < 9; ++g) {
        QGroupBox* widget = ValueBox(QString::fromUtf8(GroupTitles[g]), area, boxes[g].rows);
        if (g == ZeroSequenceGroup)
            boxes[g].rows->addWidget(new QLabel(QString::fromUtf8(ZeroSequenceSecondLine), widget),
                                     boxes[g].next++, 0, 1, 2);
        grid->addWidget(widget, g / 3, g % 3);
    }

    const auto& table = MeasuredValues();
    for (std::size_t pair = 0; pair < table.size(); ++pair) {
        const MeasuredValue& v = table[pair];
        Box& box = boxes[std::size_t(v.group)];
        if (v.row == MeasuredValue::Total) AddValueBevel(box.rows, box.next++);
        valueEdits_[pair] = AddValueLine(box.rows, box.next++, QString::fromUtf8(v.label),
                                         QLatin1String(v.edit));
    }
    for (Box& box : boxes)
        box.rows->setRowStretch(box.next, 1);
    return area;
}

} // namespace tarvik
