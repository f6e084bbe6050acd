// The energy page: its controls, the counters and the clearing. The profile readings are in
// profilereading.cpp.
#include "energypage.h"

#include "convert.h"
#include "decode.h"
#include "devicetarget.h"
#include "linkcontrols.h"
#include "messages.h"
#include "modbuslink.h"
#include "profilechart.h"
#include "profilegrid.h"
#include "sunkentext.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tarvik {

namespace {

constexpr int ClearReplyTimeoutMs = 10000;
const QString ClearingStatus = QStringLiteral("  Ждите. Идет очистка информации...");

// A counter, a date or a time, centred, at least as wide as `widest`, the widest it may show.
SunkenTextLook ReadingLook(const QString& widest) {
    return {.alignment = Qt::AlignCenter,
            .widest = widest,
            .width = 12,
            .fixedWidth = false};
}

QPushButton* Button(const QString& caption, const char* name, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setMinimumWidth(80);
    return b;
}

} // namespace

// The place of a profile's chart on its tab. Two charts cost a seventh of the program's start
// and 3 MB, for a page that is hidden unless asked for: a chart is built when its tab is first
// shown, or when a reading needs it.
class ChartPlace : public QWidget {
public:
    ChartPlace(Profile profile, const char* name, QWidget* parent)
        : QWidget(parent), profile_(profile), name_(name) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    ProfileChart* chart() {
        if (!chart_) {
            chart_ = new ProfileChart(profile_, this);
            chart_->setObjectName(QLatin1String(name_));
            layout()->addWidget(chart_);
            // Built while this place is being shown, the chart is shown with it.
            if (isVisible()) chart_->show();
        }
        return chart_;
    }
    // The chart if it has been built; none before its tab was first shown.
    ProfileChart* builtChart() const { return chart_; }

protected:
    void showEvent(QShowEvent* event) override {
        chart();
        QWidget::showEvent(event);
    }

private:
    Profile profile_;
    const char* name_;
    ProfileChart* chart_ = nullptr;
};

EnergyPage::EnergyPage(ModbusLink& link, RegisterDecoder& decoder, Messages& messages,
                       QWidget* parent)
    : QWidget(parent), link_(link), linkAlive_(&link), decoder_(decoder), messages_(messages),
      now_([] { return QDateTime::currentDateTime(); }), profilePause_(this, 500, false) {
    profilePause_.setObjectName(QStringLiteral("TimerProfilePause"));

    auto* top = new QHBoxLayout;
    top->addWidget(buildLinkGroup());
    top->addWidget(buildCounters(), 1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(buildClearing());
    middle->addWidget(buildProfileControls(), 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(top);
    layout->addLayout(middle);
    layout->addWidget(buildProfileTabs(), 1);

    address_ = [edit12 = linkControls_.address] { return edit12->text(); };

    connect(&profilePause_, &Timer::timeout, this, &EnergyPage::ProfilePauseTimer);
    connectLink();
    registerHandlers();
}

EnergyPage::~EnergyPage() {
    if (!linkAlive_) return;
    // The kinds this page sends, and whose replies it takes.
    for (Request kind : {Request::EnergyRead, Request::ClearTimeRead, Request::Profile3Batch,
                         Request::Profile30Start, Request::Profile30Record, Request::EnergyClear})
        linkAlive_->clearHandler(kind);
}

void EnergyPage::registerHandlers() {
    const QPointer<EnergyPage> page(this);
    link_.setHandler(Request::EnergyRead, [page](const Reply& r) {
        if (page) page->ShowEnergy(r.data());
    });
    link_.setHandler(Request::ClearTimeRead, [page](const Reply& r) {
        if (page) page->ShowClearTime(r.data());
    });
    link_.setHandler(Request::Profile3Batch, [page](const Reply& r) {
        if (page) page->profile3MinReply(r);
    });
    link_.setHandler(Request::Profile30Start, [page](const Reply& r) {
        if (page) page->profile30StartReply(r);
    });
    link_.setHandler(Request::Profile30Record, [page](const Reply& r) {
        if (page) page->profile30RecordReply(r);
    });
    link_.setHandler(Request::EnergyClear, [page](const Reply&) {
        if (page) page->Cleared();
    });
}

void EnergyPage::connectLink() {
    // The clearing may be asked again once the wait for its reply is over, and also when the
    // device refused it (otherwise the button would stay disabled for good).
    connect(&link_, &ModbusLink::replyTimedOut, this, [this] {
        RequestFailed(link_.inquiryKind());
        EnableClearButton();
        readingFailed();
    });
    connect(&link_, &ModbusLink::deviceException, this, [this] {
        RequestFailed(link_.inquiryKind());
        EnableClearButton();
        readingFailed();
    });
    // A damaged reply still waits for a good one; what it was to show is not current meanwhile.
    connect(&link_, &ModbusLink::replyDamaged, this,
            [this] { RequestFailed(link_.inquiryKind()); });
    connect(&link_.device(), &DeviceTarget::changed, this, &EnergyPage::DeviceChanged);
}

void EnergyPage::RequestFailed(Request kind) {
    if (kind == Request::EnergyRead)
        for (QLabel* counter : counters_)
            counter->clear();
    if (kind == Request::ClearTimeRead) clearTime_->clear();
}

void EnergyPage::DeviceChanged() {
    endReading();
    for (QLabel* counter : counters_)
        counter->clear();
    clearTime_->clear();
    lastDate_->clear();
    lastTime_->clear();
    EnergyClearTime.reset();
    for (Profile p : {Profile::ThreeMinute, Profile::ThirtyMinute}) {
        grid(p)->SetRowCount(2);
        grid(p)->ClearRow(1);
        if (ProfileChart* c = chartPlaces_[index(p)]->builtChart()) c->clear();
    }
}

// ---------------------------------------------------------------- controls

QWidget* EnergyPage::buildLinkGroup() {
    auto* group = new QGroupBox(QStringLiteral("Связь"), this);
    group->setObjectName(QStringLiteral("sGroupBox34"));
    auto* grid = new QGridLayout(group);
    linkControls_ = MakeLinkControls({"ComboBoxPort5", "ComboBoxBaud4", 6, "Edit12"}, group);
    grid->addWidget(new QLabel(QStringLiteral("Порт:"), group), 0, 0);
    grid->addWidget(linkControls_.port, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Скорость:"), group), 0, 2);
    grid->addWidget(linkControls_.baud, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Паритет:"), group), 1, 0);
    auto* parity = new QLabel(QStringLiteral("отключен"), group);
    parity->setObjectName(QStringLiteral("sLabel35"));
    parity->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    grid->addWidget(parity, 1, 1);
    // The parity choice is kept but not offered: the parity shown is fixed.
    auto* parityChoice = new QComboBox(group);
    parityChoice->setObjectName(QStringLiteral("ComboBoxPar4"));
    parityChoice->addItems(
        {QStringLiteral("отключен"), QStringLiteral("нечетный"), QStringLiteral("четный")});
    parityChoice->setVisible(false);
    grid->addWidget(parityChoice, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Логический номер:"), group), 1, 2);
    linkControls_.address->setFixedWidth(50);
    grid->addWidget(linkControls_.address, 1, 3);
    group->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return group;
}

QWidget* EnergyPage::buildCounters() {
    auto* group = new QGroupBox(QStringLiteral("Энергия"), this);
    auto* grid = new QGridLayout(group);
    const struct {
        const char* caption;
        const char* name;
    } rows[ProfileValueCount] = {
        {"А+, Bтч = ", "sLabelsEnergyAp"},
        {"А-,  Bтч = ", "sLabelsEnergyAm"},
        {"Р+, Bарч = ", "sLabelsEnergyRp"},
        {"Р-, Bарч = ", "sLabelsEnergyRm"},
    };
    // Two counters a line: the active pair above the reactive pair; a gap between the pairs.
    grid->setHorizontalSpacing(6);
    grid->setColumnMinimumWidth(2, 0);
    for (int i = 0; i < ProfileValueCount; ++i) {
        counters_[std::size_t(i)] = SunkenText(QLatin1String(rows[i].name),
                                               ReadingLook(QStringLiteral("-0000000.0000")), group);
        grid->addWidget(new QLabel(QString::fromUtf8(rows[i].caption), group), i / 2, (i % 2) * 2);
        grid->addWidget(counters_[std::size_t(i)], i / 2, (i % 2) * 2 + 1);
    }
    // The read button under the counters: beside them the group would not fit the page.
    auto* read = Button(QStringLiteral("Чтение"), "sBitBtnReadEnergy", group);
    grid->addWidget(read, 2, 3);
    connect(read, &QPushButton::clicked, this, &EnergyPage::sBitBtnReadEnergyClick);
    return group;
}

QWidget* EnergyPage::buildClearing() {
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);

    auto* timeGroup = new QGroupBox(QStringLiteral("Дата очистки информации"), box);
    auto* timeRow = new QHBoxLayout(timeGroup);
    clearTime_ = SunkenText(QStringLiteral("sLabelClrEnergyTime"),
                            ReadingLook(QStringLiteral("00.00.0000  00:00:00")), timeGroup);
    clearTime_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* readTime = Button(QStringLiteral("Чтение"), "sBitBtnReadClrEnergyTime", timeGroup);
    timeRow->addWidget(clearTime_);
    timeRow->addWidget(readTime);
    row->addWidget(timeGroup);

    auto* clearGroup = new QGroupBox(QStringLiteral("Очистка информации"), box);
    auto* clearRow = new QHBoxLayout(clearGroup);
    clear_ = Button(QStringLiteral("   Ok"), "sBitBtnEnClear", clearGroup);
    clearRow->addWidget(clear_);
    row->addWidget(clearGroup);

    connect(readTime, &QPushButton::clicked, this, &EnergyPage::sBitBtnReadClrEnergyTimeClick);
    connect(clear_, &QPushButton::clicked, this, &EnergyPage::sBitBtnEnClearClick);
    return box;
}

QWidget* EnergyPage::buildProfileControls() {
    auto* group = new QGroupBox(QStringLiteral("Весь профиль"), this);
    auto* grid = new QGridLayout(group);
    lastDate_ = SunkenText(QStringLiteral("sLabelDataReadEn"),
                           ReadingLook(QStringLiteral("00.00.0000")), group);
    lastTime_ = SunkenText(QStringLiteral("sLabelTimeReadEn"),
                           ReadingLook(QStringLiteral("00:00:00")), group);
    grid->addWidget(new QLabel(QStringLiteral("Дата"), group), 0, 0, Qt::AlignHCenter);
    grid->addWidget(new QLabel(QStringLiteral("Время"), group), 0, 1, Qt::AlignHCenter);
    grid->addWidget(lastDate_, 1, 0);
    grid->addWidget(lastTime_, 1, 1);
    auto* read = Button(QStringLiteral("Чтение"), "sBitBtn4", group);
    stop_ = new QPushButton(group);
    stop_->setObjectName(QStringLiteral("sBitBtnStopReadEn"));
    stop_->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
    stop_->setToolTip(QStringLiteral("Остановить чтение профиля"));
    stop_->setFixedWidth(40);
    stop_->setEnabled(false);
    grid->addWidget(read, 1, 2);
    grid->addWidget(stop_, 1, 3);
    connect(read, &QPushButton::clicked, this, &EnergyPage::sBitBtnRead30minAllClick);
    connect(stop_, &QPushButton::clicked, this, &EnergyPage::sBitBtnStopReadEnClick);
    return group;
}

QWidget* EnergyPage::buildProfileTabs() {
    profiles_ = new QTabWidget(this);
    profiles_->setObjectName(QStringLiteral("sPageControlEn"));
    const struct {
        Profile profile;
        const char* caption;
        const char* chart;
        const char* grid;
        int columnWidth;
    } tabs[] = {
        {Profile::ThreeMinute, "3-х минутная мощность", "Chart3min", "StringGrid3min", 80},
        {Profile::ThirtyMinute, "30-и минутная мощноть", "Chart2", "StringGrid30min", 90},
    };
    for (const auto& t : tabs) {
        auto* inner = new QTabWidget(profiles_);
        inner->setTabPosition(QTabWidget::South);
        auto* place = new ChartPlace(t.profile, t.chart, inner);
        auto* grid = new ProfileGrid(t.columnWidth, inner);
        grid->setObjectName(QLatin1String(t.grid));
        inner->addTab(place, QStringLiteral("График"));
        inner->addTab(grid, QStringLiteral("Таблица"));
        profiles_->addTab(inner, QString::fromUtf8(t.caption));
        chartPlaces_[index(t.profile)] = place;
        grids_[index(t.profile)] = grid;
    }
    return profiles_;
}

ProfileChart* EnergyPage::chart(Profile p) {
    return chartPlaces_[index(p)]->chart();
}

std::optional<quint16> EnergyPage::slaveAddress() {
    const auto value = StrToIntOrReport(address_ ? address_() : QString(), messages_);
    if (!value) return std::nullopt;
    return quint16(*value);
}

// ---------------------------------------------------------------- counters

void EnergyPage::sBitBtnReadEnergyClick() {
    const auto address = slaveAddress();
    if (!address) return;
    link_.SendInquiry(
        Read03Inquiry(*address, EnergyFirstRegister, EnergyRegisterCount, Request::EnergyRead));
}

void EnergyPage::ShowEnergy(QByteArrayView data) {
    // A counter without information shows as zero: the marker's value, not its text.
    for (int i = 0; i < ProfileValueCount; ++i)
        counters_[std::size_t(i)]->setText(
            CounterText(decoder_.GetRegisterFloat(data, quint16(i))));
}

// ---------------------------------------------------------------- clearing

void EnergyPage::sBitBtnReadClrEnergyTimeClick() {
    const auto address = slaveAddress();
    if (!address) return;
    link_.SendInquiry(Read03Inquiry(*address, ClearTimeFirstRegister, ClearTimeReadCount,
                                    Request::ClearTimeRead));
}

void EnergyPage::ShowClearTime(QByteArrayView data) {
    clearTime_->setText(DeviceTimeText(DeviceTimeFromRegisters(data), QStringLiteral("  ")));
}

void EnergyPage::sBitBtnEnClearClick() {
    // The logical number first: a number that is not one must not leave the button disabled
    // with nothing on its way.
    const auto address = slaveAddress();
    if (!address) return;
    // What is cleared cannot be read again: the user says which device, knowing what goes.
    const QString device = link_.device().description();
    if (!messages_.question(
            QStringLiteral("Очистить информацию об энергии в приборе?\n%1\n"
                           "Показания счетчиков энергии и профили мощности прибора будут "
                           "стерты; восстановить их будет нельзя.")
                .arg(device.isEmpty() ? QString() : QStringLiteral("Прибор: %1.\n").arg(device)),
            QStringLiteral("Очистить")))
        return;
    link_.ShowStatusMessage(ClearingStatus);
    clear_->setEnabled(false);
    // The device takes its time to clear; the next reply event or time-out sets the usual wait.
    link_.setReplyTimeout(ClearReplyTimeoutMs);
    InquiryRecord r;
    r.Address = *address;
    r.StartRegister = ClearEnergyRegister;
    r.Value16 = 0;
    r.Kind = Request::EnergyClear;
    if (link_.SendInquiryWrite06(r) != SendOutcome::Sent) {
        link_.setReplyTimeout(link_.defaultReplyTimeout());
        EnableClearButton();
    }
}

void EnergyPage::EnableClearButton() {
    clear_->setEnabled(true);
}

void EnergyPage::Cleared() {
    // The clearing may be asked again before the box, which lets ticks and replies run.
    EnableClearButton();
    messages_.information(QStringLiteral("Информация записана "));
}

} // namespace tarvik
