// Instalment sales: the plan prepared in the connection's buffer, the sale
// posted with its plan, and the later collection of each instalment.

#include "server/posting/trade/instalments.h"

#include "server/dispatch/dispatcher.h"
#include "server/ops/ops.h"
#include "server/ops/saleheader.h"
#include "server/posting/posting.h"
#include "server/posting/trade/invoicebuffer.h"
#include "server/posting/trade/sales.h"
#include "server/posting/trade/tempinvoices.h"
#include "server/session/tkorvalis.h"

namespace korvalis {

namespace ops {
namespace {

void ClearAghsat(TKorvalis &s, CallArgs &)
{
    InstalmentPlan(s).ClearAghsat();
}

// SanadNum is not used: a planned instalment has no voucher yet.
void NewAghsatDet(TKorvalis &s, CallArgs &c)
{
    InstalmentPlan(s).NewAghsatDet({.GhestNo = c.integer(u"GhestNo"),
                                    .Cost = c.amount(u"Cost"),
                                    .Date1 = c.integer(u"Date1"),
                                    .Checked = c.flag(u"Checked"),
                                    .CheckNum = c.text(u"CheckNum"),
                                    .Descr = c.text(u"Descr")});
}

void DelGhest(TKorvalis &s, CallArgs &c)
{
    InstalmentPlan(s).DelGhest(c.integer(u"GhestNo"));
}

void GetNameModel(TKorvalis &s, CallArgs &c)
{
    const ItemNameModel item = korvalis::GetNameModel(s.db(), c.integer(u"ItemID"));
    c.setOut(u"Name1", item.name);
    c.setOut(u"Model1", item.model);
}

// The operator's temporary sales invoice FactNum posted as a sale (under the
// number FactNum when it is free, else the next one) with the connection's
// pending cheques and instalment plan; the interest goes to SoodMoien. The
// invoice takes the operator's description Desc, the plan its own Descr (as
// the correction of an instalment sale keeps them). Answers the invoice
// number.
void NewAghsatiSelFactor(TKorvalis &s, CallArgs &c)
{
    const int factNum = c.integer(u"FactNum");
    const int soodMoien = c.integer(u"SoodMoien");
    SelFactorHeader h = saleHeader(s, c, {.descr = u"Desc"});
    h.SoodAghsatMoien = soodMoien;
    const InstalmentTerms terms = instalmentTerms(c);
    const QString planDescr = c.text(u"Descr");

    Posting p(s, c.operation());
    checkNewInvoice(p, false, factNum, invoiceFigures(h));
    h.SanadNum = VoucherWriter(p).NewSanadRecord();
    const qint64 cheques = PendingChequeWriter(p).SetCheckInValues(h.SanadNum);
    SalesWriter sales(p);
    const int number = sales.AddNewSelFactor(factNum, h);
    postInstalmentSale(p, s, sales, h, terms, planDescr, number, factNum, h.SanadNum, cheques);
    p.commit();
    c.setResult(number);
}

// Collects instalment GhestNo of plan AghsatID (GetKind 0 cash or bank into
// SMoien/STafzili, 1 by the pending received cheques, 2 without a voucher).
void GetGhest(TKorvalis &s, CallArgs &c)
{
    const InstalmentCollection g{.AghsatID = c.integer(u"AghsatID"),
                                 .GhestNo = c.integer(u"GhestNo"),
                                 .GetKind = c.integer(u"GetKind"),
                                 .Cost = c.real(u"Cost"),
                                 .CMoien = c.integer(u"CMoien"),
                                 .SMoien = c.integer(u"SMoien"),
                                 .STafzili = c.integer(u"STafzili"),
                                 .Descr = c.text(u"Descr"),
                                 .Delay = c.integer(u"Delay"),
                                 .DelayCost = c.amount(u"DelayCost"),
                                 .DelaySood = c.integer(u"DelaySood")};
    Posting p(s, c.operation());
    InstalmentWriter(p).GetGhest(g);
    p.afterCommit([&s] { s.Buffers.CheckIn.close(); });
    p.commit();
}

} // namespace
} // namespace ops

void registerInstalments(Dispatcher &d)
{
    Registrar r(d, Area::Instalments);
    r.add(u"ClearAghsat", ops::ClearAghsat);
    r.add(u"NewAghsatDet", ops::NewAghsatDet);
    r.add(u"DelGhest", ops::DelGhest);
    r.add(u"GetNameModel", ops::GetNameModel);
    r.add(u"NewAghsatiSelFactor", ops::NewAghsatiSelFactor);
    r.add(u"GetGhest", ops::GetGhest);
}

} // namespace korvalis
