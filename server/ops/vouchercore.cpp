// Vouchers written and changed directly by the client: the manual voucher
// from the operator's scratch rows, its correction, deletion and reversal,
// the pending rows of the opening-balance windows, and small queries.

#include "server/db/refusals/refusal.h"
#include "server/db/sql/sqlrun.h"
#include "server/dispatch/dispatcher.h"
#include "server/ops/ops.h"
#include "server/posting/ledger/manualvouchers.h"
#include "server/posting/ledger/pendingvouchers.h"
#include "server/posting/posting.h"
#include "server/session/tkorvalis.h"

#include <QSqlQuery>
#include <algorithm>
#include <stdexcept>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace ops {
namespace {

// Posts the operator's scratch rows as a new voucher; rows that do not
// balance are refused and nothing changes.
void SaveTrashSanad(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    VoucherWriter v(p);
    v.CheckTrashBalance();
    v.MoveTrashToSanad(v.NewSanadRecord());
    p.commit();
}

// Replaces the rows of a voucher by the operator's scratch rows (refused,
// changing nothing, when they do not balance, when the voucher is a
// document's or has rows and the operator is no administrator, or when it
// is no longer as this connection loaded it); the old rows are kept in the
// trash as a correction.
void SaveUpdateSanad(TKorvalis &s, CallArgs &c)
{
    const int sanad = c.integer(u"SanadNum");
    Posting p(s, c.operation());
    checkManualVoucherChange(s, sanad);
    VoucherWriter v(p);
    v.CheckTrashBalance();
    checkLoadedVoucher(p, sanad);
    forgetLoadedVoucherAfterCommit(p, sanad);
    v.SendSanadToTrash(sanad, 1);
    v.DeleteSanadDetail(sanad);
    v.MoveTrashToSanad(sanad);
    p.commit();
    s.closeDataSets();
}

// Refused as a correction is, and when the voucher is no longer as the
// viewer showed it on this connection; an empty voucher without document
// passes.
void DeleteSanad(TKorvalis &s, CallArgs &c)
{
    const int sanad = c.integer(u"SanadNum");
    Posting p(s, c.operation());
    checkManualVoucherChange(s, sanad);
    checkShownVoucher(p, sanad, u"a deletion"_s);
    VoucherWriter v(p);
    v.SendSanadToTrash(sanad, 0);
    v.DeleteSanadDetail(sanad);
    p.commit();
}

// Only the operator's own scratch rows.
void AccTrashDelRecord(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    VoucherWriter(p).AccTrashDelRecord(c.integer(u"SanadNum"), c.integer(u"RowNum"));
    p.commit();
}

// Refused as a deletion is.
void SanadReverse(TKorvalis &s, CallArgs &c)
{
    const int sanad = c.integer(u"SanadNum");
    Posting p(s, c.operation());
    checkManualVoucherChange(s, sanad);
    checkShownVoucher(p, sanad, u"a reversal"_s);
    VoucherWriter(p).UndoSanad(sanad, VoucherWriter::ReversalDescription);
    p.commit();
}

// The document the voucher belongs to (platform/core/voucherorigin.h), 0
// for a manual voucher. A number without a voucher is refused: documents not
// posted yet keep 0 (or a dropped number) as theirs, and would name it.
void VoucherOrigin(TKorvalis &s, CallArgs &c)
{
    const int sanad = c.integer(u"SanadNum");
    if (!queryValue(s.db(), uR"(SELECT 1 FROM "Account" WHERE "SanadNum" = ?)"_s, {sanad}).isValid())
        refuse(ServerMessage::VoucherMissing, {QString::number(sanad)},
               QStringLiteral("Voucher %1 does not exist: it has no origin").arg(sanad));
    c.setResult(korvalis::VoucherOrigin(s.db(), sanad));
}

// The rows of a saved voucher become the operator's scratch rows, in one
// transaction, for the voucher editor to correct them.
void AccTrashLoadSanad(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    LoadSanadIntoTrash(p, c.integer(u"SanadNum"));
    p.commit();
}

// The end of a correction in the voucher editor: the operator's scratch
// rows as they were before AccTrashLoadSanad, in one transaction.
void AccTrashRestore(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    RestoreKeptTrash(p);
    p.commit();
}

// True when every ledger account of the voucher nets to zero: reversed
// already, or without rows.
void SanadReverseExist(TKorvalis &s, CallArgs &c)
{
    const QVariant unbalanced = queryValue(s.db(), uR"(
        SELECT "MoienNo" FROM (SELECT "MoienNo", SUM("Cost") AS s1 FROM "AccDetail"
                               WHERE "SanadNum" = ? GROUP BY "MoienNo") AS t
        WHERE s1 > 0.1 OR s1 < -0.1)"_s,
                                           {c.integer(u"SanadNum")});
    c.setResult(!unbalanced.isValid());
}

void InitNewSanad(TKorvalis &s, CallArgs &)
{
    s.AccDetailCatch.open();
}

void AccDetailCatchAddRecord(TKorvalis &s, CallArgs &c)
{
    const qint64 cost = c.amount(u"Cost");
    if (cost == 0)
        return;
    if (!s.AccDetailCatch.isOpen())
        refuse(QStringLiteral("Cannot perform this operation on a closed dataset"));
    PendingRow row;
    row.RowNum = c.integer(u"RowNum");
    row.SanadNum = c.integer(u"SanadNum");
    row.Cost = cost;
    row.MoienNo = c.integer(u"MoienNo");
    row.TafziliNo = c.integer(u"TafziliNo");
    row.Descr = c.text(u"Descr");
    s.AccDetailCatch.add(row);
}

void AccDetailCatchDelRecord(TKorvalis &s, CallArgs &c)
{
    if (s.AccDetailCatch.isOpen())
        s.AccDetailCatch.remove(c.integer(u"SanadNum"), c.integer(u"RowNum"));
}

// Without open pending rows nothing is written and no number answered; the
// lock is not kept. Open rows of which none waits for the new voucher are
// refused: the voucher would be a header without rows.
void SaveCatchSanad(TKorvalis &s, CallArgs &c)
{
    if (!s.AccDetailCatch.isOpen())
        return;
    const QList<PendingRow> &rows = s.AccDetailCatch.rows();
    if (std::none_of(rows.cbegin(), rows.cend(), [](const PendingRow &r) { return r.SanadNum == -1; }))
        refuse(QStringLiteral("No voucher rows are prepared (AccDetailCatchAddRecord): nothing is saved"));
    Posting p(s, c.operation());
    const int sanad = VoucherWriter(p).NewSanadRecord();
    PendingVoucherWriter(p).ApplyRows(s.AccDetailCatch, sanad);
    p.commit();
    s.closeDataSets();
    c.setResult(sanad);
}

void SaveSanadFor(TKorvalis &s, CallArgs &c)
{
    const QString fieldName = c.text(u"FieldName");
    PendingVoucherWriter::OpeningColumn(fieldName); // refused before anything else
    if (!s.AccDetailCatch.isOpen())
        return;
    Posting p(s, c.operation());
    const int sanad = PendingVoucherWriter(p).SaveSanadFor(fieldName, s.AccDetailCatch, c.text(u"AsRead"));
    // Long saves keep the operator counted as active.
    s.stampPresence();
    p.commit();
    s.closeDataSets();
    c.setResult(sanad);
}

// The opening step FieldName as it stands (PendingVoucherWriter::
// OpeningAsRead), which its window reads when it opens and carries back with
// SaveSanadFor.
void OpeningAsRead(TKorvalis &s, CallArgs &c)
{
    c.setResult(PendingVoucherWriter::OpeningAsRead(
        s.db(), PendingVoucherWriter::OpeningColumn(c.text(u"FieldName"))));
}

void GetSanadUserID(TKorvalis &s, CallArgs &c)
{
    c.setResult(queryValue(s.db(), uR"(SELECT "UserID" FROM "Account" WHERE "SanadNum" = ?)"_s,
                           {c.integer(u"SanadNum")})
                    .toInt());
}

// The ledger account of one row of a voucher; 0 when there is no such row.
void moienOfRow(TKorvalis &s, CallArgs &c)
{
    c.setResult(queryValue(s.db(),
                           uR"(SELECT "MoienNo" FROM "AccDetail" WHERE "SanadNum" = ? AND "RowNum" = ?)"_s,
                           {c.integer(u"SanadNum"), c.integer(u"RowNum")})
                    .toInt());
}

void GiveSanadNumGetMoienNo(TKorvalis &s, CallArgs &c)
{
    moienOfRow(s, c);
}

void GetMoienFromACCDetail(TKorvalis &s, CallArgs &c)
{
    moienOfRow(s, c);
}

} // namespace
} // namespace ops

void registerVoucherCore(Dispatcher &d)
{
    Registrar r(d, Area::VoucherCore);
    r.add(u"SaveTrashSanad", ops::SaveTrashSanad, Registrar::LogFailure);
    r.add(u"SaveUpdateSanad", ops::SaveUpdateSanad);
    r.add(u"DeleteSanad", ops::DeleteSanad);
    r.add(u"AccTrashDelRecord", ops::AccTrashDelRecord);
    r.add(u"SanadReverse", ops::SanadReverse);
    r.add(u"SanadReverseExist", ops::SanadReverseExist);
    r.add(u"InitNewSanad", ops::InitNewSanad);
    r.add(u"AccDetailCatchAddRecord", ops::AccDetailCatchAddRecord);
    r.add(u"AccDetailCatchDelRecord", ops::AccDetailCatchDelRecord);
    r.add(u"SaveCatchSanad", ops::SaveCatchSanad);
    r.add(u"SaveSanadFor", ops::SaveSanadFor);
    r.add(u"OpeningAsRead", ops::OpeningAsRead);
    r.add(u"GetSanadUserID", ops::GetSanadUserID);
    r.add(u"GiveSanadNumGetMoienNo", ops::GiveSanadNumGetMoienNo);
    r.add(u"GetMoienFromACCDetail", ops::GetMoienFromACCDetail);
    r.add(u"VoucherOrigin", ops::VoucherOrigin);
    r.add(u"AccTrashLoadSanad", ops::AccTrashLoadSanad);
    r.add(u"AccTrashRestore", ops::AccTrashRestore);
}

} // namespace korvalis
