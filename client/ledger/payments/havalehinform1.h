/*
 * Incoming-transfer window: the shared transfer window constructed with its outgoing flag false.
 */
#pragma once

#include "client/ledger/payments/havalehform.h"

namespace korvalis {

// "دريافت حواله"
class Thavalehinform1 : public THavalehForm
{
    Q_OBJECT
public:
    explicit Thavalehinform1(QWidget *parent = nullptr) : THavalehForm(false, parent) {}
};

} // namespace korvalis
