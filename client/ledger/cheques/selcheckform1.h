#pragma once

#include "client/ledger/cheques/chequechooser.h"

#include <memory>

namespace Ui {
class SelCheckForm1;
}

namespace korvalis {

// "فروش چك": a received cheque in hand, with a due date, endorsed (sold) to
// a party. The register fills the number, amount and bank of its cheque
// into the search boxes before showing, so the list opens on it.
class TSelCheckForm1 : public TChequeChooser
{
    Q_OBJECT
public:
    explicit TSelCheckForm1(QWidget *parent = nullptr);
    ~TSelCheckForm1() override;

    std::unique_ptr<Ui::SelCheckForm1> ui;

public slots:
    void BitBtn1Click();
    void DBLookupFrame11Exit();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void showRow();
};

} // namespace korvalis
