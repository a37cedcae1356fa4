#pragma once

#include "client/ledger/cheques/chequeregister.h"
#include "client/shell/baseform.h"

#include <memory>

class QMenu;
class QAction;

namespace Ui {
class PassCheckForm1;
}

namespace korvalis {

class GridBinding;
class ReportOutput;

// "وصول چك": the register of received and issued cheques due within a
// range, and every move of a cheque from its context menu: clearing and
// its cancelling, deposit for collection and its cancelling, endorsement,
// return, correction, deletion, history, printing and the drill-downs.
// Made for one showing. The openers set SkipIssuedDue and SkipReceivedDue
// (both true: no list until "تاييد"; one false: that direction's cheques
// due soon, shown at once).
class TPassCheckForm1 : public TBaseForm
{
    Q_OBJECT
    Q_PROPERTY(bool SkipIssuedDue MEMBER SkipIssuedDue)
    Q_PROPERTY(bool SkipReceivedDue MEMBER SkipReceivedDue)
public:
    explicit TPassCheckForm1(QWidget *parent = nullptr);
    ~TPassCheckForm1() override;

    std::unique_ptr<Ui::PassCheckForm1> ui;
    bool SkipIssuedDue = true;
    bool SkipReceivedDue = true;
    // Where the printed list goes instead of the preview or printer (tests).
    static ReportOutput *TestOutput;

    // The context menu's items by name ("N5").
    QAction *menuItem(const char *name) const;
    // Enables the menu's items for the current row (what opening it does).
    void PopupMenu1Popup();
    bool received() const;

public slots:
    void BitBtn1Click(); // shows the list
    void BitBtn2Click(); // clears the selected cheque (also N5)
    void N1Click();      // cancels a clearing
    void N16Click();     // deposits for collection
    void N17Click();     // cancels a deposit
    void N9Click();      // return
    void N8Click();      // endorsement
    void N11Click();     // correction
    void N21Click();     // deletion
    void N19Click();     // history
    void N14Click();     // the cheque leaf
    void N15Click();     // the back of a received cheque
    void N3Click();      // the invoice of the row
    void N6Click();      // the voucher of the row
    void N12Click();     // the account turnover
    void BitBtn4Click(); // search by cheque number
    void BitBtn5Click(); // prints the list
    void BitBtn6Click(); // opens the filter box
    void BitBtn7Click(); // closes the filter box
    void BitBtn8Click(); // applies the filter
    void DBLookupFrame11Exit();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void FormShow();
    void reopen();
    void SetSum();
    bool hasRow() const;
    int rowInt(const char *field) const;
    QString rowText(const char *field) const;
    void runStoredReport(int number);
    void buildPopup();
    void buildButtonColumn();

    GridBinding *m_binding = nullptr;
    QMenu *m_popup = nullptr;
    int m_tafzili = 0; // the account box's detail account (its balance only)
};

} // namespace korvalis
