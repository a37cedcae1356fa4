#pragma once

#include "client/shell/baseform.h"

#include <memory>

namespace Ui {
class NewTafziliForm1;
}

namespace korvalis {

class CollMoienLookups;
class ClientDataSet;

// The new detail account window "حساب تفضيلي جديد": a group, a ledger account
// (its detail accounts listed below) and a title. "تاييد" refuses an empty
// title (client 3) and one the ledger account has (shared 6), asks client 4
// and has the server number the account one above the ledger account's
// highest, its code that number (statement NewTafzili, one statement).
class TNewTafziliForm1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit TNewTafziliForm1(QWidget *parent = nullptr);
    ~TNewTafziliForm1() override;

    std::unique_ptr<Ui::NewTafziliForm1> ui;

public slots:
    void BitBtn1Click();
    // Entering the ledger lookup lists the group's accounts; leaving it
    // lists the chosen account's detail accounts.
    void DBLookupFrame11Enter();
    void FillGrid();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    int moien() const;
    ClientDataSet *m_details = nullptr;
    CollMoienLookups *m_accounts = nullptr;
};

} // namespace korvalis
