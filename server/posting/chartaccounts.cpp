/*
 * Creates and reads chart-of-accounts entries: groups in Coll, ledger accounts in Moien and detail
 * accounts in Tafzili. It also sums signed costs from AccDetail. ChartWriter writes through the
 * database of the Posting it holds, so its inserts, updates and deletes go to the same database as
 * that posting's other writes. ComposeMoienNo builds ledger numbers from a group number and a
 * serial, and NewMoien tries serials until one is free. The balance and turnover functions treat a
 * positive Cost as a debit and a negative Cost as a credit.
 */
#include "server/posting/chartaccounts.h"

#include "server/db/perioddb.h"
#include "server/db/sqlrun.h"
#include "server/posting/posting.h"

#include <QSqlError>
#include <QSqlQuery>
#include <limits>
#include <stdexcept>

namespace korvalis {

namespace {

QSqlQuery run(PeriodDb &db, const QString &sql, const QVariantList &binds)
{
    return runSql(db, sql, binds);
}

} // namespace

int ComposeMoienNo(int serial, int coll)
{
    // p ends as the smallest power of ten, at least 100, that is above serial, so the serial fills
    // the low digits and the group the high ones. Serial 5 in group 3 gives 5 + 3*100 = 305, and
    // serial 123 gives 123 + 3*1000 = 3123.
    qint64 p = 100;
    while (p <= serial)
        p *= 10;
    const qint64 number = serial + qint64(coll) * p;
    // A number past int range, or below zero, yields 0, which NewMoien reads as no number left in
    // the group.
    return number > std::numeric_limits<int>::max() || number < 0 ? 0 : int(number);
}

QString GetMoienName(PeriodDb &db, int moien)
{
    QSqlQuery q = run(db, QStringLiteral("SELECT \"MoienName\" FROM \"Moien\" WHERE \"Moien\" = ?"), {moien});
    // An empty string when no ledger account has that number.
    return q.next() ? q.value(0).toString() : QString();
}

// ---- ChartWriter ------------------------------------------------------------------

ChartWriter::ChartWriter(Posting &posting) : m_posting(posting) {}

int ChartWriter::GetNextColl()
{
    // Takes one above the lowest group whose successor is unused: groups 1, 2 and 4 give 3, and an
    // empty table gives 1. A gap below the lowest group is never filled, so groups 2 and 3 give 4.
    QSqlQuery q = run(m_posting.db(),
                      QStringLiteral("SELECT COALESCE(MIN(\"Coll\"), 0) + 1 FROM \"Coll\" "
                                     "WHERE NOT (\"Coll\" + 1 IN (SELECT \"Coll\" FROM \"Coll\"))"),
                      {});
    q.next();
    return q.value(0).toInt();
}

int ChartWriter::NewCollRecord(const QString &title, int kind, int code)
{
    const int number = GetNextColl();
    run(m_posting.db(),
        QStringLiteral(
            "INSERT INTO \"Coll\" (\"Coll\", \"CollName\", \"Kind\", \"Code\", \"CollCode\", \"cvisible\") "
            "VALUES (?, ?, ?, ?, ?, 1)"),
        {number, title, kind, code, QString::number(number)});
    return number;
}

int ChartWriter::NewMoien(int coll, const QString &title)
{
    PeriodDb &db = m_posting.db();
    QSqlQuery exists(db.database());
    if (!exists.prepare(QStringLiteral("SELECT 1 FROM \"Moien\" WHERE \"Moien\" = ?")))
        throwSqlError(exists);
    int number = 0;
    // Serials start at 1 and rise until the composed number is unused. The one prepared query is
    // reused for each try, and finish() releases its result before the next run.
    for (int serial = 1;; ++serial) {
        number = ComposeMoienNo(serial, coll);
        if (number <= 0)
            throw std::runtime_error(
                QStringLiteral("No free ledger account number in group %1").arg(coll).toStdString());
        exists.bindValue(0, number);
        if (!exists.exec())
            throwSqlError(exists);
        const bool taken = exists.next();
        exists.finish();
        if (!taken)
            break;
    }
    run(db,
        QStringLiteral(
            "INSERT INTO \"Moien\" (\"Moien\", \"Coll\", \"MoienName\", \"MoienCode\", \"mvisible\") "
            "VALUES (?, ?, ?, ?, 1)"),
        {number, coll, title, QString::number(number)});
    return number;
}

void ChartWriter::NewTafzili(int moienNo, int tafziliNo, const QString &title, const QString &code)
{
    run(m_posting.db(),
        QStringLiteral(
            "INSERT INTO \"Tafzili\" (\"MoienNo\", \"TafziliNo\", \"TafziliName\", \"TafziliCode\", "
            "\"Tvisible\") VALUES (?, ?, ?, ?, 1)"),
        {moienNo, tafziliNo, title, code});
}

void ChartWriter::UpdateTafzili(int moienNo, int tafziliNo, const QString &title)
{
    run(m_posting.db(),
        QStringLiteral(
            "UPDATE \"Tafzili\" SET \"TafziliName\" = ? WHERE \"MoienNo\" = ? AND \"TafziliNo\" = ?"),
        {title, moienNo, tafziliNo});
}

void ChartWriter::DeleteTafzili(int moienNo, int tafziliNo)
{
    run(m_posting.db(), QStringLiteral("DELETE FROM \"Tafzili\" WHERE \"MoienNo\" = ? AND \"TafziliNo\" = ?"),
        {moienNo, tafziliNo});
}

// ---- balances ------------------------------------------------------------------------

qint64 accountBalance(PeriodDb &db, int moien, int tafzili)
{
    // Sums every row of the ledger and detail pair over all dates; no rows give 0.
    QSqlQuery q = run(db,
                      QStringLiteral("SELECT COALESCE(SUM(\"Cost\"), 0) FROM \"AccDetail\" "
                                     "WHERE \"MoienNo\" = ? AND \"TafziliNo\" = ?"),
                      {moien, tafzili});
    q.next();
    return q.value(0).toLongLong();
}

namespace {

// Runs the debit sum and the credit sum of one condition; both statements
// take the same binds after the sign condition.
DebitCredit turnover(PeriodDb &db, const QString &from, const QString &where, const QVariantList &binds)
{
    DebitCredit result;
    QSqlQuery bed =
        run(db, QStringLiteral("SELECT SUM(D.\"Cost\") FROM %1 WHERE D.\"Cost\" > 0 AND %2").arg(from, where),
            binds);
    // SUM is NULL when there are no positive rows, and debit then keeps DebitCredit's default. The
    // credit sum uses COALESCE and is negated to a positive figure, so rows of 500, -200 and -100
    // give debit 500 and credit 300.
    if (bed.next() && !bed.value(0).isNull())
        result.debit = bed.value(0).toLongLong();
    QSqlQuery bes =
        run(db,
            QStringLiteral("SELECT COALESCE(SUM(D.\"Cost\"), 0) FROM %1 WHERE D.\"Cost\" < 0 AND %2")
                .arg(from, where),
            binds);
    bes.next();
    result.credit = -bes.value(0).toLongLong();
    return result;
}

} // namespace

DebitCredit accountTurnoverTo(PeriodDb &db, int date, int moien, int tafzili)
{
    const QString from =
        QStringLiteral("\"Account\" A JOIN \"AccDetail\" D ON A.\"SanadNum\" = D.\"SanadNum\"");
    // A negative tafzili drops the detail-account condition and takes every detail account of the
    // ledger account. The date bound is inclusive.
    if (tafzili >= 0)
        return turnover(db, from,
                        QStringLiteral("D.\"MoienNo\" = ? AND A.\"Date1\" <= ? AND D.\"TafziliNo\" = ?"),
                        {moien, date, tafzili});
    return turnover(db, from, QStringLiteral("D.\"MoienNo\" = ? AND A.\"Date1\" <= ?"), {moien, date});
}

DebitCredit groupTurnoverTo(PeriodDb &db, int date, int coll)
{
    // Joins Moien to reach each row's group, so a group's turnover covers all of its ledger
    // accounts.
    return turnover(db,
                    QStringLiteral("\"Account\" A JOIN \"AccDetail\" D ON A.\"SanadNum\" = D.\"SanadNum\" "
                                   "JOIN \"Moien\" M ON D.\"MoienNo\" = M.\"Moien\""),
                    QStringLiteral("M.\"Coll\" = ? AND A.\"Date1\" <= ?"), {coll, date});
}

} // namespace korvalis
