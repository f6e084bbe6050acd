/*
 * Writes a device profile as UTF-8 text of "key = value    # comment" lines and reads such text
 * back, refusing it at the first bad line with that line's number. FormatProfile writes the format
 * key first, then the program version and read time, then each setting in the order of Settings().
 * ParseProfile needs the format key before any other key. It rejects repeated or unknown keys and
 * values a setting refuses, then requires every non-indicator setting and either all or none of
 * the indicator rows. Compare and Difference turn a device profile and file values into readable
 * lines for the settings that differ.
 */
#include "profile.h"

#include "indicatorframes.h"

#include <algorithm>
#include <utility>

namespace tarvik::profile {

namespace {

const QString FormatKey = QStringLiteral("format");
const QString VersionKey = QStringLiteral("program_version");
const QString ReadAtKey = QStringLiteral("read_at");

// ParseProfile cuts each line at its first '#', so the comment written here is dropped on reading.
QString line(const QString& key, const QString& value, const QString& comment) {
    return QStringLiteral("%1 = %2    # %3\n").arg(key, value, comment);
}

} // namespace

QByteArray FormatProfile(const Profile& p) {
    QString text = QStringLiteral(
        "# Профиль прибора Тарвик: его настройки, прочитанные из него самого.\n"
        "# Строка «ключ = значение»; после # имя настройки и регистр, для справки.\n"
        "# Логический номер и номер прибора у каждого прибора свои: в другой прибор они\n"
        "# записываются только по отдельной просьбе.\n");
    // The format line has no comment and comes first, since ParseProfile refuses a file whose
    // first key is any other.
    text += QStringLiteral("%1 = %2\n").arg(FormatKey).arg(FormatVersion);
    text += line(VersionKey, QString::number(p.programVersion),
                 QStringLiteral("Версия программы прибора, регистр %1 (не записывается)")
                     .arg(ProgramVersionRegister));
    text += line(ReadAtKey, p.readAt.toString(Qt::ISODate),
                 QStringLiteral("Дата и время чтения (не записываются)"));
    // Indicator rows are written only when the device's values include the indicator, so the file
    // has all of them or none, as reading requires.
    const bool indicator = HasIndicator(p.values);
    for (const Setting& s : Settings()) {
        if (s.indicator && !indicator) continue;
        const double v = p.values.value(s.key);
        QString comment = s.indicator ? QStringLiteral("%1, кадр индикатора").arg(s.name)
                                      : QStringLiteral("%1, регистр %2").arg(s.name).arg(s.reg);
        // A choice whose value equals v exactly adds its text. A choice with empty text adds
        // nothing.
        for (const Choice& c : s.choices)
            if (c.value == v && !c.text.isEmpty()) comment += QStringLiteral(": ") + c.text;
        if (s.perDevice()) comment += QStringLiteral(" (свой у каждого прибора)");
        text += line(s.key, s.valueText(v), comment);
    }
    return text.toUtf8();
}

ParsedProfile ParseProfile(const QByteArray& bytes) {
    ParsedProfile result;
    // An error is stored in result and a copy is returned. Number 0 gives the bare reason; number
    // 3 gives "строка 3: " before it.
    const auto refuse = [&result](int number, const QString& why) {
        result.error = number > 0 ? QStringLiteral("строка %1: %2").arg(number).arg(why) : why;
        return result;
    };
    const QString text = QString::fromUtf8(bytes);
    // Bytes that are not UTF-8 come back as replacement characters.
    if (text.toUtf8() != bytes) return refuse(0, QStringLiteral("файл не в кодировке UTF-8"));
    Profile p;
    bool formatSeen = false;
    QMap<QString, int> seen; // the keys read, with their lines
    // Lines are split on '\n' only; a trailing '\r' is removed later by trimmed(). Numbers count
    // blank and comment lines too.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const int number = i + 1;
        QString content = lines[i];
        // Everything from the first '#' on is ignored, so a comment-only line becomes empty and is
        // skipped.
        const qsizetype hash = content.indexOf(QLatin1Char('#'));
        if (hash >= 0) content.truncate(hash);
        content = content.trimmed();
        if (content.isEmpty()) continue;
        const qsizetype eq = content.indexOf(QLatin1Char('='));
        if (eq < 0)
            return refuse(
                number,
                QStringLiteral("ожидается «ключ = значение»: «%1»").arg(lines[i].trimmed()));
        const QString key = content.left(eq).trimmed();
        const QString value = content.mid(eq + 1).trimmed();
        // Every key counts here, the format and fixed keys included. The line of each is kept to
        // point at the first indicator row later.
        if (seen.contains(key))
            return refuse(number, QStringLiteral("ключ «%1» повторяется").arg(key));
        seen.insert(key, number);
        // formatSeen is set only by the format key, so the first key in the file must be that key.
        if (!formatSeen && key != FormatKey)
            return refuse(number, QStringLiteral("файл не начинается с версии формата "
                                                 "«%1 = %2»: это не профиль прибора")
                                      .arg(FormatKey)
                                      .arg(FormatVersion));
        if (key == FormatKey) {
            if (value != QString::number(FormatVersion))
                return refuse(number, QStringLiteral("версия формата «%1», а эта программа "
                                                     "читает версию %2")
                                          .arg(value)
                                          .arg(FormatVersion));
            formatSeen = true;
            continue;
        }
        if (key == VersionKey) {
            bool ok = false;
            // The 0xFFFF bound keeps the number within quint16.
            const uint v = value.toUInt(&ok);
            if (!ok || v > 0xFFFF)
                return refuse(number, QStringLiteral("версия программы «%1»: допустимо целое "
                                                     "от 0 до 65535")
                                          .arg(value));
            p.programVersion = quint16(v);
            continue;
        }
        if (key == ReadAtKey) {
            p.readAt = QDateTime::fromString(value, Qt::ISODate);
            if (!p.readAt.isValid())
                return refuse(number, QStringLiteral("дата чтения «%1» не читается").arg(value));
            continue;
        }
        const Setting* s = FindSetting(key);
        if (!s) return refuse(number, QStringLiteral("неизвестный ключ «%1»").arg(key));
        bool ok = false;
        const double v = value.toDouble(&ok); // the C locale: a point before the fraction
        // An empty reason from refusal accepts the value. Text that is not a number is refused
        // with "не число".
        const QString why = ok ? s->refusal(v) : QStringLiteral("не число");
        if (!why.isEmpty())
            return refuse(number,
                          QStringLiteral("%1 (%2) = «%3»: %4").arg(s->name, key, value, why));
        p.values.insert(key, v);
    }
    // Any key before the format line is refused above, so this is reached only when the file has
    // no key at all.
    if (!formatSeen) return refuse(0, QStringLiteral("файл пуст: это не профиль прибора"));
    for (const Setting& s : Settings())
        if (!s.indicator && !p.values.contains(s.key))
            return refuse(int(lines.size()) - (text.endsWith(QLatin1Char('\n')) ? 1 : 0),
                          QStringLiteral("в файле нет настройки «%1» (%2)").arg(s.name, s.key));
    // The indicator's rows go in one frame: a file has all of them or none. Some of them are
    // refused at the first one's line.
    const QList<const Setting*> indicator = IndicatorRows();
    // present is the first indicator row the file has and lacking the first one it lacks. Both are
    // found only when the file has some rows but not all.
    const auto present = std::find_if(indicator.begin(), indicator.end(),
                                      [&p](const Setting* s) { return p.values.contains(s->key); });
    const auto lacking = std::find_if(indicator.begin(), indicator.end(), [&p](const Setting* s) {
        return !p.values.contains(s->key);
    });
    if (present != indicator.end() && lacking != indicator.end())
        return refuse(seen.value((*present)->key),
                      QStringLiteral("у внешнего индикатора в файле не все настройки: нет «%1» "
                                     "(%2), а записываются они только все вместе")
                          .arg((*lacking)->name, (*lacking)->key));
    result.profile = p;
    return result;
}

QString Difference::name() const {
    return setting ? setting->name : QStringLiteral("Внешний индикатор");
}

QString Difference::deviceText() const {
    if (setting) return setting->describe(device);
    // Any absence other than NotAsked reads as "не ответил".
    return absence == IndicatorAbsence::NotAsked
               ? QStringLiteral("не опрошен: отвечает только на %1 бод").arg(IndicatorBaud)
               : QStringLiteral("не ответил");
}

QString Difference::fileText() const {
    return setting ? setting->describe(file) : QStringLiteral("его настройки");
}

// Without a setting the line stands for the whole indicator, e.g. "Внешний индикатор не ответил, а
// в файле есть его настройки".
QString Difference::text() const {
    if (setting)
        return QStringLiteral("%1: в приборе %2, в файле %3").arg(name(), deviceText(), fileText());
    return QStringLiteral("%1 %2, а в файле есть его настройки").arg(name(), deviceText());
}

// Per-device settings are compared only when their include name is listed. Settings missing on
// either side are skipped, and differences keep the order of Settings().
QList<Difference> Compare(const Profile& device, const Values& file, const QStringList& include) {
    const bool deviceIndicator = HasIndicator(device.values);
    const bool fileIndicator = HasIndicator(file);
    QList<Difference> d;
    bool indicatorSeen = false;
    for (const Setting& s : Settings()) {
        if (s.perDevice() && !include.contains(s.include)) continue;
        // When the file has the indicator and the device does not, a single Difference without a
        // setting takes the place of the first indicator row. It carries the device's absence
        // reason.
        if (s.indicator && fileIndicator && !deviceIndicator) {
            // One line for the whole part, where its rows would be.
            if (!std::exchange(indicatorSeen, true)) {
                Difference missing;
                missing.absence = device.indicatorAbsence;
                d.append(missing);
            }
            continue;
        }
        if (!device.values.contains(s.key) || !file.contains(s.key)) continue;
        const double a = device.values.value(s.key), b = file.value(s.key);
        // Equality is decided by s.same, not by ==. The difference holds the setting, then the
        // device value, then the file value.
        if (!s.same(a, b)) d.append({&s, a, b});
    }
    return d;
}

// Empty pieces are skipped, names are trimmed, and a repeated name is kept once in first-seen
// order. One unknown name rejects the whole list, while an empty text gives an empty list.
std::optional<QStringList> ParseIncludeList(const QString& text) {
    QStringList names;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        if (!IncludeNames().contains(name)) return std::nullopt;
        if (!names.contains(name)) names << name;
    }
    return names;
}

} // namespace tarvik::profile
