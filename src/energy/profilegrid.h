// A load-profile table ("Дата", "Время", "А +", "А -", "Р +", "Р -", "Примечание"). Rows are
// counted as the program counts them: row 0 is the header (drawn bold, raised, its text split
// into two lines at the first space when it does not fit its column), rows from 1 hold the
// intervals. The header stays in view while the rows scroll.
#pragma once

#include <QFontMetrics>
#include <QStringList>
#include <QTableWidget>

namespace tarvik {

class ProfileGrid : public QTableWidget {
    Q_OBJECT
public:
    static constexpr int ColumnCount = 7;
    static constexpr int DefaultRowHeight = 20;
    // The header row is 5/3 of a row high, room for two lines.
    static constexpr int HeaderHeight = DefaultRowHeight * 5 / 3;
    static constexpr int DateWidth = 50;
    static constexpr int TimeWidth = 70;

    // defaultColumnWidth: the width of the four value columns.
    ProfileGrid(int defaultColumnWidth, QWidget* parent = nullptr);

    // The row count with the header: 2 at start (header and one empty row).
    int RowCount() const { return rowCount() + 1; }
    void SetRowCount(int rows);
    // Row 0 is the header text.
    QString Cell(int column, int row) const;
    void SetCell(int column, int row, const QString& text);
    void ClearRow(int row);
    int defaultColumnWidth() const { return defaultColumnWidth_; }

    // The header text as drawn: one line, or two (split at the first space) when the text is
    // at least as wide as its column.
    static QStringList HeaderLines(const QString& text, const QFontMetrics& metrics, int width);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // "Примечание" takes what the other columns leave.
    void fitNoteColumn();

    int defaultColumnWidth_;
};

} // namespace tarvik
