#pragma once

#include <QAbstractProxyModel>
#include <QHash>
#include <QList>
#include <QPointer>

class QTableView;

namespace korvalis {

class ClientDataSet;

// How a grid column shows its value.
enum class ColumnFormat
{
    Text,     // as the dataset gives it
    Money,    // a whole amount with thousands separators ("1,250,000"), at the left edge
    Quantity, // a number without trailing zeros ("1.5"), at the left edge
    Date,     // a yyyymmdd Solar Hijri date as "1405/03/15", centred
};

// One column of a grid: the dataset's field (UTF-8: a statement may name
// its columns in Persian), its title, its width in pixels
// (0: as wide as its contents), its format, whether the grid may edit it and
// its alignment (empty: the format's).
struct GridColumn
{
    const char *field;
    const char16_t *title;
    int width = 0;
    ColumnFormat format = ColumnFormat::Text;
    bool readOnly = true;
    Qt::Alignment alignment = {};
};

// Shows a dataset in a grid by a table of columns, and keeps the grid's
// current row and the dataset's current record on the same row both ways
// (a row clicked moves the dataset while it browses; a record moved in code
// moves the grid). The grid's model holds exactly the table's columns in the
// table's order, titled, sized, formatted and editable as the table says:
// the other fields of the dataset are not columns of the grid at all, so
// the screen, the accessible table, the export and the print see the same
// columns. Code that needs a field the grid does not show reads it from the
// dataset (`value`, `FieldByName` on the current record). The titles stand
// before the dataset first opens. An empty table shows every field under
// its display label.
//
//     static const GridColumn kColumns[] = {
//         {"UserID", u"كد", 40},
//         {"Cost", u"مبلغ", 100, ColumnFormat::Money},
//         {"Date1", u"تاريخ", 80, ColumnFormat::Date},
//     };
//     m_binding = new GridBinding(ui->DBGrid1, DM1->OP, kColumns, this);
class GridBinding : public QAbstractProxyModel
{
    Q_OBJECT
    // The dataset's order, so that the grid helpers sort through the grid's
    // model as they sort a dataset.
    Q_PROPERTY(QString IndexFieldNames READ indexFieldNames WRITE setIndexFieldNames)
public:
    GridBinding(QTableView *grid, ClientDataSet *dataSet, QList<GridColumn> columns,
                QObject *parent = nullptr);

    ClientDataSet *dataSet() const { return m_dataSet; }
    const QList<GridColumn> &columns() const { return m_columns; }
    // The grid column of a field; -1 when the grid does not show it.
    int columnOf(const char *field) const;
    // Lays the columns out again (done by itself whenever the dataset opens).
    void applyColumns();
    // The dataset's field of a grid column.
    QString fieldOf(int column) const;
    // The raw value of any field of the dataset's row (a grid row), shown or
    // not; invalid when the dataset has no such field or row.
    QVariant value(int row, const char *field) const;
    // Takes a listed field out of the grid (false) or puts it back (true),
    // also over later openings of the dataset.
    void setFieldShown(const char *field, bool shown);

    // A click on a column title sorts the rows by that column and shows its
    // title bold; `indexFor` names the index fields of a column whose rows
    // sort by other fields (a date shown as text by the date itself).
    void sortOnTitleClick(QHash<QString, QString> indexFor = {});
    // Rows whose Boolean `visibleField` is false (hidden rows) are painted
    // silver (192, 192, 192).
    void paintHiddenRows(const char *visibleField);

    QString indexFieldNames() const;
    void setIndexFieldNames(const QString &names);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex &idx) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    const GridColumn *columnAt(int section) const;
    int sourceColumn(int section) const;
    int sourceColumnOf(const QString &field) const;
    void mapColumns();
    void remap();
    void followGrid(const QModelIndex &current);
    void followDataSet(int row);

    QPointer<QTableView> m_grid;
    ClientDataSet *m_dataSet;
    QList<GridColumn> m_columns;
    QList<QByteArray> m_hidden;   // listed fields taken out of the grid
    QList<int> m_sourceOfSection; // grid column -> dataset column, -1 before the dataset opens
    QList<int> m_columnOfSection; // grid column -> index into m_columns, -1 for none
    const char *m_visibleField = nullptr;
};

// The text a format gives a value (what the grid shows).
QString formatColumnValue(const QVariant &value, ColumnFormat format);

} // namespace korvalis
