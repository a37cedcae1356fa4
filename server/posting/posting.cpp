#include "server/posting/posting.h"

#include "common/core/jalali.h"
#include "server/db/refusals/refusal.h"
#include "server/db/sql/sqlrun.h"
#include "server/posting/rules/bookrules.h"
#include "server/session/tkorvalis.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>
#include <QTime>
#include <stdexcept>
#include <utility>

namespace korvalis {

using namespace Qt::StringLiterals;

// ---- Posting --------------------------------------------------------------------

Posting::Posting(TKorvalis &session, Lock lock, Durability durability)
    : m_session(session), m_db(session.db())
{
    // A posting started inside another one's locked section leaves the lock
    // to the outer posting.
    m_inVoucherLock = lock == Lock::Voucher || session.LockHeld;
    if (lock == Lock::Voucher && !session.LockHeld) {
        session.WaitForSingleObject1(TKorvalis::LockWaitMs.load());
        m_locked = true;
    }
    // The transaction sets the connection's synchronous level before BEGIN
    // and queues for the write lock inside the server.
    m_tx.emplace(m_db, durability);
    if (!m_tx->isActive()) {
        const QString error = m_tx->error();
        finish();
        throw std::runtime_error(error.toStdString());
    }
    m_sizes.emplace(m_db);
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
    m_held.clear();
    releaseVoucherLock();
}

void Posting::releaseVoucherLock()
{
    if (m_locked) {
        m_locked = false;
        m_session.ReleaseSemaphore1();
    }
}

void Posting::commit()
{
    QString error = m_sizes ? m_sizes->fault() : QString();
    // The books' rules over what the posting wrote; a broken one refuses the
    // posting (it rolls back as the posting ends).
    if (error.isEmpty() && m_tx)
        checkWrittenBooks(m_db);
    bool ok = error.isEmpty() && m_tx && m_tx->commitBeforeSync(&error);
    // The voucher lock goes back before the wait for the disk: the numbers
    // this posting drew are committed, and the next posting draws after
    // them while this one's sync runs (or shares its sync).
    if (ok)
        releaseVoucherLock();
    ok = ok && m_tx->waitForDisk(&error);
    finish();
    if (!ok)
        throw std::runtime_error(error.toStdString());
    for (const std::function<void()> &f : std::exchange(m_afterCommit, {}))
        f();
}

namespace {

// Refuses with `message`, naming the date and the period's first and last
// days, a date outside the period of `db` (a period without its dates takes
// any day); `what` begins the log's detail.
void requireDayOfPeriod(PeriodDb &db, int date, ServerMessage message, const QString &what)
{
    QSqlQuery q = runSql(db, uR"(SELECT "StartDate", "EndDate" FROM "info" LIMIT 1)"_s);
    const bool found = q.next();
    const int start = found ? q.value(0).toInt() : 0;
    const int end = found ? q.value(1).toInt() : 0;
    q.finish();
    if (start > 0 && end > 0 && (date < start || date > end))
        refuse(message, {DateToStr1(date), DateToStr1(start), DateToStr1(end)},
               u"%1 %2 lies outside the period %3 to %4"_s.arg(what).arg(date).arg(start).arg(end));
}

} // namespace

int Posting::documentDate()
{
    if (m_documentDate)
        return *m_documentDate;
    const int date = m_session.WorkingDate();
    requireDayOfPeriod(m_db, date, ServerMessage::WorkingDateOutsidePeriod, u"The working date"_s);
    m_documentDate = date;
    return date;
}

void Posting::requireInPeriod(int date)
{
    // A date that is no day of the calendar is refused as such by the
    // books' rules.
    if (!isJalaliDay(date))
        return;
    requireDayOfPeriod(m_db, date, ServerMessage::DocumentDateOutsidePeriod, u"A document dated"_s);
}

// ---- VoucherWriter -------------------------------------------------------------

VoucherWriter::VoucherWriter(Posting &posting) : m_posting(posting) {}

int VoucherWriter::GetNextSanadNum()
{
    return queryValue(m_posting.db(), uR"(SELECT COALESCE(MAX("SanadNum"), 0) + 1 FROM "Account")"_s).toInt();
}

int VoucherWriter::NewSanadRecord()
{
    if (!m_posting.mayDrawVoucher())
        throw std::logic_error("A voucher number is drawn outside the voucher lock: the operation index must "
                               "mark the operation as taking it");
    const int number = GetNextSanadNum();
    runSql(m_posting.db(), uR"(INSERT INTO "Account" ("SanadNum", "Date1", "UserID") VALUES (?, ?, ?))"_s,
           {number, m_posting.documentDate(), m_posting.session().UserID});
    return number;
}

void VoucherWriter::AccDetailAddRecord(int sanadNum, int rowNum, const QString &descr, qint64 cost,
                                       int tafziliNo, int moienNo)
{
    if (cost == 0)
        return;
    runSql(m_posting.db(), uR"(INSERT INTO "AccDetail" ("SanadNum", "RowNum", "MoienNo", "TafziliNo", "Cost",
        "Descr") VALUES (?, ?, ?, ?, ?, ?))"_s,
           {sanadNum, rowNum, moienNo, tafziliNo, cost, descr.isEmpty() ? NoDescription : descr});
}

void VoucherWriter::SendSanadToTrash(int sanadNum, int trashKind)
{
    PeriodDb &db = m_posting.db();
    const qint64 rowBase =
        queryValue(db, uR"(SELECT COALESCE(MAX("RowNum"), 0) FROM "AccDetailTrash" WHERE "SanadNum" = ?)"_s,
                   {sanadNum})
            .toLongLong();
    // The time of day of the copy, stored as a time value (on the zero date
    // of the time type) like every other time column.
    const QString time = TKorvalis::timeStamp(QDateTime(QDate(1899, 12, 30), QTime::currentTime()));
    runSql(
        db, uR"(INSERT INTO "AccDetailTrash" ("SanadNum", "RowNum", "Date1", "Time1", "MoienNo", "TafziliNo",
        "Cost", "Descr", "trashKind", "UserID")
        SELECT D."SanadNum", ? + D."RowNum", ?, ?, D."MoienNo", D."TafziliNo", D."Cost", D."Descr", ?, ?
        FROM "AccDetail" D WHERE D."SanadNum" = ? ORDER BY D."RowNum")"_s,
        {rowBase, m_posting.session().WorkingDate(), time, trashKind, m_posting.session().UserID, sanadNum});
}

void VoucherWriter::DeleteSanadDetail(int sanadNum)
{
    runSql(m_posting.db(), uR"(DELETE FROM "AccDetail" WHERE "SanadNum" = ?)"_s, {sanadNum});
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
        QSqlQuery q =
            runSql(m_posting.db(), uR"(SELECT "MoienNo", "TafziliNo", "Cost", "RowNum" FROM "AccDetail"
            WHERE "SanadNum" = ? ORDER BY "RowNum")"_s,
                   {sanadNum});
        while (q.next()) {
            rows.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toLongLong()});
            highest = qMax(highest, q.value(3).toInt());
        }
    }
    const int n = int(rows.size());
    int first = 200 + n;
    // A voucher reversed before, or with rows numbered that high, already has
    // rows in that range: the new rows go above all of its rows instead.
    const int taken = queryValue(m_posting.db(), uR"(SELECT COUNT(*) FROM "AccDetail"
        WHERE "SanadNum" = ? AND "RowNum" BETWEEN ? AND ?)"_s,
                                 {sanadNum, first, first + n - 1})
                          .toInt();
    if (taken > 0)
        first = highest + 1;

    for (int i = 0; i < n; ++i) {
        const Row &r = rows.at(i);
        AccDetailAddRecord(sanadNum, first + i, descr, -r.cost, r.tafzili, r.moien);
    }
}

void VoucherWriter::CheckTrashBalance()
{
    QSqlQuery q =
        runSql(m_posting.db(), uR"(SELECT COALESCE(SUM("Cost"), 0), COUNT(CASE WHEN "Cost" <> 0 THEN 1 END)
        FROM "AccTrash" WHERE "UserID" = ?)"_s,
               {m_posting.session().UserID});
    if (!q.next() || q.value(0).toLongLong() != 0 || q.value(1).toLongLong() == 0)
        refuse(ServerMessage::VoucherUnbalanced, {},
               u"The scratch rows of operator %1 do not net to zero"_s.arg(m_posting.session().UserID));
}

void VoucherWriter::MoveTrashToSanad(int sanadNum)
{
    const int userId = m_posting.session().UserID;
    runSql(m_posting.db(),
           uR"(INSERT INTO "AccDetail" ("SanadNum", "RowNum", "MoienNo", "TafziliNo", "Cost", "Descr")
        SELECT ?, "RowNum", "MoienNo", "TafziliNo", "Cost", "Descr" FROM "AccTrash" WHERE "UserID" = ?)"_s,
           {sanadNum, userId});
    runSql(m_posting.db(), uR"(DELETE FROM "AccTrash" WHERE "UserID" = ?)"_s, {userId});
}

void VoucherWriter::AccTrashDelRecord(int sanadNum, int rowNum)
{
    runSql(m_posting.db(),
           uR"(DELETE FROM "AccTrash" WHERE "sanadNum" = ? AND "RowNum" = ? AND "UserID" = ?)"_s,
           {sanadNum, rowNum, m_posting.session().UserID});
}

} // namespace korvalis
