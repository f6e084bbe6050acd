// The information-channel page on a fake port behind the link: entering, the stream, the
// watchdog, leaving, and the layout.
#include "fakeserialport.h"
#include "infochanpage.h"
#include "infochanstream.h"
#include "messages.h"
#include "modbuslink.h"
#include "warningcolour.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

using namespace tarvik;
using namespace tarvik::test;

namespace {

const QString CrcStatus = QStringLiteral("  Ошибка контрольной суммы !");
const QString NoInfo = QStringLiteral("информация отсутствует");

// The worked example: limits 100 V and 5 A, four-wire.
QByteArray WorkedPacket(quint8 status = 0) {
    PacketDef s;
    s.status = status;
    s.address = 7;
    s.version = 21;
    s.values[0] = Bits(0.8f);
    for (int k : {3, 6, 9, 18, 21, 25})
        s.values[k] = Bits(0.5f);
    return MakePacket(s);
}

// Members are built in declaration order: the link gets the port and messages, and the page gets
// the link, so each must come after what it uses. They are destroyed in reverse order.
struct Fixture {
    FakeSerialPort port;
    RecordingMessages messages;
    ModbusLink link{port, messages};
    InfoChanPage page{link, messages};
    QStringList statuses;

    Fixture() {
        // The link serves as the context object, so the connection ends with it. Every status text
        // is recorded in order.
        QObject::connect(&link, &ModbusLink::statusText, &link,
                         [this](const QString& text) { statuses << text; });
    }

    QLineEdit* edit(const char* name) const {
        auto* e = page.findChild<QLineEdit*>(QString::fromLatin1(name));
        // A misspelt object name stops a debug run here instead of dereferencing null.
        Q_ASSERT(e);
        return e;
    }
    QString text(const char* name) const { return edit(name)->text(); }
    QLabel* message() const { return page.findChild<QLabel*>("LabelChanInfoMess"); }
    QList<QLineEdit*> valueEdits() const {
        QList<QLineEdit*> out;
        for (const auto& v : InfoChanValueTable)
            out << edit(v.edit);
        return out;
    }
    // Only exact matches of the CRC text are counted; other status texts are ignored.
    int crcReports() const { return int(statuses.count(CrcStatus)); }
};

} // namespace

class InfoChanPageTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void initialControls() {
        Fixture f;
        auto* group = f.page.findChild<QGroupBox*>("sGroupBox8");
        QVERIFY(group);
        QCOMPARE(group->title(), QStringLiteral("Связь"));
        auto* port = f.page.findChild<QComboBox*>("ComboBoxPort4");
        QVERIFY(port);
        QCOMPARE(port->count(), 16);
        // Before any packet, the speed is shown padded with blanks in an edit that is both
        // disabled and read-only.
        QCOMPARE(f.text("sEdit1"), QStringLiteral("       9600"));
        QVERIFY(!f.edit("sEdit1")->isEnabled());
        QVERIFY(f.edit("sEdit1")->isReadOnly());
        QCOMPARE(f.text("sEditNetAddr"), QStringLiteral("1"));
        QVERIFY(!f.edit("sEditNetAddr")->isEnabled());
        QVERIFY(f.message()->text().isEmpty());
        QVERIFY(f.message()->font().bold());
        QCOMPARE(f.page.findChild<QLabel*>("LabelVers")->text(),
                 QStringLiteral("Версия \nпрограммы:"));
        QVERIFY(!f.edit("StaticTextVers")->isHidden());
        for (const char* name : {"StaticTextDevSatus", "StaticTextRelU", "StaticTextRelI"})
            QVERIFY2(f.edit(name)->isHidden(), name);
        for (const char* name : {"LabelDevSatus", "LabelRelU", "LabelRelI"})
            QVERIFY2(f.page.findChild<QLabel*>(name)->isHidden(), name);
        for (QLineEdit* e : f.valueEdits()) {
            QVERIFY2(e->isReadOnly() && e->text().isEmpty(), qPrintable(e->objectName()));
        }
        QCOMPARE(f.page.TimerChanInfo().interval(), 1000);
        QVERIFY(f.page.TimerChanInfo().enabled());
    }

    void enterStartsListening() {
        Fixture f;
        // The timer is disabled and the flush count taken first, so the test can see Enter
        // re-enable the watchdog and flush the input exactly once.
        f.page.TimerChanInfo().setEnabled(false);
        const int flushes = f.port.flushInputCount;
        QVERIFY(f.page.Enter());
        QVERIFY(f.link.infoChanMode());
        QCOMPARE(f.port.flushInputCount, flushes + 1);
        QVERIFY(f.page.TimerChanInfo().enabled());
    }

    void enterOnUnusablePortEndsListening() {
        Fixture f;
        QSignalSpy failed(&f.link, &ModbusLink::portFailed);
        f.port.unusable = true;
        // The mode is switched on beforehand, so a failing Enter is seen to switch it off.
        f.link.setInfoChanMode(true);
        QVERIFY(!f.page.Enter());
        QVERIFY(!f.link.infoChanMode());
        QCOMPARE(failed.size(), 1);
        // The single entry is the link's port message; the page adds none of its own.
        QCOMPARE(f.messages.entries.size(), 1); // the port message of the link
        // Nothing is listened to: the watchdog leaves the page alone.
        f.page.TimerChanInfo().fire();
        QVERIFY(f.message()->text().isEmpty());
    }

    void packetFillsPage() {
        Fixture f;
        QVERIFY(f.page.Enter());
        // Firing stands for the interval passing with no packet. Before any packet, this brings up
        // the no-information message, and the first packet must clear it.
        f.page.TimerChanInfo().fire();
        QCOMPARE(f.message()->text(), NoInfo);
        f.port.feed(WorkedPacket());
        QVERIFY(f.message()->text().isEmpty());
        QCOMPARE(f.text("EditChanUa"), QStringLiteral("100.000"));
        QCOMPARE(f.text("EditChanIa"), QStringLiteral("2.500"));
        QCOMPARE(f.text("EditChanUab"), QStringLiteral("108.256"));
        QCOMPARE(f.text("EditChanPa"), QStringLiteral("250.000"));
        QCOMPARE(f.text("EditChanP"), QStringLiteral("750.000"));
        QCOMPARE(f.text("EditChanFrec"), QStringLiteral("50.000"));
        QCOMPARE(f.text("EditChanCosFa"), QStringLiteral("0.500"));
        // Ub was sent as zero, which is a real value, so it shows 0.000.
        QCOMPARE(f.text("EditChanUb"), QStringLiteral("0.000"));
        QCOMPARE(f.text("sEditNetAddr"), QStringLiteral("7"));
        QCOMPARE(f.text("StaticTextVers"), QStringLiteral("21"));
        QCOMPARE(f.text("StaticTextRelU"), QStringLiteral("100.00"));
        QCOMPARE(f.text("StaticTextRelI"), QStringLiteral("5.00"));
        QVERIFY(f.statuses.isEmpty());
        // Every byte fed was consumed by the page.
        QCOMPARE(f.port.bytesAvailable(), 0);
    }

    void russianSeparators() {
        // The locale is set before the page exists, and the separators are then checked on a fed
        // packet.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        Fixture f;
        QVERIFY(f.page.Enter());
        PacketDef s;
        s.values[21] = Bits(2.0f);
        s.values[25] = InfoChanAboveRange;
        s.values[0] = InfoChanBelowRange;
        f.port.feed(MakePacket(s));
        // The value is grouped with a no-break space and uses a decimal comma. The frequency keeps
        // its point, and the below marker on Ua shows -130,000.
        QCOMPARE(f.text("EditChanP"), QStringLiteral("3\u00A0000,000"));
        QCOMPARE(f.text("EditChanFrec"), QStringLiteral("55.000"));
        QCOMPARE(f.text("EditChanUa"), QStringLiteral("-130,000"));
        QCOMPARE(f.text("StaticTextRelU"), QStringLiteral("100,00"));
    }

    void status_data() {
        QTest::addColumn<quint8>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("normal") << quint8(0) << "  норма" << QColor(Qt::darkGreen);
        QTest::newRow("3") << quint8(3) << "ошибка: 3" << QColor(Qt::red);
        QTest::newRow("FF") << quint8(0xFF) << "ошибка: -1" << QColor(Qt::red);
    }
    void status() {
        QFETCH(quint8, status);
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        Fixture f;
        // The packet is shown directly, with the header cut off and without Enter, so the status
        // display is tested apart from the stream.
        f.page.ShowInfoChanPacket(QByteArrayView(WorkedPacket(status)).sliced(5));
        QLineEdit* e = f.edit("StaticTextDevSatus");
        QCOMPARE(e->text(), text);
        // A zero status is drawn dark green and any other status red.
        QCOMPARE(e->palette().color(QPalette::Text), colour);
        // The values are shown whatever the status.
        QCOMPARE(f.text("EditChanUa"), QStringLiteral("100.000"));
    }

    void watchdogBlanksAndNextPacketRestores() {
        Fixture f;
        QVERIFY(f.page.Enter());
        f.port.feed(WorkedPacket());
        // The fire comes after a packet, and it blanks every value, status and limit edit. It does
        // not clear the decoded data, which Data() still holds.
        f.page.TimerChanInfo().fire();
        QCOMPARE(f.message()->text(), NoInfo);
        QVERIFY(qobject_cast<WarningLabel*>(f.message()));
        for (QLineEdit* e : f.valueEdits())
            QVERIFY(e->text().isEmpty());
        for (const char* name : {"StaticTextDevSatus", "StaticTextRelU", "StaticTextRelI",
                                 "StaticTextVers", "sEditNetAddr"})
            QVERIFY2(f.text(name).isEmpty(), name);
        // While blank, the status edit is drawn red.
        QCOMPARE(f.edit("StaticTextDevSatus")->palette().color(QPalette::Text), QColor(Qt::red));
        QCOMPARE(f.page.Data().Version, quint8(21)); // the stored packet stays

        // The watchdog is disabled first, so that the next packet is seen to start it again.
        f.page.TimerChanInfo().setEnabled(false);
        f.port.feed(NumberedPacket(3));
        QVERIFY(f.page.TimerChanInfo().enabled());
        QVERIFY(f.message()->text().isEmpty());
        QCOMPARE(f.text("StaticTextVers"), QStringLiteral("3"));
        QCOMPARE(f.text("StaticTextDevSatus"), QStringLiteral("  норма"));
    }

    void blankedPageIsNotRefilledByOldPacket() {
        Fixture f;
        QVERIFY(f.page.Enter());
        f.port.feed(WorkedPacket());
        f.page.TimerChanInfo().fire();
        // A whole batch without a packet must not bring the last packet back.
        f.port.feed(QByteArray(200, '\x00'));
        QCOMPARE(f.message()->text(), NoInfo);
        QVERIFY(f.text("EditChanUa").isEmpty());
        QCOMPARE(f.crcReports(), 0);
    }

    void streamInBatches_data() {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("maxBatch");
        QTest::newRow("small batches") << 1u << 40;
        QTest::newRow("about 150 bytes") << 2u << 160;
        QTest::newRow("large batches") << 3u << 600;
    }
    void streamInBatches() {
        QFETCH(quint32, seed);
        QFETCH(int, maxBatch);
        Fixture f;
        QVERIFY(f.page.Enter());
        // The stream begins 77 bytes into packet 0. That partial packet must be skipped without a
        // CRC report.
        QByteArray stream = NumberedPacket(0).mid(77); // listening starts mid-packet
        for (int n = 1; n <= 20; ++n) {
            QByteArray p = NumberedPacket(n);
            // Flipping one bit inside packet 8 makes its CRC fail. It must cause exactly one
            // report and never be shown.
            if (n == 8) p[100] = char(p[100] ^ 0x01);
            stream += p;
        }
        QRandomGenerator random(seed);
        QList<int> versionsShown;
        for (qsizetype at = 0; at < stream.size();) {
            // bounded excludes its upper end, so each batch is 1 to maxBatch bytes long, cut short
            // at the end of the stream. The fixed seeds make every row repeatable.
            const qsizetype n =
                qMin<qsizetype>(random.bounded(1, maxBatch + 1), stream.size() - at);
            f.port.feed(stream.mid(at, n));
            at += n;
            const int shown = f.text("StaticTextVers").toInt();
            // A version is recorded only when it changes, so the list is the sequence of distinct
            // packets that were shown.
            if (versionsShown.isEmpty() || versionsShown.last() != shown) versionsShown << shown;
        }
        QCOMPARE(f.crcReports(), 1);
        QCOMPARE(versionsShown.last(), 20);
        // Packets appear in stream order; the damaged one never.
        for (qsizetype i = 1; i < versionsShown.size(); ++i)
            QVERIFY(versionsShown[i] > versionsShown[i - 1]);
        QVERIFY(!versionsShown.contains(8));
        QVERIFY(f.message()->text().isEmpty());
    }

    void newestPacketOfBatchIsShown() {
        Fixture f;
        QVERIFY(f.page.Enter());
        // All three packets arrive in one batch. Only the newest is shown, and none is reported as
        // damaged.
        f.port.feed(NumberedPacket(1) + NumberedPacket(2) + NumberedPacket(3));
        QCOMPARE(f.text("StaticTextVers"), QStringLiteral("3"));
        QCOMPARE(f.crcReports(), 0);
    }

    void readFailure() {
        Fixture f;
        QVERIFY(f.page.Enter());
        f.port.readFails = true;
        f.port.feed(NumberedPacket(1));
        // A failed read produces a single message and shows nothing. The next successful read is
        // shown normally.
        QCOMPARE(f.messages.texts(), QStringList{" Ошибка приема информации !"});
        QVERIFY(f.text("StaticTextVers").isEmpty());
        f.port.readFails = false;
        f.port.feed(NumberedPacket(2));
        QCOMPARE(f.text("StaticTextVers"), QStringLiteral("2"));
    }

    void leavingThePage() {
        Fixture f;
        QVERIFY(f.page.Enter());
        f.port.feed(NumberedPacket(1));
        // Switching the link out of channel mode stands for leaving the page. After that, the
        // watchdog no longer blanks it, and the last packet stays.
        f.link.setInfoChanMode(false); // the page change
        f.page.TimerChanInfo().fire();
        QVERIFY(f.message()->text().isEmpty());
        QCOMPARE(f.text("StaticTextVers"), QStringLiteral("1"));
        // The bytes take the Modbus path, where nothing is awaited: they are dropped.
        f.port.feed(NumberedPacket(2));
        QCOMPARE(f.text("StaticTextVers"), QStringLiteral("1"));
        QCOMPARE(f.port.bytesAvailable(), 0);
        QCOMPARE(f.crcReports(), 0);
    }

    // The adapter goes while listening: the watchdog tries the port again at its pace and the
    // status line says why nothing comes; once it is back the stream shows again, and what was
    // kept of a packet cut by the loss is forgotten.
    void lostPortIsTriedAgain() {
        Fixture f;
        QVERIFY(f.page.Enter());
        const QByteArray packet = NumberedPacket(1);
        // The first 100 bytes of packet 1 are kept as a partial packet when the port is then lost.
        f.port.feed(packet.left(100));
        f.port.unusable = true;
        f.port.problemWhenUnusable = SerialPort::Problem::Lost;
        f.page.TimerChanInfo().fire();
        // Each fire retries the port. The status line explains the wait, and the page still shows
        // the no-information message.
        f.page.TimerChanInfo().fire();
        QCOMPARE(f.message()->text(), NoInfo);
        QCOMPARE(f.statuses.last(),
                 QStringLiteral("  Порт Comm1 недоступен: ожидание подключения"));
        QVERIFY(f.messages.entries.isEmpty()); // no box: the page itself says it
        QVERIFY(f.link.infoChanMode());

        f.port.unusable = false;
        // With the port usable again, the next fire reopens it. The tail of packet 1 must not join
        // the head kept before the loss, so only packet 2 shows.
        f.page.TimerChanInfo().fire();
        f.port.feed(packet.mid(100) + NumberedPacket(2));
        QCOMPARE(f.text("StaticTextVers"), QStringLiteral("2"));
        QCOMPARE(f.crcReports(), 0);
    }

    void reenteringForgetsOldBytes() {
        Fixture f;
        QVERIFY(f.page.Enter());
        const QByteArray packet = NumberedPacket(1);
        f.port.feed(packet.left(90));
        f.link.setInfoChanMode(false);
        // Entering again flushes the port and forgets the 90 kept bytes. The old tail and 60 bytes
        // of packet 2 then hold no complete packet.
        QVERIFY(f.page.Enter());
        // The rest of the old packet after the flush does not complete anything.
        f.port.feed(packet.mid(90) + NumberedPacket(2).left(60));
        QCOMPARE(f.crcReports(), 0);
        QVERIFY(f.text("StaticTextVers").isEmpty());
    }

    void layoutFits() {
        Fixture f;
        // The page is tested at 840 × 530, and its minimum size hint must fit within that size.
        f.page.resize(840, 530);
        f.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.page));
        // A real packet is shown so that the value edits hold texts of typical width.
        f.page.ShowInfoChanPacket(QByteArrayView(WorkedPacket()).sliced(5));
        const QSize min = f.page.minimumSizeHint();
        QVERIFY2(min.width() <= 840 && min.height() <= 530,
                 qPrintable(QStringLiteral("%1 x %2").arg(min.width()).arg(min.height())));
        const QRect pageRect = f.page.rect();
        for (QWidget* w : f.page.findChildren<QWidget*>()) {
            if (!w->isVisible()) continue;
            // Each visible child's rectangle is mapped into page coordinates. It must lie fully
            // inside the page.
            const QRect r(w->mapTo(&f.page, QPoint(0, 0)), w->size());
            QVERIFY2(pageRect.contains(r),
                     qPrintable(w->objectName() + " " + w->metaObject()->className()));
            if (auto* label = qobject_cast<QLabel*>(w)) {
                // Every label must be at least its size hint, so that its text is not cut.
                QVERIFY2(label->width() >= label->sizeHint().width() &&
                             label->height() >= label->sizeHint().height(),
                         qPrintable(label->text()));
            }
        }
        // A value of six digits fits its edit.
        for (QLineEdit* e : f.valueEdits()) {
            // The widest expected value, six digits with a sign, a group comma and three decimals,
            // must fit every value edit.
            const int needed = e->fontMetrics().horizontalAdvance("-999,999.000");
            QVERIFY2(e->width() >= needed, qPrintable(e->objectName()));
        }
    }
};

// QTEST_MAIN supplies main for this file. It creates the application object the widgets need and
// runs every private slot.
QTEST_MAIN(InfoChanPageTest)
#include "test_infochan_page.moc"
