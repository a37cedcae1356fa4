#pragma once

#include "client/ledger/opening/openingbalanceform.h"

#include <memory>

namespace Ui {
class InitStorageMojudiForm1;
}

namespace korvalis {

class GridBinding;

// "موجودي انبار": the opening quantity (Num, Edit1) and cost price (MidBuy,
// Edit2) of every goods item (DM1.StorageT, Kind 1), applied to the server at
// each "ثبت". "تاييد" applies what is left, then posts the opening stock in
// one save: SaveItemSanad ("L6") writes the stock of storage 1, the voucher
// 1501 +value and 1701 -value (value the sum of Round(Num x MidBuy) over the
// items as stored, halves to even) and the flag together, so a failure
// leaves all three as they were, and another window's items are never left
// out of the value.
class TInitStorageMojudiForm1 : public TOpeningBalanceForm
{
    Q_OBJECT
public:
    explicit TInitStorageMojudiForm1(QWidget *parent = nullptr);
    ~TInitStorageMojudiForm1() override;

    std::unique_ptr<Ui::InitStorageMojudiForm1> ui;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    void loadBoxes() override;
    bool storeBoxes() override;
    bool post() override;

private:
    GridBinding *m_binding = nullptr;
};

} // namespace korvalis
