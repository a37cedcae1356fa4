#pragma once

#include "client/shell/baseform.h"
#include "client/trade/invoices/invoicelists.h"

#include <memory>

namespace Ui {
class InvoiceListForm;
}

namespace korvalis {

class ClientDataSet;
class InvoiceListBinding;
class GridBinding;

// The list of saved invoices with its search, rows, cheques and drill-down:
// one window in two flavours (TSelFactorRptForm1, TBuyFactorRptForm1), each
// on its own datasets. Search parameters, the tab, the details and the sort
// highlight survive closing the window.
class TInvoiceListForm : public TBaseForm
{
    Q_OBJECT
public:
    ~TInvoiceListForm() override;

    std::unique_ptr<Ui::InvoiceListForm> ui;

    // Opens the list on invoice FactNum with its details shown, modally;
    // the window's result.
    Q_INVOKABLE int ShowFactor(int FactNum);

    bool detailsShown() const;
    // The grid title shown highlighted (the sort key), -1 for none.
    int highlightedTitle() const { return m_highlight; }
    ClientDataSet *headers() const { return m_headers; }

public slots:
    void BitBtn1Click(); // search
    void detailsClick(); // hide or show the rows and cheques
    void titleClick(int column);
    void BitBtn6Click(); // print
    void BitBtn7Click(); // the invoice's voucher
    void BitBtn8Click(); // the warehouse note
    void DBLookupFrame11Exit();

protected:
    TInvoiceListForm(const InvoiceListFlavour &flavour, ClientDataSet *headers, ClientDataSet *rows,
                     ClientDataSet *cheques, QWidget *parent);
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    // The print of the flavour (the foot's "چاپ").
    virtual void printInvoice() = 0;

    const InvoiceListFlavour &m_flavour;
    ClientDataSet *m_headers;
    ClientDataSet *m_rows;
    ClientDataSet *m_cheques;

private:
    void setShowDetails(bool shown);
    void focusTab();
    void enterIn(QWidget *edit);
    void updateButtons();
    void setParams(const QList<QPair<QString, QVariant>> &params);
    bool hasInvoice() const;

    InvoiceListBinding *m_headerBinding = nullptr;
    GridBinding *m_rowBinding = nullptr;
    GridBinding *m_chequeBinding = nullptr;
    int m_highlight = -1;
};

} // namespace korvalis
