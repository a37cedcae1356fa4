#pragma once

#include "server/posting/trade/sales.h"

#include <QStringView>

namespace korvalis {

struct CallArgs;
class Posting;
class TKorvalis;

namespace ops {

// What the calls that carry a sales invoice header differ in.
struct SaleHeaderArgs
{
    // Whether the call carries the settlement: NaghdPrice, CheckPrice, Nesie,
    // Takhfif, ResellerMoien and ResellerCost. Without it they stay 0.
    bool settlement = true;
    // The parameter holding the invoice's description (Descr, FDescr); none
    // leaves it empty.
    QStringView descr = {};
};

// The header of a sale as a call carries it: CID, CName, Date1, TotalPrice,
// OtherPrices and, with the settlement, NaghdPrice, CheckPrice, Nesieh from
// Nesie, Takhfif, ResellerCost and RMoien from ResellerMoien; the session's
// cash box; the instalment interest on FixedMoien::InstalmentInterest. Not a
// pre-invoice, not a return, no voucher yet: the handler sets Pre1, Rej,
// SoodAghsatMoien and SanadNum where its operation has them otherwise.
// Throws std::runtime_error for money text that is not an amount.
SelFactorHeader saleHeader(const TKorvalis &s, const CallArgs &c, const SaleHeaderArgs &args = {});

// The terms of an instalment plan as a call carries them: FinalPrice,
// GhetPrice (the instalment's amount) and GhestNum.
struct InstalmentTerms
{
    qint64 finalPrice = 0;
    qint64 ghestPrice = 0;
    int ghestNum = 0;
};
InstalmentTerms instalmentTerms(const CallArgs &c);

// The rest of an instalment sale once its header is written as invoice
// `number` of voucher `sanad`: the plan (interest on h.SoodAghsatMoien,
// `planDescr`) with the connection's pending instalments, the rows of the
// operator's temporary invoice `tempFactNum`, and the voucher with the
// plan's interest account and total, the session's cash box and the
// received cheques' total. Refuses a plan that does not stand for the debt
// (InstalmentWriter::checkPlan) before anything of it is written.
void postInstalmentSale(Posting &p, const TKorvalis &s, SalesWriter &sales, const SelFactorHeader &h,
                        const InstalmentTerms &terms, const QString &planDescr, int number, int tempFactNum,
                        int sanad, qint64 chequeTotal);

} // namespace ops

} // namespace korvalis
