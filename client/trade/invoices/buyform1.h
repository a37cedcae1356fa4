#pragma once

#include "client/trade/invoices/invoiceform.h"

#include <memory>

class QMenu;

namespace Ui {
class BuyForm1;
}

namespace korvalis {

class ClientDataSet;
class GridBinding;

// The purchase invoice window ("خريد"; "برگشت از فروش" takes goods back
// from a customer), resident: each row is stored at once as a row of the
// operator's temporary purchase invoice on the server; "تاييد" posts the
// invoice with its settlement in cash, issued cheques and credit, prints
// what is asked and opens the same temporary number again, empty. "تصحيح"
// and "حذف" work on a saved invoice, "قرض" copies the rows of another.
//
//     Windows().use(u"TBuyForm1"_s, [](QDialog &d) {
//         QMetaObject::invokeMethod(&d, "ShowModal1", Q_ARG(int, 0));
//     });
class TBuyForm1 : public TInvoiceForm
{
    Q_OBJECT
public:
    explicit TBuyForm1(QWidget *parent = nullptr);
    ~TBuyForm1() override;

    std::unique_ptr<Ui::BuyForm1> ui;

    // A sales return (mode 1) or a purchase (mode 0); sent as Rej.
    bool RejMode = false;
    // +1: the side-panel toggle narrows the window next; -1: widens it.
    int PanelSign = 1;
    ClientDataSet *rows() const { return m_tempRows.get(); }

    // Shows the window modally in a mode (0 "خريد", 1 "برگشت از فروش").
    Q_INVOKABLE void ShowModal1(int Mode);
    // The opening of a shown window: a fresh temporary number unless nobody
    // holds one (then -1), Init, the quantities' sum.
    void FormShow() override;
    // Opens invoice OpenFactNum.
    void Init() override;
    // The sum of the rows' quantities, shown under the rows.
    void GetSumOfBuy();
    // Copies the rows of saved invoice (S2 "BuyDet": a purchase, "SelDet":
    // a sale) into a fresh temporary invoice.
    void BorrowOtherFactor(const QString &S1, const QString &S2, const QString &prompt);

public slots:
    void BitBtn2Click();               // confirm: check, collect the cheques, post
    void BitBtn6Click();               // correct a saved invoice
    void BitBtn7Click();               // delete a saved invoice
    void SpeedButton3Click();          // borrow rows: from a purchase or a sale
    void SpeedButton6Click();          // the side panel shown or hidden
    void SpeedButton7Click() override; // the temporary invoice printed as pre-invoice

protected:
    double groupDiscount() const override { return 0; }
    bool creditByDefault() const override { return options().BuyIsNesie; }
    void closeInvoice() override;
    void storeRow(int itemId, const StoredRow &row) override;
    void rowStored() override;
    void rowTakenBack(double quantity) override;

    // The confirmation (TInvoiceForm::confirmInvoice) as a purchase has
    // it: the supplier's number asked for, a returned invoice not
    // rewritten, issued cheques, the invoice's posting.
    InvoiceConfirmEntry confirmEntry() const override;
    ConfirmStop firstStop() override;
    QWidget *stopFocus(ConfirmStop stop) const override;
    bool collectCheques() override;
    // The posting; answers the invoice's number.
    int post() override;
    // What follows an answered posting: its failures are logged, and the
    // window goes on to the next invoice whatever happens.
    void afterSave(int number) override;

private:
    // Asks a saved invoice's number and opens its working copy (steps 1 to
    // 4 of the correction); the message of a refusal is shown.
    enum class SavedInvoice
    {
        Open,
        HasReturns,
        Missing
    };
    SavedInvoice openSaved(int &number);
    // Date, supplier's number, party and next row of saved invoice `number`
    // on screen; false when there is none.
    bool showSavedHeader(int number);
    void focusChanged(QWidget *old, QWidget *now);
    QString caption() const;

    QMenu *PopupMenu1 = nullptr;
};

} // namespace korvalis
