#pragma once

#include <QString>
#include <QStringList>

class QPagedPaintDevice;
class QTableView;

namespace korvalis {

// What a grid printout carries besides the grid: up to three titles, the
// totalled columns (a digit per column, as CalcFields) and their total texts
// in the same order, so each total is printed under its own column.
struct GridPrintJob
{
    QStringList Titles;
    QString SumColumns;
    QStringList SumTexts;
    int FontSize = 10;
};

// Prints the grid's visible columns and rows on `device`, right to left: the
// titles centred, the column titles, every row with column and row lines,
// and after the last row each total under its column. Columns keep the
// grid's widths, narrowed together when they do not fit the page; rows run
// on over further pages with the column titles repeated. False when the
// device cannot be painted on.
bool PrintGridPages(QPagedPaintDevice &device, QTableView *grid, const GridPrintJob &job);

} // namespace korvalis
