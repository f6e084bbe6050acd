// The calibration records window: the logs present as devices, the records of the chosen one by
// session, the lines it could not read counted in Russian, and an export that fails said.
#include "calibrationlog.h"
#include "calibrationrecordswindow.h"
#include "messages.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvik;

namespace {

// Builds one record at a fixed base time plus seconds, for device (number, 1); a nullopt number
// belongs to a device with no number and goes to a separate log.
CalibrationRecord Step(const QString& session, const QString& channel, int seconds,
                       std::optional<quint32> number = 123456) {
    CalibrationRecord r;
    r.at = QDateTime(QDate(2026, 3, 2), QTime(10, 0)).addSecs(seconds);
    r.session = session;
    r.device = {number, 1};
    r.step = {channel, QStringLiteral("номинал"), 10.0, 9.9, 10.01};
    return r;
}

} // namespace

class CalibrationRecordsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test, so numbers get a decimal comma and the messages use the Russian
    // plural forms (1 строка, 3 строки, 11 строк).
    void init() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    void showsTheChosenDeviceBySession_data() {
        QTest::addColumn<int>("damaged");
        QTest::addColumn<QString>("said");
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("one") << 1 << QStringLiteral("Пропущено: 1 повреждённая строка (номера 2).");
        QTest::newRow("three") << 3
                               << QStringLiteral(
                                      "Пропущено: 3 повреждённые строки (номера 2, 3, 4).");
        // Only the start of the message is given for eleven, so the list of line numbers that
        // follows it is not checked.
        QTest::newRow("eleven") << 11 << QStringLiteral("Пропущено: 11 повреждённых строк");
    }
    void showsTheChosenDeviceBySession() {
        QFETCH(int, damaged);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const CalibrationLog log(dir.path());
        QVERIFY(log.appendStep(Step("a", "Ua, В", 0)));
        QFile file(log.pathFor({123456, 1}));
        QVERIFY(file.open(QIODevice::Append));
        for (int i = 0; i < damaged; ++i)
            file.write("not a record\n");
        file.close();
        QVERIFY(log.appendStep(Step("b", "Ub, В", 60)));
        QVERIFY(log.appendStep(Step("a", "Uc, В", 120)));
        // The record without a number lands in a second log, which gives the device list two
        // entries.
        QVERIFY(log.appendStep(Step("c", "Ia, А", 0, std::nullopt))); // another log

        RecordingMessages messages;
        CalibrationRecordsWindow window(log, messages);
        auto* devices = window.findChild<QComboBox*>("ComboBoxCalibrationDevice");
        QCOMPARE(devices->count(), 2);
        window.chooseLog(log.pathFor({123456, 1}));
        QCOMPARE(devices->currentText(), QStringLiteral("Прибор № 123456"));
        auto* table = window.findChild<QTableWidget*>("TableCalibrationRecords");
        // Three records belong to device 123456: session a is shown as group 1 with Ua and Uc, and
        // session b as group 2.
        QCOMPARE(table->rowCount(), 3);
        // Grouped: both steps of the first session, then the second.
        const QStringList expected{"1 Ua, В", "1 Uc, В", "2 Ub, В"};
        for (int row = 0; row < 3; ++row)
            QCOMPARE(table->item(row, 0)->text() + ' ' + table->item(row, 2)->text(),
                     expected[row]);
        // Column 7 shows a signed value with two decimals and a decimal comma under the Russian
        // locale.
        QCOMPARE(table->item(0, 7)->text(), QStringLiteral("+0,10"));
        QCOMPARE(table->item(0, 8)->text(), QStringLiteral("нет"));
        const QString state = window.findChild<QLabel*>("LabelCalibrationState")->text();
        QVERIFY2(said.isEmpty() ? !state.contains(QStringLiteral("Пропущено"))
                                : state.contains(said),
                 qPrintable(state));

        // Switching to the log without a number shows only its single record.
        window.chooseLog(log.pathFor({std::nullopt, 1}));
        QCOMPARE(devices->currentText(), QStringLiteral("Прибор без номера"));
        QCOMPARE(table->rowCount(), 1);
    }

    void noLogsYet() {
        QTemporaryDir dir;
        RecordingMessages messages;
        // The log folder does not exist, so there is nothing to list and both export buttons stay
        // disabled.
        CalibrationRecordsWindow window(CalibrationLog(dir.filePath("none")), messages);
        QCOMPARE(window.findChild<QTableWidget*>("TableCalibrationRecords")->rowCount(), 0);
        QVERIFY(!window.findChild<QPushButton*>("ButtonCalibrationPdf")->isEnabled());
        QVERIFY(!window.findChild<QPushButton*>("ButtonCalibrationCsv")->isEnabled());
    }

    void failedExportIsSaid_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("csv") << "ButtonCalibrationCsv";
        QTest::newRow("pdf") << "ButtonCalibrationPdf";
    }
    void failedExportIsSaid() {
        QFETCH(QString, button);
        QTemporaryDir dir;
        const CalibrationLog log(dir.path());
        QVERIFY(log.appendStep(Step("a", "Ua, В", 0)));
        RecordingMessages messages;
        CalibrationRecordsWindow window(log, messages);
        // The folders in this path do not exist, so writing either export must fail.
        const QString path = dir.filePath(QStringLiteral("no/such/folder/out"));
        window.setCsvPathChooser([&] { return path; });
        window.setPdfPathChooser([&] { return path; });
        window.findChild<QPushButton*>(button)->click();
        // Exactly one message must report the failed write.
        QCOMPARE(messages.entries.size(), 1);
        QVERIFY(messages.texts().first().startsWith(QStringLiteral("Ошибка записи в файл")));
        // Cancelled: nothing written, nothing said.
        messages.clear();
        // An empty path from a chooser counts as a cancel: nothing is written and no message is
        // added.
        window.setCsvPathChooser([] { return QString(); });
        window.setPdfPathChooser([] { return QString(); });
        window.findChild<QPushButton*>(button)->click();
        QVERIFY(messages.entries.isEmpty());
    }
};

// The test runner in main builds each test class through a factory like this one.
QObject* MakeCalibrationRecordsTest() {
    return new CalibrationRecordsTest;
}

#include "test_calibrationrecords.moc"
