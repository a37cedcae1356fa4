#pragma once

#include "client/parts/grid/gridbinding.h"

namespace korvalis {

// The grid binding as the master-data windows of trade use it: beside what
// GridBinding does, a click on a column title sorts by that column, and
// with `visibleField` the rows where it is false (hidden rows) are painted
// silver (192, 192, 192).
class TradeGrid : public GridBinding
{
    Q_OBJECT
public:
    TradeGrid(QTableView *grid, ClientDataSet *dataSet, QList<GridColumn> columns,
              const char *visibleField = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;

    // The dataset's field of a grid column.
    QString fieldOf(int column) const;

private:
    const char *m_visibleField;
};

} // namespace korvalis
