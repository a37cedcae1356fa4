#pragma once

#include "server/posting/trade/purchases.h"

#include <QStringView>

namespace korvalis {

struct CallArgs;
class Posting;
class TKorvalis;

namespace ops {

// The header of a purchase as a call carries it: CID, CName, Date1, the
// supplier's invoice number from `bfnParam` (BFN for a new purchase,
// FactNum in a correction), TotalPrice, OtherPrices, NaghdPrice,
// CheckPrice, Nesieh from Nesie and Takhfif. Not a return, no voucher, no
// description: the handler sets Rej, SanadNum and Descr where its operation
// has them. Throws std::runtime_error for money text that is not an amount.
BuyFactorHeader purchaseHeader(const CallArgs &c, QStringView bfnParam);

// The last steps of posting purchase `factNum` from the operator's
// temporary invoice `tempFactNum`: the operator's serial numbers moved to
// the invoice, then its rows, stock and voucher `sanadNum`
// (PurchaseWriter::PostBuyFactor) with the header's figures, the session's
// cash box, CTafziliNO of the call and the issued cheques' total.
void postPurchase(Posting &p, PurchaseWriter &buy, const TKorvalis &s, const CallArgs &c,
                  const BuyFactorHeader &h, int factNum, int sanadNum, int tempFactNum, bool rej,
                  qint64 chequeTotal);

} // namespace ops

} // namespace korvalis
