#pragma once

#include "client/shell/baseform.h"
#include "client/trade/parties/partyentries.h"

#include <memory>

namespace Ui {
class newbankform1;
}

namespace korvalis {

// Adds a bank account ("حساب بانكي جديد"); the server makes its ledger
// account under group 40, named the bank's name followed by the account
// number. Made for one showing from the main menu and the opening checklist.
class Tnewbankform1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit Tnewbankform1(QWidget *parent = nullptr);
    ~Tnewbankform1() override;

    std::unique_ptr<Ui::newbankform1> ui;

    BankEntry entry() const;

public slots:
    void BitBtn1Click(); // add the account

protected:
    void showEvent(QShowEvent *event) override;

private:
    void clearFields();
};

} // namespace korvalis
