// The profile readings on the in-memory port: the function 20 requests in their order, the
// rows and their time labels, the charts, the pauses (timers, fired by the test), the stop
// button, the end of the 30-minute reading at the clearing in summer and in standard time, and
// the end of a reading that loses a reply.
#include "energybench.h"
#include "profilechart.h"
#include "profilegrid.h"

#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QValueAxis>

using namespace tarvik;

namespace {

const QString NoInfoText = QStringLiteral("нет информ.");

QByteArray Read20Frame(quint16 file, quint16 record, quint16 count) {
    return WithCrc(Hex("01 14 0C") + Words({file, record, quint16(count * 8)}));
}

// Record k of a reading: A+ = k, so every row tells which record it holds.
QByteArray Record(int k, quint16 note = 0x0305) {
    return ProfileRecordBytes(float(k), 0.5f, 2.25f, 0, note);
}

QByteArray Batch(int first, int count) {
    QList<QByteArray> records;
    for (int k = first; k < first + count; ++k)
        records << Record(k);
    return Read20Reply(records);
}

QByteArray ClearTimeReply(const QDateTime& t) {
    const QDate d = t.date();
    const QTime h = t.time();
    return Read03Reply(1, Words({quint16(h.second()), quint16(h.minute()), quint16(h.hour()),
                                 quint16(d.day()), quint16(d.month()), quint16(d.year()), 0}));
}

struct Reading : EnergyBench {
    ProfileGrid* grid(Profile p) const { return page->grid(p); }
    QPushButton* stop() const { return get<QPushButton>("sBitBtnStopReadEn"); }
    void start(Profile p) {
        get<QTabWidget>("sPageControlEn")->setCurrentIndex(p == Profile::ThreeMinute ? 0 : 1);
        get<QPushButton>("sBitBtn4")->click();
    }
    // The pause before the next request passes.
    void pause(int expectedMs) {
        QVERIFY(page->ProfilePause().enabled());
        QCOMPARE(page->ProfilePause().interval(), expectedMs);
        page->ProfilePause().fire();
    }
    // The value in column A+ of every row after the header, as the record numbers they show.
    QStringList firstValues(Profile p) const {
        QStringList out;
        for (int row = 1; row < grid(p)->RowCount(); ++row)
            out << grid(p)->Cell(2, row);
        return out;
    }
};

QStringList Numbers(int from, int to) {
    QStringList out;
    for (int k = from; k <= to; ++k)
        out << QStringLiteral("%1.000").arg(k);
    return out;
}

} // namespace

class ProfileReadingTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // At 10:07:40: records 0..9, a pause of 500 ms, records 10..19; row 1 is 10:06:00, row 20
    // is 09:09:00, and the table ends with 21 rows.
    void threeMinuteReading() {
        Reading b;
        b.start(Profile::ThreeMinute);
        QCOMPARE(b.port.written, QList<QByteArray>{Read20Frame(0, 0, 10)});
        QCOMPARE(b.last(), Hex("01 14 0C 00 00 00 00 00 50") + b.last().right(2));
        QCOMPARE(b.link.expectedReplyLength(), quint16(187));
        QCOMPARE(b.link.inquiryKind(), Request::Profile3Batch);
        QVERIFY(b.stop()->isEnabled());
        QVERIFY(b.page->profileReading());

        b.port.feed(Batch(0, 10));
        QCOMPARE(b.grid(Profile::ThreeMinute)->RowCount(), 12);
        QCOMPARE(b.port.written.size(), 1); // not before the pause
        b.pause(500);
        QCOMPARE(b.last(), Read20Frame(0, 10, 10));
        b.port.feed(Batch(10, 10));

        ProfileGrid* g = b.grid(Profile::ThreeMinute);
        QCOMPARE(g->RowCount(), 21);
        QCOMPARE(b.firstValues(Profile::ThreeMinute), Numbers(0, 19));
        QCOMPARE(g->Cell(0, 1), "05.10");
        QCOMPARE(g->Cell(1, 1), "10:06:00");
        QCOMPARE(g->Cell(1, 2), "10:03:00");
        QCOMPARE(g->Cell(1, 20), "09:09:00");
        QCOMPARE(g->Cell(3, 7), "0.500");
        QCOMPARE(g->Cell(4, 7), "2.250");
        QCOMPARE(g->Cell(6, 7), "id:05 сезон:лето");
        QCOMPARE(b.get<QLabel>("sLabelTimeReadEn")->text(), "09:09:00");
        QCOMPARE(b.get<QLabel>("sLabelDataReadEn")->text(), "05.10.2016");
        QVERIFY(!b.stop()->isEnabled());
        QVERIFY(!b.page->profileReading());
        QVERIFY(!b.page->ProfilePause().enabled());
        QCOMPARE(b.port.written.size(), 2);
        QVERIFY(b.messages.entries.isEmpty());

        // The chart has every interval, newest first, at the times the table shows.
        ProfileChart* chart = b.page->chart(Profile::ThreeMinute);
        for (int k = 0; k < 4; ++k)
            QCOMPARE(chart->series(k)->count(), 20);
        const QPointF newest = chart->series(0)->at(0);
        QCOMPARE(QDateTime::fromMSecsSinceEpoch(qint64(newest.x())).time(), QTime(10, 6));
        QCOMPARE(newest.y(), 0.0);
        QCOMPARE(chart->series(0)->at(19).y(), 19.0);
        QCOMPARE(chart->series(2)->name(), "Р +");
        QCOMPARE(chart->toolTipAt(0, QPointF(newest.x() + 1000, 7)), "А +\n05.10 10:06:00\n0.000");
        QVERIFY(chart->valueAxis()->max() >= 19);

        // A new reading starts on an empty table and chart.
        b.start(Profile::ThreeMinute);
        QCOMPARE(g->RowCount(), 2);
        QVERIFY(g->Cell(2, 1).isEmpty());
        QCOMPARE(chart->series(0)->count(), 0);
    }

    // Values without information show "нет информ." and leave a gap in their line only.
    void markerValues() {
        Reading b;
        b.start(Profile::ThreeMinute);
        const QByteArray marker = Hex("FF FF FF FF");
        QList<QByteArray> records(10, Record(1));
        records[0] = marker + FloatBytes(1) + marker + FloatBytes(2) + Words({0x00FF});
        b.port.feed(Read20Reply(records));
        ProfileGrid* g = b.grid(Profile::ThreeMinute);
        QCOMPARE(g->Cell(2, 1), NoInfoText);
        QCOMPARE(g->Cell(3, 1), "1.000");
        QCOMPARE(g->Cell(4, 1), NoInfoText);
        QCOMPARE(g->Cell(5, 1), "2.000");
        QCOMPARE(g->Cell(6, 1), "отключен");
        QCOMPARE(g->Cell(2, 2), "1.000"); // the marker does not stick to the next record
        ProfileChart* chart = b.page->chart(Profile::ThreeMinute);
        QCOMPARE(chart->series(0)->count(), 9);
        QCOMPARE(chart->series(1)->count(), 10);
    }

    // Stopped during the first batch: the batch is shown, no second one is asked.
    void threeMinuteStop() {
        Reading b;
        b.start(Profile::ThreeMinute);
        b.stop()->click();
        b.port.feed(Batch(0, 10));
        QCOMPARE(b.grid(Profile::ThreeMinute)->RowCount(), 11);
        QVERIFY(!b.stop()->isEnabled());
        QVERIFY(!b.page->ProfilePause().enabled());
        QCOMPARE(b.port.written.size(), 1);
    }

    // The clearing exactly two hours before the start of the present interval: in summer time
    // intervals 0..5 are read, in standard time 0..3; each record is asked once, row k + 1
    // holds record k.
    void thirtyMinuteEndRule_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("lastRecord");
        QTest::newRow("summer time") << QDateTime(QDate(2016, 7, 5), QTime(10, 7, 40)) << 5;
        QTest::newRow("standard time") << QDateTime(QDate(2016, 1, 5), QTime(10, 7, 40)) << 3;
    }
    void thirtyMinuteEndRule() {
        QFETCH(QDateTime, now);
        QFETCH(int, lastRecord);
        Reading b;
        b.now = now;
        b.start(Profile::ThirtyMinute);
        QCOMPARE(b.port.written, QList<QByteArray>{WithCrc(Hex("01 03 09 0E 00 07"))});
        QCOMPARE(b.link.inquiryKind(), Request::Profile30Start);
        b.port.feed(ClearTimeReply(QDateTime(now.date(), QTime(8, 0))));
        QCOMPARE(b.get<QLabel>("sLabelClrEnergyTime")->text(),
                 now.toString("dd.MM.yyyy") + "  08:00:00");
        b.pause(500);

        QList<QByteArray> expected{WithCrc(Hex("01 03 09 0E 00 07"))};
        for (int k = 0; b.page->profileReading(); ++k) {
            QVERIFY2(k <= lastRecord, "the reading does not stop");
            expected << Read20Frame(0x0A, quint16(k), 1);
            QCOMPARE(b.port.written, expected);
            QCOMPARE(b.link.expectedReplyLength(), quint16(25));
            QCOMPARE(b.link.inquiryKind(), Request::Profile30Record);
            b.port.feed(Read20Reply({Record(k, 0x0205)}));
            if (b.page->profileReading()) b.pause(100);
        }
        ProfileGrid* g = b.grid(Profile::ThirtyMinute);
        QCOMPARE(g->RowCount(), lastRecord + 2);
        QCOMPARE(b.firstValues(Profile::ThirtyMinute), Numbers(0, lastRecord));
        QCOMPARE(g->Cell(1, 1), "10:00:00");
        QCOMPARE(g->Cell(1, lastRecord + 1),
                 QTime(10, 0).addSecs(-1800 * lastRecord).toString("hh:mm:ss"));
        QCOMPARE(g->Cell(6, 1), " сезон:зима");
        QVERIFY(!b.stop()->isEnabled());
        QCOMPARE(b.page->chart(Profile::ThirtyMinute)->series(0)->count(), lastRecord + 1);
    }

    // The stop button ends a 30-minute reading with the next reply, which is not shown.
    void thirtyMinuteStop() {
        Reading b;
        b.start(Profile::ThirtyMinute);
        b.port.feed(ClearTimeReply(b.now.addDays(-30)));
        b.pause(500);
        b.port.feed(Read20Reply({Record(0)}));
        b.pause(100);
        b.port.feed(Read20Reply({Record(1)}));
        b.pause(100);
        QVERIFY(b.stop()->isEnabled());
        b.stop()->click();
        b.port.feed(Read20Reply({Record(2)}));
        QCOMPARE(b.firstValues(Profile::ThirtyMinute), Numbers(0, 1));
        QVERIFY(!b.stop()->isEnabled());
        QVERIFY(!b.page->ProfilePause().enabled());
        QCOMPARE(b.port.written.size(), 4);
    }

    // A device date that is no date sets no lower bound: the reading runs until it is stopped.
    void thirtyMinuteWithoutClearingDate() {
        Reading b;
        b.start(Profile::ThirtyMinute);
        b.port.feed(Read03Reply(1, Words({0, 0, 0, 0, 0, 0, 0})));
        QVERIFY(!b.page->EnergyClearTime);
        b.pause(500);
        for (int k = 0; k < 60; ++k) {
            b.port.feed(Read20Reply({Record(k)}));
            b.pause(100);
        }
        QVERIFY(b.page->profileReading());
        b.stop()->click();
        b.port.feed(Read20Reply({Record(60)}));
        QCOMPARE(b.grid(Profile::ThirtyMinute)->RowCount(), 61);
        QVERIFY(!b.page->profileReading());
    }

    // A reply lost, damaged or refused ends the reading as a stop would: the rows read so far
    // stay, the empty last row goes, the stop button is disabled, nothing more is asked, and
    // only the link reports the failure.
    void failureEndsTheReading_data() {
        QTest::addColumn<int>("profile");
        QTest::addColumn<int>("failure");
        QTest::addColumn<QStringList>("messages");
        const QStringList none;
        const QStringList refused{"Адрес данных указанный в запросе недоступен"};
        for (int p : {int(Profile::ThreeMinute), int(Profile::ThirtyMinute)}) {
            const char* name = p == int(Profile::ThreeMinute) ? "3 min" : "30 min";
            QTest::addRow("%s, no reply", name) << p << 0 << none;
            QTest::addRow("%s, damaged reply", name) << p << 1 << none;
            QTest::addRow("%s, exception", name) << p << 2 << refused;
            QTest::addRow("%s, port gone", name)
                << p << 3
                << QStringList{"Ошибка при чтении номера порта: COM 1 (/dev/fake1) — устройство не "
                               "найдено"};
        }
    }
    void failureEndsTheReading() {
        QFETCH(int, profile);
        QFETCH(int, failure);
        QFETCH(QStringList, messages);
        const Profile p = Profile(profile);
        Reading b;
        b.start(p);
        int shown = 0;
        if (p == Profile::ThreeMinute) {
            b.port.feed(Batch(0, 10));
            shown = 10;
        } else {
            b.port.feed(ClearTimeReply(b.now.addDays(-1)));
            b.pause(500);
            b.port.feed(Read20Reply({Record(0)}));
            b.pause(100);
            b.port.feed(Read20Reply({Record(1)}));
            shown = 2;
        }
        // The next request goes out, and fails.
        if (failure == 3) b.port.unusable = true;
        b.page->ProfilePause().fire();
        const int sent = int(b.port.written.size());
        if (failure == 0) b.link.TimerWaitAnsw().fire();
        if (failure == 1) {
            QByteArray damaged = Batch(10, 10);
            damaged[6] = char(damaged[6] ^ 0x40);
            b.port.feed(p == Profile::ThreeMinute ? damaged : damaged.left(25));
            QVERIFY(b.page->profileReading()); // still waiting for the time-out
            b.link.TimerWaitAnsw().fire();
        }
        if (failure == 2) b.port.feed(WithCrc(Hex("01 94 02")));

        QVERIFY(!b.page->profileReading());
        QVERIFY(!b.stop()->isEnabled());
        QCOMPARE(b.grid(p)->RowCount(), shown + 1);
        QCOMPARE(b.firstValues(p), Numbers(0, shown - 1));
        QCOMPARE(b.messages.texts(), messages);
        // Nothing more is asked, whatever ticks.
        b.page->ProfilePause().fire();
        QCOMPARE(int(b.port.written.size()), sent);
        QVERIFY(!b.page->ProfilePause().enabled());
    }

    // Another page's request still outstanding when the pause ends: the next profile request
    // waits for it instead of replacing it.
    void pauseWaitsForAnotherRequest() {
        Reading b;
        b.start(Profile::ThreeMinute);
        b.port.feed(Batch(0, 10));
        b.get<QPushButton>("sBitBtnReadEnergy")->click();
        QCOMPARE(b.link.inquiryKind(), Request::EnergyRead);
        b.page->ProfilePause().fire();
        QCOMPARE(b.port.written.size(), 2);
        QVERIFY(b.page->ProfilePause().enabled());
        b.port.feed(Read03Reply(1, QByteArray(16, '\0')));
        b.page->ProfilePause().fire();
        QCOMPARE(b.last(), Read20Frame(0, 10, 10));
        // A failure of the other page's request would not have ended the reading either.
        QVERIFY(b.page->profileReading());
    }

    // A reading started again during a pause: the old reading's next request never goes out.
    void restartDuringPause() {
        Reading b;
        b.start(Profile::ThreeMinute);
        b.port.feed(Batch(0, 10));
        QVERIFY(b.page->ProfilePause().enabled());
        b.start(Profile::ThreeMinute);
        QVERIFY(!b.page->ProfilePause().enabled());
        QCOMPARE(b.last(), Read20Frame(0, 0, 10));
        QCOMPARE(b.grid(Profile::ThreeMinute)->RowCount(), 2);

        // The other profile started during a pause: the first table keeps its rows, without
        // the empty one.
        b.port.feed(Batch(0, 10));
        b.start(Profile::ThirtyMinute);
        QCOMPARE(b.grid(Profile::ThreeMinute)->RowCount(), 11);
        QVERIFY(b.stop()->isEnabled());
        QCOMPARE(b.last(), WithCrc(Hex("01 03 09 0E 00 07")));
    }
};

QObject* MakeProfileReadingTest() {
    return new ProfileReadingTest;
}

#include "test_profilereading.moc"
