/*
 * Writes the opening-balance vouchers that a connection collected in memory. SaveSanadFor maps the
 * window's field name to an Init column through OpeningColumn. It then compares the step's current
 * digest from OpeningAsRead with the one the window was given, and only after that clears or
 * creates the voucher and inserts the rows through ApplyRows. Init's column is the shared state:
 * it holds the voucher number plus 1, with 0 meaning no voucher yet. It is updated after the rows,
 * so the number and the rows change together inside the posting's transaction.
 */
#include "server/posting/ledger/pendingvouchers.h"

#include "server/db/refusals/refusal.h"
#include "server/db/sql/sqlrun.h"
#include "server/posting/ledger/pendingrows.h"
#include "server/posting/masteruse.h"
#include "server/posting/posting.h"

#include <QCryptographicHash>
#include <QSqlQuery>
#include <QSqlRecord>

namespace korvalis {

using namespace Qt::StringLiterals;

PendingVoucherWriter::PendingVoucherWriter(Posting &posting) : m_posting(posting) {}

QString PendingVoucherWriter::OpeningColumn(const QString &fieldName)
{
    // Matching ignores case, but the answer is always the upper-case literal, so any column name
    // later spliced into SQL is one of these three.
    for (const char *column : {"L2", "L4", "L6"}) {
        if (fieldName.compare(QLatin1String(column), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(column);
    }
    refuse(u"%1 is not a column of an opening voucher (L2, L4 or L6)"_s.arg(fieldName));
}

void PendingVoucherWriter::ApplyRows(const PendingVoucherRows &rows, int sanadNum)
{
    for (const PendingRow &row : rows.rows()) {
        // Zero-amount rows are inserted without checking that their ledger account exists.
        if (row.Cost != 0)
            requireLedgerAccount(m_posting.db(), row.MoienNo);
        runSql(m_posting.db(),
               uR"(INSERT INTO "AccDetail" ("SanadNum", "RowNum", "MoienNo", "TafziliNo", "Cost",
            "Descr") VALUES (?, ?, ?, ?, ?, ?))"_s,
               {row.SanadNum == -1 ? sanadNum : row.SanadNum, row.RowNum, row.MoienNo, row.TafziliNo,
                row.Cost, row.Descr});
    }
}

QString PendingVoucherWriter::OpeningAsRead(PeriodDb &db, const QString &column)
{
    const QString flag = queryValue(db, uR"(SELECT "%1" FROM "Init" LIMIT 1)"_s.arg(column)).toString();
    // The characters 0x1f, 0x1e and 0x1d end each value, each row and each result set, so the same
    // values split differently across rows or sets give a different text and so a different
    // digest.
    QString text = flag + QChar(0x1d);
    const auto add = [&text](QSqlQuery q) {
        while (q.next()) {
            const int columns = q.record().count();
            for (int i = 0; i < columns; ++i) {
                text += q.value(i).toString();
                text += QChar(0x1f);
            }
            text += QChar(0x1e);
        }
        text += QChar(0x1d);
    };
    add(runSql(db, uR"(SELECT "RowNum", "MoienNo", "TafziliNo", "Cost", "Descr" FROM "AccDetail"
                      WHERE "SanadNum" = ? ORDER BY "RowNum", rowid)"_s,
               {flag.toInt() - 1}));
    if (column == u"L4")
        add(runSql(db, uR"(SELECT "CID", "Mojudi" FROM "Customers" WHERE "Mojudi" <> 0 ORDER BY "CID")"_s));
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

namespace {

// The opening step's caption in the checklist, for the reasons told.
QString stepCaption(const QString &column)
{
    if (column == u"L2")
        return u"موجودي نقد و بانك"_s;
    if (column == u"L4")
        return u"مانده حساب طرف حسابها"_s;
    return u"موجودي اجناس"_s;
}

} // namespace

int PendingVoucherWriter::SaveSanadFor(const QString &fieldName, const PendingVoucherRows &rows,
                                       const QString &asRead)
{
    const QString column = OpeningColumn(fieldName);
    PeriodDb &db = m_posting.db();
    const QVariant stored = queryValue(db, uR"(SELECT "%1" FROM "Init" LIMIT 1)"_s.arg(column));
    if (!stored.isValid())
        refuse(u"The Init table has no row"_s);
    if (OpeningAsRead(db, column) != asRead)
        refuseAsWindowWith(
            WindowMessage::CannotSaveBecause,
            u"«%1» پس از باز شدن اين پنجره توسط كاربر ديگري ثبت شده است؛ پنجره را ببنديد و دوباره باز كنيد،"_s
                .arg(stepCaption(column)),
            u"The opening step %1 was saved by another window after this one read it: nothing is saved"_s.arg(
                column));
    VoucherWriter v(m_posting);
    // A stored 0 gives -1 and draws a fresh voucher; a stored 13 reuses voucher 12 after its old
    // rows are deleted.
    int sanad = stored.toInt() - 1;
    if (sanad < 0)
        sanad = v.NewSanadRecord();
    else
        v.DeleteSanadDetail(sanad);
    ApplyRows(rows, sanad);
    runSql(db, uR"(UPDATE "Init" SET "%1" = ?)"_s.arg(column), {sanad + 1});
    return sanad;
}

} // namespace korvalis
