#pragma once

#include <QIdentityProxyModel>
#include <QList>
#include <QString>

class QTableView;

namespace korvalis {

class ClientDataSet;

// A grid column: the dataset's field and the title it shows under.
struct GridColumn
{
    QString field;
    QString title;
};

// Shows a client dataset in a grid as the master-data windows of trade do:
// only the listed columns, under their titles (set again whenever the
// dataset opens); the grid's current row and the dataset's cursor follow
// each other; a click on a column title sorts by it; with `visibleField`,
// the rows where it is false (hidden rows) are painted silver.
class TradeGrid : public QIdentityProxyModel
{
    Q_OBJECT
public:
    TradeGrid(QTableView *grid, ClientDataSet *dataSet, QList<GridColumn> columns,
              QString visibleField = QString());

    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The dataset's field of a grid column.
    QString fieldOf(int column) const;

private:
    void showColumns();

    QTableView *m_grid;
    ClientDataSet *m_dataSet;
    QList<GridColumn> m_columns;
    QString m_visibleField;
};

} // namespace korvalis
