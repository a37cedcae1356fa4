#pragma once

#include "client/trade/invoices/invoiceform.h"

#include <memory>

namespace Ui {
class PreSelForm1;
}

namespace korvalis {

class GridBinding;

// The pre-invoice issue window ("صدور پيش فاكتور"), resident: a price
// offer to a party. Its rows live in the connection's open-invoice buffer on
// the server (DM1->SelDetail, invoice -1), one row per item; "تاييد" prints
// the pre-invoice, saves it with the flag Pre1 and no payment, stock
// movement or voucher rows, and starts over. "چاپ" prints without saving.
// The registration window turns a saved pre-invoice into a sale.
//
//     Windows().show(u"TPreSelForm1"_s);
class TPreSelForm1 : public TInvoiceForm
{
    Q_OBJECT
public:
    explicit TPreSelForm1(QWidget *parent = nullptr);
    ~TPreSelForm1() override;

    std::unique_ptr<Ui::PreSelForm1> ui;

    // The sales percentage of other amounts (GetOtherInfo's F2), read at
    // every start-over.
    double OtherPercent = 0;

    // Starting over: the percentage, the working date, the buffer reopened
    // empty with the next free number in Edit2, the fields emptied.
    void FormShow() override;
    // RowsTotal from the buffer's rows; Edit6 = Edit12 + RowsTotal.
    void SetSum() override;
    // The line stored as a buffer row (the entry line's add button).
    void RowClicked();
    // The buffer's highest row number + 1 (1 when empty).
    int nextRowNumber() const;
    // Entering the unit price: the retail or wholesale price proposed,
    // unless the user typed the price for this item and unit.
    void Edit5Enter();
    // Entering the other costs: OtherPercent of the rows total proposed,
    // until the user types them.
    void Edit12Enter();
    // Leaving the party: the list falls back to the miscellaneous party and
    // the current party's balance shows.
    void partyExit();
    // Prints the grid as "پيش فاکتور فروش" with the total under its column.
    void printPreInvoice();

public slots:
    void BitBtn2Click(); // print, then save
    void BitBtn7Click(); // print only
    void BitBtn3Click(); // start over after a question
    void BitBtn4Click(); // close
    // The grid's Delete key: the current row goes at once.
    void DBGrid1DeleteRow();

protected:
    // A pre-invoice has no discount and no settlement.
    double groupDiscount() const override { return 0; }
    bool creditByDefault() const override { return false; }
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshRows();
    void FormClose();

    GridBinding *m_binding = nullptr;
    // The other costs were typed since the window was last reset.
    bool m_otherTyped = false;
};

} // namespace korvalis
