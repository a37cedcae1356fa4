#pragma once

// The report of a grid over what the grid shows: GridPicture taken once from
// a QTableView, laid out by GridReport on the page layer.

#include "platform/ui/reportpage.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class QTableView;

namespace korvalis {

// One printed column of a grid: its index among all the grid's columns
// (hidden ones counted), title, screen width and absolute alignments.
struct PrintColumn
{
    int index = 0;
    QString title;
    int width = 0;
    Qt::Alignment alignment = Qt::AlignRight;
    Qt::Alignment titleAlignment = Qt::AlignRight;
};

// What a grid shows, taken once for one print: the visible columns in the
// grid's order, the rows' display texts (one per printed column) and the
// reading direction of the grid's window.
struct GridPicture
{
    QList<PrintColumn> columns;
    QList<QStringList> rows;
    Qt::LayoutDirection direction = Qt::RightToLeft;
    int lastColumn = -1; // the grid's last column, visible or not
};
GridPicture takeGrid(const QTableView *grid);

struct GridPrintOptions
{
    int fontSize = 10;
    bool columnLines = false;
    bool rowLines = false;
    QString sumColumns; // one character per totalled column: '0' + its index
    QString sumTexts;   // the totals' texts, ";" between them, in sumColumns' order
    QString title1, title2, title3;
    bool landscapeOverTen = true;
};

class TablePages;

// The report of a grid: A4 with margins of 10 mm (none on a roll) and a
// frame (on the paper the printer has, inside the area it prints, when that
// differs); on every page the titles and the column titles (wrapped in
// their columns), then the rows, each as tall as its tallest cell, onto the
// next page when what is left of a page cannot hold one, a row taller than
// a page running on line by line; after the last row the totals and the
// signature caption (at the left, below the totals when a total stands
// there); "page n of m" in a framed footer. The columns share the band's
// width in proportion to their screen widths, the grid's last column at
// the left; every figure (amount, code, date, a figure with its word) and
// every total prints whole on one line in its column, and a text's words
// whole: a column too narrow takes room from the columns of text, which
// wrap, then the page turns (when that prints larger) or the cells print
// smaller, down to 6 points, then the columns stand in bands one under
// another; a paper that holds not even that is refused (doesNotFit). The
// outer columns, their totals and the signature caption keep 4.5 points
// inside the frame.
class GridReport : public ReportDocument
{
public:
    GridReport(GridPicture picture, GridPrintOptions options);

    PageSetup pageSetup() const override;
    int render(PageCanvas &canvas) override;
    QString doesNotFit(const QSizeF &paper, const QRectF &printable) const override;

    // The layout, in report units from the band's left edge.
    struct Cell
    {
        int column = 0; // the grid's index
        int band = 0;   // the band of columns it stands in, from the top
        double left = 0;
        double width = 0;
        Qt::Alignment alignment;
        Qt::Alignment titleAlignment;
        QString title;
        bool sum = false;
        QString sumText;
        double sumWidth = 0;
    };
    const QList<Cell> &cells() const { return m_cells; }
    // The size the cells print at, as last laid out.
    double cellSize() const { return m_cellFont.pointSizeF(); }

private:
    // How the columns fit a band `contentWidth` wide: at which size, in
    // which bands (printed order), each column's room; not ok when not even
    // bands at the least size fit.
    struct Fit
    {
        bool ok = false;
        double size = 0;
        QList<QList<int>> bands;
        QList<double> room;
    };
    Fit fitOn(double contentWidth) const;
    Fit findFit(double contentWidth) const;
    // The lines of every row laid out as `fit` (side by side) has them.
    double rowsLines(const Fit &fit) const;
    // What each column needs across at cell size `size`, printed order.
    QList<double> needsAt(double size) const;
    // How far a column of text gives up room: to a part of its share, to
    // its widest word, or (in bands) to a part of the band.
    enum class Squeeze
    {
        ToShare,
        ToWord,
        InBands
    };
    // The room of the columns `band` (printed order) in `width` at `size`;
    // empty when their needs do not fit.
    QList<double> shareOut(const QList<int> &band, double width, double size, Squeeze squeeze) const;
    // Lays the frame and the columns out in `content` (inside the margins).
    void layOut(const QRectF &content);
    double headerBandHeight(int band) const;
    QFont titleFontOf(const Cell &cell) const;
    double titleLineHeight(int i) const;
    const QString &cellText(const QStringList &row, int i) const;
    double bandHeight(const QStringList &row, int band) const;
    double rowHeight(const QStringList &row) const;
    void drawTitleBand(PageCanvas &canvas, double top) const;
    void drawSides(PageCanvas &canvas, double top, double bottom) const;
    void drawRules(PageCanvas &canvas, int band, double top, double bottom) const;
    void drawColumnHeader(PageCanvas &canvas, double top) const;
    void drawRow(PageCanvas &canvas, const QStringList &row, double top) const;
    void drawTallRow(PageCanvas &canvas, const QStringList &row, TablePages &pages) const;
    double totalsLineHeight() const;
    double totalsHeight() const;
    QRectF sumBox(const Cell &cell, double top) const;
    QRectF signatureBox(double top) const;
    double summaryHeight() const;
    void drawSummary(PageCanvas &canvas, double top) const;
    void drawFooter(PageCanvas &canvas, int page, int pages, double top) const;
    // The text of each column that needs the most across (a figure whole,
    // else a word), its title's widest word and its total's text, by the
    // picture's column.
    void findWidest();
    void setCellSize(double size);
    bool ruleOnLeft(const Cell &cell) const;
    bool ruleOnRight(const Cell &cell) const;

    GridPicture m_picture;
    GridPrintOptions m_options;
    PageSetup m_setup;
    QRectF m_content;    // inside the margins
    QList<Cell> m_cells; // printed order
    int m_bands = 1;
    QList<int> m_sumBands; // the bands with totals, from the top
    QFont m_cellFont, m_titleFont, m_sumFont, m_footerFont, m_signatureFont;
    QFont m_titleFonts[3];
    QStringList m_widestCell, m_widestTitle, m_sumText;
    mutable QHash<double, Fit> m_fits; // by the content's width
    double m_cellHeight = 0;
    double m_titleHeight = 0;
    double m_headerHeight = 0;
    double m_footerHeight = 0;
};

} // namespace korvalis
