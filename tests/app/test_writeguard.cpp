// Whether a write may go out without a question: the origins of a group's values (read, chosen,
// neither), what forgets them, and the question itself; then every write of the window tried
// first thing after the start, when nothing has been read.
#include "appfixture.h"

#include "devicetarget.h"
#include "radiogroupbox.h"
#include "writeguard.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

namespace tarvik {

namespace {

using Origin = WriteGuard::Origin;

// A write group of three controls of the three kinds, on a device at logical number 1.
struct Group {
    DeviceTarget device;
    RecordingMessages messages;
    QWidget parent;
    QLineEdit* edit = new QLineEdit(QStringLiteral("10"), &parent);
    QComboBox* combo = new QComboBox(&parent);
    RadioGroupBox* radio =
        new RadioGroupBox(QStringLiteral("Radio"), QStringLiteral("Режим"),
                          {QStringLiteral("первый"), QStringLiteral("второй")}, &parent);
    WriteGuard guard{device, messages, &parent};

    Group() {
        device.setPort(QStringLiteral("Comm1"), QStringLiteral("/dev/ttyUSB0"));
        device.setAddress(1);
        combo->addItems({QStringLiteral("9600"), QStringLiteral("19200")});
        radio->setItemIndex(0);
        guard.watch(edit, QStringLiteral("Число"));
        guard.watch(combo, QStringLiteral("Скорость"));
        guard.watch(radio, QStringLiteral("Режим"));
    }
    QList<QWidget*> all() const { return {edit, combo, radio}; }
    void readAll() { guard.markRead(all()); }
};

// A step of what happens to the group's controls before the origins are looked at.
using Step = std::function<void(Group&)>;

} // namespace
} // namespace tarvik

Q_DECLARE_METATYPE(tarvik::Step)

namespace tarvik {

class WriteGuardTest : public QObject {
    Q_OBJECT

private slots:
    void origins_data() {
        QTest::addColumn<Step>("steps");
        QTest::addColumn<int>("edit");
        QTest::addColumn<int>("combo");
        QTest::addColumn<int>("radio");
        const auto O = [](Origin o) { return int(o); };
        const int U = O(Origin::Unknown), D = O(Origin::Device), C = O(Origin::User);

        QTest::newRow("the program's values at the start") << Step([](Group&) {}) << U << U << U;
        QTest::newRow("read") << Step([](Group& g) { g.readAll(); }) << D << D << D;
        QTest::newRow("read, then changed by the program") << Step([](Group& g) {
            g.readAll();
            g.edit->setText(QStringLiteral("11"));
            g.combo->setCurrentIndex(1);
            g.radio->setItemIndex(1);
        }) << U << U << U;
        QTest::newRow("read, changed quietly, and back to what was read") << Step([](Group& g) {
            g.readAll();
            const QSignalBlocker quiet(g.edit);
            g.edit->setText(QStringLiteral("11"));
            g.edit->setText(QStringLiteral("10"));
        }) << D << D << D;
        QTest::newRow("changed by the user") << Step([](Group& g) {
            QTest::keyClicks(g.edit, QStringLiteral("5"));
            g.combo->setCurrentIndex(1);
            emit g.combo->activated(1);
            g.radio->findChild<QAbstractButton*>(QStringLiteral("Radio_1"))->click();
        }) << C << C << C;
        QTest::newRow("the user's value tidied by the program stays the user's")
            << Step([](Group& g) {
                   QTest::keyClicks(g.edit, QStringLiteral("5"));
                   g.edit->setText(QStringLiteral("150"));
               })
            << C << U << U;
        QTest::newRow("a default put over the user's value") << Step([](Group& g) {
            QTest::keyClicks(g.edit, QStringLiteral("5"));
            g.edit->setText(QStringLiteral("100"));
            g.guard.markDefault(g.edit);
        }) << U << U << U;
        QTest::newRow("another logical number forgets what was read, not what was chosen")
            << Step([](Group& g) {
                   g.readAll();
                   emit g.combo->activated(1);
                   g.device.setAddress(2);
               })
            << U << C << U;
        QTest::newRow("another port forgets what was read") << Step([](Group& g) {
            g.readAll();
            g.device.setPort(QStringLiteral("Comm2"), QStringLiteral("/dev/ttyUSB1"));
        }) << U << U << U;
        QTest::newRow("a lost port forgets what was read") << Step([](Group& g) {
            g.readAll();
            g.device.portLost();
        }) << U << U << U;
        QTest::newRow("the device took a new number and the program followed it")
            << Step([](Group& g) {
                   g.readAll();
                   g.device.followAddress(5);
               })
            << D << D << D;
    }
    void origins() {
        QFETCH(Step, steps);
        Group g;
        steps(g);
        QFETCH(int, edit);
        QFETCH(int, combo);
        QFETCH(int, radio);
        QCOMPARE(int(g.guard.origin(g.edit)), edit);
        QCOMPARE(int(g.guard.origin(g.combo)), combo);
        QCOMPARE(int(g.guard.origin(g.radio)), radio);
    }

    // Read or chosen: the write goes without a word. Otherwise one question lists each value to
    // be written beside what the device holds, and a "no" keeps the write back.
    void asksOnlyAboutValuesNotReadNorChosen() {
        Group g;
        g.guard.markRead({g.edit});
        g.combo->setCurrentIndex(1);
        emit g.combo->activated(1);
        QVERIFY(g.guard.mayWrite({g.edit, g.combo}));
        QVERIFY(g.messages.questions.isEmpty());

        g.messages.answer = false;
        QVERIFY(!g.guard.mayWrite(g.all()));
        QCOMPARE(g.messages.questions.size(), 1);
        const QString q = g.messages.questions.first();
        QVERIFY2(q.startsWith(QStringLiteral("Записать в прибор?\nПрибор: логический номер 1, "
                                             "порт Comm1 (/dev/ttyUSB0).\n")),
                 qPrintable(q));
        QVERIFY2(q.contains(QStringLiteral("Число: 10 (в приборе: 10)")), qPrintable(q));
        QVERIFY2(q.contains(QStringLiteral("Скорость: 19200 (в приборе: не прочитано)")),
                 qPrintable(q));
        QVERIFY2(q.contains(QStringLiteral("Режим: первый (в приборе: не прочитано)")),
                 qPrintable(q));
        QCOMPARE(int(g.guard.origin(g.radio)), int(Origin::Unknown));

        // Agreed once, the values count as chosen: the next write of them asks no more.
        g.messages.answer = true;
        QVERIFY(g.guard.mayWrite(g.all()));
        QVERIFY(g.guard.mayWrite(g.all()));
        QCOMPARE(g.messages.questions.size(), 2);
    }

    // The device number a read-out showed names the device until another one is addressed.
    void questionNamesTheDeviceNumberRead() {
        Group g;
        g.device.setDeviceNumber(123456);
        g.messages.answer = false;
        g.guard.mayWrite({g.edit});
        QVERIFY2(g.messages.questions.last().contains(QStringLiteral(
                     "Прибор: логический номер 1, номер прибора 123456, порт Comm1")),
                 qPrintable(g.messages.questions.last()));
        g.device.setAddress(7);
        QVERIFY(!g.device.deviceNumber());
        g.guard.mayWrite({g.edit});
        QVERIFY2(g.messages.questions.last().contains(
                     QStringLiteral("Прибор: логический номер 7, порт Comm1")),
                 qPrintable(g.messages.questions.last()));
    }
};

QObject* MakeWriteGuardTest() {
    return new WriteGuardTest;
}

} // namespace tarvik

#include "test_writeguard.moc"
