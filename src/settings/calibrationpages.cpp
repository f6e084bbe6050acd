// The controls of the two calibration pages, made from tables, and the control table of the
// calibration rows built from them.
#include "calibrationpages.h"

#include "calibrationstate.h"
#include "sevensegment.h"
#include "spinbutton.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <span>

namespace tarvik {

namespace {

// Caption of the captioned enter buttons; MeasuredGroup gives the uncaptioned ones an empty text
// instead.
const QString Enter = QStringLiteral("Ввод");
// Passed to each SpinButton made from the *1 names, which PowerSpinDefs gives the trim codes 3 to
// 5, reported as the coarse step.
constexpr int WideSpin = 30;
// Passed to the spin buttons made from the *0 names, with trim codes 0 to 2, reported as the fine
// step.
constexpr int NarrowSpin = 18;

// A line of a voltage or current group: "Ua =", the display, its deviation cell (hidden), its
// enter button, shown or hidden, with or without its caption.
struct MeasuredLine {
    const char* label;
    // The object names of the display, deviation label and enter button are the keys of the
    // control table that CalibrationRowDefs and connectControls look the controls up by, so they
    // must match those tables exactly.
    const char* display;
    const char* deviation;
    const char* button;
    // False hides the button, but it is still made, kept and given its Tag, and
    // SetCalibrationControls still sets its enabled state.
    bool buttonShown;
    // False leaves the button without a caption; only the Uca line of the three-wire page uses it.
    bool captioned = true;
};

// A line of a power group: its display with the unit label and the wide and narrow spin buttons
// of the phase, where it has them.
struct PowerLine {
    const char* label;
    // A null display marks a line that only trims: PowerGroup puts its label and spin buttons in
    // the shared trim row instead of a grid row of its own.
    const char* display;
    const char* unit;
    // Only wideSpin is checked before both spin buttons are made, so a line names both of them or
    // neither.
    const char* wideSpin;
    const char* narrowSpin;
};

// clang-format off
const MeasuredLine ThreeWireVoltages[] = {
    {"Uab =", "StaticTextUab", "StaticText2Ua", "Button2Uan", true},
    {"Ubc =", "StaticTextUbc", "StaticText2Uc", "Button2Ubn", true},
    {"Uca =", "StaticTextUca", "StaticText2Ub", "Button2Ucn", false, false},
};
// All three current buttons of the three-wire page are hidden; the rows still name them, and
// Button2Ibn's state also follows the measured-current check in SetCalibrationControls.
const MeasuredLine ThreeWireCurrents[] = {
    {"Ia =", "StaticTextIa2", "StaticText2Ia", "Button2Ian", false},
    {"Ib =", "StaticTextIb2", "StaticText2Ib", "Button2Ibn", false},
    {"Ic =", "StaticTextIc2", "StaticText2Ic", "Button2Icn", false},
};
const MeasuredLine FourWireVoltages[] = {
    {"Ua =", "StaticTextUan", "StaticText3Ua", "Button3Uan", true},
    {"Ub =", "StaticTextUbn", "StaticText3Ub", "Button3Ubn", true},
    {"Uc =", "StaticTextUcn", "StaticText3Uc", "Button3Ucn", true},
};
const MeasuredLine FourWireCurrents[] = {
    {"Ia =", "StaticTextIa3", "StaticText3Ia", "Button3Ian", true},
    {"Ib =", "StaticTextIb3", "StaticText3Ib", "Button3Ibn", true},
    {"Ic =", "StaticTextIc3", "StaticText3Ic", "Button3Icn", true},
};
// Each phase line carries a wide spin button named *1 and a narrow one named *0; the total P line
// has none.
const PowerLine FourWirePowers[] = {
    {"Pa =", "StaticTextPa", "StaticTextPa_", "UpDownPa1", "UpDownPa0"},
    {"Pb =", "StaticTextPb", "StaticTextPb_", "UpDownPb1", "UpDownPb0"},
    {"Pc =", "StaticTextPc", "StaticTextPc_", "UpDownPc1", "UpDownPc0"},
    {"P =",  "StaticTextP",  "StaticTextP_",  nullptr,     nullptr},
};
// The three-wire scheme trims phases A and C only, below the totals.
const PowerLine ThreeWirePowers[] = {
    {"P =",    "StaticTextPs", "StaticTextPs_", nullptr,      nullptr},
    {"Q =",    "StaticTextQs", "StaticTextQs_", nullptr,      nullptr},
    {"фаза A", nullptr,        nullptr, "UpDownPsa1", "UpDownPsa0"},
    {"фаза C", nullptr,        nullptr, "UpDownPsc1", "UpDownPsc0"},
};
// clang-format on

QGroupBox* Group(const QString& title, QWidget* page, QGridLayout*& grid) {
    // Returns the box and hands its grid back through the reference so the caller can fill it; the
    // grid is the box's layout from construction.
    auto* box = new QGroupBox(title, page);
    grid = new QGridLayout(box);
    grid->setContentsMargins(6, 2, 6, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    return box;
}

// Made with the page as parent, so it becomes the page's own layout; each build method calls it
// once for its page.
QHBoxLayout* Row(QWidget* page) {
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(6);
    return row;
}

using Controls = QHash<QString, QWidget*>;

// The control, kept by its name for the control table.
template <typename T> T* Keep(Controls& controls, T* control) {
    // QHash::insert replaces an earlier control of the same name, so names must differ across both
    // pages, which share one table; the labels and buttons have their objectName set before they
    // are passed here.
    controls.insert(control->objectName(), control);
    return control;
}

QGroupBox* MeasuredGroup(const QString& title, std::span<const MeasuredLine> lines, QWidget* page,
                         Controls& controls) {
    QGridLayout* grid = nullptr;
    QGroupBox* box = Group(title, page, grid);
    // Columns: 0 caption, 1 display, 2 deviation label, 3 enter button; r counts the lines.
    int r = 0;
    for (const MeasuredLine& line : lines) {
        grid->addWidget(new QLabel(QString::fromUtf8(line.label), box), r, 0);
        auto* display = Keep(controls, new SevenSegmentDisplay(line.display, box));
        // The quantity the display shows, named to the value-entry window: "Uab =" → "Uab".
        display->setAccessibleName(QString::fromUtf8(line.label).remove(QLatin1Char('=')).trimmed());
        grid->addWidget(display, r, 1);
        auto* deviation = new QLabel(box);
        deviation->setObjectName(QLatin1String(line.deviation));
        deviation->setAlignment(Qt::AlignCenter);
        deviation->hide(); // not shown in this edition; it still gets its texts
        grid->addWidget(Keep(controls, deviation), r, 2);
        auto* button = new QPushButton(line.captioned ? Enter : QString(), box);
        button->setObjectName(QLatin1String(line.button));
        button->setFixedWidth(52);
        button->setVisible(line.buttonShown);
        grid->addWidget(Keep(controls, button), r, 3);
        ++r;
    }
    // The empty row after the last line takes the spare height, keeping the lines packed at the
    // top of the box.
    grid->setRowStretch(r, 1);
    return box;
}

// The power group's lines: label, display, the unit label where there is one, and the wide and
// narrow spin buttons of the line's phase.
QGroupBox* PowerGroup(const QString& title, std::span<const PowerLine> lines, QWidget* page,
                      Controls& controls) {
    QGridLayout* grid = nullptr;
    QGroupBox* box = Group(title, page, grid);
    // Both spin buttons of a line, wide then narrow, go into the given horizontal row, and both
    // are kept in the control table by name.
    const auto spins = [&](const PowerLine& line, QHBoxLayout* row) {
        row->addWidget(Keep(controls, new SpinButton(line.wideSpin, WideSpin, box)));
        row->addWidget(Keep(controls, new SpinButton(line.narrowSpin, NarrowSpin, box)));
    };
    int r = 0;
    QHBoxLayout* trims = nullptr; // the lines that only trim share one row under the displays
    for (const PowerLine& line : lines) {
        if (!line.display) {
            // The first trim-only line opens the shared row, spanning all five columns at the next
            // grid row; later ones join it after 16 pixels of space. For ThreeWirePowers: P on row
            // 0, Q on row 1, the trim row on row 2 with phase A then phase C, and r ends at 3.
            if (!trims) {
                trims = new QHBoxLayout;
                trims->setSpacing(4);
                grid->addLayout(trims, r++, 0, 1, 5);
            } else {
                trims->addSpacing(16);
            }
            trims->addWidget(new QLabel(QString::fromUtf8(line.label), box));
            spins(line, trims);
            continue;
        }
        grid->addWidget(new QLabel(QString::fromUtf8(line.label), box), r, 0);
        grid->addWidget(Keep(controls, new SevenSegmentDisplay(line.display, box)), r, 1);
        if (line.unit) {
            // The total reactive power counts in var, the others in W.
            const bool reactive = QLatin1String(line.unit) == QLatin1String("StaticTextQs_");
            auto* unit = new QLabel(reactive ? ReactivePowerUnitText(0) : PowerUnitText(0), box);
            unit->setObjectName(QLatin1String(line.unit));
            // Fixed to the width of the MW or Мвар text plus 4 pixels, so the column does not move
            // as ShowCalibrationValues swaps the unit text.
            unit->setFixedWidth(unit->fontMetrics().horizontalAdvance(
                                    reactive ? QStringLiteral("Мвар") : QStringLiteral("MW")) +
                                4);
            grid->addWidget(Keep(controls, unit), r, 2);
        }
        // Phase lines get their spin buttons in column 3; the total lines have none.
        if (line.wideSpin) {
            auto* row = new QHBoxLayout;
            row->setSpacing(4);
            spins(line, row);
            grid->addLayout(row, r, 3);
        }
        ++r;
    }
    // Packs the trim labels and buttons to the left of the spanning row.
    if (trims) trims->addStretch(1);
    // Column 4 holds no widget and takes the spare width, so the other columns keep their natural
    // size.
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(r, 1);
    return box;
}

} // namespace

CalibrationPages::CalibrationPages(const SettingsContext& context, const SchemeState& scheme,
                                   QWidget* threeWirePage, QWidget* fourWirePage,
                                   std::function<bool()> currentBMeasured, QObject* parent)
    : QObject(parent), context_(context), scheme_(scheme),
      currentBMeasured_(std::move(currentBMeasured)), handlers_(context.link) {
    // Order matters: both pages fill controls_ before registerRows looks controls up by name, and
    // registerRows fills rows_, the Tags and CalibrationRowsByParam before connectControls reads
    // them.
    buildThreeWirePage(threeWirePage);
    buildFourWirePage(fourWirePage);
    registerRows();
    connectControls();
    // The reply of a calibration write ends the adjustment: CalibrationWritten records the
    // acknowledgement, unlocks the controls and puts the poll back as the next step.
    handlers_.set(Request::CalibrationWrite,
                  [this](const Reply& r) { CalibrationWritten(r.request); });
    // Locking and unlocking through CalibrationState reach the controls through this connection,
    // and each metrology poll block arrives through the next one.
    connect(&context_.calibration, &CalibrationState::controlsEnabled, this,
            &CalibrationPages::SetCalibrationControls);
    connect(&context_.calibration, &CalibrationState::calibrationValues, this,
            [this](const QByteArray& block) { ShowCalibrationValues(block); });
}

void CalibrationPages::buildThreeWirePage(QWidget* page) {
    QHBoxLayout* row = Row(page);
    row->addWidget(
        MeasuredGroup(QStringLiteral("Напряжение линейное"), ThreeWireVoltages, page, controls_));
    row->addWidget(MeasuredGroup(QStringLiteral("Ток"), ThreeWireCurrents, page, controls_));
    // The power group gets stretch 1, so the measured groups keep their natural width and it takes
    // the rest.
    row->addWidget(PowerGroup(QStringLiteral("Мощность"), ThreeWirePowers, page, controls_), 1);
}

void CalibrationPages::buildFourWirePage(QWidget* page) {
    QHBoxLayout* row = Row(page);
    row->addWidget(MeasuredGroup(QStringLiteral("Напряжение"), FourWireVoltages, page, controls_));
    row->addWidget(MeasuredGroup(QStringLiteral("Ток"), FourWireCurrents, page, controls_));
    row->addWidget(PowerGroup(QStringLiteral("Мощность активная"), FourWirePowers, page, controls_),
                   1);
}

void CalibrationPages::registerRows() {
    // Null names give nullptr, as do names not in the table, so a row lacks whatever its
    // definition leaves out.
    const auto control = [this](const char* name) -> QWidget* {
        return name ? controls_.value(QLatin1String(name)) : nullptr;
    };
    // rows_[i] follows CalibrationRowDefs[i]; CalibrationRowsByParam is indexed by param, so each
    // param has to be below CalibrationParamCount, and a repeated param would leave the later row
    // in its slot.
    for (std::size_t i = 0; i < CalibrationRowDefs.size(); ++i) {
        const CalibrationRowDef& def = CalibrationRowDefs[i];
        CalibrationRow& row = rows_[i];
        row.def = &def;
        row.display = static_cast<SevenSegmentDisplay*>(control(def.display));
        row.deviation = static_cast<QLabel*>(control(def.deviation));
        row.enter = static_cast<QPushButton*>(control(def.enterButton));
        row.spin = static_cast<SpinButton*>(control(def.spinButton));
        CalibrationRowsByParam[def.param] = &row;
        // Every definition names a display; its Tag is the param SendInfoToForm2 reads back to
        // find the row the entered value is for.
        row.display->setProperty("Tag", def.param);
        // The enter button's Tag is the channel Button3UanClick and Button3IanClick write; the two
        // visible line buttons of the three-wire page use fixed channels instead.
        if (row.enter) row.enter->setProperty("Tag", def.channel);
    }
    // Each spin button's Tag is its trim code, sent by prepareTrim as the command value: UpDownPb1
    // gets 4, a coarse step on Pb, since PowerTrimParam gives 9 + 4 % 3 = 10.
    for (const PowerSpinDef& spin : PowerSpinDefs)
        control(spin.name)->setProperty("Tag", spin.trimCode);
}

} // namespace tarvik
