/*
 * Builds the load-profile table on QTableWidget, with ProfileHeader drawing the header and
 * ProfileCells drawing the cells. Program row r lives in table row r - 1, because row 0 is the
 * header. RowCount adds one for the header, and SetCell grows the table when a row past the end is
 * written. On every resize, the note column takes the width that the date, time and four value
 * columns leave.
 */
#include "profilegrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace tarvik {

namespace {

const char* const Headers[ProfileGrid::ColumnCount] = {
    "Дата", "Время", "А +", "А -", "Р +", "Р -", "Примечание", // А and Р are Cyrillic
};

// The header row: bold, filled, a raised one-pixel frame, centred in one or two lines.
class ProfileHeader : public QHeaderView {
public:
    explicit ProfileHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
        setSectionsClickable(false);
        setHighlightSections(false);
        setFixedHeight(ProfileGrid::HeaderHeight);
    }

protected:
    // Draws a raised frame: light lines on the top and left, dark lines on the bottom and right.
    // The frame sits on a rect shrunk by one pixel, so the right and bottom lines fall inside the
    // section.
    void paintSection(QPainter* p, const QRect& rect, int logicalIndex) const override {
        if (!rect.isValid()) return;
        p->save();
        const QPalette& pal = palette();
        p->fillRect(rect, pal.button());
        const QRect r = rect.adjusted(0, 0, -1, -1);
        p->setPen(pal.color(QPalette::Light));
        p->drawLine(r.topLeft(), r.topRight());
        p->drawLine(r.topLeft(), r.bottomLeft());
        p->setPen(pal.color(QPalette::Dark));
        p->drawLine(r.bottomLeft(), r.bottomRight());
        p->drawLine(r.topRight(), r.bottomRight());

        QFont bold = font();
        bold.setBold(true);
        p->setFont(bold);
        p->setPen(pal.color(QPalette::ButtonText));
        const QString text = model()->headerData(logicalIndex, Qt::Horizontal).toString();
        // The split is measured with the bold metrics, the same font the text is drawn in.
        const QStringList lines = ProfileGrid::HeaderLines(text, QFontMetrics(bold), rect.width());
        if (lines.size() == 1) {
            p->drawText(rect, Qt::AlignCenter, text);
        } else {
            QRect upper = rect;
            // With the 33-pixel header (20 * 5 / 3), the upper half gets 16 pixels and the lower
            // half the remaining 17.
            upper.setHeight(rect.height() / 2);
            QRect lower = rect;
            lower.setTop(upper.bottom() + 1);
            p->drawText(upper, Qt::AlignCenter, lines[0]);
            p->drawText(lower, Qt::AlignCenter, lines[1]);
        }
        p->restore();
    }
};

// The date and time columns start 10 pixels from the left edge; the values and the note are
// centred; everything is centred vertically.
class ProfileCells : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The style draws the background, selection and focus with the text emptied. The text is then
    // drawn here with this column's own alignment.
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // Without this, the style would draw the text a second time at its default place.
        opt.text.clear();
        const QWidget* w = opt.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);

        p->save();
        const bool selected = opt.state & QStyle::State_Selected;
        p->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        p->setFont(opt.font);
        QRect r = opt.rect;
        Qt::Alignment align = Qt::AlignVCenter;
        // Columns 0 and 1 are "Дата" and "Время".
        if (index.column() < 2) {
            r.setLeft(r.left() + 10);
            align |= Qt::AlignLeft;
        } else {
            align |= Qt::AlignHCenter;
        }
        p->drawText(r, int(align), text);
        p->restore();
    }
};

} // namespace

ProfileGrid::ProfileGrid(int defaultColumnWidth, QWidget* parent)
    : QTableWidget(parent), defaultColumnWidth_(defaultColumnWidth) {
    setColumnCount(ColumnCount);
    setHorizontalHeader(new ProfileHeader(this));
    QStringList labels;
    for (const char* h : Headers)
        labels << QString::fromUtf8(h);
    setHorizontalHeaderLabels(labels);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(DefaultRowHeight);
    horizontalHeader()->setDefaultSectionSize(defaultColumnWidth);
    horizontalHeader()->setMinimumSectionSize(8);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setColumnWidth(0, DateWidth);
    setColumnWidth(1, TimeWidth);
    setItemDelegate(new ProfileCells(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    // The scroll bar always takes its place, so the note column keeps its width as rows come.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // This leaves one table row: the header plus one empty row.
    SetRowCount(2);
}

void ProfileGrid::SetRowCount(int rows) {
    // The count includes the header, so the table gets one row fewer. Any count below 1 gives no
    // table rows; for example, SetRowCount(0) gives 0.
    setRowCount(std::max(rows, 1) - 1);
}

QString ProfileGrid::Cell(int column, int row) const {
    // A cell that was never set reads as an empty string.
    if (row == 0) return model()->headerData(column, Qt::Horizontal).toString();
    const QTableWidgetItem* it = item(row - 1, column);
    return it ? it->text() : QString();
}

void ProfileGrid::SetCell(int column, int row, const QString& text) {
    // The header row can't be written.
    if (row < 1) return;
    // For example, writing row 5 while RowCount is 2 makes RowCount 6, which is table rows 0 to 4.
    if (row >= RowCount()) SetRowCount(row + 1);
    if (QTableWidgetItem* it = item(row - 1, column))
        it->setText(text);
    else
        setItem(row - 1, column, new QTableWidgetItem(text));
}

void ProfileGrid::ClearRow(int row) {
    // takeItem hands the item back, so it is deleted here. Row 0 and rows past the end are left
    // alone.
    for (int c = 0; c < ColumnCount; ++c)
        if (row >= 1 && row < RowCount()) delete takeItem(row - 1, c);
}

QStringList ProfileGrid::HeaderLines(const QString& text, const QFontMetrics& metrics, int width) {
    // A text fits only when strictly narrower than its column. A text with no space stays on one
    // line even when it is too wide.
    if (metrics.horizontalAdvance(text) < width) return {text};
    const qsizetype space = text.indexOf(' ');
    if (space < 0) return {text};
    return {text.left(space), text.mid(space + 1)};
}

void ProfileGrid::resizeEvent(QResizeEvent* event) {
    QTableWidget::resizeEvent(event);
    fitNoteColumn();
}

void ProfileGrid::fitNoteColumn() {
    // For example, a 600-pixel viewport with 80-pixel value columns leaves 600 - 50 - 70 - 320 =
    // 160 for the note. The note column is never made narrower than a value column.
    const int rest = viewport()->width() - DateWidth - TimeWidth - 4 * defaultColumnWidth_;
    setColumnWidth(ColumnCount - 1, std::max(rest, defaultColumnWidth_));
}

} // namespace tarvik
