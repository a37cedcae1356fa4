// The chart of accounts (groups, ledger and detail accounts) and the balance
// queries of the client.

#include "server/db/sql/sqlrun.h"
#include "server/dispatch/dispatcher.h"
#include "server/ops/ops.h"
#include "server/posting/ledger/chartaccounts.h"
#include "server/posting/posting.h"
#include "server/session/tkorvalis.h"

namespace korvalis {

using namespace Qt::StringLiterals;

namespace ops {
namespace {

// Debits leave empty when there are none; money leaves as the decimal text of
// an int64.
void setTurnover(CallArgs &c, const DebitCredit &t)
{
    c.setOut(u"Bed", t.debit ? QString::number(*t.debit) : QString(QLatin1String("")));
    c.setOut(u"Bes", QString::number(t.credit));
}

void CollExist(TKorvalis &s, CallArgs &c)
{
    c.setResult(
        queryValue(s.db(), uR"(SELECT COUNT(*) FROM "Coll" WHERE "CollName" = ?)"_s, {c.text(u"Name1")})
            .toInt());
}

void NewColl(TKorvalis &s, CallArgs &c)
{
    c.setResult(0);
    Posting p(s, c.operation());
    const int number =
        ChartWriter(p).NewCollRecord(c.text(u"Name1"), c.integer(u"Kind1"), c.integer(u"Kind2"));
    p.commit();
    c.setResult(number);
}

void NewMoien(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    const int number = ChartWriter(p).NewTitledMoien(c.integer(u"Coll"), c.text(u"MoienDoc"));
    p.commit();
    c.setResult(number);
}

// The chart window enables "حذف" by what names the row when its menu
// opens; another operator may post to the account before the delete
// arrives, so the writer asks again inside the delete's transaction and
// refuses, naming the row (masteruse.h). Only a level that may open the
// chart window deletes: the menu rights, checked before every call
// (menurights.h).
void CollDel(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    ChartWriter(p).DeleteColl(c.integer(u"CollNo"));
    p.commit();
}

void MoienDel(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    ChartWriter(p).DeleteMoien(c.integer(u"MNO"));
    p.commit();
}

void TafziliDel(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    ChartWriter(p).DeleteTafzili(c.integer(u"MNO"), c.integer(u"TNO"));
    p.commit();
}

void GetMandeh(TKorvalis &s, CallArgs &c)
{
    c.setResult(double(accountBalance(s.db(), c.integer(u"Moien"), c.integer(u"Tafzili"))));
}

void GetMandehTO(TKorvalis &s, CallArgs &c)
{
    setTurnover(c,
                accountTurnoverTo(s.db(), c.integer(u"Date1"), c.integer(u"Moien1"), c.integer(u"Tafzili1")));
}

void GetCollMandehTo(TKorvalis &s, CallArgs &c)
{
    setTurnover(c, groupTurnoverTo(s.db(), c.integer(u"Date1"), c.integer(u"Coll1")));
}

} // namespace
} // namespace ops

void registerChartBalances(Dispatcher &d)
{
    Registrar r(d, Area::ChartBalances);
    r.add(u"CollExist", ops::CollExist);
    r.add(u"NewColl", ops::NewColl);
    r.add(u"NewMoien", ops::NewMoien);
    r.add(u"CollDel", ops::CollDel);
    r.add(u"MoienDel", ops::MoienDel);
    r.add(u"TafziliDel", ops::TafziliDel);
    r.add(u"GetMandeh", ops::GetMandeh);
    r.add(u"GetMandehTO", ops::GetMandehTO);
    r.add(u"GetCollMandehTo", ops::GetCollMandehTo);
}

} // namespace korvalis
