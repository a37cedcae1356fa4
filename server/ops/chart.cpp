// The chart of accounts (groups, ledger and detail accounts) and the balance
// queries of the client.

#include "server/db/sqlrun.h"
#include "server/dispatch/dispatcher.h"
#include "server/ops/ops.h"
#include "server/posting/chartaccounts.h"
#include "server/posting/posting.h"
#include "server/session/tkorvalis.h"

#include <QSqlError>
#include <QSqlQuery>
#include <stdexcept>

namespace korvalis {

namespace {

// Runs one statement; a failure fails the call with the database's message.
void execute(PeriodDb &db, const QString &sql, const QVariantList &binds)
{
    runSql(db, sql, binds);
}

// Money leaves the server as the decimal text of an int64.
QString amountText(qint64 value)
{
    return QString::number(value);
}

void setTurnover(CallArgs &c, qsizetype bedIndex, const DebitCredit &t)
{
    c.set(bedIndex, t.debit ? amountText(*t.debit) : QString(QLatin1String("")));
    c.set(bedIndex + 1, amountText(t.credit));
}

} // namespace

void registerChartOps(Dispatcher &d)
{
    d.setHandler(u"CollExist", [](TKorvalis &s, CallArgs &c) {
        QSqlQuery q(s.db().database());
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM \"Coll\" WHERE \"CollName\" = ?"));
        q.addBindValue(c.toText(0));
        if (!q.exec() || !q.next())
            throw std::runtime_error(q.lastError().text().toStdString());
        c.setResult(q.value(0).toInt());
    });

    d.setHandler(u"NewColl", [](TKorvalis &s, CallArgs &c) {
        c.setResult(0);
        Posting p(s);
        const int number = ChartWriter(p).NewCollRecord(c.toText(0), c.toInt(1), c.toInt(2));
        p.commit();
        c.setResult(number);
    });

    d.setHandler(u"NewMoien", [](TKorvalis &s, CallArgs &c) {
        Posting p(s);
        const int number = ChartWriter(p).NewMoien(c.toInt(0), c.toText(1));
        p.commit();
        c.setResult(number);
    });

    // The client checks that an account is unused before it asks; a deletion
    // the database refuses fails the call with the database's message.
    d.setHandler(u"CollDel", [](TKorvalis &s, CallArgs &c) {
        execute(s.db(), QStringLiteral("DELETE FROM \"Coll\" WHERE \"Coll\" = ?"), {c.toInt(0)});
    });
    d.setHandler(u"MoienDel", [](TKorvalis &s, CallArgs &c) {
        execute(s.db(), QStringLiteral("DELETE FROM \"Moien\" WHERE \"Moien\" = ?"), {c.toInt(0)});
    });
    d.setHandler(u"TafziliDel", [](TKorvalis &s, CallArgs &c) {
        execute(s.db(), QStringLiteral("DELETE FROM \"Tafzili\" WHERE \"MoienNo\" = ? AND \"TafziliNo\" = ?"),
                {c.toInt(1), c.toInt(0)});
    });

    d.setHandler(u"GetMandeh", [](TKorvalis &s, CallArgs &c) {
        c.setResult(double(accountBalance(s.db(), c.toInt(0), c.toInt(1))));
    });

    d.setHandler(u"GetMandehTO", [](TKorvalis &s, CallArgs &c) {
        setTurnover(c, 3, accountTurnoverTo(s.db(), c.toInt(0), c.toInt(1), c.toInt(2)));
    });

    d.setHandler(u"GetCollMandehTo", [](TKorvalis &s, CallArgs &c) {
        setTurnover(c, 2, groupTurnoverTo(s.db(), c.toInt(0), c.toInt(1)));
    });
}

} // namespace korvalis
