// The log of calibration steps: what is appended is read back whole, a damaged line costs only
// itself, the store command marks its session's earlier steps, sessions group, and the exports
// carry the records.
#include "calibrationexport.h"
#include "calibrationlog.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

using namespace tarvik;

namespace {

// Fixed start instant with 250 ms, so the round trip also checks that times keep their
// milliseconds; each record's time is this plus the helper's offset in seconds.
const QDateTime T0(QDate(2026, 3, 2), QTime(10, 15, 30, 250));

// Builds one step record: the device is `number` (123456 unless given; nullopt stands for a device
// whose number was never read) at address 1, and the action is always the same word unless the
// caller overwrites it. Readings passed as std::nullopt or {} stay empty, which the log must keep
// apart from zero.
CalibrationRecord Record(const QString& session, const QString& channel,
                         std::optional<double> reference, std::optional<double> before,
                         std::optional<double> after, int seconds = 0,
                         std::optional<quint32> number = 123456) {
    CalibrationRecord r;
    r.at = T0.addSecs(seconds);
    r.session = session;
    r.device = {number, 1};
    r.step = {channel, QStringLiteral("значение"), reference, before, after};
    return r;
}

// Gives an empty array when the file cannot be opened, so a missing file fails the content checks
// that follow instead of stopping the run.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes bytes past the log's own writer to plant damaged lines. QVERIFY in a void helper only
// returns from the helper, so a failed open is reported but the calling test goes on.
void AppendRaw(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    file.write(bytes);
}

} // namespace

class CalibrationLogTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function, so each starts under the Russian locale that the expected
    // texts assume (decimal comma), even after the CSV test switches to the C locale.
    void init() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    void roundTripKeepsEveryField() {
        QTemporaryDir dir;
        // The directory does not exist yet, so the first append has to make it before the file can
        // be written.
        const CalibrationLog log(dir.path() + QStringLiteral("/not/yet/made"));
        const CalibrationRecord full = Record("s1", "Ua", 57.73502, 57.1, 57.7301);
        // A trim: no reference; the current outputs: no readings at all.
        CalibrationRecord trim = Record("s1", "Pa", std::nullopt, 1234.5, 1240.25, 5);
        trim.step.action = QStringLiteral("подстройка вверх, узкая");
        // A channel name with Cyrillic letters and spaces, and no readings at all; the byte check
        // below looks for this name in UTF-8.
        const CalibrationRecord output = Record("s1", "Токовый выход 2", 19.985, {}, {}, 9);
        const QList<CalibrationRecord> written{full, trim, output};
        for (const CalibrationRecord& r : written)
            QVERIFY(log.appendStep(r));
        // All three records share device 123456, so they go to one file and logs() lists only that
        // one.
        QCOMPARE(log.logs(), QStringList{log.pathFor(full.device)});

        const CalibrationLogReading reading = CalibrationLog::read(log.pathFor(full.device));
        QVERIFY(reading.damagedLines.isEmpty());
        QCOMPARE(reading.records.size(), 3);
        // Records come back in the order they were appended. None is stored, because no store
        // command was written.
        for (int i = 0; i < 3; ++i) {
            const CalibrationRecord& in = written[i];
            const CalibrationRecord& out = reading.records[i];
            QCOMPARE(out.at, in.at);
            QCOMPARE(out.session, in.session);
            QCOMPARE(out.device.number, in.device.number);
            QCOMPARE(out.device.address, in.device.address);
            QCOMPARE(out.step.channel, in.step.channel);
            QCOMPARE(out.step.action, in.step.action);
            QCOMPARE(out.step.reference, in.step.reference);
            QCOMPARE(out.step.before, in.step.before);
            QCOMPARE(out.step.after, in.step.after);
            QVERIFY(!out.stored);
        }
        // UTF-8 text, one line per record.
        const QByteArray bytes = ReadAll(log.pathFor(full.device));
        // Three records give exactly three newlines: every record ends its own line and none spans
        // two.
        QCOMPARE(bytes.count('\n'), 3);
        QVERIFY(bytes.contains("Токовый выход 2"));
    }

    void storeMarksEarlierStepsOfItsSession() {
        QTemporaryDir dir;
        const CalibrationLog log(dir.path());
        const CalibrationDevice device{123456, 1};
        // The order matters: an s1 step at T0, an s2 step, the store of s1 at T0+1 s, then another
        // s1 step at T0+2 s.
        QVERIFY(log.appendStep(Record("s1", "Ua", 10, 9, 10)));
        QVERIFY(log.appendStep(Record("s2", "Ub", 10, 9, 10))); // another session, not stored
        QVERIFY(log.appendStored(device, "s1", T0.addSecs(1)));
        QVERIFY(log.appendStep(Record("s1", "Uc", 10, 9, 10, 2))); // after the store
        const CalibrationLogReading reading = CalibrationLog::read(log.pathFor(device));
        // The store line is not read back as a record: four lines give three records. Only record
        // 0 is marked, because it is in s1 and comes before the store. Record 1 belongs to s2, and
        // record 2 came after the store.
        QCOMPARE(reading.records.size(), 3);
        QCOMPARE(reading.records[0].stored, true);
        QCOMPARE(reading.records[1].stored, false);
        QCOMPARE(reading.records[2].stored, false);
    }

    void damagedLinesAreSkippedAndReported() {
        QTemporaryDir dir;
        const CalibrationLog log(dir.path());
        const CalibrationRecord first = Record("s1", "Ua", 10, 9, 10);
        const QString path = log.pathFor(first.device);
        QVERIFY(log.appendStep(first));
        AppendRaw(path, "garbage that is no record\n");
        AppendRaw(path,
                  "{\"type\":\"step\",\"time\":\"2026-03-02T10:15:31\",\"session\":\"s1\"}\n");
        AppendRaw(path, "{\"type\":\"step\",\"reference\":\"ten\"}\n");
        // A line cut off by a crash, without its end: the next record must not join it.
        AppendRaw(path, "{\"type\":\"step\",\"time\":\"2026-03");
        QVERIFY(log.appendStep(Record("s1", "Ub", 10, 9, 10, 3)));
        const CalibrationLogReading reading = CalibrationLog::read(path);
        QCOMPARE(reading.damagedLines, (QList<int>{2, 3, 4, 5}));
        QCOMPARE(reading.records.size(), 2);
        QCOMPARE(reading.records[0].step.channel, QStringLiteral("Ua"));
        QCOMPARE(reading.records[1].step.channel, QStringLiteral("Ub"));
    }

    // A file that cannot be opened gives an error text, so a caller can tell it apart from a log
    // with no records.
    void missingLogIsAnErrorNotAnEmptyLog() {
        const CalibrationLogReading reading =
            CalibrationLog::read(QStringLiteral("/nonexistent/device-1.jsonl"));
        QVERIFY(!reading.error.isEmpty());
    }

    // The file name is "device-" plus the number plus ".jsonl" inside the log's directory. Without
    // a number the name takes "unknown", so records of unread devices still have a file.
    void unknownDeviceNumberHasALogOfItsOwn() {
        const CalibrationLog log(QStringLiteral("/x"));
        QCOMPARE(log.pathFor({123456, 1}), QStringLiteral("/x/device-123456.jsonl"));
        QCOMPARE(log.pathFor({std::nullopt, 1}), QStringLiteral("/x/device-unknown.jsonl"));
    }

    // The percentage is measured against the reference's magnitude, not its sign. For example,
    // (5.01 − 5) / 5 × 100 = +0.2.
    void deviation_data() {
        QTest::addColumn<std::optional<double>>("reference");
        QTest::addColumn<std::optional<double>>("reading");
        QTest::addColumn<std::optional<double>>("percent");
        using O = std::optional<double>;
        QTest::newRow("on the reference") << O(100.0) << O(100.0) << O(0.0);
        QTest::newRow("above") << O(5.0) << O(5.01) << O(0.2);
        // (57.7234 − 57.735) / 57.735 × 100 ≈ −0.0200918.
        QTest::newRow("below") << O(57.735) << O(57.7234) << O(-0.02009180);
        // (−5.1 − (−5)) / |−5| × 100 = −2: a reading further below a negative reference is still a
        // negative deviation.
        QTest::newRow("negative reference") << O(-5.0) << O(-5.1) << O(-2.0);
        // A zero reference would divide by zero, so there is no value; the same holds when either
        // value is missing or not finite.
        QTest::newRow("zero reference") << O(0.0) << O(0.01) << O();
        QTest::newRow("no reference") << O() << O(10.0) << O();
        QTest::newRow("no reading") << O(10.0) << O() << O();
        QTest::newRow("infinite reading") << O(10.0) << O(qInf()) << O();
    }
    void deviation() {
        QFETCH(std::optional<double>, reference);
        QFETCH(std::optional<double>, reading);
        QFETCH(std::optional<double>, percent);
        const std::optional<double> got = DeviationPercent(reference, reading);
        QCOMPARE(got.has_value(), percent.has_value());
        // The presence check above guards this dereference: *got is read only when a value is
        // expected, and then it must be within 1e-6.
        if (percent) QVERIFY2(qAbs(*got - *percent) < 1e-6, qPrintable(QString::number(*got)));
    }

    // Two decimals with the locale's comma, and a plus sign only on positive values. Zero has no
    // sign, and an unknown deviation is an empty string.
    void deviationText_data() {
        QTest::addColumn<std::optional<double>>("deviation");
        QTest::addColumn<QString>("text");
        // 0.2 becomes "+0,20": the plus sign is added and the decimals are padded.
        QTest::newRow("positive") << std::optional<double>(0.2) << QStringLiteral("+0,20");
        QTest::newRow("negative") << std::optional<double>(-0.02) << QStringLiteral("-0,02");
        QTest::newRow("zero") << std::optional<double>(0.0) << QStringLiteral("0,00");
        QTest::newRow("unknown") << std::optional<double>() << QString();
    }
    void deviationText() {
        QFETCH(std::optional<double>, deviation);
        QFETCH(QString, text);
        QCOMPARE(DeviationText(deviation), text);
    }

    // The records of a and b interleave. Sessions come in the order of their first record, and
    // each keeps its records in input order.
    void sessionsGroupInTheOrderTheyBegan() {
        const QList<CalibrationRecord> records{
            Record("a", "Ua", 1, 1, 1, 0, std::nullopt), Record("b", "Ia", 1, 1, 1, 1),
            Record("a", "Ub", 1, 1, 1, 2, 777), Record("b", "Ib", 1, 1, 1, 3)};
        const QList<CalibrationSession> sessions = GroupSessions(records);
        QCOMPARE(sessions.size(), 2);
        QCOMPARE(sessions[0].key, QStringLiteral("a"));
        QCOMPARE(sessions[0].records.size(), 2);
        QCOMPARE(sessions[0].records[1].step.channel, QStringLiteral("Ub"));
        // A read-out during the session named the device.
        QCOMPARE(sessions[0].device.number, std::optional<quint32>(777));
        QCOMPARE(sessions[1].key, QStringLiteral("b"));
        QCOMPARE(sessions[1].records[1].step.channel, QStringLiteral("Ib"));
        // Two keys made for the same instant differ, so sessions begun at once do not merge.
        QVERIFY(NewCalibrationSession(T0) != NewCalibrationSession(T0));
    }

    // The program's CSV dialect whatever the regional settings.
    void csvInTheProgramsDialect() {
        // The C locale here, yet the row below still has commas and Russian headers, so the CSV
        // does not follow the locale.
        QLocale::setDefault(QLocale::c());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.csv"));
        CalibrationRecord r = Record("s1", "Ua", 57.73502, 57.1, 57.7301);
        r.stored = true;
        QVERIFY(ExportCalibrationCsv(path, {r}));
        const QByteArray bytes = ReadAll(path);
        // A UTF-8 byte-order mark of three bytes, which mid(3) below skips.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
        // Lines end in CR LF. The final CR LF leaves one empty piece after the split, hence three.
        QCOMPARE(lines.size(), 3); // header, record, nothing after the last line end
        QVERIFY(lines[0].startsWith(QStringLiteral("Прибор;Логический номер;Сеанс;Время;Канал")));
        // The fields are number, address, session, local time with milliseconds, channel, action,
        // reference, before, after, deviation and stored. The deviation comes from the after
        // reading: (57.7301 − 57.73502) / 57.73502 × 100 ≈ −0.0085, which rounds to "-0,01".
        QCOMPARE(lines[1],
                 QStringLiteral("123456;1;s1;%1;Ua;значение;57,73502;57,1;57,7301;-0,01;да")
                     .arg(r.at.toLocalTime().toString("yyyy-MM-ddTHH:mm:ss.zzz")));
    }

    void protocolHasAPagePerSessionWithSignature() {
        const QList<CalibrationSession> sessions =
            GroupSessions({Record("a", "Ua", 10, 9, 10.02), Record("b", "Ia", 5, 4.9, 5.01, 60)});
        const QString html = CalibrationProtocolHtml(sessions);
        // Two sessions give one break: the first page needs none.
        QCOMPARE(html.count(QStringLiteral("page-break-before: always")), 1);
        QTextDocument document;
        document.setHtml(html);
        const QString text = document.toPlainText();
        // One signature line per session.
        QCOMPARE(text.count(QStringLiteral("Подпись: ____")), 2);
        QVERIFY(text.contains(QStringLiteral("Прибор № 123456, логический номер 1")));
        // Both sessions deviate by +0.2 %: (10.02 − 10) / 10 and (5.01 − 5) / 5, each × 100.
        QVERIFY(text.contains(QStringLiteral("+0,20")));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.pdf"));
        QString error;
        // On failure the error text is shown through the assertion's message.
        QVERIFY2(ExportCalibrationPdf(path, sessions, &error), qPrintable(error));
        QVERIFY(ReadAll(path).startsWith("%PDF"));
        // The export does not make missing directories: a path under one must return false.
        QVERIFY(!ExportCalibrationPdf(dir.filePath(QStringLiteral("no/such/dir/p.pdf")), sessions,
                                      &error));
    }
};

// Returns a new test object that the caller must delete, since nothing here keeps it.
QObject* MakeCalibrationLogTest() {
    return new CalibrationLogTest;
}

#include "test_calibrationlog.moc"
