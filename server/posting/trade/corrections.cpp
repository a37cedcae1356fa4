/*
 * Guards and undoes saved sales and purchase invoices. InvoiceVersions turns an invoice into a
 * text fingerprint read from the period database: its header, its rows, its return rows and the
 * count of its voucher's trash rows. The fingerprint is kept per connection in the session's
 * OpenedInvoices map, keyed by purpose and invoice number, and is compared again when the invoice
 * is saved or deleted; a missing or differing fingerprint throws a refusal. CorrectionWriter works
 * inside the caller's Posting. It first checks the invoice's instalment plan and later its
 * cheques, then reverses stock through StockWriter, copies the voucher's rows to trash and deletes
 * them through VoucherWriter, and deletes or zeroes the invoice's own rows.
 */
#include "server/posting/trade/corrections.h"

#include "common/core/numbers.h"
#include "server/db/refusals/refusal.h"
#include "server/db/sql/sqlrun.h"
#include "server/posting/periodlink.h"
#include "server/posting/posting.h"
#include "server/posting/stock/stockwriter.h"
#include "server/session/tkorvalis.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <stdexcept>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace {

// Every value of every row a statement answers, in order.
QString rowsText(PeriodDb &db, const QString &sql, int factNum)
{
    QSqlQuery q = runSql(db, sql, {factNum});
    QString out;
    while (q.next()) {
        const int columns = q.record().count();
        for (int i = 0; i < columns; ++i) {
            const QVariant v = q.value(i);
            // A null is written as a marker of its own, so a null column and an empty text give
            // different versions.
            out += v.isNull() ? u"\u2205"_s : v.toString();
            // One separator follows each value and another each row, so values "1","23" never read
            // like "12","3". The closing separator makes an empty result exactly one character
            // long, which version() tests.
            out += QChar(0x1f);
        }
        out += QChar(0x1e);
    }
    return out + QChar(0x1d);
}

// Only the two purchase purposes read the Buy tables; a pre-invoice registration is a sale and
// reads the Sel tables.
bool isPurchase(OpenedFor purpose)
{
    return purpose == OpenedFor::PurchaseCorrection || purpose == OpenedFor::PurchaseReturn;
}

QString invoiceText(OpenedFor purpose, int factNum)
{
    if (purpose == OpenedFor::PreInvoiceRegistration)
        return u"Pre-invoice %1"_s.arg(factNum);
    return (isPurchase(purpose) ? u"Purchase invoice %1"_s : u"Sales invoice %1"_s).arg(factNum);
}

QString purposeText(OpenedFor purpose)
{
    // Both return purposes fall to the default and read as "return".
    switch (purpose) {
    case OpenedFor::SaleCorrection:
    case OpenedFor::PurchaseCorrection:
        return u"correction"_s;
    case OpenedFor::PreInvoiceRegistration:
        return u"registration"_s;
    default:
        return u"return"_s;
    }
}

// Refuses a deletion with window message 121: `reason` in Persian, `detail`
// for the log.
[[noreturn]] void refuseDeletion(const QString &reason, const QString &detail)
{
    refuseAsWindowWith(WindowMessage::CannotSaveBecause, reason, detail);
}

} // namespace

// ---- InvoiceVersions ------------------------------------------------------------

InvoiceVersions::InvoiceVersions(TKorvalis &session, PeriodDb &db) : m_session(session), m_db(db) {}

// The four statements are appended in this order, each closed by its own end marker, so a row
// moving from one table to another still changes the text.
QString InvoiceVersions::version(bool purchase, int factNum)
{
    const QString header = rowsText(m_db,
                                    purchase ? uR"(SELECT * FROM "BuyFactor" WHERE "FactNum" = ?)"_s
                                             : uR"(SELECT * FROM "SelFactor" WHERE "FactNum" = ?)"_s,
                                    factNum);
    // A single character is only the end marker: there is no header row, so there is no invoice.
    // remember() turns the empty version into forgetting the opening.
    if (header.size() == 1)
        return QString();
    QString v = header;
    // Ordering by RowNum and then rowid gives the same text for the same rows on every read, even
    // when two rows share a RowNum.
    v += rowsText(m_db,
                  purchase ? uR"(SELECT * FROM "BuyDet" WHERE "FactNum" = ? ORDER BY "RowNum", rowid)"_s
                           : uR"(SELECT * FROM "SelDet" WHERE "FactNum" = ? ORDER BY "RowNum", rowid)"_s,
                  factNum);
    v += rowsText(m_db,
                  purchase ? uR"(SELECT * FROM "BuyRej" WHERE "FactNum" = ?)"_s
                           : uR"(SELECT * FROM "SelRej" WHERE "FactNum" = ?)"_s,
                  factNum);
    // Every correction or deletion copies the voucher's rows to the trash:
    // their count tells a correction that left the figures as they were.
    v += rowsText(m_db,
                  purchase ? uR"(SELECT COUNT(*) FROM "AccDetailTrash" WHERE "SanadNum" =
                                 (SELECT "SanadNum" FROM "BuyFactor" WHERE "FactNum" = ?))"_s
                           : uR"(SELECT COUNT(*) FROM "AccDetailTrash" WHERE "SanadNum" =
                                 (SELECT "SanadNum" FROM "SelFactor" WHERE "FactNum" = ?))"_s,
                  factNum);
    return v;
}

// True for an invoice deleted by DeleteFactor, whose header stays with its six amounts at 0 and no
// rows, and also for a header that no longer exists. ?1 lets the single bound number serve both
// places in the first statement.
bool InvoiceVersions::deleted(bool purchase, int factNum)
{
    // A deletion leaves the header with its amounts at 0 and no rows.
    return queryValue(m_db,
                      purchase ? uR"(SELECT 1 FROM "BuyFactor" h WHERE "FactNum" = ?1
                                     AND "TotalPrice" = 0 AND "OtherPrices" = 0 AND "NaghdPrice" = 0
                                     AND "CheckPrice" = 0 AND "Nesieh" = 0 AND "Takhfif" = 0
                                     AND NOT EXISTS (SELECT 1 FROM "BuyDet" WHERE "FactNum" = ?1))"_s
                               : uR"(SELECT 1 FROM "SelFactor" h WHERE "FactNum" = ?1
                                     AND "TotalPrice" = 0 AND "OtherPrices" = 0 AND "NaghdPrice" = 0
                                     AND "CheckPrice" = 0 AND "Nesieh" = 0 AND "Takhfif" = 0
                                     AND NOT EXISTS (SELECT 1 FROM "SelDet" WHERE "FactNum" = ?1))"_s,
                      {factNum})
               .isValid() ||
           !queryValue(m_db,
                       purchase ? uR"(SELECT 1 FROM "BuyFactor" WHERE "FactNum" = ?)"_s
                                : uR"(SELECT 1 FROM "SelFactor" WHERE "FactNum" = ?)"_s,
                       {factNum})
                .isValid();
}

void InvoiceVersions::remember(OpenedFor purpose, int factNum)
{
    // The key pairs the purpose with the number, so opening invoice 12 for a correction and
    // opening it for a return are remembered and checked separately.
    const std::pair<int, int> key{int(purpose), factNum};
    const QString v = version(isPurchase(purpose), factNum);
    // An empty version means there is no such invoice: any earlier opening under this key is
    // dropped rather than kept stale.
    if (v.isEmpty())
        m_session.Buffers.OpenedInvoices.remove(key);
    else
        m_session.Buffers.OpenedInvoices.insert(key, v);
}

void InvoiceVersions::rememberAfterCommit(Posting &p, OpenedFor purpose, int factNum)
{
    TKorvalis &session = p.session();
    const std::pair<int, int> key{int(purpose), factNum};
    // The version is read now, inside the posting, so it includes the posting's own writes. Only
    // storing it is deferred to afterCommit.
    const QString v = InvoiceVersions(session, p.db()).version(isPurchase(purpose), factNum);
    // The lambda holds the session by reference and the key and version by value, so the session
    // must still exist when the posting commits.
    p.afterCommit([&session, key, v] {
        if (v.isEmpty())
            session.Buffers.OpenedInvoices.remove(key);
        else
            session.Buffers.OpenedInvoices.insert(key, v);
    });
}

void InvoiceVersions::forgetAfterCommit(Posting &p, OpenedFor purpose, int factNum)
{
    TKorvalis &session = p.session();
    const std::pair<int, int> key{int(purpose), factNum};
    // Removing is deferred the same way: the map changes only when the posting commits.
    p.afterCommit([&session, key] { session.Buffers.OpenedInvoices.remove(key); });
}

void InvoiceVersions::check(OpenedFor purpose, int factNum)
{
    // refuse() throws, so *opened below is reached only when the connection holds an opening under
    // this key.
    const auto opened = m_session.Buffers.OpenedInvoices.constFind({int(purpose), factNum});
    if (opened == m_session.Buffers.OpenedInvoices.cend())
        refuse(ServerMessage::InvoiceNotOpened, {QString::number(factNum)},
               QStringLiteral("%1 was not opened for a %2 on this connection: open it again; the %2 is not "
                              "saved")
                   .arg(invoiceText(purpose, factNum), purposeText(purpose)));
    // Equal text means nothing in the header, rows, returns or trash count has moved since the
    // opening.
    if (version(isPurchase(purpose), factNum) == *opened)
        return;
    // Telling a deletion from another change only picks the message; both refuse.
    if (deleted(isPurchase(purpose), factNum))
        refuse(ServerMessage::InvoiceDeleted, {QString::number(factNum)},
               QStringLiteral("%1 was deleted after it was opened for a %2: the %2 is not saved")
                   .arg(invoiceText(purpose, factNum), purposeText(purpose)));
    refuse(ServerMessage::InvoiceChanged, {QString::number(factNum)},
           QStringLiteral("%1 was changed by another operator (corrected or returned) after it was opened "
                          "for a %2: open it again; the %2 is not saved")
               .arg(invoiceText(purpose, factNum), purposeText(purpose)));
}

// Each test throws, in this order: missing invoice, not opened, has a return, deleted, changed.
// Example: an invoice that was never opened here and has no header row gets InvoiceMissing; one
// with a header row that was not opened gets the window refusal.
void InvoiceVersions::checkDeletion(OpenedFor purpose, int factNum)
{
    const bool purchase = isPurchase(purpose);
    const QString number = QString::number(factNum);
    const QString invoice = invoiceText(purpose, factNum);
    const auto opened = m_session.Buffers.OpenedInvoices.constFind({int(purpose), factNum});
    if (opened == m_session.Buffers.OpenedInvoices.cend() &&
        !queryValue(m_db,
                    purchase ? uR"(SELECT 1 FROM "BuyFactor" WHERE "FactNum" = ?)"_s
                             : uR"(SELECT 1 FROM "SelFactor" WHERE "FactNum" = ?)"_s,
                    {factNum})
             .isValid())
        refuse(ServerMessage::InvoiceMissing, {number}, u"%1 does not exist"_s.arg(invoice));
    if (opened == m_session.Buffers.OpenedInvoices.cend())
        refuseDeletion(
            u"فاكتور %1 براي حذف باز نشده است؛ آن را دوباره باز كنيد،"_s.arg(number),
            u"%1 was not opened for a deletion on this connection: nothing is deleted"_s.arg(invoice));
    // A return names the invoice's rows: the window refuses such an invoice,
    // and so does the server whenever the return came.
    const QVariant ret = queryValue(m_db,
                                    purchase ? uR"(SELECT "SanadNum" FROM "BuyRej" WHERE "FactNum" = ?)"_s
                                             : uR"(SELECT "SanadNum" FROM "SelRej" WHERE "FactNum" = ?)"_s,
                                    {factNum});
    // The return's voucher number goes into both the Persian reason and the log detail.
    if (ret.isValid())
        refuseDeletion(u"فاكتور %1 داراي سند مرجوعي (سند شماره %2) مي باشد و حذف نمي شود،"_s.arg(
                           number, QString::number(ret.toInt())),
                       u"%1 has a return (voucher %2): nothing is deleted"_s.arg(invoice).arg(ret.toInt()));
    // same only picks which Persian reason a deleted invoice gets: already deleted when it was
    // opened, or deleted by another operator since then.
    const bool same = version(purchase, factNum) == *opened;
    if (deleted(purchase, factNum))
        refuseDeletion(same ? u"فاكتور %1 قبلاً حذف شده است،"_s.arg(number)
                            : u"فاكتور %1 پس از باز شدن توسط كاربر ديگري حذف شده است،"_s.arg(number),
                       u"%1 is deleted already: nothing is deleted"_s.arg(invoice));
    if (!same)
        refuseDeletion(
            u"فاكتور %1 پس از باز شدن توسط كاربر ديگري تغيير كرده است؛ آن را دوباره باز كنيد،"_s.arg(number),
            u"%1 was changed by another operator after it was opened: nothing is deleted"_s.arg(invoice));
}

// ---- CorrectionWriter -----------------------------------------------------------

CorrectionWriter::CorrectionWriter(Posting &posting) : m_posting(posting) {}

// An invalid result means no row matched, which keeps a missing invoice apart from one whose
// voucher number is 0.
int CorrectionWriter::GetSelSanadNum(int factNum)
{
    const QVariant v =
        queryValue(m_posting.db(), uR"(SELECT "SanadNum" FROM "SelFactor" WHERE "FactNum" = ?)"_s, {factNum});
    if (!v.isValid())
        refuse(ServerMessage::InvoiceMissing, {QString::number(factNum)},
               QStringLiteral("Sales invoice %1 does not exist").arg(factNum));
    return v.toInt();
}

int CorrectionWriter::GetBuySanadNum(int factNum)
{
    const QVariant v =
        queryValue(m_posting.db(), uR"(SELECT "SanadNum" FROM "BuyFactor" WHERE "FactNum" = ?)"_s, {factNum});
    if (!v.isValid())
        refuse(ServerMessage::InvoiceMissing, {QString::number(factNum)},
               QStringLiteral("Purchase invoice %1 does not exist").arg(factNum));
    return v.toInt();
}

// DeleteBuyFactor uses this flag to choose the price its rows leave stock at.
bool CorrectionWriter::GetBuyRej(int factNum)
{
    const QVariant v =
        queryValue(m_posting.db(), uR"(SELECT "Rej" FROM "BuyFactor" WHERE "FactNum" = ?)"_s, {factNum});
    if (!v.isValid())
        refuse(ServerMessage::InvoiceMissing, {QString::number(factNum)},
               QStringLiteral("Purchase invoice %1 does not exist").arg(factNum));
    return v.toBool();
}

// Every cheque is checked before any is deleted. A cheque with State other than 0 stops the whole
// undo, and the first one found is named in the refusal.
void CorrectionWriter::deleteCheques(bool received, int sanadNum, int factNum)
{
    PeriodDb &db = m_posting.db();
    const QString table = received ? u"CheckIn"_s : u"CheckOut"_s;
    // COALESCE puts an empty number into the message rather than a null.
    const QVariant moved = queryValue(db,
                                      uR"(SELECT COALESCE("CheckNum", '') FROM ")"_s + table +
                                          uR"(" WHERE "SanadNum" = ? AND "State" <> 0 LIMIT 1)"_s,
                                      {sanadNum});
    if (moved.isValid())
        refuse(ServerMessage::InvoiceChequeMoved, {QString::number(factNum), moved.toString()},
               QStringLiteral("Invoice %1 cannot be changed or deleted: its cheque %2 is no longer in hand "
                              "(cleared, deposited, endorsed, given back or bounced)")
                   .arg(factNum)
                   .arg(moved.toString()));
    // A cheque carried into the next period that moved there stays.
    periodlink::requireVoucherChequesMovableHere(m_posting, !received, sanadNum);
    // Deletes all cheques of the voucher in the chosen table, whichever invoice they came from.
    runSql(db, uR"(DELETE FROM ")"_s + table + uR"(" WHERE "SanadNum" = ?)"_s, {sanadNum});
}

// Each sold row comes back into stock at the MidPrice stored with it, rounded by roundAmount,
// under the given voucher and description.
void CorrectionWriter::reverseSaleStock(int factNum, int sanadNum, const QString &descr)
{
    struct Row
    {
        int item, storage;
        double quantity;
        qint64 cost;
    };
    QList<Row> rows;
    {
        // The rows are read to the end inside this block, so the query is closed before
        // StockWriter starts writing.
        QSqlQuery q =
            runSql(m_posting.db(), uR"(SELECT "ItemID", "StorageNo", "ItemNum", "MidPrice" FROM "SelDet"
                                                 WHERE "FactNum" = ? ORDER BY "RowNum")"_s,
                   {factNum});
        while (q.next())
            rows.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toDouble(),
                         roundAmount(q.value(3).toDouble())});
    }
    StockWriter stock(m_posting);
    for (const Row &r : rows)
        stock.SetMidPriceAndAddMojudi(r.item, r.storage, descr, sanadNum, r.cost, r.quantity);
}

int CorrectionWriter::planWithoutCollection(int factNum, int sanadNum, bool deletion)
{
    PeriodDb &db = m_posting.db();
    // An absent plan converts to 0, and with several plans only the lowest AghsatID is checked.
    // Example: an instalment of Cost 500 paid by cheque starts with Checked set and Completed 500,
    // so it counts as uncollected. One with Checked 0 and Completed 200, or with a SanadNum, Delay
    // or DelayCost set by GetGhest, counts as collected and stops the undo.
    const int plan =
        queryValue(db,
                   uR"(SELECT "AghsatID" FROM "Aghsat" WHERE "SanadNum" = ? ORDER BY "AghsatID" LIMIT 1)"_s,
                   {sanadNum})
            .toInt();
    // The vouchers of collected instalments would stay behind a deleted or
    // emptied plan. An instalment paid by a cheque handed over at the sale
    // starts with Completed equal to its Cost: that is part of the sale, not
    // a collection.
    if (plan == 0 || queryValue(db, uR"(SELECT COUNT(*) FROM "AghsatDetail"
                           WHERE "AghsatID" = ? AND ("SanadNum" <> 0 OR "Delay" <> 0 OR "DelayCost" <> 0
                                 OR "Completed" <> CASE WHEN "Checked" <> 0 THEN "Cost" ELSE 0 END))"_s,
                                {plan})
                             .toInt() == 0)
        return plan;
    // A deletion is refused with a Persian window message, a correction with server message
    // InstalmentCollected.
    if (deletion)
        refuseDeletion(
            u"از فاكتور اقساطي %1 قسطي وصول شده است و حذف نمي شود،"_s.arg(factNum),
            u"Invoice %1 cannot be deleted: an instalment of its plan has been collected"_s.arg(factNum));
    refuse(ServerMessage::InstalmentCollected, {QString::number(factNum)},
           QStringLiteral("Invoice %1 cannot be corrected: an instalment of its plan has been collected")
               .arg(factNum));
}

// The missing-invoice and collected-instalment refusals come before any stock or voucher row
// changes.
int CorrectionWriter::DeleteSelFactor(int factNum)
{
    PeriodDb &db = m_posting.db();
    const int sanad = GetSelSanadNum(factNum);
    const int plan = planWithoutCollection(factNum, sanad, false);
    reverseSaleStock(factNum, sanad, u"اصلاح ف ف ش"_s + QString::number(factNum));
    VoucherWriter w(m_posting);
    // The voucher's rows are copied to trash as kind 1 while they still exist, which also raises
    // the trash count that version() reads.
    w.SendSanadToTrash(sanad, 1);
    w.DeleteSanadDetail(sanad);
    deleteCheques(true, sanad, factNum);
    // A correction removes the plan and its instalments entirely, unlike DeleteFactor, which keeps
    // the plan at zero cost.
    if (plan != 0) {
        runSql(db, uR"(DELETE FROM "AghsatDetail" WHERE "AghsatID" = ?)"_s, {plan});
        runSql(db, uR"(DELETE FROM "Aghsat" WHERE "AghsatID" = ?)"_s, {plan});
    }
    return sanad;
}

void CorrectionWriter::DeleteFactor(int factNum, int sanadNum)
{
    PeriodDb &db = m_posting.db();
    // The voucher named by the caller must be the invoice's own: any other
    // would lose its rows to this deletion.
    if (GetSelSanadNum(factNum) != sanadNum)
        refuse(
            QStringLiteral("Voucher %1 is not the voucher of sales invoice %2").arg(sanadNum).arg(factNum));
    // In deletion mode a collected instalment is refused with the Persian window message.
    const int plan = planWithoutCollection(factNum, sanadNum, true);
    // A pre-invoice is a price offer: it took nothing out of stock.
    if (!queryValue(db, uR"(SELECT "Pre1" FROM "SelFactor" WHERE "FactNum" = ?)"_s, {factNum}).toBool())
        reverseSaleStock(factNum, sanadNum, u"حذف ف ف ش"_s + QString::number(factNum));
    VoucherWriter w(m_posting);
    w.SendSanadToTrash(sanadNum, 1);
    w.DeleteSanadDetail(sanadNum);
    // Removing SelDet and zeroing the six amounts leaves the header exactly as deleted() tests
    // for. It also empties the sale that GetGhest requires, so the plan's instalments can no
    // longer be collected.
    runSql(db, uR"(DELETE FROM "SelDet" WHERE "FactNum" = ?)"_s, {factNum});
    runSql(db,
           uR"(UPDATE "SelFactor" SET "TotalPrice" = 0, "OtherPrices" = 0, "NaghdPrice" = 0, "CheckPrice" = 0,
                                        "Takhfif" = 0, "Nesieh" = 0
                   WHERE "FactNum" = ?)"_s,
           {factNum});
    deleteCheques(true, sanadNum, factNum);
    // The plan and its rows stay, with Cost 0, so nothing remains due on them.
    if (plan != 0)
        runSql(db, uR"(UPDATE "AghsatDetail" SET "Cost" = 0 WHERE "AghsatID" = ?)"_s, {plan});
}

// Unlike DeleteSelFactor, this also deletes the BuyDet rows and zeroes the header. Until it is
// posted again within the same posting, the invoice looks deleted to deleted().
int CorrectionWriter::DeleteBuyFactor(int factNum)
{
    PeriodDb &db = m_posting.db();
    const int sanad = GetBuySanadNum(factNum);
    // Read before any row changes, because it decides the price each row leaves stock at.
    const bool rej = GetBuyRej(factNum);
    struct Row
    {
        int item, storage;
        double quantity;
        qint64 unitPrice;
    };
    QList<Row> rows;
    {
        QSqlQuery q = runSql(db, uR"(SELECT "ItemID", "StorageNo", "ItemNum", "UnitPrice" FROM "BuyDet"
                                     WHERE "FactNum" = ? ORDER BY "RowNum")"_s,
                             {factNum});
        while (q.next())
            rows.append(
                {q.value(0).toInt(), q.value(1).toInt(), q.value(2).toDouble(), q.value(3).toLongLong()});
    }
    StockWriter stock(m_posting);
    const QString descr = u"اصلاح ف خ/م ش"_s + QString::number(factNum);
    // A purchase flagged as a return leaves stock at the item's current mean price from
    // GetMidPrice; any other purchase leaves at its stored UnitPrice. Example: 4 units bought at
    // 250 leave at 250 each.
    for (const Row &r : rows)
        stock.ReSetMidPriceAndSubMojudi(r.item, r.storage, descr, sanad,
                                        rej ? GetMidPrice(db, r.item) : r.unitPrice, r.quantity);
    VoucherWriter w(m_posting);
    w.SendSanadToTrash(sanad, 1);
    w.DeleteSanadDetail(sanad);
    // false selects the issued cheques in CheckOut.
    deleteCheques(false, sanad, factNum);
    runSql(db, uR"(DELETE FROM "BuyDet" WHERE "FactNum" = ?)"_s, {factNum});
    runSql(db,
           uR"(UPDATE "BuyFactor" SET "TotalPrice" = 0, "OtherPrices" = 0, "NaghdPrice" = 0, "CheckPrice" = 0,
                                        "Takhfif" = 0, "Nesieh" = 0
                   WHERE "FactNum" = ?)"_s,
           {factNum});
    return sanad;
}

} // namespace korvalis
