// Settings the server keeps for the client's options window under
// "Korvalis\Other", and the connection's active cash box.

#include "platform/core/registry.h"
#include "server/db/refusal.h"
#include "server/db/sqlrun.h"
#include "server/dispatch/dispatcher.h"
#include "server/ops/ops.h"
#include "server/posting/operators.h"
#include "server/posting/posting.h"
#include "server/session/serverstate.h"
#include "server/session/tkorvalis.h"

#include <QSqlQuery>
#include <stdexcept>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace ops {
namespace {

// Setters create "Korvalis\Other" when it is missing, so that a value is
// never silently dropped.
Registry otherKey()
{
    Registry reg;
    if (!reg.keyExists(ServerKeys::Other))
        reg.createKey(ServerKeys::Other);
    return reg;
}

// A value that cannot be stored fails the call instead of being lost.
void stored(const Registry &reg, bool ok)
{
    if (!ok)
        refuse(QStringLiteral("Cannot store the setting in %1").arg(reg.file()));
}

QString moienName(TKorvalis &s, int moien)
{
    return queryValue(s.db(), uR"(SELECT "MoienName" FROM "Moien" WHERE "Moien" = ?)"_s, {moien}).toString();
}

void GetVahed(TKorvalis &, CallArgs &c)
{
    c.setResult(Registry().readString(ServerKeys::Other, QStringLiteral("Vahed")));
}

void SetVahed(TKorvalis &, CallArgs &c)
{
    Registry reg = otherKey();
    stored(reg, reg.writeString(ServerKeys::Other, QStringLiteral("Vahed"), c.text(u"Vahed")));
}

void GetOtherInfo(TKorvalis &, CallArgs &c)
{
    c.setOut(u"N1", 6);
    c.setOut(u"F1", 0.0);
    c.setOut(u"F2", 0.0);
    const Registry reg;
    if (!reg.keyExists(ServerKeys::Other))
        return;
    // Read in order; the first missing or unreadable value ends the reading
    // and the outputs not read keep what they had.
    bool ok = false;
    const int n1 = reg.readInteger(ServerKeys::Other, QStringLiteral("N1"), 0, &ok);
    if (!ok)
        return;
    c.setOut(u"N1", n1);
    for (const QString &name : {u"F1"_s, u"F2"_s}) {
        const QString text = reg.readString(ServerKeys::Other, name, {}, &ok);
        const double f = text.trimmed().toDouble(&ok);
        if (!ok)
            return;
        c.setOut(name, f);
    }
    for (const QString &name : {u"N2"_s, u"N3"_s}) {
        const int n = reg.readInteger(ServerKeys::Other, name, 0, &ok);
        if (!ok)
            return;
        c.setOut(name, n);
    }
}

void SetOtherInfo(TKorvalis &, CallArgs &c)
{
    Registry reg = otherKey();
    const auto real = [&](QStringView name) { return QString::number(c.real(name), 'g', 17); };
    stored(reg, reg.writeInteger(ServerKeys::Other, u"N1"_s, c.integer(u"N1")) &&
                    reg.writeString(ServerKeys::Other, u"F1"_s, real(u"F1")) &&
                    reg.writeString(ServerKeys::Other, u"F2"_s, real(u"F2")) &&
                    reg.writeInteger(ServerKeys::Other, u"N2"_s, c.integer(u"N2")) &&
                    reg.writeInteger(ServerKeys::Other, u"N3"_s, c.integer(u"N3")));
}

void IsPaperA4(TKorvalis &, CallArgs &c)
{
    c.setResult(Registry().readBool(ServerKeys::Other, QStringLiteral("A4"), false));
}

void SetPaperA4(TKorvalis &, CallArgs &c)
{
    Registry reg = otherKey();
    stored(reg, reg.writeBool(ServerKeys::Other, QStringLiteral("A4"), c.flag(u"A4")));
}

// The connection's cash box, remembered for the operator.
void SetHesabNo(TKorvalis &s, CallArgs &c)
{
    s.CashMoien = c.integer(u"MoienNo");
    s.CashTafzili = c.integer(u"TafziliNo");
    Posting p(s, c.operation());
    OperatorWriter(p).SetLastHesab(s.CashMoien, s.CashTafzili);
    p.commit();
}

void LoadHesabNo(TKorvalis &s, CallArgs &c)
{
    QSqlQuery q = runSql(
        s.db(), uR"(SELECT "LastHesab", "LastTafzili" FROM "Operators" WHERE "UserID" = ?)"_s, {s.UserID});
    if (q.next()) {
        if (q.value(0).toInt() != 0)
            s.CashMoien = q.value(0).toInt();
        s.CashTafzili = q.value(1).toInt();
    }
    q.finish();
    c.setOut(u"Tafzili", s.CashTafzili);
    c.setOut(u"Name1", moienName(s, s.CashMoien));
    c.setResult(s.CashMoien);
}

} // namespace
} // namespace ops

void registerServerSettings(Dispatcher &d)
{
    Registrar r(d, Area::ServerSettings);
    r.add(u"GetVahed", ops::GetVahed);
    r.add(u"SetVahed", ops::SetVahed);
    r.add(u"GetOtherInfo", ops::GetOtherInfo);
    r.add(u"SetOtherInfo", ops::SetOtherInfo);
    r.add(u"IsPaperA4", ops::IsPaperA4);
    r.add(u"SetPaperA4", ops::SetPaperA4);
    r.add(u"SetHesabNo", ops::SetHesabNo);
    r.add(u"LoadHesabNo", ops::LoadHesabNo);
}

} // namespace korvalis
