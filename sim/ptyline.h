// One pseudo-terminal of the virtual transducer: the device's end of a serial line.
#pragma once

#include "line.h"

#include <QSocketNotifier>

namespace tarvik::sim {

class PtyLine : public Line {
    Q_OBJECT
public:
    explicit PtyLine(int baud, QObject* parent = nullptr);
    ~PtyLine() override;

    // Opens the terminal pair in raw mode. The slave end, which a master program opens by
    // path, is kept open here too, so the line survives masters that come and go.
    bool open(QString* error);
    QString path() const override { return path_; }
    // The speed the master has set on its end of the terminal, in baud; 0 when not a standard
    // rate. A pseudo-terminal carries the bytes at any speed, but keeps the setting.
    int masterSpeed() const override;

    // Makes `linkPath` a symlink to the terminal (replacing an older symlink there, never a
    // file); the symlink is removed again when the line is destroyed.
    bool makeLink(const QString& linkPath, QString* error);

    // Bytes sent that no program has read yet. A stream nobody listens to would pile up in
    // the terminal; dropUnread() throws them away, as a real line would have lost them.
    int unreadBytes() const;
    void dropUnread();

protected:
    qint64 writeSome(const char* data, qint64 size) override;

private:
    void readMaster();

    int master_ = -1;
    int slave_ = -1;
    QString path_;
    QString link_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace tarvik::sim
