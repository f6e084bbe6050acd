// The value-entry window on the in-memory port: which displays open it, what it sends and where,
// its edit rules, the main window disabled while it is open, and its closing by the link-up.
#include "calibrationbench.h"

#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>

namespace tarvik {

namespace {

// The default locale for one test, put back afterwards.
struct LocaleScope {
    QLocale before;
    explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(before); }
};

const std::map<int, float> Bench = {{0, 57.735f}, {3, 5.0f},  {4, 5.0f},
                                    {6, 99.5f},   {7, 99.5f}, {8, 99.5f}};

} // namespace

class ValueEntryTest : public QObject {
    Q_OBJECT

private slots:
    // A double click opens the window with the display's text; Enter hands the value to the
    // calibration address of the display's row and leaves the window open; closing it gives the
    // main window back and sends nothing.
    void entersAndStaysOpen() {
        CalibrationBench b;
        b.startPolling(1);
        QVERIFY(b.poll(Bench));
        b.doubleClick("StaticTextUbc");
        TForm2& d = b.dialog();
        QVERIFY(d.isVisible());
        QVERIFY(!b.form->isEnabled());
        QVERIFY(d.isEnabled());
        QCOMPARE(d.EditImpValue->text(), QStringLiteral("99.500"));
        d.EditImpValue->setText(QStringLiteral("99.8"));
        QTest::keyClick(d.EditImpValue, Qt::Key_Return);
        QVERIFY(d.isVisible());
        QCOMPARE(d.EditImpValue->text(), QStringLiteral("99.8"));
        QVERIFY(b.page().calibration().calibrationBusy());
        // The polling goes on under the window; the value goes out in place of a poll.
        QVERIFY(b.tick());
        QCOMPARE(b.last(), FloatWrite(1808, 99.8f));
        b.acknowledge16();
        QVERIFY(b.poll(Bench));
        d.close();
        QVERIFY(b.form->isEnabled());
        QVERIFY(!d.isVisible());
        QVERIFY(b.poll(Bench));
        QCOMPARE(b.countWritten(FloatWrite(1808, 99.8f)), 1);
    }

    // Escape in the edit closes the window with the typed value neither handed on nor written.
    void escapeCancels() {
        CalibrationBench b;
        b.startPolling(1);
        QVERIFY(b.poll(Bench));
        b.doubleClick("StaticTextUbc");
        TForm2& d = b.dialog();
        QVERIFY(d.isVisible());
        d.EditImpValue->setText(QStringLiteral("99.8"));
        QTest::keyClick(d.EditImpValue, Qt::Key_Escape);
        QVERIFY(!d.isVisible());
        QVERIFY(b.form->isEnabled());
        QVERIFY(!b.page().calibration().calibrationBusy());
        QVERIFY(b.poll(Bench));
        QVERIFY(b.poll(Bench));
        QCOMPARE(b.countWritten(FloatWrite(1808, 99.8f)), 0);
    }

    // The window opens under the block of displays, in line with the display, over none of
    // them, and names the channel whose value it asks for.
    void opensBesideTheDisplays() {
        CalibrationBench b;
        b.form->move(0, 0);
        b.form->show();
        b.startPolling(1);
        QVERIFY(b.poll(Bench));
        const QList<SevenSegmentDisplay*> displays = b.form->findChildren<SevenSegmentDisplay*>();
        for (const char* name : {"StaticTextUab", "StaticTextIa2"}) {
            b.doubleClick(name);
            TForm2& d = b.dialog();
            QVERIFY(d.isVisible());
            const QWidget* display = b.form->findChild<QWidget*>(QLatin1String(name));
            QCOMPARE(d.x(), display->mapToGlobal(QPoint(0, 0)).x());
            for (const SevenSegmentDisplay* other : displays) {
                if (!other->isVisible()) continue;
                const QRect at(other->mapToGlobal(QPoint(0, 0)), other->size());
                QVERIFY2(!d.frameGeometry().intersects(at), qPrintable(other->objectName()));
            }
            const QString channel = QString::fromLatin1(name).mid(10, 3).remove(QLatin1Char('2'));
            QVERIFY2(d.EditImpValue->toolTip().endsWith(channel),
                     qPrintable(d.EditImpValue->toolTip()));
            d.close();
        }
    }

    // Which displays open the window, and where their values go.
    void displays_data() {
        QTest::addColumn<int>("scheme");
        QTest::addColumn<QString>("display");
        QTest::addColumn<int>("address"); // 0: the window does not open
        QTest::newRow("Ua") << 0 << "StaticTextUan" << 1792;
        QTest::newRow("Ia four-wire") << 0 << "StaticTextIa3" << 1816;
        QTest::newRow("Ic four-wire") << 0 << "StaticTextIc3" << 1824;
        QTest::newRow("Uab") << 1 << "StaticTextUab" << 1804;
        QTest::newRow("Ia three-wire") << 1 << "StaticTextIa2" << 1816;
        QTest::newRow("Uca") << 1 << "StaticTextUca" << 0;
        QTest::newRow("Ib three-wire") << 1 << "StaticTextIb2" << 0;
        QTest::newRow("Pa") << 0 << "StaticTextPa" << 0;
        QTest::newRow("P three-wire") << 1 << "StaticTextPs" << 0;
    }
    void displays() {
        QFETCH(int, scheme);
        QFETCH(QString, display);
        QFETCH(int, address);
        CalibrationBench b;
        b.startPolling(scheme);
        QVERIFY(b.poll(Bench));
        b.doubleClick(qPrintable(display));
        QCOMPARE(b.dialog().isVisible(), address != 0);
        if (!address) {
            QVERIFY(b.form->isEnabled());
            return;
        }
        b.dialog().EditImpValue->setText(QStringLiteral("4.75"));
        b.dialog().ButtonEnterVal->click();
        QVERIFY(b.tick());
        QCOMPARE(b.last(), FloatWrite(quint16(address), 4.75f));
    }

    // A keystroke that leaves no number is undone, to the text the edit had when it was
    // entered; a number on its way and an empty edit are allowed while typing; an empty edit
    // becomes "0" when left, and Enter on it is refused: nothing is sent.
    void editRules() {
        CalibrationBench b;
        b.startPolling();
        QVERIFY(b.poll(Bench));
        b.doubleClick("StaticTextUan");
        TForm2& d = b.dialog();
        QLineEdit* edit = d.EditImpValue;
        QCOMPARE(d.savedEntryText(), QStringLiteral("57.735"));
        edit->end(false);
        QTest::keyClick(edit, Qt::Key_X);
        QCOMPARE(edit->text(), QStringLiteral("57.735"));
        QTest::keyClick(edit, Qt::Key_1);
        QCOMPARE(edit->text(), QStringLiteral("57.7351"));
        QTest::keyClick(edit, Qt::Key_Period);
        QCOMPARE(edit->text(), QStringLiteral("57.735")); // two points: back to the entered text

        // A sign waits for its digits.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("-5"));
        QCOMPARE(edit->text(), QStringLiteral("-5"));

        edit->clear();
        QCOMPARE(edit->text(), QString());
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(b.messages.texts(), QStringList{"Информация не задана"});
        QCOMPARE(b.sequencer().nextStep(), &b.sequencer().steps().MetrologyPollStep);

        d.EditImpValueExit(); // the edit loses the focus, as when "Ввод" is clicked
        QCOMPARE(edit->text(), QStringLiteral("0"));
        d.ButtonEnterVal->click();
        QVERIFY(b.tick());
        QCOMPARE(b.last(), FloatWrite(1792, 0.0f));
    }

    // What "Ввод" hands on: the device takes a single float, so a number beyond it is refused
    // rather than sent as an infinity.
    void enteredValue_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("number") << "57.5" << 57.5f << "";
        QTest::newRow("negative") << "-0.25" << -0.25f << "";
        QTest::newRow("largest float") << "3.4e38" << 3.4e38f << "";
        QTest::newRow("empty") << " " << 0.0f << "Информация не задана";
        QTest::newRow("a sign only") << "-" << 0.0f << "«-» не является допустимым числом";
        QTest::newRow("beyond a float")
            << "1e39" << 0.0f << "Значение «1e39» вне допустимых пределов";
        QTest::newRow("below a float")
            << "-4e38" << 0.0f << "Значение «-4e38» вне допустимых пределов";
    }
    void enteredValue() {
        QFETCH(QString, text);
        QFETCH(QString, refusal);
        const Checked<float> v = TForm2::EnteredValue(text);
        QCOMPARE(v.refusal, refusal);
        QCOMPARE(v.value.has_value(), refusal.isEmpty());
        if (v.value) QTEST(*v.value, "value");
    }

    // Regional settings with a decimal comma: the displays show it, the window takes it over,
    // and a point typed into it is undone.
    void decimalComma() {
        LocaleScope russian(QLocale(QLocale::Russian, QLocale::Russia));
        CalibrationBench b;
        b.startPolling();
        QVERIFY(b.poll(Bench));
        QCOMPARE(b.text("StaticTextUan"), QStringLiteral("57,735"));
        b.doubleClick("StaticTextUan");
        QLineEdit* edit = b.dialog().EditImpValue;
        QCOMPARE(edit->text(), QStringLiteral("57,735"));
        edit->end(false);
        QTest::keyClick(edit, Qt::Key_Period);
        QCOMPARE(edit->text(), QStringLiteral("57,735"));
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(b.tick());
        QCOMPARE(b.last(), FloatWrite(1792, 57.735f));
    }

    // Ten failures end the link-up while the window is open (the main window is disabled, so
    // "   Стоп" cannot be clicked): the window closes and the main window takes input again.
    void tenFailuresCloseIt() {
        CalibrationBench b;
        b.startPolling();
        QVERIFY(b.poll(Bench));
        b.doubleClick("StaticTextIa3");
        QVERIFY(b.dialog().isVisible());
        for (int i = 0; i < 10; ++i) {
            QVERIFY(b.tick());
            b.timeOut();
        }
        QVERIFY(!b.tick());
        QVERIFY(!b.dialog().isVisible());
        QVERIFY(b.form->isEnabled());
        QCOMPARE(b.find<QPushButton>("BitBtnSetNet")->text(), QStringLiteral("   Старт"));
    }
};

QObject* MakeValueEntryTest() {
    return new ValueEntryTest;
}

} // namespace tarvik

#include "test_valueentry.moc"
