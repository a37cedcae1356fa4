/*
 * Decides whether a voucher may be edited by hand, and keeps a per-user copy of a voucher's rows.
 * VoucherOrigin runs the probes in kProbes against the voucher number to find the document a
 * voucher belongs to; checkManualVoucherChange uses it after checking access. LoadSanadIntoTrash
 * and RestoreKeptTrash share AccTrash keyed by the session's UserID, with the negated ID holding
 * one earlier copy. checkMoienUnused refuses a ledger account that any voucher table still names.
 */
#include "server/posting/manualvouchers.h"

#include "platform/core/voucherorigin.h"
#include "server/db/fixedaccounts.h"
#include "server/db/refusal.h"
#include "server/db/sqlrun.h"
#include "server/posting/posting.h"
#include "server/session/menurights.h"
#include "server/session/tkorvalis.h"

#include <stdexcept>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace {

struct Probe
{
    // A VoucherOriginCode value, answered when the probe's query returns a row.
    int code;
    const char16_t *sql; // one bound value: the voucher number
};

// In the order the codes are told apart: the first that finds a row wins.
const Probe kProbes[] = {
    {VoucherOriginCode::Purchase, uR"(SELECT 1 FROM "BuyFactor" WHERE "SanadNum" = ? LIMIT 1)"},
    {VoucherOriginCode::Sale, uR"(SELECT 1 FROM "SelFactor" WHERE "SanadNum" = ? LIMIT 1)"},
    {VoucherOriginCode::PurchaseReturn, uR"(SELECT 1 FROM "BuyRej" WHERE "SanadNum" = ? LIMIT 1)"},
    {VoucherOriginCode::SaleReturn, uR"(SELECT 1 FROM "SelRej" WHERE "SanadNum" = ? LIMIT 1)"},
    {VoucherOriginCode::ReceivedCheque, uR"(SELECT 1 FROM "CheckIn" WHERE "SanadNum" = ? LIMIT 1)"},
    {VoucherOriginCode::IssuedCheque, uR"(SELECT 1 FROM "CheckOut" WHERE "SanadNum" = ? LIMIT 1)"},
    {VoucherOriginCode::Transfer, uR"(SELECT 1 FROM "Havaleh" WHERE "SanadNum" = ? LIMIT 1)"},
    {VoucherOriginCode::ReceivedCleared, uR"(SELECT 1 FROM "CheckIn" WHERE "PSanadNum" = ? LIMIT 1)"},
    {VoucherOriginCode::IssuedCleared, uR"(SELECT 1 FROM "CheckOut" WHERE "PSanadNum" = ? LIMIT 1)"},
    {VoucherOriginCode::ReceivedSold, uR"(SELECT 1 FROM "CheckIn" WHERE "SelSanadNum" = ? LIMIT 1)"},
    {VoucherOriginCode::Opening, uR"(SELECT 1 FROM "Init" WHERE ? + 1 IN ("L1", "L2", "L3", "L4", "L5",
                                      "L6", "L7", "L8", "L9", "L10", "L11") LIMIT 1)"},
    {VoucherOriginCode::SalaryPayment, uR"(SELECT 1 FROM "PersPay" WHERE "SanadNum" = ? LIMIT 1)"},
    {VoucherOriginCode::SalaryPrepayment, uR"(SELECT 1 FROM "PrePersPay" WHERE "SanadNum" = ? LIMIT 1)"},
};

} // namespace

int VoucherOrigin(PeriodDb &db, int sanadNum)
{
    for (const Probe &p : kProbes) {
        if (queryValue(db, QString::fromUtf16(p.sql), {sanadNum}).isValid())
            return p.code;
    }
    return VoucherOriginCode::None;
}

void checkManualVoucherChange(TKorvalis &s, int sanadNum)
{
    const bool hasRows =
        queryValue(s.db(), uR"(SELECT 1 FROM "AccDetail" WHERE "SanadNum" = ? LIMIT 1)"_s, {sanadNum})
            .isValid();
    // Access is checked before origin: a non-administrator is refused for any voucher with rows,
    // even one a document owns, while a voucher without rows goes on to the origin check.
    if (hasRows && operatorAccessLevel(s) != AdministratorLevel)
        refuse(SharedMessage::NoAccess,
               u"Voucher %1 has rows: only an administrator changes it"_s.arg(sanadNum));
    const int origin = VoucherOrigin(s.db(), sanadNum);
    if (origin != VoucherOriginCode::None)
        refuse(ServerMessage::DocumentVoucher, {VoucherOriginText(origin)},
               u"Voucher %1 belongs to a document (origin %2)"_s.arg(sanadNum).arg(origin));
}

void LoadSanadIntoTrash(Posting &p, int sanadNum)
{
    if (!queryValue(p.db(), uR"(SELECT 1 FROM "Account" WHERE "SanadNum" = ?)"_s, {sanadNum}).isValid())
        refuse(ServerMessage::VoucherMissing, {QString::number(sanadNum)},
               QStringLiteral("Voucher %1 does not exist: nothing is loaded").arg(sanadNum));
    const int user = p.session().UserID;
    // The previous copy under -user is discarded and the current copy is moved there, so one
    // earlier load survives. For user 5, rows under 5 become -5 before the voucher's rows are
    // added under 5.
    runSql(p.db(), uR"(DELETE FROM "AccTrash" WHERE "UserID" = ?)"_s, {-user});
    runSql(p.db(), uR"(UPDATE "AccTrash" SET "UserID" = ? WHERE "UserID" = ?)"_s, {-user, user});
    runSql(
        p.db(),
        uR"(INSERT INTO "AccTrash" ("sanadNum", "RowNum", "MoienNo", "TafziliNo", "Cost", "Descr", "UserID")
        SELECT "SanadNum", "RowNum", "MoienNo", "TafziliNo", "Cost", "Descr", ? FROM "AccDetail"
        WHERE "SanadNum" = ? ORDER BY "RowNum")"_s,
        {user, sanadNum});
}

void RestoreKeptTrash(Posting &p)
{
    const int user = p.session().UserID;
    // Drops the current copy and brings back the kept one: rows under -5 become the rows of user 5
    // again, leaving nothing under -5.
    runSql(p.db(), uR"(DELETE FROM "AccTrash" WHERE "UserID" = ?)"_s, {user});
    runSql(p.db(), uR"(UPDATE "AccTrash" SET "UserID" = ? WHERE "UserID" = ?)"_s, {user, -user});
}

void checkMoienUnused(PeriodDb &db, int moien)
{
    // All three tables are searched, so a ledger account named only by a row in either trash table
    // is still refused.
    const QVariant used = queryValue(db, uR"(
        SELECT 1 WHERE EXISTS (SELECT 1 FROM "AccDetail" WHERE "MoienNo" = ?)
                    OR EXISTS (SELECT 1 FROM "AccDetailTrash" WHERE "MoienNo" = ?)
                    OR EXISTS (SELECT 1 FROM "AccTrash" WHERE "MoienNo" = ?))"_s,
                                     {moien, moien, moien});
    if (used.isValid())
        refuse(ServerMessage::ChangesNotApplied, {}, u"Account %1 is used by vouchers"_s.arg(moien));
}

} // namespace korvalis
