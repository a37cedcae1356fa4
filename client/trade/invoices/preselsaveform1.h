#pragma once

#include "client/trade/invoices/invoiceform.h"

#include <memory>

class QLabel;

namespace Ui {
class PreSelSaveForm1;
}

namespace korvalis {

class GridBinding;

// The pre-invoice registration window ("ثبت پيش فاكتور"), resident: a saved
// pre-invoice is found by its number (Enter in the number field) or through
// the search panel (Space in it), its rows are shown read-only, and "تاييد"
// registers it as a sale with the final amount split into cash, received
// cheques and credit. The rows and the other amounts are not changed here.
//
//     Windows().show(u"TPreSelSaveForm1"_s);
class TPreSelSaveForm1 : public TInvoiceForm
{
    Q_OBJECT
public:
    explicit TPreSelSaveForm1(QWidget *parent = nullptr);
    ~TPreSelSaveForm1() override;

    std::unique_ptr<Ui::PreSelSaveForm1> ui;

    // Always 0: a pre-invoice pays no reseller's share.
    int ResellerMoien = 0;
    qint64 ResellerCost = 0;
    // The other amounts plus the rows' totals of the pre-invoice shown.
    qint64 PreTotal = 0;
    // The pre-invoice shown; 0 when none is loaded (after every reset).
    int LoadedFactNum = 0;
    // The hint box under the number field.
    QLabel *StaticText2 = nullptr;

    // Empties the window for the next number: dates to the working date,
    // the search fields and the totals emptied, no pre-invoice loaded.
    void Reset();
    // Enter in the number field: the pre-invoice of the typed number, its
    // rows opened on the server; client message 27 when there is none.
    void LoadPreInvoice();
    // Entering the totals panel: the other amounts and the rows' totals.
    void EnterTotals();
    // The focus entering the number field: the hint under it.
    void Edit5Enter();
    // The window at rest ("انصراف") and the list closed.
    void toRest();
    // A number typed or chosen other than the loaded pre-invoice's: the
    // window at rest, so that what it shows is never another invoice's.
    void numberChanged();
    // Space in the number field: the search panel.
    void ShowSearch();

public slots:
    void BitBtn1Click(); // the pre-invoices of the two dates
    void BitBtn2Click(); // finds a row of the list by name and date
    void BitBtn3Click(); // registers the pre-invoice as a sale
    void BitBtn4Click(); // cancel: the window emptied
    void BitBtn5Click(); // exit
    void BitBtn6Click(); // the chosen row's number taken
    void BitBtn7Click(); // back to the pre-invoice panel
    void BitBtn8Click(); // prints the rows

protected:
    double groupDiscount() const override { return 0; }
    bool creditByDefault() const override { return false; }
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool readyToConfirm() override;
    ConfirmStop firstStop() override;
    NewPartyOutcome askNewParty() override;
    bool collectCheques() override;
    void settleParty() override;
    int post() override;
    void afterSave(int saved) override;

private:
    // Reopens the header query of the pre-invoices: numbers from..to and
    // dates from..to, the other criteria switched off.
    void openPreInvoices(int from, int to, int d1, int d2);
    void focusChanged(QWidget *old, QWidget *now);
    void showHeader();
    void closeRows();

    // The party of the registration: the pre-invoice's name, whether a
    // party has it, the party's number.
    QString m_name;
    bool m_known = false;
    int m_cid = 0;
    GridBinding *m_rowsBinding = nullptr;
    GridBinding *m_listBinding = nullptr;
};

} // namespace korvalis
