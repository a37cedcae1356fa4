// Settings the server keeps for the client's options window under
// "Korvalis\Other", and the connection's active cash box.

#include "platform/core/registry.h"
#include "server/db/refusals/refusal.h"
#include "server/db/sql/sqlrun.h"
#include "server/dispatch/dispatcher.h"
#include "server/ops/ops.h"
#include "server/posting/people/operators.h"
#include "server/posting/posting.h"
#include "server/session/serverstate.h"
#include "server/session/tkorvalis.h"

#include <QMutex>
#include <QSqlQuery>
#include <iterator>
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
void mustStore(const Registry &reg, bool ok)
{
    if (!ok)
        refuse(QStringLiteral("Cannot store the setting in %1").arg(reg.file()));
}

// The options window's settings are saved over what it read, never over
// another operator's later change. Each save carries the values the window
// read beside those it sends: a value sent as it was read is left as stored
// (another operator may have changed it since); a value the window changed
// is written when what is stored is still what the window read, or is the
// value sent already; otherwise the save is refused, writing nothing, with
// the setting's caption and its value now:
//
//     A opens the window (sales percent 2), B saves 3, A saves 2 unchanged:
//     nothing written, 3 stays; had A typed 4, the save is refused.
//
// Connections run on their own threads: one lock holds every check with its
// writes.
QMutex &settingsLock()
{
    static QMutex lock;
    return lock;
}

// Whether a value is to be written: true when the window changed it and no
// other operator changed it since; refuses (ServerMessage::SettingChanged,
// naming `caption` and `shown`, the stored value as the window shows it)
// when both did.
template <typename T>
bool changedSince(const QString &caption, const T &sent, const T &read, const T &stored, const QString &shown)
{
    if (sent == read)
        return false;
    if (stored == read || stored == sent)
        return true;
    refuse(ServerMessage::SettingChanged, {caption, shown},
           u"The setting \"%1\" was changed by another operator after the options window read it"_s.arg(
               caption));
}

// The values of GetOtherInfo and SetOtherInfo in their order, each with
// the window's caption and the value the window shows when it is not stored.
struct OtherValue
{
    QString name;
    QString caption;
    bool real;
    double shownDefault;
};
const OtherValue kOtherValues[] = {
    {u"N1"_s, u"طول دوره (ماه)"_s, false, 6}, {u"F1"_s, u"درصد خريد"_s, true, 0},
    {u"F2"_s, u"درصد فروش"_s, true, 0},       {u"N2"_s, u"روزهاي كسري"_s, false, 0},
    {u"N3"_s, u"روزهاي وصول"_s, false, 0},
};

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
    const QMutexLocker lock(&settingsLock());
    Registry reg = otherKey();
    const QString sent = c.text(u"Vahed");
    const QString now = reg.readString(ServerKeys::Other, QStringLiteral("Vahed"));
    if (changedSince(u"واحد پول"_s, sent, c.text(u"OldVahed"), now, now))
        mustStore(reg, reg.writeString(ServerKeys::Other, QStringLiteral("Vahed"), sent));
}

// The values of "Korvalis\Other" the options window shows, in the order
// they are read: the first missing or unreadable value ends the reading,
// and the values after it are left out.
QList<double> readOtherInfo(const Registry &reg)
{
    QList<double> out;
    if (!reg.keyExists(ServerKeys::Other))
        return out;
    bool ok = false;
    for (const OtherValue &v : kOtherValues) {
        double value = 0;
        if (v.real)
            value = reg.readString(ServerKeys::Other, v.name, {}, &ok).trimmed().toDouble(&ok);
        else
            value = reg.readInteger(ServerKeys::Other, v.name, 0, &ok);
        if (!ok)
            break;
        out.append(value);
    }
    return out;
}

void GetOtherInfo(TKorvalis &, CallArgs &c)
{
    // N1, F1 and F2 have defaults; N2 and N3 not read keep what was passed.
    c.setOut(u"N1", 6);
    c.setOut(u"F1", 0.0);
    c.setOut(u"F2", 0.0);
    const QList<double> read = readOtherInfo(Registry());
    for (qsizetype i = 0; i < read.size(); ++i) {
        const OtherValue &v = kOtherValues[i];
        if (v.real)
            c.setOut(v.name, read.at(i));
        else
            c.setOut(v.name, int(read.at(i)));
    }
}

// Writes the values the window changed (sent unlike what it read, OldN1 ..
// OldN3) and leaves the others as stored; refused, writing nothing, when a
// value it changed was changed by another operator since (changedSince).
// The window reads N2 and N3 not stored as 0, the values a call leaves out.
void SetOtherInfo(TKorvalis &, CallArgs &c)
{
    const QMutexLocker lock(&settingsLock());
    Registry reg = otherKey();
    const QList<double> read = readOtherInfo(reg);
    QList<std::pair<const OtherValue *, double>> writes;
    for (qsizetype i = 0; i < qsizetype(std::size(kOtherValues)); ++i) {
        const OtherValue &v = kOtherValues[i];
        const double now = i < read.size() ? read.at(i) : v.shownDefault;
        const auto value = [&](const QString &name) {
            return v.real ? c.real(name) : double(c.integer(name));
        };
        const double sent = value(v.name);
        if (changedSince(v.caption, sent, value(u"Old"_s + v.name), now, QString::number(now)))
            writes.append({&v, sent});
        // Reading stops at a value missing or unreadable: it is stored as
        // shown, so that the values after it are read.
        else if (i >= read.size())
            writes.append({&v, now});
    }
    bool ok = true;
    for (const auto &[v, value] : writes)
        ok = ok && (v->real ? reg.writeString(ServerKeys::Other, v->name, QString::number(value, 'g', 17))
                            : reg.writeInteger(ServerKeys::Other, v->name, int(value)));
    mustStore(reg, ok);
}

void IsPaperA4(TKorvalis &, CallArgs &c)
{
    c.setResult(Registry().readBool(ServerKeys::Other, QStringLiteral("A4"), false));
}

void SetPaperA4(TKorvalis &, CallArgs &c)
{
    const QMutexLocker lock(&settingsLock());
    Registry reg = otherKey();
    const bool sent = c.flag(u"A4");
    const bool now = reg.readBool(ServerKeys::Other, QStringLiteral("A4"), false);
    const auto paper = [](bool a4) {
        return a4 ? u"كاغذ استاندارد با طول ثابت(A4)"_s : u"كاغذ استاندارد با طول متغير(رل)"_s;
    };
    if (changedSince(u"نوع كاغذ"_s, sent, c.flag(u"OldA4"), now, paper(now)))
        mustStore(reg, reg.writeBool(ServerKeys::Other, QStringLiteral("A4"), sent));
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
