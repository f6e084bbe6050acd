/*
 * Builds one fixed table that describes every setting, then answers questions about it: finding a
 * setting by key, listing the external indicator's rows and the per-device names, and checking,
 * formatting and comparing a single value. buildTable appends the rows in the order that both the
 * file and the writes follow. The transformer values come early. The display lines come before
 * their setpoints. The indicator's rows come next, and the speed and logical number of the
 * program's own port come last. Settings() builds the table once and keeps it, so every pointer
 * handed out by FindSetting and IndicatorRows points into that one table for as long as the
 * program runs.
 */
#include "profilesettings.h"

#include "busscan.h"
#include "indicatorframes.h"
#include "paramcodes.h"
#include "quantitylimits.h"

#include <cmath>

namespace tarvik::profile {

namespace {

// Each rate from BusScan::AllSpeeds becomes a choice with no text, so describe shows only the
// number. The rates keep the order of that list, so word takes min and max from its first and last
// entries.
std::vector<Choice> speedChoices() {
    std::vector<Choice> c;
    for (qint32 rate : BusScan::AllSpeeds())
        c.push_back({rate, QString()});
    return c;
}

// The items of a settings page's list, by their position.
std::vector<Choice> listChoices(const QStringList& names) {
    // The value of each item is its index in the list, and its text has its whitespace collapsed
    // by simplified.
    std::vector<Choice> c;
    for (int i = 0; i < names.size(); ++i)
        c.push_back({i, names[i].simplified()});
    return c;
}

// By default a setting holds one register, written with function 06 at its own register. Its
// bounds come from the first and last choices, so a list of {3, 4} gives min 3 and max 4. With no
// choices the bounds are 0..0, and the caller must set them.
Setting word(const char* key, const char* name, quint16 reg, std::vector<Choice> choices) {
    Setting s;
    s.key = QString::fromLatin1(key);
    s.name = QString::fromUtf8(name);
    s.reg = reg;
    s.choices = std::move(choices);
    s.min = s.choices.empty() ? 0 : s.choices.front().value;
    s.max = s.choices.empty() ? 0 : s.choices.back().value;
    s.write = {reg, 1, false};
    return s;
}

std::vector<Setting> buildTable() {
    std::vector<Setting> t;
    // The scheme and the method for the current of phase B, then the transformer values, in the
    // order of the settings page's save.
    Setting scheme =
        word("scheme", "Схема подключения", 528, {{3, SchemeText(1)}, {4, SchemeText(0)}});
    scheme.codec = Codec::Scheme;
    t.push_back(scheme);
    t.push_back(word("current_b_method", "Способ определения тока фазы B", 546,
                     listChoices(CurrentMethodNames())));
    const struct {
        const char* key;
        const char* name;
        quint16 reg;
        double max;
        bool primary;
    } ratios[] = {
        {"voltage_primary", "Первичное напряжение", 2048, 750000, true},
        {"voltage_secondary", "Вторичное напряжение", 2052, 1000, false},
        {"current_primary", "Первичный ток", 2056, 20000, true},
        {"current_secondary", "Вторичный ток", 2060, 100, false},
    };
    for (const auto& r : ratios) {
        Setting s = word(r.key, r.name, r.reg, {});
        // Each transformer value is a float in two registers, written as a function 16 block of
        // two starting at its own register. Zero itself is refused, because refusal excludes min
        // for floats.
        s.codec = r.primary ? Codec::PrimaryFloat : Codec::Float;
        s.min = 0;
        s.max = r.max;
        s.write = {r.reg, 2, true};
        t.push_back(s);
    }
    // The display lines before their setpoints: the limits of a setpoint follow its quantity.
    for (int line = 0; line < 3; ++line) {
        // The three lines sit at registers 1024, 1026 and 1028, but each one is written as the
        // single block of three starting at 1024. Writing any one line therefore also sends the
        // other two.
        Setting s = word("", "", quint16(1024 + 2 * line), listChoices(IndicationQuantityNames()));
        s.key = QStringLiteral("display_line_%1").arg(line + 1);
        s.name = QStringLiteral("Строка %1 индикации").arg(line + 1);
        s.write = {1024, 3, true};
        t.push_back(s);
    }
    for (int line = 0; line < 3; ++line)
        for (int lower = 0; lower < 2; ++lower) {
            Setting s = word("", "", quint16(2816 + 4 * line + 2 * lower), {});
            s.key = QStringLiteral("setpoint_%1_%2").arg(line + 1).arg(lower ? "lower" : "upper");
            s.name = QStringLiteral("Уставка %1 строки %2, %")
                         .arg(lower ? QStringLiteral("принижения") : QStringLiteral("превышения"))
                         .arg(line + 1);
            s.codec = Codec::Signed;
            s.min = -150;
            s.max = 150;
            s.write = {2816, 6, true};
            t.push_back(s);
        }
    t.push_back(word("brightness", "Яркость", 518, listChoices(BrightnessNames())));
    t.push_back(word("outputs_variant", "Вариант токовых выходов", 530,
                     {{0, QStringLiteral("-5..+5 мА")}, {1, QStringLiteral("4..20 мА")}}));
    t.push_back(
        word("pulse_mode", "Режим импульсного выхода", 0x218, listChoices(PulseModeNames())));
    t.push_back(
        word("port2_mode", "Конфигурация Rs485_2", 540, listChoices(SecondPortModeNames())));
    Setting speed2 = word("port2_speed", "Скорость (Rs485_2)", 542, speedChoices());
    speed2.codec = Codec::Speed;
    t.push_back(speed2);
    Setting number = word("device_number", "Номер прибора", 520, {});
    number.codec = Codec::DeviceNumber;
    number.min = 0;
    // 655359999 is the largest N whose two registers, N mod 10000 and N div 10000, still fit: 9999
    // in the first and 65535 in the second.
    number.max = 65535.0 * 10000 + 9999;
    number.include = QStringLiteral("number");
    number.write = {520, 2, true};
    t.push_back(number);
    // The external indicator on the same line: its lines (a quantity and its two setpoints)
    // and its scheme, all in one frame of its own. Before the settings that change the link:
    // it answers at 9600 baud only.
    Setting indicatorScheme = word("indicator_scheme", "Внешний индикатор: схема подключения", 0,
                                   {{3, SchemeText(1)}, {4, SchemeText(0)}});
    t.push_back(indicatorScheme);
    for (int line = 1; line <= IndicatorLineCount; ++line) {
        // A position in the indicator's list of quantities, or 255 for none (the page's line
        // with nothing chosen).
        std::vector<Choice> quantities = listChoices(IndicatorQuantityNames());
        // The no-quantity entry is added after the list positions, so it becomes the last choice
        // and therefore sets this row's max.
        quantities.push_back({IndicatorNoQuantity, QStringLiteral("нет")});
        Setting quantity = word("", "", 0, quantities);
        quantity.key = QStringLiteral("indicator_line_%1_quantity").arg(line);
        quantity.name = QStringLiteral("Внешний индикатор: строка %1, параметр").arg(line);
        t.push_back(quantity);
        for (int lower = 0; lower < 2; ++lower) {
            Setting s = word("", "", 0, {});
            s.key = QStringLiteral("indicator_line_%1_%2").arg(line).arg(lower ? "lower" : "upper");
            s.name = QStringLiteral("Внешний индикатор: строка %1, уставка %2, %")
                         .arg(line)
                         .arg(lower ? QStringLiteral("принижения") : QStringLiteral("превышения"));
            // These setpoints keep the Word codec, so refusal accepts only whole numbers from -150
            // to 150.
            s.min = -150;
            s.max = 150;
            t.push_back(s);
        }
    }
    // This step must run after every indicator row is pushed. It marks each indicator row and
    // resets its write request to the default, because these rows travel in the indicator's own
    // frame rather than through a register write. The link settings appended below have other keys
    // and are not touched.
    for (Setting& s : t)
        if (s.key.startsWith(QLatin1String("indicator_"))) {
            s.indicator = true;
            s.write = {};
        }
    // The line the program talks on: its speed, then the address, last of all.
    Setting speed1 = word("port1_speed", "Скорость (Rs485_1)", 524, speedChoices());
    speed1.codec = Codec::Speed;
    // Marked so that its write goes after all the others. The device answers at the new speed from
    // then on.
    speed1.changesLink = true;
    t.push_back(speed1);
    Setting address = word("address", "Логический номер", 516, {});
    address.min = 1;
    address.max = 247;
    address.include = QStringLiteral("address");
    address.changesLink = true;
    t.push_back(address);
    return t;
}

} // namespace

const std::vector<Setting>& Settings() {
    // The table is built on the first call, and that first call runs only once even when several
    // threads call together. The vector is never changed after that, so pointers into it stay
    // valid.
    static const std::vector<Setting> table = buildTable();
    return table;
}

// A linear search that returns the first row with this key. For an unknown key it returns nullptr.
const Setting* FindSetting(const QString& key) {
    for (const Setting& s : Settings())
        if (s.key == key) return &s;
    return nullptr;
}

QList<const Setting*> IndicatorRows() {
    QList<const Setting*> rows;
    for (const Setting& s : Settings())
        if (s.indicator) rows << &s;
    return rows;
}

// A profile counts as having the indicator only when every indicator key is present. A partial set
// counts the same as none.
bool HasIndicator(const Values& values) {
    for (const Setting* s : IndicatorRows())
        if (!values.contains(s->key)) return false;
    return true;
}

// The names come in table order, so "number" (the device number) comes before "address".
QStringList IncludeNames() {
    QStringList names;
    for (const Setting& s : Settings())
        if (s.perDevice()) names << s.include;
    return names;
}

// The checks run in order: a non-finite value first, then membership of a non-empty choice list
// (where the bounds are not used), then the float range with its lower bound excluded, then a
// whole number within the bounds. For example, the address refuses 1.5 and 248, and
// voltage_primary refuses 0 but takes 0.5.
QString Setting::refusal(double value) const {
    if (!std::isfinite(value)) return QStringLiteral("не число");
    if (!choices.empty()) {
        for (const Choice& c : choices)
            if (c.value == value) return {};
        QStringList allowed;
        for (const Choice& c : choices)
            allowed << QString::number(c.value);
        return QStringLiteral("допустимы %1").arg(allowed.join(QStringLiteral(", ")));
    }
    if (isFloat()) {
        if (value > min && value <= max) return {};
        return QStringLiteral("допустимо больше %1 и не больше %2").arg(min).arg(max, 0, 'f', 0);
    }
    if (value == std::floor(value) && value >= min && value <= max) return {};
    return QStringLiteral("допустимо целое от %1 до %2").arg(min, 0, 'f', 0).arg(max, 0, 'f', 0);
}

// A float is written with up to seven significant digits. Any other setting is written as a whole
// number with no decimals.
QString Setting::valueText(double value) const {
    return isFloat() ? QString::number(value, 'g', 7) : QString::number(value, 'f', 0);
}

// Meaning text is added only for a choice that has some. Speed choices have none, so a speed
// appears as its bare rate.
QString Setting::describe(double value) const {
    for (const Choice& c : choices)
        if (c.value == value && !c.text.isEmpty())
            return QStringLiteral("%1 (%2)").arg(valueText(value), c.text);
    return valueText(value);
}

// Two floats count as the same when they differ by at most 1e-5 of the larger magnitude. For
// example, 10000 and 10000.05 differ by 0.05, which is within the allowance of 0.1. Non-float
// settings must match exactly.
bool Setting::same(double a, double b) const {
    if (!isFloat()) return a == b;
    // A float keeps about seven digits; a primary value comes back through 1.3 and 1/1.3.
    return std::fabs(a - b) <= 1e-5 * std::max(std::fabs(a), std::fabs(b));
}

} // namespace tarvik::profile
