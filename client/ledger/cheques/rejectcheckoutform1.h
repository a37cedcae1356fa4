#pragma once

#include "client/ledger/cheques/chequechooser.h"

#include <memory>

namespace Ui {
class RejectCheckOutForm1;
}

namespace korvalis {

// "برگشت چكهاي پرداختي": an outstanding issued cheque comes back from its
// payee unpaid.
class TRejectCheckOutForm1 : public TChequeChooser
{
    Q_OBJECT
public:
    explicit TRejectCheckOutForm1(QWidget *parent = nullptr);
    ~TRejectCheckOutForm1() override;

    std::unique_ptr<Ui::RejectCheckOutForm1> ui;

public slots:
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace korvalis
