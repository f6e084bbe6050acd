// tarvik-config against tarvik-sim on pseudo-terminals: a profile saved from one transducer,
// compared with another, written into it and compared again; the write refused without a yes,
// refused by the device midway, and a damaged or foreign file refused with nothing written;
// the external indicator on the line saved, compared and written with the profile, a silent
// one never written, and none asked at another speed than its own.
#include "simprocess.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using namespace tarvik;

namespace {

struct Run {
    int status = -1;
    QString out, err;
};

// tarvik-config with a settings file of the test's own, standard input a closed pipe (no
// terminal).
struct Config {
    QTemporaryDir dir;
    QString ini = dir.filePath(QStringLiteral("Tarvik.ini"));

    QString path(const QString& name) const { return dir.filePath(name); }

    Run run(const QStringList& arguments) const {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TARVIK_INI"), ini);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TARVIK_CONFIG_PATH), arguments);
        p.closeWriteChannel();
        if (!p.waitForFinished(60000)) p.kill();
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    // The command on the simulator's terminal at `address`.
    Run on(const SimProcess& sim, int address, QStringList arguments) const {
        arguments.prepend(QString::number(address));
        arguments.prepend(QStringLiteral("--address"));
        arguments.prepend(sim.modbusPath());
        arguments.prepend(QStringLiteral("--port"));
        return run(arguments);
    }
};

// A configured transducer: three-wire, 10 kV and 200 A transformers, 4..20 mA outputs.
const QStringList Configured{
    "--three-wire", "--voltage-transformer", "10000/100",       "--current-transformer",
    "200/5",        "--outputs-4-20",        "--device-number", "4242"};

// What the simulator heard until now (it runs with -v).
QByteArray Heard(SimProcess& sim) {
    QTest::qWait(200);
    return sim.readStandardError();
}

QString Text(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class ConfigSimTest : public QObject {
    Q_OBJECT

private slots:
    void saveDiffApplyDiff() {
        SimProcess configured, fresh;
        QVERIFY2(configured.start(TARVIK_SIM_PATH, Configured), qPrintable(configured.error()));
        QVERIFY2(fresh.start(TARVIK_SIM_PATH, {"--address", "3"}), qPrintable(fresh.error()));
        Config config;
        const QString file = config.path("feeder.profile");

        Run r = config.on(configured, 1, {"save", file});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QCOMPARE(r.out, QString());
        const QString saved = Text(file);
        QVERIFY2(saved.contains("scheme = 3    # Схема подключения, регистр 528: трехпроводная\n"),
                 qPrintable(saved));
        QVERIFY2(saved.contains("voltage_primary = 10000    #"), qPrintable(saved));
        QVERIFY2(saved.contains("device_number = 4242    #"), qPrintable(saved));

        r = config.on(fresh, 3, {"diff", file});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.out.split('\n', Qt::SkipEmptyParts),
                 QStringList({"Схема подключения: в приборе 4 (четырехпроводная), в файле 3 "
                              "(трехпроводная)",
                              "Первичное напряжение: в приборе 100, в файле 10000",
                              "Первичный ток: в приборе 5, в файле 200",
                              "Вариант токовых выходов: в приборе 0 (-5..+5 мА), в файле 1 "
                              "(4..20 мА)"}));

        r = config.on(fresh, 3, {"apply", "--yes", file});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QVERIFY2(r.err.contains("read back, the transducer equals the file"), qPrintable(r.err));

        r = config.on(fresh, 3, {"diff", file});
        QVERIFY2(r.status == 0, qPrintable(r.out + r.err));
        QCOMPARE(r.out, QString());
        // The device number stays the transducer's own unless asked for.
        r = config.on(fresh, 3, {"diff", "--include", "number", file});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.out, QStringLiteral("Номер прибора: в приборе 1, в файле 4242\n"));
    }

    // The logical number, asked for by name, is written last and the read-back goes to the
    // new one.
    void appliesTheLogicalNumberLast() {
        SimProcess configured, fresh;
        QVERIFY2(configured.start(TARVIK_SIM_PATH, Configured + QStringList{"--address", "9"}),
                 qPrintable(configured.error()));
        QVERIFY2(fresh.start(TARVIK_SIM_PATH, {"--address", "3"}), qPrintable(fresh.error()));
        Config config;
        const QString file = config.path("feeder.profile");
        QCOMPARE(config.on(configured, 9, {"save", file}).status, 0);
        Run r = config.on(fresh, 3, {"apply", "--yes", "--include", "address,number", file});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        r = config.on(fresh, 9, {"diff", "--include", "address,number", file});
        QVERIFY2(r.status == 0, qPrintable(r.out + r.err));
    }

    // No terminal to ask on and no --yes: the differences are shown, nothing is written.
    void applyWithoutTerminalWritesNothing() {
        SimProcess configured, fresh;
        QVERIFY2(configured.start(TARVIK_SIM_PATH, Configured), qPrintable(configured.error()));
        QVERIFY2(fresh.start(TARVIK_SIM_PATH, {"-v"}), qPrintable(fresh.error()));
        Config config;
        const QString file = config.path("feeder.profile");
        QCOMPARE(config.on(configured, 1, {"save", file}).status, 0);
        fresh.readStandardError();
        Run r = config.on(fresh, 1, {"apply", file});
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains("nothing written"), qPrintable(r.err));
        QCOMPARE(r.out.count('\n'), 4);
        // The simulator tells every request it heard: five reads, no write.
        QByteArray heard;
        QTRY_VERIFY2((heard += fresh.readStandardError()).contains("#5 ->"), heard.constData());
        QVERIFY2(!heard.contains("<- 01 06") && !heard.contains("<- 01 10"), heard.constData());
        QVERIFY2(!heard.contains("#6 "), heard.constData());
        QCOMPARE(config.on(fresh, 1, {"diff", file}).status, 1);
    }

    // On a terminal apply asks, and writes only after "да".
    void applyAsksOnTheTerminal_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addRow("да") << QByteArray("да\n") << 0;
        QTest::addRow("нет") << QByteArray("нет\n") << 1;
        QTest::addRow("end of input") << QByteArray("\x04") << 1;
    }
    void applyAsksOnTheTerminal() {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        SimProcess configured, fresh;
        QVERIFY2(configured.start(TARVIK_SIM_PATH, Configured), qPrintable(configured.error()));
        QVERIFY2(fresh.start(TARVIK_SIM_PATH, {}), qPrintable(fresh.error()));
        Config config;
        const QString file = config.path("feeder.profile");
        QCOMPARE(config.on(configured, 1, {"save", file}).status, 0);

        // A terminal for standard input: the program reads the answer from its other end.
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0);
        QVERIFY(grantpt(master) == 0 && unlockpt(master) == 0);
        const QString terminal = QString::fromLocal8Bit(ptsname(master));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TARVIK_INI"), config.ini);
        p.setProcessEnvironment(env);
        p.setStandardInputFile(terminal);
        p.setReadChannel(QProcess::StandardError); // the question comes there
        p.start(QStringLiteral(TARVIK_CONFIG_PATH), {"--port", fresh.modbusPath(), "apply", file});
        QByteArray err;
        while (!err.contains("(да/нет)") && p.waitForReadyRead(10000))
            err += p.readAllStandardError();
        QVERIFY2(err.contains("Записать 4 настройки в прибор с логическим номером 1"),
                 err.constData());
        QCOMPARE(::write(master, answer.constData(), size_t(answer.size())),
                 ssize_t(answer.size()));
        QVERIFY(p.waitForFinished(30000));
        ::close(master);
        err += p.readAllStandardError();
        QVERIFY2(p.exitCode() == status, err.constData());
        QCOMPARE(config.on(fresh, 1, {"diff", file}).status, status == 0 ? 0 : 1);
    }

    // The device refuses the write of the primary current: what went before is written, the rest
    // is not, and the exit status is that of the refusal.
    void writeRefusedMidway() {
        SimProcess configured, fresh;
        QVERIFY2(configured.start(TARVIK_SIM_PATH, Configured), qPrintable(configured.error()));
        QVERIFY2(fresh.start(TARVIK_SIM_PATH, {"--refuse-write", "2056"}),
                 qPrintable(fresh.error()));
        Config config;
        const QString file = config.path("feeder.profile");
        QCOMPARE(config.on(configured, 1, {"save", file}).status, 0);
        Run r = config.on(fresh, 1, {"apply", "--yes", file});
        QCOMPARE(r.status, 6);
        QVERIFY2(r.err.contains("исключение 4"), qPrintable(r.err));
        QVERIFY2(r.err.contains("written: Схема подключения, Первичное напряжение\n"),
                 qPrintable(r.err));
        QVERIFY2(r.err.contains("not written: Первичный ток, Вариант токовых выходов\n"),
                 qPrintable(r.err));
        QVERIFY2(r.err.contains("not stored"), qPrintable(r.err));
        r = config.on(fresh, 1, {"diff", file});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.out.split('\n', Qt::SkipEmptyParts),
                 QStringList({"Первичный ток: в приборе 5, в файле 200",
                              "Вариант токовых выходов: в приборе 0 (-5..+5 мА), в файле 1 "
                              "(4..20 мА)"}));
    }

    void refusesBadFiles_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("error");
        QTest::addRow("cut short") << "brightness = "
                                   << ""
                                   << "нет настройки «Яркость»";
        QTest::addRow("unknown key") << "pulse_mode ="
                                     << "pulse_mod ="
                                     << "неизвестный ключ «pulse_mod»";
        QTest::addRow("newer format") << "format = 1"
                                      << "format = 2"
                                      << "версия формата «2»";
        QTest::addRow("value the device cannot hold") << "setpoint_1_upper = 130"
                                                      << "setpoint_1_upper = 200"
                                                      << "от -150 до 150";
        QTest::addRow("settings file") << ""
                                       << ""
                                       << "строка 1: ожидается";
    }
    // A damaged or foreign file: refused with its line, exit 2, the transducer untouched.
    void refusesBadFiles() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, error);
        SimProcess configured, fresh;
        QVERIFY2(configured.start(TARVIK_SIM_PATH, Configured), qPrintable(configured.error()));
        QVERIFY2(fresh.start(TARVIK_SIM_PATH, {}), qPrintable(fresh.error()));
        Config config;
        const QString good = config.path("good.profile");
        const QString before = config.path("before.profile");
        const QString bad = config.path("bad.profile");
        QCOMPARE(config.on(configured, 1, {"save", good}).status, 0);
        QCOMPARE(config.on(fresh, 1, {"save", before}).status, 0);
        QString text = Text(good);
        if (from.isEmpty())
            text = QStringLiteral("[Соединение]\nПорт = 1\n");
        else if (to.isEmpty())
            text.truncate(text.indexOf(from));
        else
            text.replace(from, to);
        Write(bad, text.toUtf8());
        Run r = config.on(fresh, 1, {"apply", "--yes", bad});
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(error), qPrintable(r.err));
        QVERIFY2(r.err.contains("строка "), qPrintable(r.err));
        QCOMPARE(r.out, QString());
        // The transducer is as it was.
        r = config.on(fresh, 1, {"diff", "--include", "address,number", before});
        QVERIFY2(r.status == 0, qPrintable(r.out + r.err));
    }

    void refusesWrongCommandLines_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::addRow("no command") << QStringList{} << "a command is missing";
        QTest::addRow("unknown command") << QStringList{"load", "x"} << "unknown command 'load'";
        QTest::addRow("no file") << QStringList{"diff"} << "diff needs a FILE";
        QTest::addRow("include of a setting")
            << QStringList{"--include", "scheme", "apply", "x"} << "--include expects";
        QTest::addRow("yes with diff")
            << QStringList{"--yes", "diff", "x"} << "--yes goes with apply";
        QTest::addRow("speed list")
            << QStringList{"--speed", "9600,19200", "diff", "x"} << "--speed takes a list only";
        QTest::addRow("missing file") << QStringList{"diff", "/nonexistent/x.profile"}
                                      << "cannot read /nonexistent/x.profile";
    }
    void refusesWrongCommandLines() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        Config config;
        const Run r = config.run(arguments);
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(error), qPrintable(r.err));
    }

    // A profile with the external indicator: saved with its settings, compared with another
    // indicator row by row, written to it in one frame and equal afterwards.
    void indicatorSavedComparedApplied() {
        SimProcess configured, fresh;
        QVERIFY2(configured.start(TARVIK_SIM_PATH, {"--indicator"}),
                 qPrintable(configured.error()));
        QVERIFY2(fresh.start(TARVIK_SIM_PATH, {"--indicator", "-v"}), qPrintable(fresh.error()));
        Config config;
        const QString file = config.path("feeder.profile");
        Run r = config.on(configured, 1, {"save", file});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QVERIFY2(!r.err.contains("indicator"), qPrintable(r.err));
        QString text = Text(file);
        // The simulated indicator as it comes: Ua 130/0, Ia 120/0, Pa 120/-120, four-wire.
        for (const char* row :
             {"indicator_scheme = 4    # Внешний индикатор: схема подключения, кадр индикатора: "
              "четырехпроводная\n",
              "indicator_line_1_quantity = 0    #", "indicator_line_1_upper = 130    #",
              "indicator_line_2_quantity = 3    #", "indicator_line_3_lower = -120    #"})
            QVERIFY2(text.contains(QString::fromUtf8(row)), qPrintable(text));

        // The file another feeder's indicator would come from.
        text.replace("indicator_line_2_upper = 120 ", "indicator_line_2_upper = 100 ")
            .replace("indicator_line_3_quantity = 9 ", "indicator_line_3_quantity = 255 ");
        Write(file, text.toUtf8());
        r = config.on(fresh, 1, {"diff", file});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.out.split('\n', Qt::SkipEmptyParts),
                 QStringList(
                     {"Внешний индикатор: строка 2, уставка превышения, %: в приборе 120, "
                      "в файле 100",
                      "Внешний индикатор: строка 3, параметр: в приборе 9 (Мощность активная Pa), "
                      "в файле 255 (нет)"}));

        fresh.readStandardError();
        r = config.on(fresh, 1, {"apply", "--yes", file});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QVERIFY2(r.err.contains("read back, the transducer equals the file"), qPrintable(r.err));
        // One indicator frame written: all its rows; no register written.
        const QByteArray heard = Heard(fresh);
        QCOMPARE(heard.count("<- 03 00 E0"), 1);
        QVERIFY2(!heard.contains("<- 01 06") && !heard.contains("<- 01 10"), heard.constData());
        r = config.on(fresh, 1, {"diff", file});
        QVERIFY2(r.status == 0, qPrintable(r.out + r.err));
        QCOMPARE(r.out, QString());
    }

    // The file has the indicator, the device read has none (it did not answer, or the line
    // runs at another speed): one line says so, diff and apply end with 1, and no indicator
    // frame is written whatever else is. At 19200 baud the simulated indicator hears every
    // frame and its log would show one; a disconnected one logs nothing, but a frame sent to
    // it would end the apply with no answer (4) and name the indicator's write.
    void absentIndicatorIsNotWritten_data() {
        QTest::addColumn<QStringList>("simOptions");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("brightnessToo");
        QTest::addColumn<QString>("missing");
        const QStringList silent{"--indicator-silent", "-v"};
        const QStringList fast{"--indicator", "--line-speed", "19200", "-v"};
        const QString noAnswer =
            QStringLiteral("Внешний индикатор не ответил, а в файле есть его настройки");
        QTest::addRow("silent, the indicator alone differs")
            << silent << QStringList{} << false << noAnswer;
        QTest::addRow("silent, and the brightness") << silent << QStringList{} << true << noAnswer;
        QTest::addRow("not asked at 19200, and the brightness")
            << fast << QStringList{"--speed", "19200"} << true
            << QStringLiteral("Внешний индикатор не опрошен: отвечает только на 9600 бод, а в "
                              "файле есть его настройки");
    }
    void absentIndicatorIsNotWritten() {
        QFETCH(QStringList, simOptions);
        QFETCH(QStringList, options);
        QFETCH(bool, brightnessToo);
        QFETCH(QString, missing);
        SimProcess configured, absent;
        QVERIFY2(configured.start(TARVIK_SIM_PATH, {"--indicator"}),
                 qPrintable(configured.error()));
        QVERIFY2(absent.start(TARVIK_SIM_PATH, simOptions), qPrintable(absent.error()));
        Config config;
        const QString file = config.path("feeder.profile");
        QCOMPARE(config.on(configured, 1, {"save", file}).status, 0);
        if (brightnessToo)
            Write(file, Text(file).replace("brightness = 0 ", "brightness = 2 ").toUtf8());

        Run r = config.on(absent, 1, options + QStringList{"diff", file});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.out.endsWith(missing + '\n'), qPrintable(r.out));
        QCOMPARE(r.out.count('\n'), brightnessToo ? 2 : 1);

        absent.readStandardError();
        r = config.on(absent, 1, options + QStringList{"apply", "--yes", file});
        QVERIFY2(r.status == 1, qPrintable(r.err));
        QVERIFY2(!r.err.contains("внешнего индикатора"), qPrintable(r.err));
        if (brightnessToo)
            QVERIFY2(r.err.contains("still differs") && r.err.contains(missing), qPrintable(r.err));
        else
            QVERIFY2(r.err.contains("nothing written"), qPrintable(r.err));
        const QByteArray heard = Heard(absent);
        QVERIFY2(!heard.contains("<- 03 00 E0"), heard.constData());
        QCOMPARE(heard.contains("<- 01 06 02 06"), brightnessToo); // 518, the brightness
    }

    // At another speed than the indicator's the profile has no indicator part, and says why.
    void indicatorNotAskedAtAnotherSpeed() {
        SimProcess sim;
        QVERIFY2(sim.start(TARVIK_SIM_PATH, {"--indicator", "--line-speed", "19200", "-v"}),
                 qPrintable(sim.error()));
        Config config;
        const QString file = config.path("feeder.profile");
        const Run r = config.on(sim, 1, {"--speed", "19200", "save", file});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QVERIFY2(r.err.contains("the external indicator was not asked: it answers at 9600 baud "
                                "only"),
                 qPrintable(r.err));
        const QString text = Text(file);
        QVERIFY2(text.contains("scheme = 4    #") && !text.contains("indicator_"),
                 qPrintable(text));
        const QByteArray heard = Heard(sim);
        QVERIFY2(heard.contains("<- 01 03") && !heard.contains("<- 03 00"), heard.constData());
    }

    // No transducer at the address: the read fails with the status of no answer.
    void noAnswer() {
        SimProcess sim;
        QVERIFY2(sim.start(TARVIK_SIM_PATH, {}), qPrintable(sim.error()));
        Config config;
        const Run r = config.on(sim, 2, {"--timeout", "300", "save", config.path("x.profile")});
        QCOMPARE(r.status, 4);
        QVERIFY2(r.err.contains("нет ответа"), qPrintable(r.err));
        QVERIFY(!QFile::exists(config.path("x.profile")));
    }
};

QTEST_GUILESS_MAIN(ConfigSimTest)
#include "test_config_sim.moc"
