// The register of fixed assets with their purchase vouchers, and the changes
// of each asset's value (depreciation, or an increase paid for), each with a
// voucher of its own. A bank pays by cheque.

#include "server/posting/people/fixedassets.h"

#include "common/core/numbers.h"
#include "server/db/refusals/refusal.h"
#include "server/dispatch/dispatcher.h"
#include "server/ops/ops.h"
#include "server/posting/posting.h"
#include "server/session/tkorvalis.h"

#include <cmath>
#include <stdexcept>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace ops {
namespace {

// An amount that travels as a floating value: rounded to a whole amount,
// halves to the even neighbour.
qint64 wholeAmount(const CallArgs &c, QStringView name)
{
    const double value = c.real(name);
    // 2^63: the first value beyond the range of an amount.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(value) || value >= limit || value < -limit)
        refuse(QStringLiteral("%1 is not a valid amount for %2").arg(value).arg(name));
    return roundAmount(value);
}

void AddProperty(TKorvalis &s, CallArgs &c)
{
    AssetPurchase a;
    a.MoienNo = c.integer(u"MoienNo");
    a.Moien = c.integer(u"Moien");
    a.PropCost = wholeAmount(c, u"PropCost");
    a.Year1 = c.integer(u"Year1");
    a.PropName = c.text(u"PropName");
    a.CheckNum = c.text(u"CheckNum");
    a.CheckDate = c.date(u"CheckDate");
    a.Descr = c.text(u"Descr");
    Posting p(s, c.operation());
    FixedAssetWriter w(p);
    if (c.flag(u"Update_Mode"))
        w.UpdateProperty(c.integer(u"PropNo"), c.integer(u"SanadNum1"), a, c.text(u"AsRead"));
    else
        w.AddProperty(a);
    p.commit();
}

void AddDestroy(TKorvalis &s, CallArgs &c)
{
    AssetChange change;
    change.MoienNo = c.integer(u"MoienNo");
    change.DestCost = wholeAmount(c, u"DestCost");
    change.PropNo = c.integer(u"PropNo");
    change.Yearth = c.integer(u"Yearth");
    change.Descr = c.text(u"Descr");
    change.Moien = c.integer(u"Moien");
    change.IncrDecr = c.flag(u"IncrDecr");
    change.CheckNum = c.text(u"CheckNum");
    change.CheckDate = c.date(u"CheckDate");
    Posting p(s, c.operation());
    FixedAssetWriter(p).AddDestroy(change);
    p.commit();
}

void DelProperty(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    FixedAssetWriter(p).DelProperty(c.integer(u"SanadNum"), c.integer(u"PropNo"), c.text(u"AsRead"));
    p.commit();
}

void Deletedest(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    FixedAssetWriter(p).Deletedest(c.integer(u"PropNo"), c.integer(u"DestNo"), c.integer(u"SanadNum"));
    p.commit();
}

} // namespace
} // namespace ops

void registerFixedAssets(Dispatcher &d)
{
    Registrar r(d, Area::FixedAssets);
    r.add(u"AddProperty", ops::AddProperty);
    r.add(u"AddDestroy", ops::AddDestroy);
    r.add(u"DelProperty", ops::DelProperty);
    r.add(u"Deletedest", ops::Deletedest);
}

} // namespace korvalis
