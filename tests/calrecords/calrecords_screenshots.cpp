// Not a test: the window "Протокол калибровки" over a log of two sessions, saved as a PNG, and
// the PDF protocol exported from it, for a look at both.
// Usage: calrecords_screenshots DIR (writes DIR/calibration-records.png and
// DIR/calibration-record.pdf).
#include "calibrationexport.h"
#include "calibrationlog.h"
#include "calibrationrecordswindow.h"
#include "messages.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

using namespace tarvik;

namespace {

// Builds one log entry for a calibration step of session `session`, always on the same device,
// passing reference, before and after into the step unchanged, empty ones included.
CalibrationRecord Step(const QDateTime& at, const QString& session, const QString& channel,
                       const QString& action, std::optional<double> reference,
                       std::optional<double> before, std::optional<double> after) {
    CalibrationRecord r;
    r.at = at;
    r.session = session;
    r.device = {4205117, 1};
    r.step = {channel, action, reference, before, after};
    return r;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Setting the default locale makes every part that formats with it show numbers and times the
    // Russian way.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // Output goes to the directory given as the first argument, else to the current directory; it
    // is not created here.
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    // The log lives in a temporary directory that is removed when main returns, so only the PNG
    // and the PDF remain.
    QTemporaryDir dir;
    const CalibrationLog log(dir.path());
    const QDateTime t0(QDate(2026, 12, 14), QTime(9, 12, 5));
    // The two sessions start 900 s apart, each made from its own start time.
    const QString s1 = NewCalibrationSession(t0), s2 = NewCalibrationSession(t0.addSecs(900));
    const QString nominal = QStringLiteral("номинал");
    // Session one has seven steps over 95 s; session two has two, the first with no reference,
    // before or after value.
    const QList<CalibrationRecord> steps{
        Step(t0, s1, "Ua, В", nominal, 57.73502, 57.612, 57.735),
        Step(t0.addSecs(14), s1, "Ub, В", nominal, 57.73502, 57.801, 57.7342),
        Step(t0.addSecs(31), s1, "Uc, В", QStringLiteral("введённое значение"), 57.5, 57.694,
             57.5011),
        Step(t0.addSecs(52), s1, "Ia, А", nominal, 5, 4.9893, 5.0004),
        Step(t0.addSecs(66), s1, "Ib, А", nominal, 5, 5.0121, 4.9998),
        Step(t0.addSecs(80), s1, "Ic, А", nominal, 5, 4.9962, 5.0001),
        Step(t0.addSecs(95), s1, "Pa, Вт", QStringLiteral("подстройка вверх, крупный шаг"), {},
             286.21, 287.35),
        Step(t0.addSecs(900), s2, "Токовый выход 1 (средний предел), мА",
             QStringLiteral("подстройка вверх × 10"), {}, {}, {}),
        Step(t0.addSecs(930), s2, "Токовый выход 1 (верхний предел), мА",
             QStringLiteral("измеренное значение"), 20.006, {}, {}),
    };
    for (const CalibrationRecord& r : steps)
        log.appendStep(r);
    // Each session is marked stored after its last step: s1 at 120 s, s2 at 960 s.
    log.appendStored({4205117, 1}, s1, t0.addSecs(120));
    log.appendStored({4205117, 1}, s2, t0.addSecs(960));

    RecordingMessages messages;
    CalibrationRecordsWindow window(log, messages);
    window.resize(1150, 420);
    window.show();
    // One pass of events lets the shown window lay itself out before grab() draws it into the
    // image.
    QApplication::processEvents();
    window.grab().save(out.filePath(QStringLiteral("calibration-records.png")));
    window.exportPdf(out.filePath(QStringLiteral("calibration-record.pdf")));
    // Exits with 1 if any message was recorded while showing or exporting, so a failure is seen
    // without opening the files.
    return messages.entries.isEmpty() ? 0 : 1;
}
