// "Профиль прибора" on the real serial port against tarvik-sim: the settings saved to a file,
// the file changed, compared, and written back with one row left unticked; the confirmation
// names the device, a "no" writes nothing, and the read-back shows what still differs.
#include "livewindow.h"
#include "profilewindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>

using namespace tarvik;

namespace {

QString Text(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool WriteText(const QString& path, const QByteArray& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

QStringList Rows(const QTableWidget* table, int column) {
    QStringList rows;
    for (int r = 0; r < table->rowCount(); ++r)
        rows << table->item(r, column)->text();
    return rows;
}

// Opens the window from the banner; its files are `file`.
ProfileWindow* Open(LiveWindow& w, const QString& file) {
    w.form->setProfileFileChooser([file](bool) { return file; });
    w.form->profileButton()->click();
    return w.form->profileWindow();
}

bool Run(LiveWindow& w, ProfileWindow* window, QPushButton* button) {
    button->click();
    return w.waitFor([window] { return !window->busy(); }, 30000);
}

} // namespace

class ProfileSimTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void saveCompareAndWrite() {
        LiveWindow w;
        QVERIFY2(w.start({"--three-wire", "--voltage-transformer", "10000/100", "-v"}),
                 qPrintable(w.sim.error()));
        const QString file = w.dir.filePath(QStringLiteral("feeder.profile"));
        ProfileWindow* window = Open(w, file);
        QVERIFY(window && window->isVisible());

        QVERIFY(Run(w, window, window->saveButton()));
        QVERIFY2(window->resultLabel()->text().startsWith(QStringLiteral("Профиль сохранен")),
                 qPrintable(window->resultLabel()->text()));
        QString text = Text(file);
        QVERIFY2(text.contains("scheme = 3    #"), qPrintable(text));
        QVERIFY2(text.contains("voltage_primary = 10000    #"), qPrintable(text));

        // The file another transducer would come from: four-wire, 6 kV, low brightness.
        text.replace("scheme = 3 ", "scheme = 4 ")
            .replace("voltage_primary = 10000 ", "voltage_primary = 6000 ")
            .replace("brightness = 0 ", "brightness = 2 ");
        QVERIFY(WriteText(file, text.toUtf8()));

        QVERIFY(Run(w, window, window->compareButton()));
        QTableWidget* table = window->table();
        QCOMPARE(Rows(table, 1),
                 QStringList({"Схема подключения", "Первичное напряжение", "Яркость"}));
        QCOMPARE(Rows(table, 2), QStringList({"3 (трехпроводная)", "10000", "0 (максимальная)"}));
        QCOMPARE(Rows(table, 3), QStringList({"4 (четырехпроводная)", "6000", "2 (низкая)"}));
        QVERIFY(table->isColumnHidden(0));
        QVERIFY(!window->writeButton()->isVisible());

        // Write from the file: a "no" to the question writes nothing.
        QVERIFY(Run(w, window, window->applyButton()));
        QVERIFY(!table->isColumnHidden(0));
        QVERIFY(window->writeButton()->isVisible());
        // PROFILE_SCREENSHOT=FILE keeps a picture of the window for the documentation.
        if (const QString shot = qEnvironmentVariable("PROFILE_SCREENSHOT"); !shot.isEmpty())
            QVERIFY(window->grab().save(shot));
        w.messages.answer = false;
        w.sim.readStandardError();
        window->writeButton()->click();
        QCOMPARE(w.messages.questions.size(), 1);
        const QString question = w.messages.questions.first();
        QVERIFY2(question.contains(QStringLiteral("Записать 3 настройки в прибор с логическим "
                                                  "номером 1")),
                 qPrintable(question));
        QVERIFY2(question.contains(QStringLiteral("Яркость: 2 (низкая)")), qPrintable(question));
        QVERIFY(!window->busy());

        // Brightness unticked: the scheme and the voltage are written, stored and read back.
        table->item(2, 0)->setCheckState(Qt::Unchecked);
        w.messages.answer = true;
        // Pressed again while the first write awaits its reply: no second question, no second
        // write.
        window->writeButton()->click();
        QVERIFY(window->busy());
        window->writeButton()->click();
        QVERIFY(w.waitFor([window] { return !window->busy(); }, 30000));
        QCOMPARE(w.messages.questions.size(), 2);
        QVERIFY2(w.messages.questions[1].contains(QStringLiteral("Записать 2 настройки")),
                 qPrintable(w.messages.questions[1]));
        QVERIFY2(window->resultLabel()->text().contains(
                     QStringLiteral("прибор отличается от файла: 1 настройка")),
                 qPrintable(window->resultLabel()->text()));
        QCOMPARE(Rows(table, 1), QStringList({"Яркость"}));
        QVERIFY(!window->progressBar()->isVisible());
        QCOMPARE(w.messages.texts(), QStringList({window->resultLabel()->text()}));
        QByteArray heard;
        QTRY_VERIFY2((heard += w.sim.readStandardError()).contains("settings stored"),
                     heard.constData());
        // The scheme (528) written once, after the "yes"; the brightness (518) never.
        QCOMPARE(heard.count("<- 01 06 02 10"), 1);
        QVERIFY2(!heard.contains("<- 01 06 02 06"), heard.constData());

        QVERIFY(Run(w, window, window->compareButton()));
        QCOMPARE(Rows(table, 1), QStringList({"Яркость"}));
    }

    // Another logical number typed between the comparison and the write: the differences were
    // another device's, so they go, and nothing is asked or written.
    void anotherDeviceForgetsTheDifferences() {
        LiveWindow w;
        QVERIFY2(w.start({"--three-wire", "-v"}), qPrintable(w.sim.error()));
        const QString file = w.dir.filePath(QStringLiteral("feeder.profile"));
        ProfileWindow* window = Open(w, file);
        QVERIFY(Run(w, window, window->saveButton()));
        QString text = Text(file);
        text.replace("scheme = 3 ", "scheme = 4 ");
        QVERIFY(WriteText(file, text.toUtf8()));
        QVERIFY(Run(w, window, window->applyButton()));
        QCOMPARE(window->table()->rowCount(), 1);
        QVERIFY(window->writeButton()->isVisible());

        w.find<QLineEdit>("Edit12")->setText(QStringLiteral("2"));
        QCOMPARE(window->table()->rowCount(), 0);
        QVERIFY(!window->writeButton()->isVisible());
        w.sim.readStandardError();
        w.messages.answer = true;
        window->writeButton()->click();
        QVERIFY(!window->busy());
        QVERIFY(w.messages.questions.isEmpty());
        QTest::qWait(300);
        QVERIFY(!w.sim.readStandardError().contains(" 06 02 10")); // the scheme, 528
    }

    // The device refuses the primary voltage: the scheme before it is written, the rest is not,
    // and the window says so.
    void writeRefusedMidway() {
        LiveWindow w;
        QVERIFY2(w.start({"--refuse-write", "2048"}), qPrintable(w.sim.error()));
        const QString file = w.dir.filePath(QStringLiteral("feeder.profile"));
        ProfileWindow* window = Open(w, file);
        QVERIFY(Run(w, window, window->saveButton()));
        QString text = Text(file);
        text.replace("scheme = 4 ", "scheme = 3 ")
            .replace("voltage_primary = 100 ", "voltage_primary = 6000 ")
            .replace("brightness = 0 ", "brightness = 1 ");
        QVERIFY(WriteText(file, text.toUtf8()));
        QVERIFY(Run(w, window, window->applyButton()));
        QCOMPARE(window->table()->rowCount(), 3);
        QVERIFY(Run(w, window, window->writeButton()));
        const QString result = window->resultLabel()->text();
        QVERIFY2(result.startsWith(QStringLiteral("Запись прервана: запись «Первичное напряжение»: "
                                                  "прибор отказал, исключение 4")),
                 qPrintable(result));
        QVERIFY2(result.contains(QStringLiteral("Записаны: Схема подключения.")),
                 qPrintable(result));
        QVERIFY2(result.contains(QStringLiteral("Не записаны: Первичное напряжение, Яркость.")),
                 qPrintable(result));
        // The device's own text in a box; the account of the write beside the table.
        QCOMPARE(w.messages.texts(), QStringList({"Невосстанавливаемая ошибка"}));
        QVERIFY(!window->progressBar()->isVisible());
        QVERIFY(window->applyButton()->isEnabled());

        QVERIFY(Run(w, window, window->compareButton()));
        QCOMPARE(Rows(window->table(), 1), QStringList({"Первичное напряжение", "Яркость"}));
    }

    // Two setpoints of one block differ and only one is ticked: the block carries the other at
    // the device's own value, so the device keeps it, and the comparison after the write still
    // shows it with its old value.
    void untickedSetpointKeepsItsValue() {
        LiveWindow w;
        QVERIFY2(w.start({}), qPrintable(w.sim.error()));
        const QString file = w.dir.filePath(QStringLiteral("feeder.profile"));
        ProfileWindow* window = Open(w, file);
        QVERIFY(Run(w, window, window->saveButton()));
        QString text = Text(file);
        static const QRegularExpression setpoint(
            QStringLiteral("setpoint_1_(upper|lower) = (-?\\d+) "));
        QStringList before;
        for (auto it = setpoint.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            before << m.captured(2);
            text.replace(m.captured(0), QStringLiteral("setpoint_1_%1 = %2 ")
                                            .arg(m.captured(1))
                                            .arg(m.captured(1) == "upper" ? 77 : -77));
        }
        QCOMPARE(before.size(), 2);
        QVERIFY(WriteText(file, text.toUtf8()));

        QVERIFY(Run(w, window, window->applyButton()));
        QTableWidget* table = window->table();
        QCOMPARE(Rows(table, 1),
                 QStringList({"Уставка превышения строки 1, %", "Уставка принижения строки 1, %"}));
        table->item(1, 0)->setCheckState(Qt::Unchecked);
        QVERIFY(Run(w, window, window->writeButton()));
        QVERIFY(Run(w, window, window->compareButton()));
        QCOMPARE(Rows(table, 1), QStringList({"Уставка принижения строки 1, %"}));
        QCOMPARE(Rows(table, 2), QStringList({before[1]}));
        QCOMPARE(Rows(table, 3), QStringList({"-77"}));
    }

    // The external indicator's rows among the differences; its rows are ticked together (one
    // frame carries them all), and the write is that one frame.
    void indicatorRows() {
        LiveWindow w;
        QVERIFY2(w.start({"--indicator", "-v"}), qPrintable(w.sim.error()));
        const QString file = w.dir.filePath(QStringLiteral("feeder.profile"));
        ProfileWindow* window = Open(w, file);
        QVERIFY(Run(w, window, window->saveButton()));
        QString text = Text(file);
        QVERIFY2(text.contains("indicator_line_1_upper = 130 "), qPrintable(text));
        text.replace("indicator_scheme = 4 ", "indicator_scheme = 3 ")
            .replace("indicator_line_1_upper = 130 ", "indicator_line_1_upper = 110 ")
            .replace("brightness = 0 ", "brightness = 2 ");
        QVERIFY(WriteText(file, text.toUtf8()));

        QVERIFY(Run(w, window, window->compareButton()));
        QTableWidget* table = window->table();
        QCOMPARE(Rows(table, 1),
                 QStringList({"Яркость", "Внешний индикатор: схема подключения",
                              "Внешний индикатор: строка 1, уставка превышения, %"}));
        QCOMPARE(Rows(table, 2), QStringList({"0 (максимальная)", "4 (четырехпроводная)", "130"}));
        QCOMPARE(Rows(table, 3), QStringList({"2 (низкая)", "3 (трехпроводная)", "110"}));

        QVERIFY(Run(w, window, window->applyButton()));
        // One indicator row unticked unticks the other; the brightness stays.
        table->item(2, 0)->setCheckState(Qt::Unchecked);
        QCOMPARE(table->item(1, 0)->checkState(), Qt::Unchecked);
        QCOMPARE(table->item(0, 0)->checkState(), Qt::Checked);
        table->item(1, 0)->setCheckState(Qt::Checked);
        QCOMPARE(table->item(2, 0)->checkState(), Qt::Checked);
        w.messages.answer = true;
        w.sim.readStandardError();
        QVERIFY(Run(w, window, window->writeButton()));
        QVERIFY2(
            window->resultLabel()->text().contains(QStringLiteral("прибор совпадает с файлом")),
            qPrintable(window->resultLabel()->text()));
        QByteArray heard;
        QTRY_VERIFY2((heard += w.sim.readStandardError()).contains("<- 03 00 F0"),
                     heard.constData());
        QCOMPARE(heard.count("<- 03 00 E0"), 1);
    }

    // At another speed than the indicator's the window says why the profile has no part of it.
    void indicatorNotAskedAtAnotherSpeed() {
        LiveWindow w;
        QVERIFY2(w.start({"--indicator", "--line-speed", "19200", "-v"}),
                 qPrintable(w.sim.error()));
        w.port->setBaudRate(19200);
        const QString file = w.dir.filePath(QStringLiteral("feeder.profile"));
        ProfileWindow* window = Open(w, file);
        QVERIFY(Run(w, window, window->saveButton()));
        const QString result = window->resultLabel()->text();
        QVERIFY2(result.startsWith(QStringLiteral("Профиль сохранен")) &&
                     result.contains(QStringLiteral("Внешний индикатор не опрошен: он отвечает "
                                                    "только на 9600 бод")),
                 qPrintable(result));
        QVERIFY(!Text(file).contains("indicator_"));
        QVERIFY(!w.sim.readStandardError().contains("<- 03 00"));
    }

    // A file the device cannot hold is refused with its line before anything is asked.
    void refusesABadFile() {
        LiveWindow w;
        QVERIFY2(w.start({}), qPrintable(w.sim.error()));
        const QString file = w.dir.filePath(QStringLiteral("bad.profile"));
        QVERIFY(WriteText(file, "format = 1\nscheme = 5\n"));
        ProfileWindow* window = Open(w, file);
        window->applyButton()->click();
        QVERIFY(!window->busy());
        QCOMPARE(w.messages.texts().size(), 1);
        QVERIFY2(w.messages.texts().first().contains(QStringLiteral("строка 2: Схема подключения")),
                 qPrintable(w.messages.texts().first()));
        QCOMPARE(table(window)->rowCount(), 0);
    }

private:
    static QTableWidget* table(ProfileWindow* w) { return w->table(); }
};

QTEST_MAIN(ProfileSimTest)
#include "test_profile_sim.moc"
