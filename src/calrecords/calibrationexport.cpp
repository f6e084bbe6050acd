/*
 * Turns calibration records into text for people: table fields in the regional number format, an
 * HTML protocol with one page-broken block per session, and writers for CSV and PDF files. The PDF
 * path renders CalibrationProtocolHtml through a QTextDocument onto a QPdfWriter. The CSV path
 * shares only the column heads and formats its values with CsvText helpers, so its numbers follow
 * that dialect rather than CalibrationFields. Both writers go through QSaveFile, which replaces
 * the target file only on a successful commit.
 */
#include "calibrationexport.h"

#include "csvtext.h"
#include "decode.h"

#include <QFont>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

namespace tarvik {

namespace {

// Converted to local time, so the table and protocol show the clock of the machine running the
// program, whatever offset the record was stored with.
QString TimeText(const QDateTime& at) {
    return at.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

// Every text put into the protocol passes through here, so a channel or action holding < or &
// shows as text instead of markup.
QString Escaped(const QString& text) {
    return text.toHtmlEscaped();
}

} // namespace

// Eight columns; CalibrationFields returns its values in this order, and the protocol right-aligns
// indexes 3 to 6, the reference, before, after and deviation.
QStringList CalibrationColumns() {
    return {QStringLiteral("Время"),         QStringLiteral("Канал"),    QStringLiteral("Действие"),
            QStringLiteral("Эталон"),        QStringLiteral("До"),       QStringLiteral("После"),
            QStringLiteral("Отклонение, %"), QStringLiteral("Сохранено")};
}

// The 'g' format with precision 7 keeps up to seven significant digits and drops trailing zeros:
// 1234567.8 gives "1234568", and with grouping off it is never split into thousands.
QString CalibrationNumberText(const std::optional<double>& value) {
    if (!value) return {};
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(*value, 'g', 7);
}

// The sign is added by hand: a value whose text already starts with '-' keeps it, a value that
// formats exactly as 0 does stays unsigned, and any other value gets '+'.
QString DeviationText(const std::optional<double>& deviation) {
    if (!deviation) return {};
    const QString text = FormatNumber(*deviation, 2, false);
    return text.startsWith(u'-') || FormatNumber(0, 2, false) == text ? text : u'+' + text;
}

QString CalibrationDeviceText(const CalibrationDevice& device) {
    return QStringLiteral("Прибор %1, логический номер %2")
        .arg(DeviceNumberText(device.number))
        .arg(device.address);
}

// The deviation comes from record.deviation(), derived from the reference and the reading after
// the step; unknown numbers leave empty cells and the stored flag becomes yes or no text.
QStringList CalibrationFields(const CalibrationRecord& record) {
    return {TimeText(record.at),
            record.step.channel,
            record.step.action,
            CalibrationNumberText(record.step.reference),
            CalibrationNumberText(record.step.before),
            CalibrationNumberText(record.step.after),
            DeviationText(record.deviation()),
            record.stored ? QStringLiteral("да") : QStringLiteral("нет")};
}

// Sessions without records are skipped, since the session span below reads their first and last
// record; the first printed session gets no page break, so the document does not begin with a
// blank page.
QString CalibrationProtocolHtml(const QList<CalibrationSession>& sessions) {
    QString html = QStringLiteral("<html><head><style>"
                                  "table { border-collapse: collapse; } "
                                  "th, td { border: 1px solid black; padding: 3px; } "
                                  "th { background-color: #e8e8e8; } "
                                  "</style></head><body>");
    bool first = true;
    for (const CalibrationSession& session : sessions) {
        if (session.records.isEmpty()) continue;
        // Each session on a page of its own.
        html += first ? QStringLiteral("<div>")
                      : QStringLiteral("<div style=\"page-break-before: always\">");
        first = false;
        html += QStringLiteral("<h2>Протокол калибровки</h2>");
        html +=
            QStringLiteral("<p><b>%1</b></p>").arg(Escaped(CalibrationDeviceText(session.device)));
        // The span runs from the first to the last record's time, so it relies on the records
        // being in the order they were made.
        html += QStringLiteral("<p>Сеанс: %1 – %2</p>")
                    .arg(TimeText(session.records.first().at), TimeText(session.records.last().at));
        html += QStringLiteral("<table width=\"100%\" cellspacing=\"0\"><tr>");
        for (const QString& column : CalibrationColumns())
            html += QStringLiteral("<th>%1</th>").arg(Escaped(column));
        html += QStringLiteral("</tr>");
        for (const CalibrationRecord& record : session.records) {
            html += QStringLiteral("<tr>");
            const QStringList fields = CalibrationFields(record);
            for (qsizetype i = 0; i < fields.size(); ++i) {
                // The numbers right-aligned, to be read down a column.
                const bool number = i >= 3 && i <= 6;
                html += QStringLiteral("<td%1>%2</td>")
                            .arg(number ? QStringLiteral(" align=\"right\"") : QString(),
                                 Escaped(fields[i]));
            }
            html += QStringLiteral("</tr>");
        }
        html += QStringLiteral("</table>");
        html += QStringLiteral(
            "<p>Отклонение — показание после шага относительно эталона. «Сохранено»: после шага "
            "прибор подтвердил команду «Сохранить изменения».</p>");
        html += QStringLiteral("<p><br/><br/>Подпись: ____________________</p></div>");
    }
    // An empty list, or one holding only empty sessions, gives a body with no content.
    return html + QStringLiteral("</body></html>");
}

// Each row has eleven fields: device number, logical number and session key, then the eight values
// under CalibrationColumns, in the same order as the header.
bool ExportCalibrationCsv(const QString& path, const QList<CalibrationRecord>& records,
                          QString* error) {
    // The program's CSV dialect: the numbers with a decimal comma and the digits they hold,
    // without the sign and grouping the table shows.
    const auto number = [](const std::optional<double>& value) {
        return value ? CsvText::Number(*value, 7) : QString();
    };
    QStringList head{QStringLiteral("Прибор"), QStringLiteral("Логический номер"),
                     QStringLiteral("Сеанс")};
    head << CalibrationColumns();
    // The byte order mark goes once, before the header line, and the whole text is written as
    // UTF-8.
    QString text = CsvText::ByteOrderMark + CsvText::Line(head);
    for (const CalibrationRecord& record : records) {
        const std::optional<double> deviation = record.deviation();
        // An unknown device number leaves the first field empty; the time uses CsvText::TimeStamp,
        // and the deviation is written with two fixed decimals and no added plus sign.
        text += CsvText::Line(
            {record.device.number ? QString::number(*record.device.number) : QString(),
             QString::number(record.device.address), record.session, CsvText::TimeStamp(record.at),
             record.step.channel, record.step.action, number(record.step.reference),
             number(record.step.before), number(record.step.after),
             deviation ? CsvText::Fixed(*deviation, 2) : QString(),
             record.stored ? QStringLiteral("да") : QStringLiteral("нет")});
    }
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    // A failed open, a short write or a failed commit leaves any existing file at `path` unchanged
    // and reports the file's errorString.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

bool ExportCalibrationPdf(const QString& path, const QList<CalibrationSession>& sessions,
                          QString* error) {
    // Through a temporary file: a protocol that fails half-way leaves an older one whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) *error = file.errorString();
        return false;
    }
    {
        QPdfWriter writer(&file);
        writer.setTitle(QStringLiteral("Протокол калибровки"));
        writer.setCreator(QStringLiteral("Tarvik"));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(QPageLayout::Landscape);
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        writer.setResolution(300);
        QTextDocument document;
        QFont font = document.defaultFont();
        // Ten-point text for the whole protocol; the writer's 300 dpi resolution does not change
        // the point size.
        font.setPointSizeF(10);
        document.setDefaultFont(font);
        document.setHtml(CalibrationProtocolHtml(sessions));
        // The pages are laid out on the writer's page size.
        document.print(&writer);
    }
    if (!file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace tarvik
