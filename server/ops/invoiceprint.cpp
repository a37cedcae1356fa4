// The layout choices of the printed invoice, kept by the server under
// "Korvalis\Factor", and the lookups from a voucher to its invoice.

#include "platform/core/registry.h"
#include "server/db/refusals/refusal.h"
#include "server/db/sql/sqlrun.h"
#include "server/dispatch/dispatcher.h"
#include "server/ops/ops.h"
#include "server/session/tkorvalis.h"

#include <stdexcept>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace ops {
namespace {

const QString kFactorKey = u"Korvalis\\Factor"_s;

// The header texts: parameter name and stored value name (the second line is
// stored as "SenondRow", as every existing settings file spells it).
struct Named
{
    QStringView param;
    QString value;
};
const Named kTexts[] = {{u"FirstRow", u"FirstRow"_s},
                        {u"SecondRow", u"SenondRow"_s},
                        {u"Eghtesadi", u"Eghtesadi"_s},
                        {u"Hazineh", u"Hazineh"_s}};
// The nine flags, each stored under its own parameter's name as 1 or 0.
const QStringView kFlags[] = {u"UnitPrice", u"TotalPrice", u"Takhfif", u"Check", u"Pardakhti",
                              u"Mandeh",    u"MandehTo",   u"Other",   u"Full"};

// A value that cannot be stored fails the call instead of being lost.
void stored(const Registry &reg, bool ok)
{
    if (!ok)
        refuse(QStringLiteral("Cannot store the setting in %1").arg(reg.file()));
}

void SetFactorProperties(TKorvalis &, CallArgs &c)
{
    Registry reg;
    for (const Named &t : kTexts)
        stored(reg, reg.writeString(kFactorKey, t.value, c.text(t.param)));
    for (QStringView f : kFlags)
        stored(reg, reg.writeInteger(kFactorKey, f.toString(), c.flag(f) ? 1 : 0));
}

// Without the key the texts come back empty and the flags as the caller
// sent them; a key without one of the flags fails the call.
void GetFactorProperties(TKorvalis &, CallArgs &c)
{
    for (const Named &t : kTexts)
        c.setOut(t.param, QString());
    const Registry reg;
    if (!reg.keyExists(kFactorKey))
        return;
    for (const Named &t : kTexts)
        c.setOut(t.param, reg.readString(kFactorKey, t.value));
    for (QStringView f : kFlags) {
        bool ok = false;
        const bool value = reg.readBool(kFactorKey, f.toString(), false, &ok);
        if (!ok)
            refuse(QStringLiteral("Invalid data type for '%1'").arg(f));
        c.setOut(f, value);
    }
}

void SaveFactMessage(TKorvalis &, CallArgs &c)
{
    Registry reg;
    stored(reg, reg.writeString(kFactorKey, u"FactMSG"_s, c.text(u"Msg")));
}

// Creates the key when it is missing; a missing message reads as empty.
void GetFactMessage(TKorvalis &, CallArgs &c)
{
    Registry reg;
    if (!reg.keyExists(kFactorKey))
        reg.createKey(kFactorKey);
    c.setResult(reg.readString(kFactorKey, u"FactMSG"_s));
}

void GetFactLeftPos(TKorvalis &, CallArgs &c)
{
    bool ok = false;
    const int lp = Registry().readInteger(kFactorKey, u"LeftPos"_s, 0, &ok);
    c.setResult(ok ? lp : 0);
}

// Stored whether or not the key exists yet, so the offset is never lost.
void SetFactLeftPos(TKorvalis &, CallArgs &c)
{
    Registry reg;
    stored(reg, reg.writeInteger(kFactorKey, u"LeftPos"_s, c.integer(u"LP")));
}

// The invoice of a voucher, else the return of it, else -1.
int invoiceOf(PeriodDb &db, const QString &invoices, const QString &returns, int sanad)
{
    for (const QString &sql : {invoices, returns}) {
        const QVariant fact = queryValue(db, sql, {sanad});
        if (fact.isValid())
            return fact.toInt();
    }
    return -1;
}

void GetSelFactNum(TKorvalis &s, CallArgs &c)
{
    c.setResult(invoiceOf(s.db(), uR"(SELECT "FactNum" FROM "SelFactor" WHERE "SanadNum" = ? LIMIT 1)"_s,
                          uR"(SELECT "FactNum" FROM "SelRej" WHERE "SanadNum" = ? LIMIT 1)"_s,
                          c.integer(u"SanadNum")));
}

void GetBuyFactNum(TKorvalis &s, CallArgs &c)
{
    c.setResult(invoiceOf(s.db(), uR"(SELECT "FactNum" FROM "BuyFactor" WHERE "SanadNum" = ? LIMIT 1)"_s,
                          uR"(SELECT "FactNum" FROM "BuyRej" WHERE "SanadNum" = ? LIMIT 1)"_s,
                          c.integer(u"SanadNum")));
}

} // namespace
} // namespace ops

void registerInvoicePrint(Dispatcher &d)
{
    Registrar r(d, Area::InvoicePrint);
    r.add(u"SetFactorProperties", ops::SetFactorProperties);
    r.add(u"GetFactorProperties", ops::GetFactorProperties);
    r.add(u"SaveFactMessage", ops::SaveFactMessage);
    r.add(u"GetFactMessage", ops::GetFactMessage);
    r.add(u"GetFactLeftPos", ops::GetFactLeftPos);
    r.add(u"SetFactLeftPos", ops::SetFactLeftPos);
    r.add(u"GetSelFactNum", ops::GetSelFactNum);
    r.add(u"GetBuyFactNum", ops::GetBuyFactNum);
}

} // namespace korvalis
