#include "server/ops/saleheader.h"

#include "server/db/fixedaccounts.h"
#include "server/dispatch/dispatcher.h"
#include "server/session/tkorvalis.h"

namespace korvalis::ops {

SelFactorHeader saleHeader(const TKorvalis &s, const CallArgs &c, const SaleHeaderArgs &args)
{
    SelFactorHeader h{.CID = c.integer(u"CID"),
                      .CName = c.text(u"CName"),
                      .Date1 = c.integer(u"Date1"),
                      .TotalPrice = c.amount(u"TotalPrice"),
                      .OtherPrices = c.amount(u"OtherPrices"),
                      .SoodAghsatMoien = FixedMoien::InstalmentInterest,
                      .HesabNo = s.CashMoien,
                      .HesabTafzili = s.CashTafzili,
                      .Rej = false,
                      .Descr = QString()};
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

} // namespace korvalis::ops
