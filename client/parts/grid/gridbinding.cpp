/*
 * Shows a ClientDataSet in a QTableView through a proxy whose rows are the dataset's rows one for
 * one and whose columns are chosen. Two parallel lists give each section its dataset column and
 * its index in the GridColumn list (-1 for none). mapColumns rebuilds them on each reset, layout
 * or column change of the dataset. Structural signals become model resets, after which
 * applyColumns sizes the columns. The grid's current row and the dataset's 1-based RecNo follow
 * each other through followGrid and followDataSet.
 */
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

namespace {

// The binding's dataset is still there: a window may free its dataset before
// its grid, and the proxy then has no source model any more.
bool live(const GridBinding &binding)
{
    return binding.sourceModel() != nullptr;
}

} // namespace

QString formatColumnValue(const QVariant &value, ColumnFormat format)
{
    // Null gives an empty cell for every format but Text, so a missing amount or date shows blank,
    // not a zero.
    if (value.isNull() && format != ColumnFormat::Text)
        return QString();
    switch (format) {
    case ColumnFormat::Money:
        return IntToStr1(variantAsInt64(value));
    case ColumnFormat::Quantity:
        // Up to 15 significant digits in the C locale, so 2.5 shows as "2.5" with a dot and no
        // trailing zeros.
        return QLocale::c().toString(variantAsFloat(value), 'g', 15);
    case ColumnFormat::Date:
        return DateToStr1(variantAsInteger(value));
    case ColumnFormat::Text:
        break;
    }
    return variantAsString(value);
}

GridBinding::GridBinding(QTableView *grid, ClientDataSet *dataSet, QList<GridColumn> columns, QObject *parent)
    : QAbstractProxyModel(parent), m_grid(grid), m_dataSet(dataSet), m_columns(std::move(columns))
{
    // The source model is set before mapColumns, which sees the dataset as gone while
    // sourceModel() is null.
    setSourceModel(dataSet);
    mapColumns();
    // A window may free its dataset before its grid: the grid then shows
    // nothing and asks nothing of it.
    connect(dataSet, &QObject::destroyed, this, [this] {
        beginResetModel();
        // Emptying both lists inside a reset leaves columnCount at 0, so the view asks no cell of
        // the freed dataset.
        m_sourceOfSection.clear();
        m_columnOfSection.clear();
        endResetModel();
    });
    // Rows are the dataset's rows one for one; only the columns are chosen.
    connect(dataSet, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(dataSet, &QAbstractItemModel::modelReset, this, [this] {
        mapColumns();
        endResetModel();
    });
    // Row inserts and removals pass on the same first and last rows; this holds only because proxy
    // rows equal source rows.
    connect(
        dataSet, &QAbstractItemModel::rowsAboutToBeInserted, this,
        [this](const QModelIndex &, int first, int last) { beginInsertRows(QModelIndex(), first, last); });
    connect(dataSet, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    connect(
        dataSet, &QAbstractItemModel::rowsAboutToBeRemoved, this,
        [this](const QModelIndex &, int first, int last) { beginRemoveRows(QModelIndex(), first, last); });
    connect(dataSet, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
    // A layout change becomes a full reset that rebuilds the sections, not a remapping of
    // persistent indexes.
    connect(dataSet, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { beginResetModel(); });
    connect(dataSet, &QAbstractItemModel::layoutChanged, this, [this] {
        mapColumns();
        endResetModel();
    });
    connect(dataSet, &QAbstractItemModel::columnsAboutToBeInserted, this, [this] { beginResetModel(); });
    connect(dataSet, &QAbstractItemModel::columnsInserted, this, [this] {
        mapColumns();
        endResetModel();
    });
    connect(dataSet, &QAbstractItemModel::columnsAboutToBeRemoved, this, [this] { beginResetModel(); });
    connect(dataSet, &QAbstractItemModel::columnsRemoved, this, [this] {
        mapColumns();
        endResetModel();
    });
    connect(dataSet, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
                // A change in a source row range is widened to every proxy column of those rows,
                // since the changed source columns may map to any section or to none. Nothing is
                // sent while no column is shown.
                const int last = columnCount() - 1;
                if (last >= 0 && topLeft.isValid() && bottomRight.isValid())
                    emit dataChanged(index(topLeft.row(), 0), index(bottomRight.row(), last), roles);
            });
    connect(dataSet, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation orientation) {
        const int last = orientation == Qt::Horizontal ? columnCount() - 1 : rowCount() - 1;
        if (last >= 0)
            emit headerDataChanged(orientation, 0, last);
    });
    // The model is set before selectionModel() is read, since setModel gives the grid a new
    // selection model.
    grid->setModel(this);
    connect(this, &QAbstractItemModel::modelReset, this, &GridBinding::applyColumns);
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &GridBinding::followGrid);
    connect(dataSet, &ClientDataSet::currentRowChanged, this, &GridBinding::followDataSet);
    applyColumns();
}

int GridBinding::sourceColumnOf(const QString &field) const
{
    if (!live(*this))
        return -1;
    // A case-insensitive match of the field name, answering the Field's Index as its dataset
    // column; -1 when the dataset is gone or lacks the field.
    for (const Field *f : m_dataSet->Fields()) {
        if (f->FieldName().compare(field, Qt::CaseInsensitive) == 0)
            return f->Index();
    }
    return -1;
}

void GridBinding::mapColumns()
{
    m_sourceOfSection.clear();
    m_columnOfSection.clear();
    if (!live(*this))
        return;
    if (m_columns.isEmpty()) {
        // With no columns given, every dataset column is shown in its own order, with no
        // GridColumn (-1).
        for (int c = 0; c < m_dataSet->columnCount(); ++c) {
            m_sourceOfSection << c;
            m_columnOfSection << -1;
        }
        return;
    }
    const bool open = m_dataSet->Active();
    for (int i = 0; i < m_columns.size(); ++i) {
        const QByteArray field(m_columns.at(i).field);
        bool hidden = false;
        for (const QByteArray &h : std::as_const(m_hidden))
            hidden = hidden || h.compare(field, Qt::CaseInsensitive) == 0;
        if (hidden)
            continue;
        // Before the dataset opens the titles stand on their own; an open
        // dataset without the field leaves the column out.
        const int source = open ? sourceColumnOf(QString::fromUtf8(field)) : -1;
        if (open && source < 0)
            continue;
        // For example, columns A, B, C with B hidden and C missing from the open dataset leave a
        // single section: A's dataset index and GridColumn 0.
        m_sourceOfSection << source;
        m_columnOfSection << i;
    }
}

void GridBinding::remap()
{
    // RecNo counts from 1. The row is read before the reset so that the grid's current row can be
    // put back after it; it is -1 when the dataset is closed or gone.
    const int row = live(*this) && m_dataSet->Active() ? m_dataSet->RecNo() - 1 : -1;
    beginResetModel();
    mapColumns();
    endResetModel();
    followDataSet(row);
}

int GridBinding::columnOf(const char *field) const
{
    const QString name = QString::fromUtf8(field);
    for (int c = 0; c < m_sourceOfSection.size(); ++c) {
        if (fieldOf(c).compare(name, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

QString GridBinding::fieldOf(int column) const
{
    if (const GridColumn *c = columnAt(column))
        return QString::fromUtf8(c->field);
    const int source = sourceColumn(column);
    return source >= 0 && live(*this)
               ? m_dataSet->headerData(source, Qt::Horizontal, kFieldNameRole).toString()
               : QString();
}

QVariant GridBinding::value(int row, const char *field) const
{
    // Reads the dataset by field name, so a hidden or unshown field can still be read, as its raw
    // EditRole value. A gone dataset yields -1 here, so m_dataSet is not touched then.
    const int source = sourceColumnOf(QString::fromUtf8(field));
    if (source < 0 || row < 0 || row >= m_dataSet->rowCount())
        return QVariant();
    return m_dataSet->data(m_dataSet->index(row, source), Qt::EditRole);
}

void GridBinding::setFieldShown(const char *field, bool shown)
{
    const QByteArray name(field);
    qsizetype at = -1;
    for (qsizetype i = 0; i < m_hidden.size(); ++i) {
        if (m_hidden.at(i).compare(name, Qt::CaseInsensitive) == 0)
            at = i;
    }
    // Nothing changes when the field is already as asked, shown and unlisted or hidden and listed;
    // otherwise the sections are rebuilt.
    if (shown == (at < 0))
        return;
    if (shown)
        m_hidden.removeAt(at);
    else
        m_hidden << name;
    remap();
}

QString GridBinding::indexFieldNames() const
{
    return live(*this) ? m_dataSet->IndexFieldNames() : QString();
}

void GridBinding::setIndexFieldNames(const QString &names)
{
    if (live(*this))
        m_dataSet->setIndexFieldNames(names);
}

void GridBinding::sortOnTitleClick(QHash<QString, QString> indexFor)
{
    if (!m_grid)
        return;
    QTableView *grid = m_grid;
    // The click's section is turned into its field name through the mapping at the time of the
    // click. indexFor gives the name passed on, and the field itself when the map has no entry.
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this, grid, indexFor](int column) {
        const QString field = fieldOf(column);
        TMB::ClearColumnsFont(grid);
        TMB::SetIndexFor(grid, column, field, indexFor.value(field, field));
    });
}

void GridBinding::paintHiddenRows(const char *visibleField)
{
    // Only the pointer is kept, so the string must outlive the binding; null turns the grey rows
    // off.
    m_visibleField = visibleField;
}

void GridBinding::applyColumns()
{
    if (!m_grid || m_columns.isEmpty())
        return;
    for (int c = 0; c < columnCount(); ++c) {
        const GridColumn *column = columnAt(c);
        // A width of 0 or less sizes the column to its contents.
        if (column && column->width > 0)
            m_grid->setColumnWidth(c, column->width);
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

int GridBinding::sourceColumn(int section) const
{
    return section >= 0 && section < m_sourceOfSection.size() ? m_sourceOfSection.at(section) : -1;
}

QModelIndex GridBinding::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex GridBinding::parent(const QModelIndex &) const
{
    return QModelIndex();
}

QModelIndex GridBinding::sibling(int row, int column, const QModelIndex &) const
{
    return index(row, column);
}

int GridBinding::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !live(*this) || !m_dataSet->Active() ? 0 : m_dataSet->rowCount();
}

int GridBinding::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_sourceOfSection.size());
}

bool GridBinding::hasChildren(const QModelIndex &parent) const
{
    return !parent.isValid() && rowCount() > 0 && columnCount() > 0;
}

QModelIndex GridBinding::mapToSource(const QModelIndex &proxyIndex) const
{
    // An index of another model, or a section with no dataset column (before the dataset opens),
    // maps to nothing.
    if (!proxyIndex.isValid() || proxyIndex.model() != this)
        return QModelIndex();
    const int source = sourceColumn(proxyIndex.column());
    return source < 0 || !live(*this) ? QModelIndex() : m_dataSet->index(proxyIndex.row(), source);
}

QModelIndex GridBinding::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid())
        return QModelIndex();
    // indexOf takes the first section showing that source column; a hidden or unshown column gives
    // an invalid index.
    const int column = int(m_sourceOfSection.indexOf(sourceIndex.column()));
    return column < 0 ? QModelIndex() : index(sourceIndex.row(), column);
}

QVariant GridBinding::data(const QModelIndex &index, int role) const
{
    const QModelIndex source = mapToSource(index);
    if (!source.isValid())
        return QVariant();
    if (role == Qt::BackgroundRole && m_visibleField) {
        const QVariant v = value(index.row(), m_visibleField);
        // A row whose visibility field is present and false is painted grey; a null value leaves
        // the dataset's own background.
        if (v.isValid() && !v.isNull() && !v.toBool())
            return QColor(192, 192, 192);
    }
    const GridColumn *column = columnAt(index.column());
    if (column && role == Qt::DisplayRole && column->format != ColumnFormat::Text)
        return formatColumnValue(source.data(Qt::EditRole), column->format);
    if (column && role == Qt::TextAlignmentRole) {
        // An alignment given in the column wins, with vertical centring added. Otherwise money and
        // quantities lean left, dates are centred, and Text keeps the dataset's alignment.
        if (column->alignment)
            return int(column->alignment | Qt::AlignVCenter);
        if (column->format == ColumnFormat::Money || column->format == ColumnFormat::Quantity)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        if (column->format == ColumnFormat::Date)
            return int(Qt::AlignCenter);
    }
    return source.data(role);
}

QVariant GridBinding::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!live(*this))
        return QVariant();
    if (orientation == Qt::Vertical)
        return m_dataSet->headerData(section, orientation, role);
    const GridColumn *column = columnAt(section);
    // The GridColumn's title replaces the dataset's display title; other roles come from the
    // dataset's header for the source column.
    if (column && role == Qt::DisplayRole)
        return QString::fromUtf16(column->title);
    const int source = sourceColumn(section);
    if (source >= 0)
        return m_dataSet->headerData(source, orientation, role);
    // Before the dataset opens there is no source column, so only the field name role is still
    // answered, from the GridColumn.
    if (column && role == kFieldNameRole)
        return QString::fromUtf8(column->field);
    return QVariant();
}

bool GridBinding::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (!live(*this))
        return false;
    if (orientation == Qt::Vertical)
        return m_dataSet->setHeaderData(section, orientation, value, role);
    const int source = sourceColumn(section);
    return source >= 0 && m_dataSet->setHeaderData(source, orientation, value, role);
}

Qt::ItemFlags GridBinding::flags(const QModelIndex &index) const
{
    const QModelIndex source = mapToSource(index);
    if (!source.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = m_dataSet->flags(source);
    const GridColumn *column = columnAt(index.column());
    if (column && column->readOnly)
        flags &= ~Qt::ItemIsEditable;
    return flags;
}

void GridBinding::sort(int column, Qt::SortOrder order)
{
    const int source = sourceColumn(column);
    if (source >= 0 && live(*this))
        m_dataSet->sort(source, order);
}

void GridBinding::followGrid(const QModelIndex &current)
{
    // The dataset moves to the grid's row (row + 1) only in Browse state, and only when its record
    // differs.
    if (current.isValid() && live(*this) && m_dataSet->Active() &&
        m_dataSet->State() == DataSetState::Browse && current.row() + 1 != m_dataSet->RecNo())
        m_dataSet->setRecNo(current.row() + 1);
}

void GridBinding::followDataSet(int row)
{
    // Returning when the grid already stands on the row also keeps followGrid and followDataSet
    // from calling each other without end.
    if (!m_grid || row < 0 || row >= rowCount() || m_grid->currentIndex().row() == row)
        return;
    // The first column the grid shows, in the grid's order.
    QHeaderView *header = m_grid->horizontalHeader();
    int column = 0;
    // For example, with the header's visual order 2, 0, 1 and logical column 2 hidden, column 0 is
    // taken. Column 0 is also used when every column is hidden.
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
