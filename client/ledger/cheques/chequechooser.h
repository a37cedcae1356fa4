#pragma once

#include "client/shell/baseform.h"

#include <QList>

class QLineEdit;
class QTableView;

namespace korvalis {

class ClientDataSet;
class GridBinding;
class MoneyEdit;
struct GridColumn;

// What the endorsement and the two return windows share: a read-only list
// of the cheques that may take the move, searched by number, amount and
// bank name, sorted by a click on a column title.
class TChequeChooser : public TBaseForm
{
    Q_OBJECT
public:
    using TBaseForm::TBaseForm;

    ClientDataSet *list() const { return m_list; }
    bool hasRow() const;
    int rowInt(const char *field) const;
    QString rowText(const char *field) const;

protected:
    // Binds the grid; the search boxes may be null (the issued return list
    // has none).
    void bindList(QTableView *grid, ClientDataSet *list, QList<GridColumn> columns, QLineEdit *number,
                  MoneyEdit *amount, QLineEdit *bank);
    // Opens the list again, the search applied anew.
    void reopen();
    void applySearch();
    void done(int result) override;

private:
    QTableView *m_grid = nullptr;
    ClientDataSet *m_list = nullptr;
    GridBinding *m_binding = nullptr;
    QLineEdit *m_number = nullptr;
    MoneyEdit *m_amount = nullptr;
    QLineEdit *m_bank = nullptr;
};

} // namespace korvalis
