#include "server/posting/posting.h"

#include "server/db/sqlrun.h"
#include "server/session/serverstate.h"
#include "server/session/tkorvalis.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>
#include <stdexcept>
#include <utility>

namespace korvalis {

namespace {

void exec(QSqlQuery &q)
{
    execOrThrow(q);
}

QSqlQuery prepared(PeriodDb &db, const QString &sql)
{
    return prepareOrThrow(db, sql);
}

} // namespace

// ---- Posting --------------------------------------------------------------------

Posting::Posting(TKorvalis &session, Lock lock) : m_session(session), m_db(session.db())
{
    // A posting started inside another one's locked section leaves the lock
    // to the outer posting.
    m_inVoucherLock = lock == Lock::Voucher || session.LockHeld;
    if (lock == Lock::Voucher && !session.LockHeld) {
        session.WaitForSingleObject1(TKorvalis::LockWaitMs.load());
        m_locked = true;
    }
    m_tx.emplace(m_db);
    if (!m_tx->isActive()) {
        const QString error = m_tx->error();
        finish();
        throw std::runtime_error(error.toStdString());
    }
    m_sizes.emplace(m_db.handle());
}

Posting::~Posting()
{
    finish();
}

void Posting::finish()
{
    // Rolled back first: the next holder of the lock never waits on, or reads
    // around, a transaction that is still open.
    m_sizes.reset();
    m_tx.reset();
    if (m_locked) {
        m_locked = false;
        m_session.ReleaseSemaphore1();
    }
}

void Posting::commit()
{
    QString error = m_sizes ? m_sizes->fault() : QString();
    const bool ok = error.isEmpty() && m_tx && m_tx->commit(&error);
    finish();
    if (!ok)
        throw std::runtime_error(error.toStdString());
    for (const std::function<void()> &f : std::exchange(m_afterCommit, {}))
        f();
}

// ---- VoucherWriter -------------------------------------------------------------

VoucherWriter::VoucherWriter(Posting &posting) : m_posting(posting) {}

int VoucherWriter::GetNextSanadNum()
{
    QSqlQuery q = prepared(m_posting.db(),
                           QStringLiteral("SELECT COALESCE(MAX(\"SanadNum\"), 0) + 1 FROM \"Account\""));
    exec(q);
    q.next();
    return q.value(0).toInt();
}

int VoucherWriter::NewSanadRecord()
{
    if (!m_posting.mayDrawVoucher())
        throw std::logic_error("A voucher number is drawn outside the voucher lock: the operation index must "
                               "mark the operation as taking it");
    const int number = GetNextSanadNum();
    QSqlQuery q = prepared(
        m_posting.db(),
        QStringLiteral("INSERT INTO \"Account\" (\"SanadNum\", \"Date1\", \"UserID\") VALUES (?, ?, ?)"));
    q.addBindValue(number);
    q.addBindValue(ServerState::ServerWorkingDate.load());
    q.addBindValue(m_posting.session().UserID);
    exec(q);
    return number;
}

void VoucherWriter::AccDetailAddRecord(int sanadNum, int rowNum, const QString &descr, qint64 cost,
                                       int tafziliNo, int moienNo)
{
    if (cost == 0)
        return;
    QSqlQuery q = prepared(m_posting.db(),
                           QStringLiteral("INSERT INTO \"AccDetail\" (\"SanadNum\", \"RowNum\", \"MoienNo\", "
                                          "\"TafziliNo\", \"Cost\", \"Descr\") VALUES (?, ?, ?, ?, ?, ?)"));
    q.addBindValue(sanadNum);
    q.addBindValue(rowNum);
    q.addBindValue(moienNo);
    q.addBindValue(tafziliNo);
    q.addBindValue(cost);
    q.addBindValue(descr.isEmpty() ? NoDescription : descr);
    exec(q);
}

void VoucherWriter::SendSanadToTrash(int sanadNum, int trashKind)
{
    PeriodDb &db = m_posting.db();
    QSqlQuery base = prepared(
        db,
        QStringLiteral("SELECT COALESCE(MAX(\"RowNum\"), 0) FROM \"AccDetailTrash\" WHERE \"SanadNum\" = ?"));
    base.addBindValue(sanadNum);
    exec(base);
    base.next();
    const qint64 rowBase = base.value(0).toLongLong();
    base.finish();

    // The time of day of the copy, stored as a time value (on the zero date
    // of the time type) like every other time column.
    const QString time = TKorvalis::timeStamp(QDateTime(QDate(1899, 12, 30), QTime::currentTime()));
    QSqlQuery q = prepared(
        db,
        QStringLiteral(
            "INSERT INTO \"AccDetailTrash\" (\"SanadNum\", \"RowNum\", \"Date1\", \"Time1\", \"MoienNo\", "
            "\"TafziliNo\", \"Cost\", \"Descr\", \"trashKind\", \"UserID\") "
            "SELECT D.\"SanadNum\", ? + D.\"RowNum\", ?, ?, D.\"MoienNo\", D.\"TafziliNo\", D.\"Cost\", "
            "D.\"Descr\", ?, ? FROM \"AccDetail\" D WHERE D.\"SanadNum\" = ? ORDER BY D.\"RowNum\""));
    q.addBindValue(rowBase);
    q.addBindValue(ServerState::ServerWorkingDate.load());
    q.addBindValue(time);
    q.addBindValue(trashKind);
    q.addBindValue(m_posting.session().UserID);
    q.addBindValue(sanadNum);
    exec(q);
}

void VoucherWriter::DeleteSanadDetail(int sanadNum)
{
    QSqlQuery q =
        prepared(m_posting.db(), QStringLiteral("DELETE FROM \"AccDetail\" WHERE \"SanadNum\" = ?"));
    q.addBindValue(sanadNum);
    exec(q);
}

void VoucherWriter::UndoSanad(int sanadNum, const QString &descr)
{
    struct Row
    {
        int moien;
        int tafzili;
        qint64 cost;
    };
    QList<Row> rows;
    int highest = 0;
    {
        QSqlQuery q = prepared(
            m_posting.db(), QStringLiteral("SELECT \"MoienNo\", \"TafziliNo\", \"Cost\", \"RowNum\" "
                                           "FROM \"AccDetail\" WHERE \"SanadNum\" = ? ORDER BY \"RowNum\""));
        q.addBindValue(sanadNum);
        exec(q);
        while (q.next()) {
            rows.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toLongLong()});
            highest = qMax(highest, q.value(3).toInt());
        }
    }
    const int n = int(rows.size());
    int first = 200 + n;
    // A voucher reversed before, or with rows numbered that high, already has
    // rows in that range: the new rows go above all of its rows instead.
    QSqlQuery taken =
        prepared(m_posting.db(), QStringLiteral("SELECT COUNT(*) FROM \"AccDetail\" WHERE \"SanadNum\" = ? "
                                                "AND \"RowNum\" BETWEEN ? AND ?"));
    taken.addBindValue(sanadNum);
    taken.addBindValue(first);
    taken.addBindValue(first + n - 1);
    exec(taken);
    if (taken.next() && taken.value(0).toInt() > 0)
        first = highest + 1;
    taken.finish();

    for (int i = 0; i < n; ++i) {
        const Row &r = rows.at(i);
        AccDetailAddRecord(sanadNum, first + i, descr, -r.cost, r.tafzili, r.moien);
    }
}

void VoucherWriter::CheckTrashBalance()
{
    QSqlQuery q = prepared(m_posting.db(), QStringLiteral("SELECT COALESCE(SUM(\"Cost\"), 0), "
                                                          "COUNT(CASE WHEN \"Cost\" <> 0 THEN 1 END) "
                                                          "FROM \"AccTrash\" WHERE \"UserID\" = ?"));
    q.addBindValue(m_posting.session().UserID);
    exec(q);
    if (!q.next() || q.value(0).toLongLong() != 0 || q.value(1).toLongLong() == 0)
        throw std::runtime_error(UnbalancedMessage.toStdString());
}

void VoucherWriter::MoveTrashToSanad(int sanadNum)
{
    const int userId = m_posting.session().UserID;
    QSqlQuery move = prepared(
        m_posting.db(),
        QStringLiteral("INSERT INTO \"AccDetail\" (\"SanadNum\", \"RowNum\", \"MoienNo\", \"TafziliNo\", "
                       "\"Cost\", \"Descr\") SELECT ?, \"RowNum\", \"MoienNo\", \"TafziliNo\", "
                       "\"Cost\", \"Descr\" FROM \"AccTrash\" WHERE \"UserID\" = ?"));
    move.addBindValue(sanadNum);
    move.addBindValue(userId);
    exec(move);
    QSqlQuery clear =
        prepared(m_posting.db(), QStringLiteral("DELETE FROM \"AccTrash\" WHERE \"UserID\" = ?"));
    clear.addBindValue(userId);
    exec(clear);
}

} // namespace korvalis
