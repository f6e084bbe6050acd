// Not a test: the program's window with "Поиск устройства" open after a scan that found two
// transducers, on the in-memory port, for a look (under xvfb-run, with `import -window root`).
// Stays up for the seconds given as its argument (default 5).
#include "busscan.h"
#include "busscanwindow.h"
#include "fakeserialport.h"
#include "form1.h"
#include "frames.h"
#include "messages.h"
#include "modbuslink.h"

#include <QApplication>
#include <QCheckBox>
#include <QTemporaryDir>
#include <QTimer>

using namespace tarvik;

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    FakeSerialPort port;
    RecordingMessages messages;
    TForm1 form(port, messages, dir.filePath(QStringLiteral("Tarvik.ini")));
    form.show();
    form.ShowBusScan();
    BusScanWindow* w = form.busScanWindow();
    w->move(form.x() + 330, form.y() + 120);
    for (QCheckBox* box : w->findChildren<QCheckBox*>())
        box->setChecked(box->text() == QLatin1String("9600") ||
                        box->text() == QLatin1String("19200"));
    w->ButtonScanStartClick();
    ModbusLink& link = form.link();
    while (w->scan().running()) {
        if (link.awaitingReply()) {
            const int address = quint8(port.lastWritten().at(0));
            if ((address == 3 && port.baudRate() == 19200) ||
                (address == 17 && port.baudRate() == 9600))
                port.feed(Read03Reply(quint8(address), QByteArray::fromHex("0017")));
            else
                link.TimerWaitAnsw().fire();
        }
        QCoreApplication::processEvents();
    }
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5;
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    return QApplication::exec();
}
