#include "client/trade/tradegrid.h"

#include "common/ui/tmb.h"
#include "platform/core/dataset/clientdataset.h"
#include "platform/core/dataset/fieldroles.h"

#include <QColor>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>

namespace korvalis {

TradeGrid::TradeGrid(QTableView *grid, ClientDataSet *dataSet, QList<GridColumn> columns,
                     QString visibleField)
    : QIdentityProxyModel(grid), m_grid(grid), m_dataSet(dataSet), m_columns(std::move(columns)),
      m_visibleField(std::move(visibleField))
{
    setSourceModel(dataSet);
    grid->setModel(this);
    connect(this, &QAbstractItemModel::modelReset, this, &TradeGrid::showColumns);
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &now) {
                if (now.isValid() && m_dataSet->Active() && m_dataSet->State() == DataSetState::Browse &&
                    m_dataSet->RecNo() != now.row() + 1)
                    m_dataSet->setRecNo(now.row() + 1);
            });
    connect(dataSet, &ClientDataSet::currentRowChanged, this, [this](int row) {
        if (row < 0 || m_grid->currentIndex().row() == row)
            return;
        int column = 0;
        while (column < columnCount() - 1 && m_grid->isColumnHidden(column))
            ++column;
        // A multi-selection grid keeps the operator's picks; a single one
        // selects the row the cursor moved to.
        const bool multi = m_grid->selectionMode() == QAbstractItemView::ExtendedSelection ||
                           m_grid->selectionMode() == QAbstractItemView::MultiSelection;
        m_grid->selectionModel()->setCurrentIndex(
            index(row, column), multi ? QItemSelectionModel::NoUpdate
                                      : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    });
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        TMB::ClearColumnsFont(m_grid);
        TMB::SetIndexFor(m_grid, column, fieldOf(column), fieldOf(column));
    });
    showColumns();
}

QString TradeGrid::fieldOf(int column) const
{
    return QIdentityProxyModel::headerData(column, Qt::Horizontal, kFieldNameRole).toString();
}

void TradeGrid::showColumns()
{
    for (int c = 0; c < columnCount(); ++c) {
        const QString field = fieldOf(c);
        const bool listed = std::any_of(m_columns.cbegin(), m_columns.cend(), [&](const GridColumn &g) {
            return g.field.compare(field, Qt::CaseInsensitive) == 0;
        });
        m_grid->setColumnHidden(c, !listed);
    }
    // The listed columns first, in the table's order.
    QHeaderView *header = m_grid->horizontalHeader();
    int place = 0;
    for (const GridColumn &g : std::as_const(m_columns)) {
        for (int c = 0; c < columnCount(); ++c) {
            if (fieldOf(c).compare(g.field, Qt::CaseInsensitive) == 0) {
                header->moveSection(header->visualIndex(c), place++);
                break;
            }
        }
    }
    TMB::SetGridColumnWidths(m_grid);
}

QVariant TradeGrid::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        const QString field = fieldOf(section);
        for (const GridColumn &g : m_columns) {
            if (g.field.compare(field, Qt::CaseInsensitive) == 0)
                return g.title;
        }
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
}

QVariant TradeGrid::data(const QModelIndex &index, int role) const
{
    if (role == Qt::BackgroundRole && !m_visibleField.isEmpty() && m_dataSet->Active()) {
        for (int c = 0; c < columnCount(); ++c) {
            if (fieldOf(c).compare(m_visibleField, Qt::CaseInsensitive) != 0)
                continue;
            const QVariant v = QIdentityProxyModel::data(index.siblingAtColumn(c), Qt::EditRole);
            if (v.isValid() && !v.isNull() && !v.toBool())
                return QColor(192, 192, 192);
            break;
        }
    }
    return QIdentityProxyModel::data(index, role);
}

} // namespace korvalis
