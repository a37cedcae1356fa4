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
    // The party's detail account for the posting (0 after each Init).
    int CTafzili = 0;
    ClientDataSet *rows() const { return m_rows.get(); }

    // Shows the window modally in a mode (0 "خريد", 1 "برگشت از فروش").
    Q_INVOKABLE void ShowModal1(int Mode);
    // The opening of a shown window: a fresh temporary number unless nobody
    // holds one (then -1), Init, the quantities' sum.
    void FormShow();
    // Opens invoice OpenFactNum.
    void Init();
    // The rows' totals and the invoice total.
    void SetSum();
    // The sum of the rows' quantities, shown under the rows.
    void GetSumOfBuy();
    // The line is stored as a row (the entry line's add button).
    void RowClicked();
    // The rows again and the next row number.
    void openRows();
    // Copies the rows of saved invoice (S2 "BuyDet": a purchase, "SelDet":
    // a sale) into a fresh temporary invoice.
    void BorrowOtherFactor(const QString &S1, const QString &S2, const QString &prompt);

public slots:
    void BitBtn2Click();      // confirm: check, collect the cheques, post
    void BitBtn3Click();      // cancel the invoice
    void BitBtn4Click();      // exit
    void BitBtn6Click();      // correct a saved invoice
    void BitBtn7Click();      // delete a saved invoice
    void SpeedButton3Click(); // borrow rows: from a purchase or a sale
    void SpeedButton6Click(); // the side panel shown or hidden
    void SpeedButton7Click(); // the temporary invoice printed as pre-invoice
    // The grid's Delete key and double click on a row.
    void DBGrid1DeleteRow();
    void DBGrid1DblClick();

protected:
    int groupDiscount() const override { return 0; }
    bool creditByDefault() const override { return options().BuyIsNesie; }
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The posting; answers the invoice's number.
    int post();
    // What follows an answered posting: its failures are logged, and the
    // window goes on to the next invoice whatever happens.
    void afterPost(int number);
    bool passChecks();
    bool collectCheques();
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
    void FormClose();
    void focusChanged(QWidget *old, QWidget *now);
    QString caption() const;

    std::unique_ptr<ClientDataSet> m_rows;
    GridBinding *m_binding = nullptr;
    QMenu *PopupMenu1 = nullptr;
};

} // namespace korvalis
