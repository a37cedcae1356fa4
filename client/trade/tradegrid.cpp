#include "client/trade/tradegrid.h"

#include "common/ui/tmb.h"
#include "platform/core/dataset/clientdataset.h"
#include "platform/core/dataset/fieldroles.h"

#include <QColor>
#include <QHeaderView>
#include <QTableView>

namespace korvalis {

TradeGrid::TradeGrid(QTableView *grid, ClientDataSet *dataSet, QList<GridColumn> columns,
                     const char *visibleField)
    : GridBinding(grid, dataSet, std::move(columns), grid), m_visibleField(visibleField)
{
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this, grid](int column) {
        TMB::ClearColumnsFont(grid);
        TMB::SetIndexFor(grid, column, fieldOf(column), fieldOf(column));
    });
}

QString TradeGrid::fieldOf(int column) const
{
    return QIdentityProxyModel::headerData(column, Qt::Horizontal, kFieldNameRole).toString();
}

QVariant TradeGrid::data(const QModelIndex &index, int role) const
{
    if (role == Qt::BackgroundRole && m_visibleField && dataSet()->Active()) {
        const int column = columnOf(m_visibleField);
        if (column >= 0) {
            const QVariant v = QIdentityProxyModel::data(index.siblingAtColumn(column), Qt::EditRole);
            if (v.isValid() && !v.isNull() && !v.toBool())
                return QColor(192, 192, 192);
        }
    }
    return GridBinding::data(index, role);
}

} // namespace korvalis
