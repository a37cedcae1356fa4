/*
 * Outgoing-transfer window: the shared transfer window constructed with its outgoing flag true.
 */
#pragma once

#include "client/ledger/payments/havalehform.h"

namespace korvalis {

// "ارسال حواله"
class Thavalehoutform1 : public THavalehForm
{
    Q_OBJECT
public:
    explicit Thavalehoutform1(QWidget *parent = nullptr) : THavalehForm(true, parent) {}
};

} // namespace korvalis
