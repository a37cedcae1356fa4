#pragma once

#include <QHash>
#include <QIdentityProxyModel>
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
// moves the grid). Each time the dataset opens, the grid shows exactly the
// table's columns in the table's order, titled, sized, formatted and
// editable as the table says; the other fields stay hidden. An empty table
// shows every field under its display label.
//
//     static const GridColumn kColumns[] = {
//         {"UserID", u"كد", 40},
//         {"Cost", u"مبلغ", 100, ColumnFormat::Money},
//         {"Date1", u"تاريخ", 80, ColumnFormat::Date},
//     };
//     m_binding = new GridBinding(ui->DBGrid1, DM1->OP, kColumns, this);
class GridBinding : public QIdentityProxyModel
{
    Q_OBJECT
public:
    GridBinding(QTableView *grid, ClientDataSet *dataSet, QList<GridColumn> columns,
                QObject *parent = nullptr);

    ClientDataSet *dataSet() const { return m_dataSet; }
    const QList<GridColumn> &columns() const { return m_columns; }
    // The grid column (model column) of a field; -1 when the dataset has none.
    int columnOf(const char *field) const;
    // Lays the columns out again (done by itself whenever the dataset opens).
    void applyColumns();
    // The dataset's field of a grid column (model column).
    QString fieldOf(int column) const;

    // A click on a column title sorts the rows by that column and shows its
    // title bold; `indexFor` names the index fields of a column whose rows
    // sort by other fields (a date shown as text by the date itself).
    void sortOnTitleClick(QHash<QString, QString> indexFor = {});
    // Rows whose Boolean `visibleField` is false (hidden rows) are painted
    // silver (192, 192, 192).
    void paintHiddenRows(const char *visibleField);

    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    const GridColumn *columnAt(int section) const;
    void followGrid(const QModelIndex &current);
    void followDataSet(int row);

    QPointer<QTableView> m_grid;
    ClientDataSet *m_dataSet;
    QList<GridColumn> m_columns;
    QList<int> m_columnOfSection; // model column -> index into m_columns, -1 for none
    const char *m_visibleField = nullptr;
};

// The text a format gives a value (what the grid shows).
QString formatColumnValue(const QVariant &value, ColumnFormat format);

} // namespace korvalis
