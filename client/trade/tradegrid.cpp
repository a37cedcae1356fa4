/*
 * Sets up the shared grid binding: sorting on a title click always, and silver hidden rows only
 * when a field is given.
 */
#include "client/trade/tradegrid.h"

#include <QTableView>

namespace korvalis {

TradeGrid::TradeGrid(QTableView *grid, ClientDataSet *dataSet, QList<GridColumn> columns,
                     const char *visibleField)
    : GridBinding(grid, dataSet, std::move(columns), grid)
{
    sortOnTitleClick();
    if (visibleField)
        paintHiddenRows(visibleField);
}

} // namespace korvalis
