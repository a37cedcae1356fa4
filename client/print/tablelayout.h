#pragma once

// The one measuring of the printed tables' cells (the grid printer, the
// account lists, the vouchers): what a cell needs across by what it prints,
// the columns' share of a band with every figure whole, columns laid out
// in bands one under the other where the paper cannot hold them side by
// side, the margins of a roll, and the pages of rows with "page n of m".

#include "platform/ui/reportpage.h"

#include <QFont>
#include <QList>
#include <QMarginsF>
#include <QString>
#include <QStringList>
#include <functional>

namespace korvalis {

// The least size (points) a table's cells print at to fit a paper: smaller
// prints are not read.
constexpr double kLeastCellSize = 6;

// A text printed whole on one line, never wrapped nor cut: a figure (digits
// with their separators and signs: an amount, a date, a number), a figure
// with its word ("987,654,321,098,765 بدهكار", "2 عدد"), or a code of
// letters and digits ("P3008").
bool isFigureText(const QString &text);

// The margins of a table on `paper` (report units as it lies): `mm` all
// round, none on a roll.
QMarginsF tableMargins(const QSizeF &paper, double mm);

// What a cell needs across in `font`: a figure its whole width, any other
// text its widest word (it wraps between its words).
double cellNeed(const QFont &font, const QString &text);
// The text of a column that needs the most across (cellNeed) at the font's
// size: a figure whole, else the widest word. Measured once at one size,
// it stays the widest at any other.
QString widestNeed(const QFont &font, const QStringList &texts);

// The lines a cell prints in `width`: a figure one line, any other text
// broken between its words as the page layer wraps it.
QStringList cellLines(const QFont &font, const QString &text, double width);

// The room of each column across `width`: each in proportion to its
// `share`, at least its `need`; a column short of its need takes room from
// the others down to their `floor` (at least their need). Empty when the
// needs do not fit.
QList<double> shareRoom(const QList<double> &shares, const QList<double> &needs, const QList<double> &floors,
                        double width);

// Columns grouped in bands printed one under the other, taken in `order`,
// each band as many columns as `fits` allows side by side; empty when a
// column alone does not fit.
QList<QList<int>> columnBands(const QList<int> &order, const std::function<bool(const QList<int> &)> &fits);

// The pages of a table: a running top in a layout area, a header drawn at
// the top of each page, a footer at the foot of each ("page n of m", the
// count from pageCountOn), and rows placed whole on a page, onto the next
// when what is left of a page cannot hold them.
class TablePages
{
public:
    // `header(top)` draws a page's header and returns the top of its rows;
    // `footer(page, pages, top)` draws the footer in the band from `top`
    // (`footerHeight` tall) at the area's foot.
    TablePages(PageCanvas &canvas, const QRectF &area, double footerHeight, int pages,
               std::function<double(double)> header, std::function<void(int, int, double)> footer);

    // The room rows have on a page below its header.
    double pageRoom() const { return m_bottom - m_rowsTop; }
    // What is left of the current page.
    double left() const { return m_bottom - m_top; }
    double top() const { return m_top; }
    bool pageEmpty() const { return m_top <= m_rowsTop; }
    // The top of a band of `height`, on a new page when it does not fit
    // what is left of this one (unless this page holds nothing yet).
    double take(double height);
    void newPage();
    // Draws the last footer; the number of pages drawn.
    int finish();

private:
    PageCanvas &m_canvas;
    QRectF m_area;
    double m_footerHeight;
    int m_pages;
    std::function<double(double)> m_header;
    std::function<void(int, int, double)> m_footer;
    double m_bottom = 0, m_rowsTop = 0, m_top = 0;
    int m_page = 1;
};

// A table of columns sharing a band right to left (the first column at the
// right), each by its share: its cells measured by what they print
// (measure), then laid out on a width (fit) at the largest size, from the
// one asked for down to kLeastCellSize, at which every figure and every
// word fits its column (the columns of text wrap), else in bands of
// columns one under another; rows drawn on TablePages, a row taller than a
// page running on line by line. On a roll's width the size is the largest
// whose rows take few more lines than at the size that takes fewest (the
// texts wrap less where the figures' columns take less of the roll).
class TableLayout
{
public:
    struct Column
    {
        double share = 1;
        Qt::Alignment alignment = Qt::AlignRight;
    };
    // `font` at the size asked for; `lineGap`: the room a line of text
    // takes beyond its height.
    TableLayout(QList<Column> columns, const QFont &font, double lineGap);

    // A text printed in `column` (bold or not) that must fit it; `indent`:
    // how far it stands in from its column's start (its right), in ems of
    // the size printed (a level of a tree: the chart's accounts under
    // their groups).
    void measure(int column, const QString &text, bool bold = false, double indent = 0);
    // A row's texts; `indent` that of its first column.
    void measure(const QStringList &cells, bool bold = false, double indent = 0);
    // Lays the columns out across `width`; false when not even bands of
    // columns at the least size fit it.
    bool fit(double width);

    QFont font(bool bold = false) const;
    double size() const { return m_size; }
    qsizetype bandCount() const { return m_bands.size(); }
    // The height of one line of the table's text.
    double lineHeight() const;
    // The box of a column across the width fitted (from its left edge; the
    // top and height are the caller's), and its band.
    QRectF box(int column) const { return m_boxes.value(column); }
    int bandOf(int column) const { return m_bandOf.value(column); }
    // The height of a row of `cells` (one text per column; missing ones
    // empty), its first column's text `indent` ems in.
    double rowHeight(const QStringList &cells, bool bold = false, double indent = 0) const;
    // Draws a row at the page's running top from `left`, on the next page
    // when what is left cannot hold it, line by line over pages when it is
    // taller than a page.
    void drawRow(PageCanvas &canvas, TablePages &pages, double left, const QStringList &cells,
                 bool bold = false, double indent = 0) const;
    // Draws a row with its top at `top` (a page's header).
    void drawAt(PageCanvas &canvas, double left, double top, const QStringList &cells, bool bold = false,
                double indent = 0) const;

private:
    QList<double> needsAt(double size) const;
    // The lines the rows measured take side by side at `size`, each
    // column `room` wide.
    double linesAt(double size, const QList<double> &room) const;
    // The box a text of `column` stands in across (from the band's left),
    // `indent` ems in from its start.
    QRectF textBox(int column, double indent) const;
    double bandHeight(const QStringList &cells, int band, const QFont &font, double indent) const;
    // A band of a row is printed when it holds a text (the first always).
    bool bandUsed(const QStringList &cells, int band) const;

    QList<Column> m_columns;
    QFont m_font;
    double m_asked;
    double m_lineGap;
    double m_size;
    QList<QString> m_widest[2]; // by column: plain, bold
    QList<double> m_indent[2];  // the ems that widest text stands in
    struct Measured
    {
        QStringList cells;
        bool bold;
        double indent;
    };
    QList<Measured> m_rows; // every row measured
    QList<QList<int>> m_bands;
    QList<int> m_bandOf;
    QList<QRectF> m_boxes;
};

// The reason a table cannot be printed on a paper: its columns do not fit
// across even at the least size, one under another.
QString tableDoesNotFitText();

} // namespace korvalis
