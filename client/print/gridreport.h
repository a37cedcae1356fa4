#pragma once

// The report of a grid over what the grid shows: GridPicture taken once from
// a QTableView, laid out by GridReport on the page layer.

#include "platform/ui/reportpage.h"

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

// The report of a grid: A4 with margins of 10 mm and a frame (on the paper
// the printer has, inside the area it prints, when that differs); on every page
// the titles and the column titles, then the rows, each as tall as its
// tallest cell; after the last row the totals and the signature caption (at
// the left, below the totals when a total stands there); "page n of m" in
// a framed footer. The columns share the band's width in proportion to
// their screen widths, the grid's last column at the left; every figure
// (amount, code, date) and every total prints whole on one line in its
// column: a column too narrow for its widest takes room from the columns
// of text, which wrap, then the page turns (when that prints larger) or the
// cells print smaller. The outer columns, their totals and the signature
// caption keep 4.5 points inside the frame.
class GridReport : public ReportDocument
{
public:
    GridReport(GridPicture picture, GridPrintOptions options);

    PageSetup pageSetup() const override;
    int render(PageCanvas &canvas) override;

    // The layout, in report units from the band's left edge.
    struct Cell
    {
        int column = 0; // the grid's index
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

private:
    static QMarginsF margins();
    // Lays the frame and the columns out in `content` (inside the margins).
    void layOut(const QRectF &content);
    double rowHeight(const QStringList &row) const;
    void drawTitleBand(PageCanvas &canvas, double top) const;
    void drawColumnHeader(PageCanvas &canvas, double top) const;
    void drawRow(PageCanvas &canvas, const QStringList &row, double top, double height) const;
    double totalsHeight() const;
    QRectF sumBox(const Cell &cell, double top) const;
    QRectF signatureBox(double top) const;
    double summaryHeight() const;
    void drawSummary(PageCanvas &canvas, double top) const;
    void drawFooter(PageCanvas &canvas, int page, int pages) const;
    // The widest figure of each column (isFigure) and its total's text, by
    // the picture's column.
    void findWidestFigures();
    void setCellSize(double size);
    // The room of each column (printed order) in `width` at cell size
    // `size`, every figure and total whole in its column; empty when they
    // do not fit.
    QList<double> shareOut(double width, double size) const;
    // The largest cell size, at most the one asked for, at which the
    // figures fit a band `contentWidth` wide.
    double fittingSize(double contentWidth) const;
    bool ruleOnLeft(const Cell &cell) const;
    bool ruleOnRight(const Cell &cell) const;

    GridPicture m_picture;
    GridPrintOptions m_options;
    PageSetup m_setup;
    QRectF m_content; // inside the margins
    QList<Cell> m_cells;
    QFont m_cellFont, m_titleFont, m_sumFont, m_footerFont, m_signatureFont;
    QFont m_titleFonts[3];
    QStringList m_widestFigure, m_sumText;
    double m_cellHeight = 0;
    double m_titleHeight = 0;
    double m_headerHeight = 0;
    double m_footerHeight = 0;
};

} // namespace korvalis
