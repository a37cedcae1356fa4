/*
 * Builds the header and instalment terms of a sale from a call's fields, and posts an instalment
 * sale. saleHeader always fills the customer, date, totals and the session's cash account, and
 * adds the payment figures and a description only when SaleHeaderArgs asks for them.
 * postInstalmentSale writes the plan and its detail, takes the invoice total from OkSelTrash and
 * then writes the voucher, all inside the caller's Posting.
 */
#include "server/ops/saleheader.h"

#include "server/db/schema/fixedaccounts.h"
#include "server/dispatch/dispatcher.h"
#include "server/posting/posting.h"
#include "server/posting/trade/instalments.h"
#include "server/session/tkorvalis.h"

namespace korvalis::ops {

SelFactorHeader saleHeader(const TKorvalis &s, const CallArgs &c, const SaleHeaderArgs &args)
{
    SelFactorHeader h{.CID = c.integer(u"CID"),
                      .CName = c.text(u"CName"),
                      .Date1 = c.date(u"Date1"),
                      .TotalPrice = c.amount(u"TotalPrice"),
                      .OtherPrices = c.amount(u"OtherPrices"),
                      .SoodAghsatMoien = FixedMoien::InstalmentInterest,
                      .HesabNo = s.CashMoien,
                      .HesabTafzili = s.CashTafzili,
                      .Rej = false,
                      .Descr = QString()};
    // Without settlement, NaghdPrice, CheckPrice, Nesieh, Takhfif, ResellerCost and RMoien are not
    // read and keep their default values.
    if (args.settlement) {
        h.NaghdPrice = c.amount(u"NaghdPrice");
        h.CheckPrice = c.amount(u"CheckPrice");
        h.Nesieh = c.amount(u"Nesie");
        h.Takhfif = c.amount(u"Takhfif");
        h.ResellerCost = c.amount(u"ResellerCost");
        h.RMoien = c.integer(u"ResellerMoien");
    }
    if (!args.descr.isEmpty())
        h.Descr = c.text(args.descr);
    return h;
}

InstalmentTerms instalmentTerms(const CallArgs &c)
{
    InstalmentTerms t;
    t.finalPrice = c.amount(u"FinalPrice");
    t.ghestPrice = c.amount(u"GhetPrice");
    t.ghestNum = c.integer(u"GhestNum");
    return t;
}

void postInstalmentSale(Posting &p, const TKorvalis &s, SalesWriter &sales, const SelFactorHeader &h,
                        const InstalmentTerms &terms, const QString &planDescr, int number, int tempFactNum,
                        int sanad, qint64 chequeTotal)
{
    InstalmentWriter plan(p);
    // The plan's Cost is the header's cheque figure, and its interest account is the header's
    // SoodAghsatMoien.
    const InstalmentSale sale{.CID = h.CID,
                              .SanadNum = sanad,
                              .AghsatNum = terms.ghestNum,
                              .Cost = h.CheckPrice,
                              .FinCost = terms.finalPrice,
                              .GhestCost = terms.ghestPrice,
                              .Descr = planDescr,
                              .SoodMoien = h.SoodAghsatMoien};
    // The plan is checked before anything is written for it.
    plan.checkPlan(sale);
    const int aghsatId = plan.NewAghsat(sale);
    const qint64 instalments = plan.SetAghsatDetail(aghsatId);
    const qint64 total = sales.OkSelTrash(number, h.Date1, tempFactNum, sanad);
    // The voucher built from the header is then given the interest account, the session's cash
    // account and the instalment total before it is written.
    SaleVoucher v = SalesWriter::voucherFor(h, number, sanad, 0, total, chequeTotal);
    v.interestMoien = h.SoodAghsatMoien;
    v.cashMoien = s.CashMoien;
    v.cashTafzili = s.CashTafzili;
    v.instalmentTotal = instalments;
    sales.CreateSelFactorSanad(v);
}

} // namespace korvalis::ops
