#pragma once

#include "client/trade/invoices/invoiceform.h"

#include <memory>

class QMenu;

namespace Ui {
class SelForm1;
}

namespace korvalis {

class ClientDataSet;
class GridBinding;

// The sales invoice window ("فروش"; "برگشت از خريد" returns goods to a
// supplier), resident: each row is stored at once as a row of the
// operator's temporary invoice on the server; "تاييد" saves the invoice
// with its settlement in cash, cheques and credit, offers to print it and
// opens the same temporary number again, empty.
//
//     Windows().use(u"TSelForm1"_s, [](QDialog &d) {
//         QMetaObject::invokeMethod(&d, "ShowModal1", Q_ARG(int, 0));
//     });
class TSelForm1 : public TInvoiceForm
{
    Q_OBJECT
public:
    explicit TSelForm1(QWidget *parent = nullptr);
    ~TSelForm1() override;

    std::unique_ptr<Ui::SelForm1> ui;

    // A purchase return (mode 1) or a sale (mode 0).
    bool RejMode = false;
    bool AghsatiMode = false;
    ClientDataSet *rows() const { return m_tempRows.get(); }

    // Shows the window modally in a mode (0 "فروش", 1 "برگشت از خريد").
    Q_INVOKABLE void ShowModal1(int Mode);
    // The opening of a shown window: a fresh temporary number unless nobody
    // holds one (then -1), and Init.
    void FormShow() override;
    // Opens invoice OpenFactNum.
    void Init() override;
    // Recomputes the rows' totals, quantity and the invoice total.
    void SetSum() override;
    // The line does not take the active storage's stock below zero.
    bool ItemEnaugh() const;

    // Copies the rows of a saved invoice (asked for with `prompt`) from
    // table `source` into a new temporary invoice, its cost price from
    // `sourceColumns` ("MidPrice," from a sale, "0," from a purchase), and
    // shows the party of the sales invoice of that number when there is one.
    void BorrowOtherFactor(const QString &target, const QString &source, const QString &sourceColumns,
                           const QString &targetColumns, const QString &prompt);
    // The deal type's colours and the cheque field's name.
    void SetAghsatiOptions();
    // The voucher of saved sales invoice FactNum (0 when none).
    static int GetSanad(int FactNum);
    QMenu *PopupMenu1 = nullptr; // N1 "قرض از خريد", N2 "قرض از فروش"

public slots:
    void BitBtn2Click();               // confirm: check, collect the cheques, save
    void BitBtn3Click();               // cancel the invoice
    void SpeedButton7Click() override; // the temporary invoice printed as pre-invoice
    void BitBtn6Click();               // correction of a saved invoice
    void BitBtn1Click();               // deletion of a saved invoice
    void SpeedButton5Click();          // borrowing: PopupMenu1 at the mouse
    void N1Click();                    // borrowing from a purchase
    void N2Click();                    // borrowing from a sale
    void RadioButton1Click();          // either deal type chosen

protected:
    void closeInvoice() override;
    bool lineAccepted() override;
    void storeRow(int itemId, const StoredRow &row) override;

    // The confirmation (TInvoiceForm::confirmInvoice) as a sale has it:
    // rows and the instalment deal type checked, the invoice's posting.
    InvoiceConfirmEntry confirmEntry() const override;
    void confirmInstalment() override;
    int post() override;
    // After a save: the print offered, the warehouse note, the next invoice.
    void afterSave(int saved) override;
    // A failed save: the rows again, the pending cheques dropped.
    void undoPost() override;

private:
    // The first parameters every sale posting shares: the invoice, its
    // party, its date and its six amounts (totalsArgs).
    QList<NamedArg> saleHeader() const;

    // The instalment sale's confirmation: the plan, then the save.
    void SaveAnAghsatiFactor();
    // Opens saved invoice n as a working copy with its header (correction
    // and deletion); false, after the message and a fresh temporary
    // invoice, when n is not a saved invoice or has returns.
    bool openSaved(int n);
    // The header fields from a saved sales invoice; false when none.
    bool showSavedHeader(int n, int *nextRow = nullptr);
};

} // namespace korvalis
