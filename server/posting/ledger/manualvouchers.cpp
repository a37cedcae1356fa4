/*
 * Guards vouchers that are edited by hand. VoucherOrigin probes the document tables to tell a
 * document's voucher from a manual one, and checkManualVoucherChange combines that with the
 * operator's level. LoadSanadIntoTrash copies a voucher's rows into the operator's AccTrash
 * scratch rows, parking the earlier ones under the negated user id until RestoreKeptTrash returns
 * them. Two session maps record what a connection read: OpenedVouchers keeps the full
 * voucherVersion text, checked by checkLoadedVoucher, and ShownVouchers keeps its SHA-256 digest,
 * checked by checkShownVoucher. Both maps change only inside callbacks handed to afterCommit.
 */
#include "server/posting/ledger/manualvouchers.h"

#include "platform/core/voucherorigin.h"
#include "server/db/refusals/refusal.h"
#include "server/db/schema/fixedaccounts.h"
#include "server/db/sql/sqlrun.h"
#include "server/posting/posting.h"
#include "server/session/menurights.h"
#include "server/session/tkorvalis.h"

#include <QCryptographicHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <stdexcept>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace {

struct Probe
{
    // The origin VoucherOrigin returns when this probe's query finds a row.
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

// The voucher as the editor would correct it: its header, its rows in order
// and the count of its kept rows (each correction or deletion adds some,
// so one that left the same figures still tells). Empty for no voucher.
QString voucherVersion(PeriodDb &db, int sanadNum)
{
    // Each value is written as its text, or as the empty-set sign for NULL so that NULL and empty
    // text differ, followed by 0x1f. Each row ends with 0x1e and each query's output with 0x1d, so
    // a value moving between rows or queries changes the text.
    QString out;
    const auto add = [&](const QString &sql) {
        QSqlQuery q = runSql(db, sql, {sanadNum});
        while (q.next()) {
            const int columns = q.record().count();
            for (int i = 0; i < columns; ++i) {
                const QVariant v = q.value(i);
                out += v.isNull() ? u"\u2205"_s : v.toString();
                out += QChar(0x1f);
            }
            out += QChar(0x1e);
        }
        out += QChar(0x1d);
    };
    add(uR"(SELECT * FROM "Account" WHERE "SanadNum" = ?)"_s);
    // With no "Account" row, the header query leaves only the single 0x1d terminator; size 1
    // therefore means no voucher, and the empty string returns before any rows are read.
    if (out.size() == 1)
        return QString();
    // Rows are ordered by row number and then rowid, so rows that share a number come out in the
    // same order on every read, and an unchanged voucher yields an identical text.
    add(uR"(SELECT "RowNum", "MoienNo", "TafziliNo", "Cost", "Descr" FROM "AccDetail" WHERE "SanadNum" = ?
        ORDER BY "RowNum", rowid)"_s);
    add(uR"(SELECT COUNT(*) FROM "AccDetailTrash" WHERE "SanadNum" = ?)"_s);
    return out;
}

} // namespace

int VoucherOrigin(PeriodDb &db, int sanadNum)
{
    // The probes run one query each, in array order, and stop at the first hit; a voucher no
    // document names costs all thirteen queries and yields None.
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
    // Access is checked before origin. An operator below the administrators' level gets NoAccess
    // on a voucher with rows even when it belongs to a document, while a voucher without rows
    // still goes through the origin check.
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
    // The order matters: rows kept by an earlier load are deleted, the operator's current rows
    // move to the negated id, and then the voucher's rows are copied under the real id. Doing the
    // first two in the other order would delete the rows just parked. For user 2, rows of −2 go,
    // rows of 2 become −2, and the voucher's rows arrive as 2.
    runSql(p.db(), uR"(DELETE FROM "AccTrash" WHERE "UserID" = ?)"_s, {-user});
    runSql(p.db(), uR"(UPDATE "AccTrash" SET "UserID" = ? WHERE "UserID" = ?)"_s, {-user, user});
    runSql(
        p.db(),
        uR"(INSERT INTO "AccTrash" ("sanadNum", "RowNum", "MoienNo", "TafziliNo", "Cost", "Descr", "UserID")
        SELECT "SanadNum", "RowNum", "MoienNo", "TafziliNo", "Cost", "Descr", ? FROM "AccDetail"
        WHERE "SanadNum" = ? ORDER BY "RowNum")"_s,
        {user, sanadNum});
    TKorvalis &session = p.session();
    // The snapshot is taken now, inside the transaction, and captured by value. The map entry
    // appears only after commit, and replaces any earlier load of the same number.
    const QString version = voucherVersion(p.db(), sanadNum);
    p.afterCommit(
        [&session, sanadNum, version] { session.Buffers.OpenedVouchers.insert(sanadNum, version); });
}

namespace {

// The digest of a voucher's version the viewer keeps (a viewer scrolled over
// a year keeps one per voucher shown); empty for no voucher.
QByteArray versionDigest(const QString &version)
{
    // A missing voucher gets an empty digest, so a voucher that was shown as absent and is still
    // absent compares equal.
    if (version.isEmpty())
        return QByteArray();
    return QCryptographicHash::hash(version.toUtf8(), QCryptographicHash::Sha256);
}

bool voucherHasRows(PeriodDb &db, int sanadNum)
{
    return queryValue(db, uR"(SELECT 1 FROM "AccDetail" WHERE "SanadNum" = ? LIMIT 1)"_s, {sanadNum})
        .isValid();
}

// Refuses, with window message 121 and a Persian reason, a change of a
// voucher that is no longer as the connection read it: deleted (no rows
// left) or changed by another operator. `what` names the change in the log.
[[noreturn]] void refuseChangedVoucher(PeriodDb &db, int sanadNum, const QString &now, const QString &what)
{
    // An empty snapshot means the header is gone, and no rows means the voucher was emptied;
    // either case is reported as a deletion, anything else as a change.
    if (now.isEmpty() || !voucherHasRows(db, sanadNum))
        refuseAsWindowWith(
            WindowMessage::CannotSaveBecause,
            u"سند %1 پس از باز شدن توسط كاربر ديگري حذف شده است؛ آن را دوباره باز كنيد،"_s.arg(sanadNum),
            u"Voucher %1 was deleted after it was read for %2: nothing is written"_s.arg(sanadNum).arg(what));
    refuseAsWindowWith(
        WindowMessage::CannotSaveBecause,
        u"سند %1 پس از باز شدن توسط كاربر ديگري تغيير كرده است؛ آن را دوباره باز كنيد،"_s.arg(sanadNum),
        u"Voucher %1 was changed by another operator after it was read for %2: nothing is written"_s
            .arg(sanadNum)
            .arg(what));
}

} // namespace

void checkLoadedVoucher(Posting &p, int sanadNum)
{
    const QMap<int, QString> &opened = p.session().Buffers.OpenedVouchers;
    const auto loaded = opened.constFind(sanadNum);
    // A number missing from the map means this connection never loaded the voucher, or a committed
    // save has already forgotten it.
    if (loaded == opened.cend())
        refuseAsWindowWith(WindowMessage::CannotSaveBecause,
                           u"سند %1 براي اصلاح باز نشده است؛ آن را دوباره باز كنيد،"_s.arg(sanadNum),
                           u"Voucher %1 was not loaded for a correction on this connection: the correction "
                           u"is not saved"_s.arg(sanadNum));
    const QString now = voucherVersion(p.db(), sanadNum);
    // Full texts are compared here, not digests, because a loaded voucher keeps its whole
    // snapshot.
    if (now != *loaded)
        refuseChangedVoucher(p.db(), sanadNum, now, u"a correction"_s);
}

void forgetLoadedVoucherAfterCommit(Posting &p, int sanadNum)
{
    TKorvalis &session = p.session();
    p.afterCommit([&session, sanadNum] { session.Buffers.OpenedVouchers.remove(sanadNum); });
}

void rememberShownVoucher(TKorvalis &session, int sanadNum)
{
    // Only the digest is kept, and inserting replaces an earlier showing of the same number.
    session.Buffers.ShownVouchers.insert(sanadNum, versionDigest(voucherVersion(session.db(), sanadNum)));
}

void checkShownVoucher(Posting &p, int sanadNum, const QString &action)
{
    const QMap<int, QByteArray> &shown = p.session().Buffers.ShownVouchers;
    const auto read = shown.constFind(sanadNum);
    if (read == shown.cend()) {
        // Nothing to delete or reverse.
        if (!voucherHasRows(p.db(), sanadNum))
            return;
        refuseAsWindowWith(
            WindowMessage::CannotSaveBecause,
            u"سند %1 براي مشاهده باز نشده است؛ آن را دوباره باز كنيد،"_s.arg(sanadNum),
            u"Voucher %1 was not shown on this connection: %2 is refused"_s.arg(sanadNum).arg(action));
    }
    const QString now = voucherVersion(p.db(), sanadNum);
    // A voucher that was shown and is unchanged passes; a digest that no longer matches leads to
    // the deleted-or-changed refusal, chosen from the current snapshot.
    if (versionDigest(now) != *read)
        refuseChangedVoucher(p.db(), sanadNum, now, action);
    TKorvalis &session = p.session();
    p.afterCommit([&session, sanadNum] { session.Buffers.ShownVouchers.remove(sanadNum); });
}

void RestoreKeptTrash(Posting &p)
{
    const int user = p.session().UserID;
    // The load's moves in reverse: the operator's scratch rows are deleted, then the rows parked
    // under the negated id return to the real id. For user 2 after loading voucher 7, voucher 7's
    // rows go and rows 1 and 9 come back.
    runSql(p.db(), uR"(DELETE FROM "AccTrash" WHERE "UserID" = ?)"_s, {user});
    runSql(p.db(), uR"(UPDATE "AccTrash" SET "UserID" = ? WHERE "UserID" = ?)"_s, {user, -user});
}

} // namespace korvalis
