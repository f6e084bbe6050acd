// The recording of the polled values: the lines of the file under the C and the Russian
// regional settings, one row for each request of the measurement page, the file readable while
// it is written, and a file that cannot be written.
#include "csvrecording.h"
#include "fakeserialport.h"
#include "frames.h"
#include "measurepage.h"
#include "modbuslink.h"
#include "recordwindow.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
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

    void header_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        // "Ua, B" holds the comma that separates the fields under C: it is quoted there.
        QTest::newRow("C") << QLocale::c() << "Время,\"Ua, B\",\"Ub, B\",\"Uc, B\",\"Ia, A\","
                           << ",Kpc,\"P, Bт\",\"Q, вар\",\"S, BА\",Kp,\"F, Гц\",\"Uфср, B\","
                              "\"Iср, A\",\"Uлср, B\",\"Uo, B\",\"Io, A\"\r\n";
        QTest::newRow("ru") << Russian << "Время;Ua, B;Ub, B;Uc, B;Ia, A;"
                            << ";Kpc;P, Bт;Q, вар;S, BА;Kp;F, Гц;Uфср, B;Iср, A;Uлср, B;Uo, B;"
                               "Io, A\r\n";
    }
    void header() {
        QFETCH(QLocale, locale);
        QLocale::setDefault(locale);
        QFETCH(QString, start);
        QFETCH(QString, end);
        const QString h = CsvFormat().header();
        QVERIFY2(h.startsWith(start) && h.endsWith(end), qPrintable(h));
    }

    void row_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("line");
        // Ua 220.5, Ia 5.25 (four decimals), Pa -1234567 (no grouping), Qa a negative value
        // too small to show, Uo without information; the rest 0.
        QStringList c{"2024-05-17T14:03:07.125", "220.500", "0.000", "0.000", "5.2500"};
        c << "0.0000"
          << "0.0000"
          << "0.000"
          << "0.000"
          << "0.000"
          << "-1234567.000"
          << "0.000"
          << "0.000"
          << "0.000";
        for (int i = 13; i < 27; ++i)
            c << "0.000";
        c << "0.0000"
          << "0.000"
          << ""
          << "0.0000";
        QTest::newRow("C") << QLocale::c() << c.join(u',') + "\r\n";
        QStringList ru = c;
        for (qsizetype i = 1; i < ru.size(); ++i)
            ru[i].replace(u'.', u',');
        QTest::newRow("ru") << Russian << ru.join(u';') + "\r\n";
    }
    void row() {
        QFETCH(QLocale, locale);
        QLocale::setDefault(locale);
        MeasuredSet set;
        set.values[0] = 220.5f;
        set.values[3] = 5.25f;
        set.values[9] = -1234567.0f;
        set.values[12] = -0.0001f;
        set.noInfo[29] = true;
        QTEST(CsvFormat().row(At(), set), "line");
    }

    void emptyRow() {
        QLocale::setDefault(Russian);
        QCOMPARE(CsvFormat().emptyRow(At()),
                 QStringLiteral("2024-05-17T14:03:07.125") + QString(31, u';') + "\r\n");
    }

    // One row for each measurement request: its values, or empty fields when its reply is
    // missing or damaged; the file can be read while the recording goes on.
    void oneRowPerRequest() {
        QLocale::setDefault(Russian);
        Bench b;
        b.record(b.path);
        QVERIFY(b.window.recorder().recording());
        QCOMPARE(b.lines().size(), 1);
        QCOMPARE(b.lines()[0].split(u';').size(), 32);

        b.start()->click();
        b.port.feed(Reply220(29)); // Uo without information
        QStringList lines = b.lines();
        QCOMPARE(lines.size(), 2);
        const QStringList fields = lines[1].split(u';');
        QCOMPARE(fields.size(), 32);
        QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}$")
                     .match(fields[0])
                     .hasMatch(),
                 qPrintable(fields[0]));
        QCOMPARE(fields[1], "220,500");
        QCOMPARE(fields[4], "220,5000");
        QCOMPARE(fields[30], "");
        QCOMPARE(fields[31], "220,5000");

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
            QCOMPARE(gap.count(u';'), 31);
            QVERIFY2(gap.endsWith(QString(31, u';')), qPrintable(gap));
        }
        QCOMPARE(b.window.recorder().rows(), 3);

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
