// The rule of the setpoint edits and the limits of a line applied to its two edits.
#include "decode.h"
#include "setpointedit.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace tarvik;

namespace {

// This locale uses a comma as the decimal separator. The rows switch the default locale to it to
// check that parsing follows the default.
const QLocale Russian(QLocale::Russian, QLocale::Russia);

// Two edits of one page sharing the text saved on entering.
struct Pair {
    // This member must be declared before the two edits. Members are initialised in declaration
    // order, and each edit is built from this string.
    QString editTextOnEnter;
    // The window is the parent of both edits and deletes them. It is declared after
    // editTextOnEnter, so it is destroyed first, and the edits never outlive the string they were
    // given.
    QWidget window;
    SetpointEdit* upper = new SetpointEdit("upper", SetpointEdit::Upper, editTextOnEnter, &window);
    SetpointEdit* lower = new SetpointEdit("lower", SetpointEdit::Lower, editTextOnEnter, &window);
    Pair() {
        auto* column = new QVBoxLayout(&window);
        column->addWidget(upper);
        column->addWidget(lower);
    }
};

} // namespace

class SetpointEditTest : public QObject {
    Q_OBJECT

private slots:
    // The tests change the default locale. Resetting it to C after each test function keeps a
    // Russian row from affecting the next test.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void setpointValue_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        const QLocale c = QLocale::c();
        QTest::newRow("whole") << c << "130" << true << 130.0;
        QTest::newRow("negative") << c << "-120" << true << -120.0;
        QTest::newRow("blanks around") << c << " 7 " << true << 7.0;
        QTest::newRow("C decimal") << c << "12.5" << true << 12.5;
        // In C a comma is neither a decimal nor a group separator for this parser. The "thousands"
        // row likewise refuses "1,000" instead of reading it as 1000.
        QTest::newRow("C, comma") << c << "12,5" << false << 0.0;
        QTest::newRow("ru decimal") << Russian << "12,5" << true << 12.5;
        QTest::newRow("ru, point") << Russian << "12.5" << false << 0.0;
        QTest::newRow("thousands") << c << "1,000" << false << 0.0;
        QTest::newRow("empty") << c << "" << false << 0.0;
        QTest::newRow("sign only") << c << "-" << false << 0.0;
        QTest::newRow("letters") << c << "12a" << false << 0.0;
        // A text that QLocale could read as infinity is refused, so only finite numbers are
        // accepted.
        QTest::newRow("infinity") << c << "inf" << false << 0.0;
    }
    void setpointValue() {
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        // The default locale is set before the call. The rows show that TextToNumber follows it:
        // "12,5" is accepted only under Russian, and "12.5" only under C.
        QLocale::setDefault(locale);
        const auto v = TextToNumber(text);
        QCOMPARE(bool(v), ok);
        // The value is compared only when parsing succeeded, because a refused text has no value
        // to dereference.
        if (ok) QCOMPARE(*v, value);
    }

    void wholeNumberText_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // double(1.45f) is not exactly 1.45, so the product lands a little off 145. The text must
        // still come out as the whole number 145.
        QTest::newRow("1.45 read back") << double(1.45f) * 100 << "145";
        QTest::newRow("1.2 read back") << double(1.2f) * 100 << "120";
        QTest::newRow("-1.2 read back") << double(-1.2f) * 100 << "-120";
        // -0.3 rounds to zero and must be written as "0", with no minus sign.
        QTest::newRow("small negative") << -0.3 << "0";
        // Halves round away from zero: 12.5 gives 13 and -12.5 gives -13.
        QTest::newRow("half up") << 12.5 << "13";
        QTest::newRow("half down") << -12.5 << "-13";
    }
    void wholeNumberText() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(WholeNumberText(value), text);
    }

    // Typing into a setpoint that held `before`: what stays while typing, and after leaving it.
    // A number on its way ("-", "1,") stays, so that what is typed is what is kept, sign
    // included; any other text goes back to the one saved on entering.
    void typing_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("keys"); // typed over the selected text; "\b" deletes it
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("left");
        struct Row {
            const char* name;
            const char* before;
            const char* keys;
            const char* typed;
            const char* left;
        };
        // The row name is prefixed with the locale's name, so rows added under C and under Russian
        // stay distinct.
        const auto add = [](const QLocale& locale, std::initializer_list<Row> rows) {
            for (const Row& r : rows)
                QTest::newRow(qPrintable(locale.name() + QStringLiteral(": ") + r.name))
                    << locale << QString(r.before) << QString(r.keys) << QString(r.typed)
                    << QString(r.left);
        };
        const QLocale c = QLocale::c();
        // These rows hold only signs and whole digits, which read the same in both locales, so
        // each one runs twice.
        for (const QLocale& locale : {c, Russian})
            add(locale, {
                            {"minus over 0", "0", "-5", "-5", "-5"},
                            {"minus over a negative", "-120", "-5", "-5", "-5"},
                            {"plus", "120", "+5", "+5", "+5"},
                            {"minus zero", "0", "-0", "-0", "-0"},
                            {"a sign left alone", "7", "-", "-", "0"},
                            {"a letter goes back", "120", "12x", "120", "120"},
                            {"a sign after digits goes back", "0", "5-", "0", "0"},
                            {"emptied", "120", "\b", "", "0"},
                        });
        // With C, only a point is a decimal separator. A comma typed after a digit reverts the
        // text just like a letter.
        add(c, {
                   {"decimal", "0", "-12.5", "-12.5", "-12.5"},
                   {"point first", "0", ".5", ".5", ".5"},
                   {"a comma goes back", "120", "1,", "120", "120"},
               });
        // With Russian, the roles swap: the comma is accepted, even right after a sign, and a
        // point reverts.
        add(Russian, {
                         {"decimal", "0", "-12,5", "-12,5", "-12,5"},
                         {"comma first", "0", ",5", ",5", ",5"},
                         {"minus, comma", "0", "-,5", "-,5", "-,5"},
                         {"a point goes back", "120", "1.", "120", "120"},
                     });
    }
    void typing() {
        QFETCH(QLocale, locale);
        QFETCH(QString, before);
        QFETCH(QString, keys);
        QLocale::setDefault(locale);
        Pair p;
        // The text is set before Enter because Enter saves the current text into the shared
        // editTextOnEnter. That saved text is what a rejected keystroke falls back to.
        p.lower->setText(before);
        p.lower->Enter();
        // The text is selected so the first key replaces the old text instead of being added to
        // it.
        p.lower->selectAll();
        if (keys == QLatin1String("\b"))
            QTest::keyClick(p.lower, Qt::Key_Backspace);
        else
            QTest::keyClicks(p.lower, keys);
        // QTEST compares against the "typed" column of the current row. The check is made before
        // Exit so that the state while typing is seen separately from the exit rule.
        QTEST(p.lower->text(), "typed");
        p.lower->Exit();
        QTEST(p.lower->text(), "left");
    }

    // What a page writes for a setpoint, or why it writes nothing.
    void toWrite_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("whole") << "-5" << true << -5.0 << "";
        QTest::newRow("decimal to a float") << "-12.5" << false << -12.5 << "";
        QTest::newRow("empty") << " " << true << 0.0 << "Строка 2: не задана уставка принижения";
        QTest::newRow("a sign only")
            << "-" << true << 0.0 << "Строка 2: неверная уставка принижения «-»";
        // With the whole-number range, a text that parses as a decimal is still refused instead of
        // being rounded.
        QTest::newRow("decimal to a register")
            << "12.5" << true << 0.0
            << "Строка 2: уставка принижения «12.5» должна быть целым числом";
        // -40000 lies below -32768, so it is refused, and the message quotes the text and both
        // bounds of the range.
        QTest::newRow("beyond a register")
            << "-40000" << true << 0.0
            << "Строка 2: уставка принижения «-40000» вне пределов от -32768 до 32767";
        // -1e41 is below -3.4e40, yet the refusal reads like the one for an unreadable text, not
        // like the range message of the whole-number case.
        QTest::newRow("beyond a float")
            << "-1e41" << false << 0.0 << "Строка 2: неверная уставка принижения «-1e41»";
    }
    void toWrite() {
        QFETCH(QString, text);
        QFETCH(bool, whole);
        QFETCH(QString, refusal);
        Pair p;
        p.lower->setText(text);
        // The first range holds the 16-bit signed bounds and accepts whole numbers only. The
        // second is a wide range that accepts decimals.
        const SetpointRange range =
            whole ? SetpointRange{-32768, 32767, true} : SetpointRange{-3.4e40, 3.4e40, false};
        const Checked<double> v = SetpointToWrite(1, p.lower, range);
        QCOMPARE(v.refusal, refusal);
        // A value is produced exactly when there is no refusal. The "value" column is read only in
        // that case.
        QCOMPARE(v.value.has_value(), refusal.isEmpty());
        if (v.value) QTEST(*v.value, "value");
    }

    void exitRule_data() {
        QTest::addColumn<bool>("upper");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("left");
        QTest::newRow("empty upper") << true << ""
                                     << "0";
        QTest::newRow("empty lower") << false << ""
                                     << "0";
        // The upper edit is capped only from above at 150: 175 becomes 150, while -300 stays.
        QTest::newRow("upper above 150") << true << "175"
                                         << "150";
        QTest::newRow("upper 150") << true << "150"
                                   << "150";
        QTest::newRow("upper far below") << true << "-300"
                                         << "-300";
        // The lower edit is bounded only from below at -150: -200 becomes -150, while 300 stays.
        QTest::newRow("lower below -150") << false << "-200"
                                          << "-150";
        QTest::newRow("lower far above") << false << "300"
                                         << "300";
        // 150.5 exceeds 150, so it ends at the cap. The cap is written as a whole number.
        QTest::newRow("decimal") << true << "150.5"
                                 << "150";
    }
    void exitRule() {
        QFETCH(bool, upper);
        QFETCH(QString, typed);
        QFETCH(QString, left);
        Pair p;
        SetpointEdit* edit = upper ? p.upper : p.lower;
        // The spy is attached before Exit. Exit must emit exited exactly once per call, even when
        // the text is left as it was, as in "upper 150".
        QSignalSpy exited(edit, &SetpointEdit::exited);
        edit->setText(typed);
        edit->Exit();
        QCOMPARE(edit->text(), left);
        QCOMPARE(exited.count(), 1);
    }

    // Moving the focus runs the rule; the focus going to a popup or another window does not.
    void focusRunsTheRule() {
        Pair p;
        p.window.show();
        // Focus changes deliver focus events only to an active window, so the test waits until the
        // window is active before moving the focus.
        QVERIFY(QTest::qWaitForWindowActive(&p.window));
        p.upper->setText("90");
        p.lower->setFocus(Qt::TabFocusReason);
        // Tabbing from lower to upper makes lower exit, so its empty text becomes "0". Upper's
        // entry then saves "90" into the shared text.
        p.upper->setFocus(Qt::TabFocusReason);
        // The spy is created after the focus moves, so the exit caused above is not counted.
        QSignalSpy exited(p.upper, &SetpointEdit::exited);
        QCOMPARE(p.editTextOnEnter, "90");
        p.upper->setText("200");
        QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
        // The focus-out event is sent directly with the popup reason, which stands for a menu or
        // popup taking the focus. The edit must stay entered.
        QApplication::sendEvent(p.upper, &popup);
        QCOMPARE(exited.count(), 0);
        // A real tab out of upper runs the rule: 200 is capped to 150. Entering lower then saves
        // its text, which is "0" from the earlier exit.
        p.lower->setFocus(Qt::TabFocusReason);
        QCOMPARE(exited.count(), 1);
        QCOMPARE(p.upper->text(), "150");
        QCOMPARE(p.editTextOnEnter, "0"); // the lower edit was left empty before
        // Leaving the window and coming back is no leaving of the edit.
        QSignalSpy lowerExited(p.lower, &SetpointEdit::exited);
        p.lower->clear();
        QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        // Losing focus because another window became active is sent in the same way. Exited must
        // not be emitted, so the cleared text is not replaced by "0".
        QApplication::sendEvent(p.lower, &away);
        QCOMPARE(lowerExited.count(), 0);
        // An edit that the program disables while it has the focus is not left by the user.
        p.lower->setEnabled(false);
        QCOMPARE(lowerExited.count(), 0);
        QCOMPARE(p.lower->text(), "");
    }

    void limits_data() {
        QTest::addColumn<bool>("reset");
        QTest::addColumn<QString>("upper");
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("upperAfter");
        QTest::addColumn<QString>("lowerAfter");
        // With reset set, both edits get the reset limits 120 and -120 whatever they held, even an
        // empty lower edit.
        QTest::newRow("reset") << true << "12"
                               << ""
                               << "120"
                               << "-120";
        // Values inside the clamp range are left untouched, and a decimal like 125.5 is not
        // rounded here.
        QTest::newRow("within") << false << "125.5"
                                << "-3"
                                << "125.5"
                                << "-3";
        // Out-of-range values are clamped to the clamp limits: 140 becomes 130 and -131 becomes
        // -130.
        QTest::newRow("beyond") << false << "140"
                                << "-131"
                                << "130"
                                << "-130";
        QTest::newRow("at the limits") << false << "130"
                                       << "-130"
                                       << "130"
                                       << "-130";
        // Nothing to clamp in an empty text: the other edit is still corrected.
        QTest::newRow("empty upper") << false << ""
                                     << "-200"
                                     << ""
                                     << "-130";
        QTest::newRow("empty lower") << false << "200"
                                     << ""
                                     << "130"
                                     << "";
    }
    void limits() {
        QFETCH(bool, reset);
        QFETCH(QString, upper);
        QFETCH(QString, lower);
        QFETCH(QString, upperAfter);
        QFETCH(QString, lowerAfter);
        // Plain QLineEdits are enough here, because ApplyLimitsToEdits works on their text alone.
        QLineEdit up(upper), low(lower);
        // The rows bear out the order of the four numbers: the first two are what reset writes,
        // and the last two are the clamp bounds.
        ApplyLimitsToEdits({120, -120, 130, -130}, reset, &up, &low);
        QCOMPARE(up.text(), upperAfter);
        QCOMPARE(low.text(), lowerAfter);
    }
};

// As with the other factory, the caller owns the returned object.
QObject* MakeSetpointEditTest() {
    return new SetpointEditTest;
}

#include "test_setpointedit.moc"
