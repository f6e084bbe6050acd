// The recording of the polled values: the lines of the file, the same under the C and the
// Russian regional settings, one row for each request of the measurement page, the file readable
// while it is written, and a file that cannot be written.
#include "counted.h"
#include "csvrecording.h"
#include "csvtext.h"
#include "fakeserialport.h"
#include "frames.h"
#include "measurementcsv.h"
#include "measurepage.h"
#include "modbuslink.h"
#include "recordwindow.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <limits>
#include <memory>
#include <sys/resource.h>

using namespace tarvik;

namespace {

const QByteArray Bom("\xEF\xBB\xBF");
const QLocale Russian(QLocale::Russian, QLocale::Russia);

// 31 values of 220.5, the pair `marker` without information.
QByteArray Reply220(int marker = -1) {
    QByteArray data;
    for (int i = 0; i < 31; ++i)
        data += i == marker ? Hex("FF FF FF FF") : Hex("43 5C 80 00");
    return Read03Reply(1, data);
}

// The page on a link of its own, with the recording window beside it.
struct Bench {
    QTemporaryDir dir;
    FakeSerialPort port;
    RecordingMessages messages;
    ModbusLink link{port, messages};
    RegisterDecoder decoder;
    MeasurePage page{link, decoder, messages};
    RecordWindow window{page.feed(), link, messages};
    QString path = dir.filePath(QStringLiteral("values.csv"));

    QPushButton* start() const { return page.findChild<QPushButton*>("BitBtnStart"); }
    // The file as it stands, in lines, without the byte-order mark.
    QStringList lines() const {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        QByteArray bytes = f.readAll();
        if (bytes.startsWith(Bom)) bytes.remove(0, Bom.size());
        QStringList out = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
        if (out.last().isEmpty()) out.removeLast();
        return out;
    }
    void record(const QString& file) {
        window.setRecordPathChooser([file] { return file; });
        window.recordClicked();
    }
};

QDateTime At() {
    return QDateTime(QDate(2024, 5, 17), QTime(14, 3, 7, 125));
}

} // namespace

class CsvTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // The dialect does not follow the regional settings: the same lines under C and Russian.
    void lines_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("C") << QLocale::c();
        QTest::newRow("ru") << Russian;
    }
    void lines() {
        QFETCH(QLocale, locale);
        QLocale::setDefault(locale);
        const QString header = MeasurementCsv::Header();
        QVERIFY2(header.startsWith(QStringLiteral("\uFEFFВремя;Адрес;Ua, В;Ub, В;Uc, В;Ia, А;")),
                 qPrintable(header));
        // The units in Cyrillic letters: no Latin look-alike "B" for the volt.
        QVERIFY2(header.endsWith(QStringLiteral(";Kpc;P, Вт;Q, вар;S, В·А;Kp;F, Гц;Uфср, В;"
                                                "Iср, А;Uлср, В;Uo, В;Io, А\r\n")),
                 qPrintable(header));
        QVERIFY(!header.contains(u'B'));

        // Ua 220.5, Ia 5.25, Pa -1234567 (no grouping, no exponent), Qa a tiny negative value
        // kept to its digits, Qb a float with no short decimal, Uo without information, F no
        // number at all; the rest 0.
        MeasuredSet set;
        set.values[0] = 220.5f;
        set.values[3] = 5.25f;
        set.values[9] = -1234567.0f;
        set.values[12] = -0.0001f;
        set.values[13] = 0.1f;
        set.values[25] = std::numeric_limits<float>::quiet_NaN();
        set.noInfo[29] = true;
        QStringList fields(33, QStringLiteral("0"));
        fields[0] = QStringLiteral("2024-05-17T14:03:07.125");
        fields[1] = QStringLiteral("7");
        fields[2] = QStringLiteral("220,5");
        fields[5] = QStringLiteral("5,25");
        fields[11] = QStringLiteral("-1234567");
        fields[14] = QStringLiteral("-0,0001");
        fields[15] = QStringLiteral("0,1");
        fields[27] = QString();
        fields[31] = QString();
        QCOMPARE(MeasurementCsv::Row(At(), 7, set), fields.join(u';') + "\r\n");
        QCOMPARE(MeasurementCsv::GapRow(At(), 7),
                 QStringLiteral("2024-05-17T14:03:07.125;7") + QString(31, u';') + "\r\n");
    }

    // Numbers of any magnitude in fixed notation, to the digits asked for, with a decimal comma.
    void numbers_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("a reference") << 57.735 << "57,735";
        QTest::newRow("whole") << 100.0 << "100";
        QTest::newRow("negative") << -0.25 << "-0,25";
        QTest::newRow("whole part beyond seven digits") << 12345678.9 << "12345679";
        QTest::newRow("small") << 0.000012345 << "0,000012345";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("no number") << std::numeric_limits<double>::infinity() << "";
    }
    void numbers() {
        QFETCH(double, value);
        QLocale::setDefault(QLocale::c());
        QTEST(CsvText::Number(value, 7), "text");
    }

    // The count of rows in the window, in the plural form its number takes.
    void countedForms_data() {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("text");
        const struct {
            qint64 n;
            const char* text;
        } cases[] = {{0, "0 измерений"},   {1, "1 измерение"},     {2, "2 измерения"},
                     {4, "4 измерения"},   {5, "5 измерений"},     {11, "11 измерений"},
                     {12, "12 измерений"}, {14, "14 измерений"},   {21, "21 измерение"},
                     {22, "22 измерения"}, {111, "111 измерений"}, {1001, "1001 измерение"}};
        for (const auto& c : cases)
            QTest::addRow("%lld", c.n) << c.n << QString::fromUtf8(c.text);
    }
    void countedForms() {
        QFETCH(qint64, n);
        QTEST(Counted(n, "измерение", "измерения", "измерений"), "text");
    }

    // One row for each measurement request: its values, or empty fields when its reply is
    // missing or damaged; the file can be read while the recording goes on.
    void oneRowPerRequest() {
        QLocale::setDefault(Russian);
        Bench b;
        b.record(b.path);
        QVERIFY(b.window.recorder().recording());
        QCOMPARE(b.lines().size(), 1);
        QCOMPARE(b.lines()[0].split(u';').size(), 33);

        b.start()->click();
        b.port.feed(Reply220(29)); // Uo without information
        QStringList lines = b.lines();
        QCOMPARE(lines.size(), 2);
        const QStringList fields = lines[1].split(u';');
        QCOMPARE(fields.size(), 33);
        QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}$")
                     .match(fields[0])
                     .hasMatch(),
                 qPrintable(fields[0]));
        QCOMPARE(fields[1], "1");
        QCOMPARE(fields[2], "220,5");
        QCOMPARE(fields[5], "220,5");
        QCOMPARE(fields[31], "");
        QCOMPARE(fields[32], "220,5");

        // A damaged reply and the time-out that ends its wait: one row.
        b.start()->click();
        b.port.feed(Hex("01 03 00 00 00 3E C4 1B"));
        b.link.TimerWaitAnsw().fire();
        // No reply at all: one row.
        b.start()->click();
        b.link.TimerWaitAnsw().fire();
        // A request of another page that times out empties the values too, but it was no
        // measurement: no row.
        InquiryRecord write;
        write.Address = 1;
        write.StartRegister = 516;
        write.Kind = Request::SettingsWrite;
        b.link.SendInquiryWrite06(write);
        b.link.TimerWaitAnsw().fire();

        lines = b.lines();
        QCOMPARE(lines.size(), 4);
        for (const QString& gap : lines.sliced(2)) {
            QCOMPARE(gap.count(u';'), 32);
            QVERIFY2(gap.endsWith(QStringLiteral(";1") + QString(31, u';')), qPrintable(gap));
        }
        QCOMPARE(b.window.recorder().rows(), 3);
        QVERIFY(b.window.findChild<QLabel*>("LabelRecordState")
                    ->text()
                    .endsWith(QStringLiteral(", записано 3 измерения")));

        // Stopped: the values go on, the file stays as it is.
        b.window.recordClicked();
        QVERIFY(!b.window.recorder().recording());
        b.start()->click();
        b.port.feed(Reply220());
        QCOMPARE(b.lines().size(), 4);
        QVERIFY(b.messages.entries.isEmpty());
    }

    void unwritablePath_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("no such folder") << "missing/values.csv";
        QTest::newRow("a folder") << ".";
    }
    void unwritablePath() {
        QFETCH(QString, file);
        Bench b;
        const QString path = b.dir.filePath(file);
        b.record(path);
        QVERIFY(!b.window.recorder().recording());
        QCOMPARE(b.messages.entries.size(), 1);
        QVERIFY2(b.messages.texts()[0].startsWith(
                     QStringLiteral("Не удалось открыть файл %1 для записи: ").arg(path)),
                 qPrintable(b.messages.texts()[0]));
        // The page reads on as before.
        b.start()->click();
        b.port.feed(Reply220());
        QCOMPARE(b.messages.entries.size(), 1);
    }

    // The disk refuses a row in the middle of a recording (here: the file may grow no more):
    // one message, the recording stops, the polling goes on.
    void writeErrorStopsTheRecordingOnly() {
        Bench b;
        b.record(b.path);
        QVERIFY(b.window.recorder().recording());
        auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        const rlim_t soft = limit.rlim_cur;
        limit.rlim_cur = rlim_t(QFileInfo(b.path).size());
        setrlimit(RLIMIT_FSIZE, &limit);

        b.page.findChild<QCheckBox*>("CheckBoxAuto")->setChecked(true);
        b.start()->click();
        b.port.feed(Reply220());
        b.page.TimerAuto().fire();
        b.port.feed(Reply220());

        limit.rlim_cur = soft;
        setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, previous);

        QCOMPARE(b.messages.entries.size(), 1);
        QVERIFY2(b.messages.texts()[0].startsWith(
                     QStringLiteral("Ошибка записи в файл %1: ").arg(b.path)),
                 qPrintable(b.messages.texts()[0]));
        QVERIFY(b.messages.texts()[0].endsWith(QStringLiteral("Запись остановлена.")));
        QVERIFY(!b.window.recorder().recording());
        QCOMPARE(b.window.findChild<QPushButton*>("ButtonRecord")->text(),
                 QStringLiteral("Запись в файл..."));
        QVERIFY(b.page.autoPolling());
        QVERIFY(b.page.TimerAuto().enabled());
        QCOMPARE(b.port.written.size(), 2);
        QCOMPARE(b.lines().size(), 1); // the header
    }
};

QObject* MakeCsvTest() {
    return new CsvTest;
}

#include "test_csv.moc"
