// Vouchers written and changed directly by the client: the manual voucher
// from the operator's scratch rows, its correction, deletion and reversal,
// the pending rows of the opening-balance windows, and small queries.

#include "common/core/errorlog.h"
#include "common/core/numbers.h"
#include "server/db/sqlrun.h"
#include "server/dispatch/dispatcher.h"
#include "server/ops/ops.h"
#include "server/posting/posting.h"
#include "server/session/tkorvalis.h"

#include <QSqlError>
#include <QSqlQuery>
#include <stdexcept>

namespace korvalis {

namespace {

QSqlQuery run(PeriodDb &db, const QString &sql, const QVariantList &binds)
{
    return runSql(db, sql, binds);
}

// The first column of the first row as an int; 0 when there is no row.
int firstInt(PeriodDb &db, const QString &sql, const QVariantList &binds)
{
    QSqlQuery q = run(db, sql, binds);
    return q.next() ? q.value(0).toInt() : 0;
}

// Writes the pending rows: those waiting for a voucher (SanadNum -1) into
// `sanadNum`, any other as it was collected. Rows keep the row numbers,
// amounts and descriptions they were given.
void applyPendingRows(Posting &p, const PendingVoucherRows &pending, int sanadNum)
{
    QSqlQuery q(p.db().database());
    if (!q.prepare(
            QStringLiteral("INSERT INTO \"AccDetail\" (\"SanadNum\", \"RowNum\", \"MoienNo\", \"TafziliNo\", "
                           "\"Cost\", \"Descr\") VALUES (?, ?, ?, ?, ?, ?)")))
        throwSqlError(q);
    for (const PendingRow &row : pending.rows()) {
        q.bindValue(0, row.SanadNum == -1 ? sanadNum : row.SanadNum);
        q.bindValue(1, row.RowNum);
        q.bindValue(2, row.MoienNo);
        q.bindValue(3, row.TafziliNo);
        q.bindValue(4, row.Cost);
        q.bindValue(5, row.Descr);
        if (!q.exec())
            throwSqlError(q);
    }
}

// The columns of Init that hold the opening vouchers: of cash and bank
// balances, of party balances and of stock.
QString openingColumn(const QString &fieldName)
{
    for (const char *column : {"L2", "L4", "L6"}) {
        if (fieldName.compare(QLatin1String(column), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(column);
    }
    throw std::runtime_error(QStringLiteral("%1 is not a column of an opening voucher (L2, L4 or L6)")
                                 .arg(fieldName)
                                 .toStdString());
}

} // namespace

void registerVoucherOps(Dispatcher &d)
{
    d.setHandler(u"SaveTrashSanad", [](TKorvalis &s, CallArgs &) {
        try {
            Posting p(s);
            VoucherWriter v(p);
            v.MoveTrashToSanad(v.NewSanadRecord());
            p.commit();
        } catch (const std::exception &e) {
            AddException(QString::fromUtf8(e.what()));
            throw;
        }
    });

    d.setHandler(u"SaveUpdateSanad", [](TKorvalis &s, CallArgs &c) {
        const int sanad = c.toInt(0);
        Posting p(s);
        VoucherWriter v(p);
        v.SendSanadToTrash(sanad, 1);
        v.DeleteSanadDetail(sanad);
        v.MoveTrashToSanad(sanad);
        p.commit();
        s.closeDataSets();
    });

    d.setHandler(u"DeleteSanad", [](TKorvalis &s, CallArgs &c) {
        const int sanad = c.toInt(0);
        Posting p(s);
        VoucherWriter v(p);
        v.SendSanadToTrash(sanad, 0);
        v.DeleteSanadDetail(sanad);
        p.commit();
    });

    d.setHandler(u"AccTrashDelRecord", [](TKorvalis &s, CallArgs &c) {
        // Only the operator's own scratch rows.
        run(s.db(),
            QStringLiteral(
                "DELETE FROM \"AccTrash\" WHERE \"sanadNum\" = ? AND \"RowNum\" = ? AND \"UserID\" = ?"),
            {c.toInt(0), c.toInt(1), s.UserID});
    });

    d.setHandler(u"SanadReverse", [](TKorvalis &s, CallArgs &c) {
        Posting p(s);
        VoucherWriter(p).UndoSanad(c.toInt(0), VoucherWriter::ReversalDescription);
        p.commit();
    });

    d.setHandler(u"SanadReverseExist", [](TKorvalis &s, CallArgs &c) {
        // True when every ledger account of the voucher nets to zero: reversed
        // already, or without rows.
        QSqlQuery q =
            run(s.db(),
                QStringLiteral(
                    "SELECT \"MoienNo\" FROM (SELECT \"MoienNo\", SUM(\"Cost\") AS s1 FROM \"AccDetail\" "
                    "WHERE \"SanadNum\" = ? GROUP BY \"MoienNo\") AS t "
                    "WHERE s1 > 0.1 OR s1 < -0.1"),
                {c.toInt(0)});
        c.setResult(!q.next());
    });

    d.setHandler(u"InitNewSanad", [](TKorvalis &s, CallArgs &) { s.AccDetailCatch.open(); });

    d.setHandler(u"AccDetailCatchAddRecord", [](TKorvalis &s, CallArgs &c) {
        bool ok = false;
        const QString costText = c.toText(2);
        const qint64 cost = StrToInt1(costText, &ok);
        if (!ok)
            throw std::runtime_error(QStringLiteral("%1 is not a valid amount").arg(costText).toStdString());
        if (cost == 0)
            return;
        if (!s.AccDetailCatch.isOpen())
            throw std::runtime_error("Cannot perform this operation on a closed dataset");
        PendingRow row;
        row.RowNum = c.toInt(0);
        row.SanadNum = c.toInt(1);
        row.Cost = cost;
        row.MoienNo = c.toInt(3);
        row.TafziliNo = c.toInt(4);
        row.Descr = c.toText(5);
        s.AccDetailCatch.add(row);
    });

    d.setHandler(u"AccDetailCatchDelRecord", [](TKorvalis &s, CallArgs &c) {
        if (s.AccDetailCatch.isOpen())
            s.AccDetailCatch.remove(c.toInt(0), c.toInt(1));
    });

    d.setHandler(u"SaveCatchSanad", [](TKorvalis &s, CallArgs &c) {
        // Without open pending rows nothing is written and no number answered;
        // the lock is not kept.
        if (!s.AccDetailCatch.isOpen())
            return;
        Posting p(s, Posting::Lock::Voucher);
        const int sanad = VoucherWriter(p).NewSanadRecord();
        applyPendingRows(p, s.AccDetailCatch, sanad);
        p.commit();
        s.closeDataSets();
        c.setResult(sanad);
    });

    d.setHandler(u"SaveSanadFor", [](TKorvalis &s, CallArgs &c) {
        const QString column = openingColumn(c.toText(0));
        if (!s.AccDetailCatch.isOpen())
            return;
        Posting p(s, Posting::Lock::Voucher);
        VoucherWriter v(p);
        QSqlQuery init = run(p.db(), QStringLiteral("SELECT \"%1\" FROM \"Init\" LIMIT 1").arg(column), {});
        if (!init.next())
            throw std::runtime_error("The Init table has no row");
        int sanad = init.value(0).toInt() - 1;
        init.finish();
        // The opening voucher of the kind is written once and rewritten in
        // place under the same number on every later save.
        if (sanad < 0)
            sanad = v.NewSanadRecord();
        else
            v.DeleteSanadDetail(sanad);
        applyPendingRows(p, s.AccDetailCatch, sanad);
        // Long saves keep the operator counted as active.
        s.stampPresence();
        run(p.db(), QStringLiteral("UPDATE \"Init\" SET \"%1\" = ?").arg(column), {sanad + 1});
        p.commit();
        s.closeDataSets();
        c.setResult(sanad);
    });

    d.setHandler(u"GetSanadUserID", [](TKorvalis &s, CallArgs &c) {
        c.setResult(firstInt(s.db(),
                             QStringLiteral("SELECT \"UserID\" FROM \"Account\" WHERE \"SanadNum\" = ?"),
                             {c.toInt(0)}));
    });

    const auto moienOfRow = [](TKorvalis &s, CallArgs &c) {
        c.setResult(firstInt(
            s.db(),
            QStringLiteral("SELECT \"MoienNo\" FROM \"AccDetail\" WHERE \"SanadNum\" = ? AND \"RowNum\" = ?"),
            {c.toInt(0), c.toInt(1)}));
    };
    d.setHandler(u"GiveSanadNumGetMoienNo", moienOfRow);
    d.setHandler(u"GetMoienFromACCDetail", moienOfRow);
}

} // namespace korvalis
