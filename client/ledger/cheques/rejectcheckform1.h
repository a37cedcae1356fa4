#pragma once

#include "client/ledger/cheques/chequechooser.h"

#include <memory>

namespace Ui {
class RejectCheckForm1;
}

namespace korvalis {

// "برگشت چكهاي فروخته شده": an endorsed cheque comes back from its endorsee
// and is in hand again.
class TRejectCheckForm1 : public TChequeChooser
{
    Q_OBJECT
public:
    explicit TRejectCheckForm1(QWidget *parent = nullptr);
    ~TRejectCheckForm1() override;

    std::unique_ptr<Ui::RejectCheckForm1> ui;

public slots:
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace korvalis
