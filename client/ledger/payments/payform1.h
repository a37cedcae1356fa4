#pragma once

#include "client/ledger/payments/payreceiptform.h"

namespace korvalis {

// "پرداخت هاي متفرقه": pays from a cash box or, as a cheque, from a bank.
class TPayForm1 : public TPayReceiptForm
{
    Q_OBJECT
    // Set by the main menu; the window offers its second lookup all the
    // same.
    Q_PROPERTY(bool SecondAccountEnabled MEMBER SecondAccountEnabled)
public:
    explicit TPayForm1(QWidget *parent = nullptr) : TPayReceiptForm(false, parent) {}
    bool SecondAccountEnabled = true;
};

} // namespace korvalis
