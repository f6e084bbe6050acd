#include "settingsfile.h"

#include "convert.h"
#include "messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>
#include <optional>

namespace tarvik {

// ---------------------------------------------------------------- Windows-1251

QString FromWindows1251(QByteArrayView bytes) {
    // The platform's converter (ICU under Qt): every byte of the code page has a character, 0x98
    // included, which reads as U+0098 as Windows itself reads it.
    QStringDecoder decoder("windows-1251");
    Q_ASSERT_X(decoder.isValid(), "FromWindows1251", "Qt without a Windows-1251 converter");
    return decoder.decode(bytes);
}

// ---------------------------------------------------------------- the lines of the file

namespace {

struct Line {
    QByteArray raw; // as in the file, without its end
    QByteArray end; // "\n", "\r\n", "\r", or nothing for a last line without one
    QString text;
    bool rewrite = false; // saved as the UTF-8 of text: converted from Windows-1251, or changed
};

// What a line means to the reader. As with most INI readers, ";" and "#" begin comments, a
// value runs to the end of its line and blanks around names and values do not count; names
// compare without regard to case, as the Windows profile functions compare them.
struct Parsed {
    enum Kind { Blank, Comment, Section, BrokenSection, Entry, Other } kind = Blank;
    QString name; // of the section or the key
    qsizetype valueBegin = 0, valueEnd = 0;
};

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == QChar(0xFEFF); // the byte-order mark too
}

QString trimmed(const QString& text, qsizetype begin, qsizetype end) {
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

Parsed kindOnly(Parsed::Kind kind) {
    Parsed p;
    p.kind = kind;
    return p;
}

Parsed parse(const QString& t) {
    qsizetype begin = 0, end = t.size();
    while (begin < end && isBlank(t[begin]))
        ++begin;
    while (end > begin && isBlank(t[end - 1]))
        --end;
    if (begin == end) return {};
    if (t[begin] == u';' || t[begin] == u'#') return kindOnly(Parsed::Comment);
    if (t[begin] == u'[') {
        // A header without its bracket opens no section: the keys after it belong to none.
        const qsizetype close = t.indexOf(u']', begin + 1);
        if (close < 0) return kindOnly(Parsed::BrokenSection);
        return {Parsed::Section, trimmed(t, begin + 1, close), 0, 0};
    }
    const qsizetype equals = t.indexOf(u'=', begin);
    if (equals < 0) return kindOnly(Parsed::Other);
    QString key = trimmed(t, begin, equals);
    if (key.isEmpty()) return kindOnly(Parsed::Other);
    qsizetype valueBegin = equals + 1;
    while (valueBegin < end && isBlank(t[valueBegin]))
        ++valueBegin;
    return {Parsed::Entry, std::move(key), valueBegin, end};
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isHeader(Parsed::Kind kind) {
    return kind == Parsed::Section || kind == Parsed::BrokenSection;
}

} // namespace

class SettingsText {
public:
    // Each line is UTF-8 if it is valid UTF-8, else Windows-1251: a file from Windows, or one
    // that an earlier version of the program appended UTF-8 lines to.
    static SettingsText fromBytes(const QByteArray& bytes) {
        SettingsText t;
        qsizetype start = 0;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            if (bytes[i] != '\n' && bytes[i] != '\r') continue;
            const bool crlf = bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
            const qsizetype endSize = crlf ? 2 : 1;
            t.addLine(bytes.sliced(start, i - start), bytes.sliced(i, endSize));
            i += endSize - 1;
            start = i + 1;
        }
        if (start < bytes.size()) t.addLine(bytes.sliced(start), {});
        return t;
    }

    QByteArray bytes() const {
        QByteArray out;
        for (const Line& l : lines_)
            out += (l.rewrite ? l.text.toUtf8() : l.raw) + l.end;
        return out;
    }

    // True unless every line that is not blank or a comment is one the reader cannot use.
    bool looksLikeSettings() const {
        bool understood = false, other = false;
        for (const Line& l : lines_) {
            const Parsed::Kind kind = parse(l.text).kind;
            understood = understood || kind == Parsed::Section || kind == Parsed::Entry;
            other = other || kind == Parsed::Other || kind == Parsed::BrokenSection;
        }
        return understood || !other;
    }

    std::optional<QString> value(const QString& section, const QString& key) const {
        const qsizetype i = find(section, key);
        if (i < 0) return std::nullopt;
        const Parsed p = parse(lines_[i].text);
        return lines_[i].text.mid(p.valueBegin, p.valueEnd - p.valueBegin);
    }

    // Changes the value in the line of the key, or adds the key at the end of the (last) block
    // of its section, or the section at the end of the file.
    void set(const QString& section, const QString& key, const QString& value) {
        const QString entry = key + u'=' + value;
        if (const qsizetype i = find(section, key); i >= 0) {
            Line& l = lines_[i];
            const Parsed p = parse(l.text);
            if (QStringView(l.text).sliced(p.valueBegin, p.valueEnd - p.valueBegin) == value)
                return;
            l.text = l.text.left(p.valueBegin) + value + l.text.sliced(p.valueEnd);
            l.rewrite = true;
            return;
        }
        qsizetype after = -1; // the last line of the section's block that holds something
        bool inSection = false;
        for (qsizetype i = 0; i < lines_.size(); ++i) {
            const Parsed p = parse(lines_[i].text);
            if (isHeader(p.kind)) {
                inSection = p.kind == Parsed::Section && sameName(p.name, section);
                if (inSection) after = i;
            } else if (inSection && (p.kind == Parsed::Entry || p.kind == Parsed::Other)) {
                after = i;
            }
        }
        if (after >= 0) {
            insert(after + 1, entry);
            return;
        }
        if (!lines_.isEmpty() && parse(lines_.last().text).kind != Parsed::Blank)
            insert(lines_.size(), QString());
        insert(lines_.size(), u'[' + section + u']');
        insert(lines_.size(), entry);
    }

private:
    void addLine(const QByteArray& raw, const QByteArray& end) {
        Line l{raw, end, {}, false};
        if (raw.isValidUtf8()) {
            l.text = QString::fromUtf8(raw);
            if (raw.startsWith("\xEF\xBB\xBF")) l.text.prepend(QChar(0xFEFF)); // fromUtf8 drops it
        } else {
            l.text = FromWindows1251(raw);
            l.rewrite = true;
        }
        lines_.append(std::move(l));
    }

    // A new line ends as the line before it does, so that every other line keeps its bytes: a
    // lone CR followed by a blank line ending in LF would read back as one CRLF.
    void insert(qsizetype at, const QString& text) {
        const QByteArray end = endBefore(at);
        if (at > 0 && lines_[at - 1].end.isEmpty()) lines_[at - 1].end = end;
        lines_.insert(at, Line{{}, end, text, true});
    }

    // The end of the nearest line before `at` that has one: the last line of a file may have
    // none. LF in a file without any.
    QByteArray endBefore(qsizetype at) const {
        for (qsizetype i = at; i-- > 0;)
            if (!lines_[i].end.isEmpty()) return lines_[i].end;
        return QByteArrayLiteral("\n");
    }

    // The line of the key; the last one when the key is there more than once, as in the
    // sections of the same name, which read as one.
    qsizetype find(const QString& section, const QString& key) const {
        qsizetype found = -1;
        bool inSection = false;
        for (qsizetype i = 0; i < lines_.size(); ++i) {
            const Parsed p = parse(lines_[i].text);
            if (isHeader(p.kind))
                inSection = p.kind == Parsed::Section && sameName(p.name, section);
            else if (inSection && p.kind == Parsed::Entry && sameName(p.name, key))
                found = i;
        }
        return found;
    }

    QList<Line> lines_;
};

// ---------------------------------------------------------------- the file on disk

namespace {

struct Loaded {
    enum State { Missing, Good, Bad } state = Missing;
    SettingsText text;
    QByteArray bytes;         // as read
    QString reason;           // why it is Bad
    bool replaceable = false; // Bad, but a file the program may rename and write anew
};

// Control characters other than tab and the line ends do not occur in a settings text.
bool isBinary(const QByteArray& bytes) {
    for (const char c : bytes) {
        const auto b = quint8(c);
        if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r') || b == 0x7F) return true;
    }
    return false;
}

Loaded load(const QString& path) {
    Loaded l;
    const QFileInfo info(path);
    if (!info.exists()) return l; // no settings yet: every key takes its default
    l.state = Loaded::Bad;
    if (info.isDir()) {
        l.reason = QStringLiteral("на его месте папка");
        return l;
    }
    if (!info.isFile()) {
        l.reason = QStringLiteral("это не обычный файл");
        return l;
    }
    l.replaceable = info.isWritable();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        l.reason = info.isReadable() ? QStringLiteral("не открывается: ") + file.errorString()
                                     : QStringLiteral("нет права на чтение");
        return l;
    }
    l.bytes = file.read(SettingsFile::MaxSize + 1);
    if (file.error() != QFileDevice::NoError) {
        l.reason = QStringLiteral("ошибка чтения: ") + file.errorString();
    } else if (l.bytes.size() > SettingsFile::MaxSize) {
        l.reason = QStringLiteral("размер больше 1 МБ");
    } else if (isBinary(l.bytes)) {
        l.reason = QStringLiteral("в нём двоичные данные, а не текст");
    } else {
        l.text = SettingsText::fromBytes(l.bytes);
        if (l.text.looksLikeSettings())
            l.state = Loaded::Good;
        else
            l.reason = QStringLiteral("в нём нет ни одной строки вида [Раздел] или Ключ=Значение");
    }
    return l;
}

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

SettingsFile::SettingsFile(QString path, Messages* messages)
    : path_(std::move(path)), messages_(messages), text_(std::make_unique<SettingsText>()) {}

SettingsFile::~SettingsFile() = default;

bool SettingsFile::open() {
    Loaded disk = load(path_);
    readable_ = disk.state != Loaded::Bad;
    *text_ = readable_ ? std::move(disk.text) : SettingsText();
    if (readable_)
        reportedProblem_.clear();
    else
        reportUnreadable(disk.reason, disk.replaceable);
    return readable_;
}

QString SettingsFile::readString(const char* section, const char* key,
                                 const QString& fallback) const {
    const QString s = QString::fromUtf8(section), k = QString::fromUtf8(key);
    for (const Setting& set : session_)
        if (set.section == s && set.key == k) return set.value;
    if (readable_)
        if (std::optional<QString> v = text_->value(s, k)) return *v;
    return fallback;
}

int SettingsFile::readInteger(const char* section, const char* key, int fallback) const {
    return StrToInt(readString(section, key, QString())).value_or(fallback);
}

std::optional<SettingsFile::Number> SettingsFile::readNumber(const char* section,
                                                             const char* key) const {
    const QString text = readString(section, key, QString()).trimmed();
    if (const std::optional<qint64> value = WholeNumberValue(text)) return Number{*value, text};
    return std::nullopt;
}

bool SettingsFile::writeInteger(const char* section, const char* key, int value) {
    return writeString(section, key, QString::number(value));
}

bool SettingsFile::writeString(const char* section, const char* key, const QString& value) {
    const QString s = QString::fromUtf8(section), k = QString::fromUtf8(key);
    auto it = std::find_if(session_.begin(), session_.end(),
                           [&](const Setting& set) { return set.section == s && set.key == k; });
    if (it != session_.end())
        it->value = value;
    else
        session_.append({s, k, value});
    return save();
}

bool SettingsFile::save() {
    // The file as it is now: someone may have edited it since it was read.
    Loaded disk = load(path_);
    const bool keepBad = disk.state == Loaded::Bad;
    bool ok = !keepBad || disk.replaceable;
    SettingsText text = keepBad ? SettingsText() : std::move(disk.text);
    for (const Setting& set : session_)
        text.set(set.section, set.key, set.value);
    const QByteArray bytes = text.bytes();
    if (ok && (disk.state != Loaded::Good || bytes != disk.bytes)) {
        const QFileInfo info(path_);
        // A file made read-only is left alone, though the folder would let it be replaced.
        ok = QDir().mkpath(info.absolutePath()) && (!info.exists() || info.isWritable());
        // What could not be read is kept beside the new file for whoever wants to look at it.
        if (ok && keepBad) {
            QFile::remove(badPath());
            ok = QFile::rename(path_, badPath());
        }
        if (ok) {
            QSaveFile file(path_);
            ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
                 file.commit();
            if (!ok && keepBad) QFile::rename(badPath(), path_);
        }
    }
    if (!ok) {
        reportWriteFailure();
        return false;
    }
    writeFailureReported_ = false;
    *text_ = std::move(text);
    readable_ = true;
    reportedProblem_.clear();
    return true;
}

void SettingsFile::reportUnreadable(const QString& reason, bool replaceable) {
    if (!messages_ || reportedProblem_ == reason) return;
    reportedProblem_ = reason;
    QString text = QStringLiteral("Файл настроек не прочитан:\n%1\n(%2).\n"
                                  "Программа работает с настройками по умолчанию.")
                       .arg(native(path_), reason);
    if (replaceable) {
        text += QStringLiteral("\nФайл останется как есть, пока не изменится одна из настроек; "
                               "тогда он будет сохранён под именем %1, а на его месте записан "
                               "новый.")
                    .arg(QFileInfo(badPath()).fileName());
    } else {
        // Said here once; the failed saves that follow add nothing to it.
        text += QStringLiteral("\nИзменения настроек будут действовать до выхода из программы.");
        writeFailureReported_ = true;
    }
    messages_->plain(text);
}

void SettingsFile::reportWriteFailure() {
    if (writeFailureReported_ || !messages_) return;
    writeFailureReported_ = true;
    messages_->plain(
        QStringLiteral("Не удалось сохранить настройки в файл\n%1").arg(native(path_)));
}

} // namespace tarvik
