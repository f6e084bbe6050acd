// The dispatch of replies by request kind: one handler a kind, the request a reply answers, and
// what the senders say about the frame they were given.
#include "fakeserialport.h"
#include "frames.h"
#include "modbuslink.h"

#include <QRegularExpression>
#include <QTest>

using namespace tarvik;

namespace {

struct Bench {
    FakeSerialPort port;
    RecordingMessages messages;
    ModbusLink link{port, messages};
    QString address = QStringLiteral("1");

    Bench() {
        link.setAddressText([this] { return address; });
    }
};

InquiryRecord Write06(quint16 reg, quint16 value, Request kind) {
    InquiryRecord r;
    r.Address = 1;
    r.StartRegister = reg;
    r.Value16 = value;
    r.Kind = kind;
    return r;
}

} // namespace

class DispatchTest : public QObject {
    Q_OBJECT

private slots:
    // Two pages taking the same replies would both act on them: the second handler is refused
    // and the first keeps its kind, until its owner clears it.
    void secondHandlerIsRefused() {
#ifndef QT_NO_DEBUG
        QSKIP("a debug build stops at the assertion");
#endif
        Bench b;
        QStringList seen;
        QVERIFY(b.link.setHandler(Request::SettingsWrite, [&](const Reply&) { seen << "first"; }));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("kind 19 .*refused"));
        QVERIFY(
            !b.link.setHandler(Request::SettingsWrite, [&](const Reply&) { seen << "second"; }));
        // Another kind is free.
        QVERIFY(b.link.setHandler(Request::EnergyClear, [&](const Reply&) { seen << "energy"; }));

        const InquiryRecord write = Write06(516, 5, Request::SettingsWrite);
        QCOMPARE(b.link.SendInquiryWrite06(write), SendOutcome::Sent);
        b.port.feed(b.port.lastWritten());
        QCOMPARE(seen, QStringList{"first"});

        b.link.clearHandler(Request::SettingsWrite);
        QVERIFY(b.link.setHandler(Request::SettingsWrite, [&](const Reply&) { seen << "third"; }));
        QCOMPARE(b.link.SendInquiryWrite06(write), SendOutcome::Sent);
        b.port.feed(b.port.lastWritten());
        QCOMPARE(seen, (QStringList{"first", "third"}));
    }

    // The handler sees the request its reply answers as it was sent: neither the caller's
    // record changed afterwards nor a request sent while the reply was on its way.
    void replyCarriesItsRequest() {
        Bench b;
        QList<InquiryRecord> answered;
        b.link.setHandler(Request::PulseModeWrite, [&](const Reply& r) { answered << r.request; });
        InquiryRecord write = Write06(0x0218, 3, Request::PulseModeWrite);
        QCOMPARE(b.link.SendInquiryWrite06(write), SendOutcome::Sent);
        const QByteArray echo = b.port.lastWritten();
        write.StartRegister = 0x021A; // the caller's record is its own
        write.Value16 = 0;
        b.port.feed(echo);
        QCOMPARE(answered.size(), 1);
        QCOMPARE(answered[0].StartRegister, quint16(0x0218));
        QCOMPARE(answered[0].Value16, quint16(3));
        QCOMPARE(answered[0].Kind, Request::PulseModeWrite);

        // The values of a block write are the caller's and may be gone by the reply.
        const quint16 words[2] = {1, 2};
        InquiryRecord block;
        block.StartRegister = 0x0900;
        block.RegisterCount = 2;
        block.Words = words;
        block.Kind = Request::ClockWrite;
        QVERIFY(
            b.link.setHandler(Request::ClockWrite, [&](const Reply& r) { answered << r.request; }));
        QCOMPARE(b.link.SendInquiryWrite16(block), SendOutcome::Sent);
        b.port.feed(WithCrc(Hex("01 10 09 00 00 02")));
        QCOMPARE(answered.size(), 2);
        QCOMPARE(answered[1].StartRegister, quint16(0x0900));
        QVERIFY(!answered[1].Words);
    }

    // Whether a frame left, or why not: nothing is written when it did not.
    void sendOutcome_data() {
        QTest::addColumn<int>("sender");
        QTest::addColumn<bool>("unusable");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("outcome");
        // 0 read to the record's address, 1 read to the logical number, 2 write 06,
        // 3 float write, 4 block write, 5 file read, 6 frame of its own.
        const QString One = QStringLiteral("1"), Bad = QStringLiteral("x");
        for (int sender = 0; sender <= 6; ++sender) {
            const QByteArray name = QByteArray::number(sender);
            QTest::newRow((name + " sent").constData())
                << sender << false << One << int(SendOutcome::Sent);
            QTest::newRow((name + " port").constData())
                << sender << true << One << int(SendOutcome::PortNotReady);
        }
        // Only the senders that take the logical number look at it.
        QTest::newRow("read 03, bad address") << 1 << false << Bad << int(SendOutcome::BadAddress);
        QTest::newRow("float, bad address") << 3 << false << Bad << int(SendOutcome::BadAddress);
        QTest::newRow("block, bad address") << 4 << false << Bad << int(SendOutcome::BadAddress);
        QTest::newRow("file, bad address") << 5 << false << Bad << int(SendOutcome::BadAddress);
        QTest::newRow("record's address") << 0 << false << Bad << int(SendOutcome::Sent);
    }
    void sendOutcome() {
        QFETCH(int, sender);
        QFETCH(bool, unusable);
        QFETCH(QString, address);
        QFETCH(int, outcome);
        Bench b;
        b.port.unusable = unusable;
        b.address = address;
        const quint16 words[1] = {7};
        InquiryRecord r = Read03Inquiry(1, 512, 1, Request::DevicePresence);
        r.Words = words;
        r.RecordCount = 1;
        const QByteArray raw = Hex("03 00 F0");
        SendOutcome got = SendOutcome::Sent;
        switch (sender) {
        case 0:
            got = b.link.SendInquiry(r);
            break;
        case 1:
            got = b.link.SendInquiryRead03(r);
            break;
        case 2:
            got = b.link.SendInquiryWrite06(r);
            break;
        case 3:
            got = b.link.SendInquiryWrite16Long(r);
            break;
        case 4:
            got = b.link.SendInquiryWrite16(r);
            break;
        case 5:
            got = b.link.SendInquiryRead20(r);
            break;
        default:
            got = b.link.SendRawFrame(raw, 65);
            break;
        }
        QCOMPARE(int(got), outcome);
        QCOMPARE(b.port.written.isEmpty(), outcome != int(SendOutcome::Sent));
        QCOMPARE(b.link.awaitingReply(), outcome == int(SendOutcome::Sent));
    }
};

QObject* MakeDispatchTest() {
    return new DispatchTest;
}

#include "test_dispatch.moc"
