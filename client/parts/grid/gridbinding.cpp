#include "client/parts/grid/gridbinding.h"

#include "common/core/jalali.h"
#include "common/core/numbers.h"
#include "common/ui/tmb.h"
#include "platform/core/dataset/clientdataset.h"
#include "platform/core/dataset/fieldroles.h"

#include <QColor>
#include <QHeaderView>
#include <QLocale>
#include <QTableView>

namespace korvalis {

QString formatColumnValue(const QVariant &value, ColumnFormat format)
{
    if (value.isNull() && format != ColumnFormat::Text)
        return QString();
    switch (format) {
    case ColumnFormat::Money:
        return IntToStr1(variantAsInt64(value));
    case ColumnFormat::Quantity:
        return QLocale::c().toString(variantAsFloat(value), 'g', 15);
    case ColumnFormat::Date:
        return DateToStr1(variantAsInteger(value));
    case ColumnFormat::Text:
        break;
    }
    return variantAsString(value);
}

GridBinding::GridBinding(QTableView *grid, ClientDataSet *dataSet, QList<GridColumn> columns, QObject *parent)
    : QIdentityProxyModel(parent), m_grid(grid), m_dataSet(dataSet), m_columns(std::move(columns))
{
    setSourceModel(dataSet);
    grid->setModel(this);
    connect(this, &QAbstractItemModel::modelReset, this, &GridBinding::applyColumns);
    connect(this, &QAbstractItemModel::layoutChanged, this, &GridBinding::applyColumns);
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &GridBinding::followGrid);
    connect(dataSet, &ClientDataSet::currentRowChanged, this, &GridBinding::followDataSet);
    applyColumns();
}

int GridBinding::columnOf(const char *field) const
{
    const QString name = QString::fromUtf8(field);
    for (const Field *f : m_dataSet->Fields()) {
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f->Index();
    }
    return -1;
}

QString GridBinding::fieldOf(int column) const
{
    return QIdentityProxyModel::headerData(column, Qt::Horizontal, kFieldNameRole).toString();
}

void GridBinding::sortOnTitleClick(QHash<QString, QString> indexFor)
{
    if (!m_grid)
        return;
    QTableView *grid = m_grid;
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this, grid, indexFor](int column) {
        const QString field = fieldOf(column);
        TMB::ClearColumnsFont(grid);
        TMB::SetIndexFor(grid, column, field, indexFor.value(field, field));
    });
}

void GridBinding::paintHiddenRows(const char *visibleField)
{
    m_visibleField = visibleField;
}

void GridBinding::applyColumns()
{
    const int count = columnCount();
    m_columnOfSection = QList<int>(count, -1);
    for (int i = 0; i < m_columns.size(); ++i) {
        const int column = columnOf(m_columns.at(i).field);
        if (column >= 0 && column < count)
            m_columnOfSection[column] = i;
    }
    if (!m_grid || m_columns.isEmpty())
        return;
    QHeaderView *header = m_grid->horizontalHeader();
    for (int c = 0; c < count; ++c)
        m_grid->setColumnHidden(c, m_columnOfSection.at(c) < 0);
    int place = 0;
    for (const GridColumn &column : m_columns) {
        const int c = columnOf(column.field);
        if (c < 0 || c >= count)
            continue;
        header->moveSection(header->visualIndex(c), place++);
        if (column.width > 0)
            m_grid->setColumnWidth(c, column.width);
        else
            m_grid->resizeColumnToContents(c);
    }
}

const GridColumn *GridBinding::columnAt(int section) const
{
    if (section < 0 || section >= m_columnOfSection.size() || m_columnOfSection.at(section) < 0)
        return nullptr;
    return &m_columns.at(m_columnOfSection.at(section));
}

QVariant GridBinding::data(const QModelIndex &index, int role) const
{
    if (role == Qt::BackgroundRole && m_visibleField && m_dataSet->Active()) {
        const int column = columnOf(m_visibleField);
        if (column >= 0) {
            const QVariant v = QIdentityProxyModel::data(index.siblingAtColumn(column), Qt::EditRole);
            if (v.isValid() && !v.isNull() && !v.toBool())
                return QColor(192, 192, 192);
        }
    }
    const GridColumn *column = columnAt(index.column());
    if (column && role == Qt::DisplayRole && column->format != ColumnFormat::Text)
        return formatColumnValue(QIdentityProxyModel::data(index, Qt::EditRole), column->format);
    if (column && role == Qt::TextAlignmentRole) {
        if (column->alignment)
            return int(column->alignment | Qt::AlignVCenter);
        if (column->format == ColumnFormat::Money || column->format == ColumnFormat::Quantity)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        if (column->format == ColumnFormat::Date)
            return int(Qt::AlignCenter);
    }
    return QIdentityProxyModel::data(index, role);
}

QVariant GridBinding::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        if (const GridColumn *column = columnAt(section))
            return QString::fromUtf16(column->title);
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
}

Qt::ItemFlags GridBinding::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QIdentityProxyModel::flags(index);
    const GridColumn *column = columnAt(index.column());
    if (column && column->readOnly)
        flags &= ~Qt::ItemIsEditable;
    return flags;
}

void GridBinding::followGrid(const QModelIndex &current)
{
    if (current.isValid() && m_dataSet->Active() && m_dataSet->State() == DataSetState::Browse &&
        current.row() + 1 != m_dataSet->RecNo())
        m_dataSet->setRecNo(current.row() + 1);
}

void GridBinding::followDataSet(int row)
{
    if (!m_grid || row < 0 || m_grid->currentIndex().row() == row)
        return;
    // The first column the grid shows, in the grid's order.
    QHeaderView *header = m_grid->horizontalHeader();
    int column = 0;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!m_grid->isColumnHidden(logical)) {
            column = logical;
            break;
        }
    }
    m_grid->setCurrentIndex(index(row, column));
}

} // namespace korvalis
