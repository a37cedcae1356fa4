#pragma once

#include "client/shell/baseform.h"
#include "client/trade/parties/partyentries.h"

#include <memory>

namespace Ui {
class newcustomerform1;
}

namespace korvalis {

// Adds a party ("معرفي طرف حساب جديد"): the server makes its ledger account
// under its group's account. Resident; shown from the main menu and from
// the invoice, cheque, voucher and opening windows.
class Tnewcustomerform1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit Tnewcustomerform1(QWidget *parent = nullptr);
    ~Tnewcustomerform1() override;

    std::unique_ptr<Ui::newcustomerform1> ui;

    // The controls as a plain entry.
    PartyEntry entry() const;

public slots:
    void BitBtn1Click();      // add the party
    void SpeedButton1Click(); // party groups in edit mode, then the list again

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reset();        // entries emptied, then prepareCode
    void clearEntries(); // every entry but the code and the group
    void prepareCode();  // the next party code, the groups at group 1, the focus on the code
    void fillGroups(int select);
    void focus(PartyField field);
};

} // namespace korvalis
