#pragma once

#include "client/ledger/opening/openingbalanceform.h"

#include <memory>

namespace Ui {
class InitBankMojudiForm1;
}

namespace korvalis {

class GridBinding;

// "موجودي نقد و بانك": the opening balance of every cash and bank ledger
// account (DM1.Hesabha1, groups 10 and 40, X "%"), typed into Edit1 and kept
// in the window's own field Mojudi of each row (leaving the window loses
// them, as its note says). "تاييد" posts the opening voucher L2: each account
// +balance "موجودي هنگام افتتاحيه", 1701 -total "موجودي نقد و بانك هنگام
// افتتاحيه" (SaveSanadFor "L2"); the server marks the step.
class TInitBankMojudiForm1 : public TOpeningBalanceForm
{
    Q_OBJECT
public:
    explicit TInitBankMojudiForm1(QWidget *parent = nullptr);
    ~TInitBankMojudiForm1() override;

    std::unique_ptr<Ui::InitBankMojudiForm1> ui;

protected:
    void showEvent(QShowEvent *event) override;
    void loadBoxes() override;
    bool storeBoxes() override;
    bool post() override;

private:
    GridBinding *m_binding = nullptr;
};

} // namespace korvalis
