#pragma once

#include "client/ledger/opening/openingbalanceform.h"

#include <memory>

namespace Ui {
class InitCustomerMojudiForm1;
}

namespace korvalis {

class GridBinding;

// "مانده حساب طرف حسابها": the opening balance of every party (DM1.Customers),
// typed as debit (Edit1) or credit (Edit2) and stored as Mojudi = debit -
// credit; the miscellaneous party "متفرقه" is skipped and never posted. A
// search box (Edit3) over the party's name finds a party as it is typed.
// "تاييد" posts the opening voucher L4 (each party's ledger account +balance
// "هنگام افتتاحيه", 1701 -total), then applies the Mojudi values; a refused
// application leaves the voucher posted and shows client message 1.
class TInitCustomerMojudiForm1 : public TOpeningBalanceForm
{
    Q_OBJECT
public:
    explicit TInitCustomerMojudiForm1(QWidget *parent = nullptr);
    ~TInitCustomerMojudiForm1() override;

    std::unique_ptr<Ui::InitCustomerMojudiForm1> ui;

    // The party that never takes an opening balance here.
    static bool isMiscellaneous(const QString &name);

protected:
    void showEvent(QShowEvent *event) override;
    void loadBoxes() override;
    bool passOver() const override;
    bool storeBoxes() override;
    bool post() override;

private:
    GridBinding *m_binding = nullptr;
};

} // namespace korvalis
