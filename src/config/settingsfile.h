// The program's settings file: an INI text ("[Соединение]", "Порт=3"), read afresh each time a
// setting is needed and saved at once, atomically, each time one changes.
//
// While the program runs its own choices are the truth: a value set during the run is what the
// program reads back, whatever the file says or whether it could be saved. The file only
// remembers them for the next start.
//
// The file is edited line by line: a save changes only the lines of the keys the program
// writes (or adds them), and every other line (comments, blank lines, other sections, lines
// that are not "key=value") stays as it was. A file written on Windows is Windows-1251 text;
// it is read as such and saved as UTF-8.
#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace tarvik {

class Messages;
class SettingsText;

class SettingsFile {
public:
    // Sections and keys of the file.
    static inline const char* const Connection = "Соединение";
    static inline const char* const Port = "Порт";
    static inline const char* const Speed = "Скорость";
    static inline const char* const Parity = "Паритет";
    static inline const char* const Skins = "Скины";
    static inline const char* const SkinName = "SkinName";
    // Optional: "Comm1" .. "Comm16" mapped to device paths.
    static inline const char* const Ports = "Порты";

    // A file bigger than this is not a settings file of ours.
    static constexpr qint64 MaxSize = 1 << 20;

    // messages, when given, receives the reports of a file that cannot be read or written.
    SettingsFile(QString path, Messages* messages);
    ~SettingsFile();
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    const QString& path() const { return path_; }
    // Where a file that could not be read is kept when a good one is saved in its place.
    QString badPath() const { return path_ + QStringLiteral(".bad"); }

    // Reads the file as it is on disk now. A missing file is an empty one. False when the file
    // exists but cannot be read or is not a settings text (a folder, binary data, no line of the
    // form "[Section]" or "key=value"): its keys then take their defaults, and that is reported
    // once, with the path and the reason, until the file reads again. Such a file is left as it
    // is until a setting changes; then it is renamed to badPath() and a good file written.
    bool open();
    bool readable() const { return readable_; }

    // The value of a key: the one set during this run if any, else the file's, else `fallback`
    // (also when the text is not a whole number).
    int readInteger(const char* section, const char* key, int fallback) const;
    // A whole number as the key holds it, of any size (see WholeNumberValue), with its text
    // as the file writes it, for a message that refuses it. Nothing when the key is absent or
    // its value is not a whole number.
    struct Number {
        qint64 value;
        QString text;
    };
    std::optional<Number> readNumber(const char* section, const char* key) const;
    QString readString(const char* section, const char* key, const QString& fallback) const;

    // Sets a key for the rest of the run and saves every key set so far into the file as it is
    // on disk now (a temporary file in the same folder, then renamed over the old one). A
    // failure is reported once, with the path, until a save succeeds again.
    bool writeInteger(const char* section, const char* key, int value);
    bool writeString(const char* section, const char* key, const QString& value);

private:
    struct Setting {
        QString section, key, value;
    };

    bool save();
    void reportUnreadable(const QString& reason, bool replaceable);
    void reportWriteFailure();

    QString path_;
    Messages* messages_;
    std::unique_ptr<SettingsText> text_; // the file as last read
    QList<Setting> session_;
    bool readable_ = true;
    QString reportedProblem_;
    bool writeFailureReported_ = false;
};

// Windows-1251 bytes (the Cyrillic code page of Windows) as text; every byte has a character,
// so the text converts back to the same bytes.
QString FromWindows1251(QByteArrayView bytes);

} // namespace tarvik
