/*
 * Gives the cheque choosers a read-only grid over a data set, with prefix search and sorting by
 * column. bindList stores the grid, the list and the optional search boxes and wires them
 * together. Each edit of a box calls applySearch, which installs a filter over the current texts;
 * reopen refreshes the list and filters again; done clears the filter and closes the list when the
 * window ends. hasRow guards the row readers, so they answer 0 or an empty text while the list is
 * closed or empty.
 */
#include "client/ledger/cheques/chequechooser.h"

#include "client/ledger/cheques/chequeregister.h"
#include "client/parts/edits/numberedits.h"
#include "client/parts/grid/gridbinding.h"
#include "common/core/errorlog.h"
#include "common/ui/tmb.h"
#include "platform/core/dataset/clientdataset.h"

#include <QHeaderView>
#include <QTableView>

namespace korvalis {

void TChequeChooser::bindList(QTableView *grid, ClientDataSet *list, QList<GridColumn> columns,
                              QLineEdit *number, MoneyEdit *amount, QLineEdit *bank)
{
    m_grid = grid;
    m_list = list;
    m_number = number;
    m_amount = amount;
    m_bank = bank;
    m_binding = new GridBinding(grid, list, std::move(columns), this);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The amount box is cast to its QLineEdit base so that one loop wires all three boxes; null
    // boxes are skipped.
    for (QLineEdit *box : {static_cast<QLineEdit *>(number), static_cast<QLineEdit *>(amount), bank}) {
        if (box)
            connect(box, &QLineEdit::textChanged, this, &TChequeChooser::applySearch);
    }
    // A click on a title sorts by it; the text columns by their values.
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        QString field;
        for (const GridColumn &c : m_binding->columns()) {
            if (m_binding->columnOf(c.field) == section)
                field = QString::fromLatin1(c.field);
        }
        if (field.isEmpty())
            return;
        // Date11 and Cost1 sort by the fields PassDate and Cost instead of by their own names.
        if (field == QLatin1String("Date11"))
            field = QStringLiteral("PassDate");
        else if (field == QLatin1String("Cost1"))
            field = QStringLiteral("Cost");
        TMB::ClearColumnsFont(m_grid);
        m_list->setIndexFieldNames(field);
    });
}

void TChequeChooser::applySearch()
{
    if (!m_list || !m_list->Active())
        return;
    const QString number = m_number ? m_number->text() : QString();
    const QString bank = m_bank ? m_bank->text() : QString();
    const qint64 amount = m_amount ? m_amount->value() : 0;
    // The lambda captures the texts by value, so the filter keeps this call's search until the
    // next edit applies a new one.
    m_list->setFilter([number, bank, amount](ClientDataSet &d) {
        return chooserAccepts(number, bank, amount, d.FieldByName(QStringLiteral("CheckNum")).AsString(),
                              d.FieldByName(QStringLiteral("BankName")).AsString(),
                              d.FieldByName(QStringLiteral("Cost")).AsInt64());
    });
    // Filtering is on whenever any search box is bound, even if every box is empty; chooserAccepts
    // then passes each row.
    m_list->setFiltered(m_number || m_bank || m_amount);
}

void TChequeChooser::reopen()
{
    m_list->Close();
    try {
        m_list->Open();
    } catch (const std::exception &e) {
        // A failed Open is logged, not raised; applySearch then returns at once on the inactive
        // list.
        AddException(QString::fromUtf8(e.what()));
    }
    applySearch();
}

bool TChequeChooser::hasRow() const
{
    return m_list && m_list->Active() && !m_list->IsEmpty();
}

int TChequeChooser::rowInt(const char *field) const
{
    return hasRow() ? m_list->FieldByName(QString::fromLatin1(field)).AsInteger() : 0;
}

QString TChequeChooser::rowText(const char *field) const
{
    return hasRow() ? m_list->FieldByName(QString::fromLatin1(field)).AsString() : QString();
}

void TChequeChooser::done(int result)
{
    if (m_list) {
        m_list->setFiltered(false);
        m_list->Close();
    }
    TBaseForm::done(result);
}

} // namespace korvalis
