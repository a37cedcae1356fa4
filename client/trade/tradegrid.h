#pragma once

#include "client/parts/grid/gridbinding.h"

namespace korvalis {

// The grid binding as the master-data windows of trade use it: a click on
// a column title sorts by that column, and with `visibleField` the rows
// where it is false (hidden rows) are painted silver.
class TradeGrid : public GridBinding
{
    Q_OBJECT
public:
    TradeGrid(QTableView *grid, ClientDataSet *dataSet, QList<GridColumn> columns,
              const char *visibleField = nullptr);
};

} // namespace korvalis
