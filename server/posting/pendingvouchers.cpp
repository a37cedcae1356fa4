/*
 * Writes the opening-balance vouchers whose rows a session collected in memory. The Init table
 * holds one voucher number per column (L2, L4 or L6), stored plus one so that 0 means none yet.
 * SaveSanadFor either reuses that voucher after deleting its rows or makes a new one, then writes
 * every pending row and stores the number back.
 */
#include "server/posting/pendingvouchers.h"

#include "server/db/refusal.h"
#include "server/db/sqlrun.h"
#include "server/posting/masteruse.h"
#include "server/posting/pendingrows.h"
#include "server/posting/posting.h"

namespace korvalis {

using namespace Qt::StringLiterals;

PendingVoucherWriter::PendingVoucherWriter(Posting &posting) : m_posting(posting) {}

// Maps a field name, in any letter case, to one of three fixed column names, so only these ever
// reach the SQL text built with arg; any other name refuses. Example: "l4" gives "L4".
QString PendingVoucherWriter::OpeningColumn(const QString &fieldName)
{
    for (const char *column : {"L2", "L4", "L6"}) {
        if (fieldName.compare(QLatin1String(column), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(column);
    }
    refuse(u"%1 is not a column of an opening voucher (L2, L4 or L6)"_s.arg(fieldName));
}

void PendingVoucherWriter::ApplyRows(const PendingVoucherRows &rows, int sanadNum)
{
    for (const PendingRow &row : rows.rows()) {
        // Only a row with a nonzero amount must name an existing ledger account; zero rows are
        // written unchecked.
        if (row.Cost != 0)
            requireLedgerAccount(m_posting.db(), row.MoienNo);
        // A row whose SanadNum is -1 takes the voucher being saved; any other number is written as
        // it stands.
        runSql(m_posting.db(),
               uR"(INSERT INTO "AccDetail" ("SanadNum", "RowNum", "MoienNo", "TafziliNo", "Cost",
            "Descr") VALUES (?, ?, ?, ?, ?, ?))"_s,
               {row.SanadNum == -1 ? sanadNum : row.SanadNum, row.RowNum, row.MoienNo, row.TafziliNo,
                row.Cost, row.Descr});
    }
}

int PendingVoucherWriter::SaveSanadFor(const QString &fieldName, const PendingVoucherRows &rows)
{
    const QString column = OpeningColumn(fieldName);
    PeriodDb &db = m_posting.db();
    const QVariant stored = queryValue(db, uR"(SELECT "%1" FROM "Init" LIMIT 1)"_s.arg(column));
    if (!stored.isValid())
        refuse(u"The Init table has no row"_s);
    VoucherWriter v(m_posting);
    // Stored 0 gives -1 and a new voucher; stored 13 reuses voucher 12 after its rows are deleted.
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
