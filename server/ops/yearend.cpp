// The year-end transfer: emptying the period's transactions, and carrying
// the master data, the balances, the stock and the open cheques into the
// next period's file.

#include "server/posting/yearend/yearend.h"

#include "server/dispatch/dispatcher.h"
#include "server/ops/ops.h"
#include "server/posting/posting.h"
#include "server/session/menurights.h"
#include "server/session/tkorvalis.h"

namespace korvalis {

namespace ops {
namespace {

void DeleteMaliInfo(TKorvalis &s, CallArgs &c)
{
    requireAdministrator(s, c.operation().name);
    Posting p(s, c.operation());
    clearPeriodTransactions(p);
    p.commit();
}

void MovePrimaryData(TKorvalis &s, CallArgs &c)
{
    requireAdministrator(s, c.operation().name);
    YearEndTransfer t(s, YearEndTransfer::nextPeriodOf(s));
    t.copyPrimaryData();
    t.commit();
}

// The result is left unset.
void MoveAccToNext(TKorvalis &s, CallArgs &c)
{
    requireAdministrator(s, c.operation().name);
    YearEndTransfer t(s, c.text(u"NextAcc"));
    t.carryBalances(c.real(u"StSum"));
    t.commit();
}

void MoveStoToNext(TKorvalis &s, CallArgs &c)
{
    requireAdministrator(s, c.operation().name);
    YearEndTransfer t(s, YearEndTransfer::nextPeriodOf(s));
    t.carryStockCosts();
    t.commit();
}

} // namespace
} // namespace ops

void registerYearEnd(Dispatcher &d)
{
    Registrar r(d, Area::YearEnd);
    r.add(u"DeleteMaliInfo", ops::DeleteMaliInfo);
    r.add(u"MovePrimaryData", ops::MovePrimaryData);
    r.add(u"MoveAccToNext", ops::MoveAccToNext);
    r.add(u"MoveStoToNext", ops::MoveStoToNext);
}

} // namespace korvalis
