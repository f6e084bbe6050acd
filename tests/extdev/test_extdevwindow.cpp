// The external-devices page inside the main window: what bringing it to the front does.
#include "appfixture.h"
#include "extdevpage.h"
#include "frames.h"
#include "indicatorbench.h"

#include <QLabel>
#include <QTest>

using namespace tarvik;

class ExtDevWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QLocale::setDefault(QLocale::c()); }

    // Each time the page comes to the front, the lines get the defaults of their quantities and
    // the port runs at 9600 baud without parity.
    void enteringResetsTheLines() {
        AppFixture f;
        f.writeIni("[Соединение]\nПорт = 1\nСкорость = 19200\nПаритет = 2\n");
        TForm1& form = f.start();
        IndicatorPage& ind = *form.extDevPage()->indicator();
        auto setpoints = [&] {
            QStringList out;
            for (const auto& r : ind.IndicatorRows)
                out << r.upper->text() << r.lower->text();
            return out;
        };
        QCOMPARE(setpoints(), QStringList(6, QString()));
        f.choosePage(TForm1::PageExtDev);
        QCOMPARE(f.port.baudRate(), 9600);
        QCOMPARE(f.port.parity(), SerialPort::Parity::None);
        const QStringList defaults{"130", "0", "120", "0", "120", "-120"};
        QCOMPARE(setpoints(), defaults);
        ind.IndicatorRows[1].upper->setText("99");
        f.choosePage(TForm1::PageMeasure);
        f.choosePage(TForm1::PageExtDev);
        QCOMPARE(setpoints(), defaults);
        QCOMPARE(f.messages.texts(), QStringList());
    }

    // The indicator's frames carry no logical number: the page has none of its own, and the
    // energy page's Edit12 stays the only one by that name.
    void noLogicalNumberOnThePage() {
        AppFixture f;
        TForm1& form = f.start();
        QCOMPARE(form.findChildren<QLineEdit*>("Edit12").size(), 1);
        QVERIFY(!form.extDevPage()->isAncestorOf(form.linkControls(TForm1::PageEnergy).address));
        form.linkControls(TForm1::PageSettings).address->setText("7");
        f.choosePage(TForm1::PageExtDev);
        form.extDevPage()->BitBtnRead->click();
        QCOMPARE(f.port.lastWritten(), Hex("03 00 F0 81 84"));
    }

    // A reply reaches the page once, through the window's reception.
    void replyThroughTheWindow() {
        AppFixture f;
        TForm1& form = f.start();
        f.choosePage(TForm1::PageExtDev);
        IndicatorPage& ind = *form.extDevPage()->indicator();
        form.extDevPage()->BitBtnRead->click();
        IndicatorSettings s;
        s.lines = {{{5, 110, 5}, {6, 100, 0}, {25, 90, 0}}};
        f.port.feed(IndicatorBench::ReadReply(s));
        QCOMPARE(ind.IndicatorRows[2].param->currentText(), "Частота  F");
        QCOMPARE(ind.IndicatorRows[0].upper->text(), "110");
        QCOMPARE(form.link().crcErrorCount(), quint16(0));
        QCOMPARE(form.messagePanel()->text(), "  Операция завершена успешно");
        QVERIFY(form.extDevPage()->BitBtnSave->isEnabled());
        QCOMPARE(f.messages.texts(), QStringList());
    }
};

QObject* MakeExtDevWindowTest() {
    return new ExtDevWindowTest;
}

#include "test_extdevwindow.moc"
