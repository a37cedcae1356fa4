#pragma once

#include "client/ledger/payments/payreceiptform.h"

namespace korvalis {

// "دريافت هاي متفرقه": receives into a cash box or bank from any ledger
// account but a bank's.
class TGetForm1 : public TPayReceiptForm
{
    Q_OBJECT
public:
    explicit TGetForm1(QWidget *parent = nullptr) : TPayReceiptForm(true, parent) {}
};

} // namespace korvalis
