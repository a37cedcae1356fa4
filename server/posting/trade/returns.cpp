/*
 * Prepares and posts returns of goods against purchase and sales invoices. ReturnBuffers works
 * only on the session's pending buffers. The prepare calls filter the invoice rows and the two
 * cheque buffers and record the invoice's version; the Reject methods mark quantities and cheques;
 * the sum methods total the marks. ReturnWriter then reads those same buffers inside a Posting. It
 * checks the recorded version, writes or rewrites the return header (and, for sales, its detail
 * rows), counts the cheques, undoes and redoes the stock movements of the return's voucher, and
 * writes the voucher rows. The buffers' changes are applied inside the posting but forgotten and
 * closed only by afterCommit callbacks, so a prepare call must come before each post.
 */
#include "server/posting/trade/returns.h"

#include "common/core/numbers.h"
#include "server/db/refusals/refusal.h"
#include "server/db/schema/fixedaccounts.h"
#include "server/db/sql/sqlrun.h"
#include "server/posting/cheques/cheques.h"
#include "server/posting/ledger/parties.h"
#include "server/posting/posting.h"
#include "server/posting/stock/stockwriter.h"
#include "server/posting/trade/corrections.h"
#include "server/posting/trade/invoicebuffer.h"
#include "server/posting/trade/tempinvoices.h"
#include "server/providers/pendingbuffer.h"
#include "server/session/tkorvalis.h"

#include <QMap>
#include <QSqlQuery>
#include <limits>
#include <stdexcept>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace {

// Column names used by the buffer writes in rejectRow and rejectCheque.
const QString kRejNum = QStringLiteral("RejNum");
const QString kState = QStringLiteral("State");

// The cheques waiting for a return (SanadNum -1) and those of the earlier
// return of the invoice (voucher earlier, 0 when none).
void showWaitingAndEarlier(PendingBuffer &b, int earlier)
{
    // earlier is 0 when returnVoucher finds no return on file, which selects the -1 filter here.
    b.reopen(u"SanadNum"_s, earlier > 0 ? earlier : -1);
    b.setShowPending(true);
}

// Looks up the voucher of the return already posted for invoice factNum, in BuyRej or SelRej
// depending on purchase. An empty result converts to 0, so 0 means no earlier return. The writers
// reuse a positive answer as the return's voucher.
int returnVoucher(PeriodDb &db, bool purchase, int factNum)
{
    return queryValue(db,
                      purchase ? uR"(SELECT "SanadNum" FROM "BuyRej" WHERE "FactNum" = ?)"_s
                               : uR"(SELECT "SanadNum" FROM "SelRej" WHERE "FactNum" = ?)"_s,
                      {factNum})
        .toInt();
}

// Sets RejNum on the first buffer row matching both factNum and rowNum. A closed buffer or an
// unmatched row changes nothing.
void rejectRow(PeriodDb &db, PendingBuffer &b, int factNum, int rowNum, double rejNum)
{
    if (!b.isOpen())
        return;
    for (const PendingBuffer::Row &row : b.rows(db)) {
        if (b.value(db, row, u"FactNum").toInt() != factNum || b.value(db, row, u"RowNum").toInt() != rowNum)
            continue;
        const double quantity = b.value(db, row, u"ItemNum").toDouble();
        // The negated range test also refuses NaN. Example: a row with ItemNum 2 accepts any value
        // from 0 to 2, so 0 clears a mark, while 2.5 is refused before anything is written.
        if (!(rejNum >= 0 && rejNum <= quantity))
            refuse(QStringLiteral("Row %1 of invoice %2: %3 cannot be returned (the row holds %4)")
                       .arg(rowNum)
                       .arg(factNum)
                       .arg(rejNum)
                       .arg(quantity));
        b.setValue(db, row, kRejNum, rejNum);
        return;
    }
}

// Marks cheque checkId in the buffer as ChequeState::Returned. A cheque that is already Returned
// is left as it is, so marking twice does no harm. Any state other than InHand is refused, and the
// error names the state's number and name.
void rejectCheque(PeriodDb &db, PendingBuffer &b, int checkId)
{
    if (!b.isOpen())
        return;
    for (const PendingBuffer::Row &row : b.rows(db)) {
        if (b.value(db, row, u"CheckID").toLongLong() != checkId)
            continue;
        const int state = b.value(db, row, u"State").toInt();
        if (state == ChequeState::Returned)
            return;
        if (state != ChequeState::InHand)
            refuse(QStringLiteral("Cheque %1 cannot be given back: its state is %2 (%3)")
                       .arg(checkId)
                       .arg(state)
                       .arg(chequeStateName(state)));
        b.setValue(db, row, kState, ChequeState::Returned);
        return;
    }
}

// The goods of the rows shown: UnitPrice x RejNum of each, rounded.
qint64 goodsValue(PeriodDb &db, PendingBuffer &b)
{
    qint64 sum = 0;
    for (const PendingBuffer::Row &row : b.rows(db))
        sum += roundAmount(double(b.value(db, row, u"UnitPrice").toLongLong()) *
                           b.value(db, row, u"RejNum").toDouble());
    return sum;
}

// The Cost of the cheques shown with State 3.
qint64 givenBack(PeriodDb &db, PendingBuffer &b)
{
    // Unlike goodsValue, this checks the buffer itself, because the writers also call it directly
    // on a cheque buffer.
    if (!b.isOpen())
        return 0;
    qint64 sum = 0;
    for (const PendingBuffer::Row &row : b.rows(db)) {
        if (b.value(db, row, u"State").toInt() == ChequeState::Returned)
            sum += b.value(db, row, u"Cost").toLongLong();
    }
    return sum;
}

qint64 rejectSum(PeriodDb &db, PendingBuffer &rows, PendingBuffer &cheques)
{
    // goodsValue is called only on an open buffer; a closed rows buffer counts as no goods.
    // Example: with no goods marked and a cheque of 100 given back, the answer is -100.
    return (rows.isOpen() ? goodsValue(db, rows) : 0) - givenBack(db, cheques);
}

} // namespace

// ---- ReturnBuffers --------------------------------------------------------------

ReturnBuffers::ReturnBuffers(TKorvalis &session) : m_session(session) {}

void ReturnBuffers::SetBuyRejTables(int factNum, int sanadNum)
{
    SessionBuffers &b = m_session.Buffers;
    b.BuyDetail.reopen(u"FactNum"_s, factNum);
    b.CheckOut.reopen(u"SanadNum"_s, sanadNum);
    showWaitingAndEarlier(b.CheckIn, returnVoucher(m_session.db(), true, factNum));
    // NewBuyRejFactor checks this record under the same OpenedFor::PurchaseReturn key, so this
    // call must precede the post.
    InvoiceVersions(m_session, m_session.db()).remember(OpenedFor::PurchaseReturn, factNum);
}

void ReturnBuffers::SetSelRejTables(int factNum, int sanadNum)
{
    SessionBuffers &b = m_session.Buffers;
    b.SelDetail.reopen(u"FactNum"_s, factNum);
    b.CheckIn.reopen(u"SanadNum"_s, sanadNum);
    // The cheque buffers swap roles compared with SetBuyRejTables: here the received cheques of
    // the invoice's voucher are shown, and the issued cheques that are waiting.
    showWaitingAndEarlier(b.CheckOut, returnVoucher(m_session.db(), false, factNum));
    InvoiceVersions(m_session, m_session.db()).remember(OpenedFor::SaleReturn, factNum);
}

void ReturnBuffers::RejectBuyDet(int factNum, int rowNum, double rejNum)
{
    rejectRow(m_session.db(), m_session.Buffers.BuyDetail, factNum, rowNum, rejNum);
}

void ReturnBuffers::RejectSelDet(int factNum, int rowNum, double rejNum)
{
    rejectRow(m_session.db(), m_session.Buffers.SelDetail, factNum, rowNum, rejNum);
}

void ReturnBuffers::RejectCheckOut(int checkId)
{
    rejectCheque(m_session.db(), m_session.Buffers.CheckOut, checkId);
}

void ReturnBuffers::RejectCheckIn(int checkId)
{
    rejectCheque(m_session.db(), m_session.Buffers.CheckIn, checkId);
}

qint64 ReturnBuffers::GetBuyRejectSum()
{
    return rejectSum(m_session.db(), m_session.Buffers.BuyDetail, m_session.Buffers.CheckOut);
}

qint64 ReturnBuffers::GetSelRejectSum()
{
    return rejectSum(m_session.db(), m_session.Buffers.SelDetail, m_session.Buffers.CheckIn);
}

// ---- ReturnWriter ----------------------------------------------------------------

namespace {

// One returned invoice row as the buffer shows it.
struct ReturnedRow
{
    int RowNum = 0;
    int ItemID = 0;
    int StorageNo = 0;
    double ItemNum = 0;
    qint64 UnitPrice = 0;
    double MidPrice = 0; // the cost price the row was sold at, with its fraction
    double RejNum = 0;
    QString Descr;
};

// The rows of invoice factNum that the buffer shows; throws when the buffer
// does not show that invoice.
QList<ReturnedRow> invoiceRows(PeriodDb &db, PendingBuffer &b, int factNum, const QString &prepare)
{
    // The buffer must be open and filtered on exactly this invoice, as the call named in prepare
    // leaves it; otherwise the refusal names that call.
    if (!b.isOpen() || !b.filtered() || b.filterValue().toInt() != factNum)
        refuse(QStringLiteral("Invoice %1 is not prepared for a return: call %2 first")
                   .arg(factNum)
                   .arg(prepare));
    // hasMid is tested once for the buffer. Rows from a buffer without a MidPrice column carry 0.
    const bool hasMid = b.columnIndex(db, u"MidPrice") >= 0;
    QList<ReturnedRow> out;
    for (const PendingBuffer::Row &row : b.rows(db)) {
        // The values follow the declaration order of ReturnedRow's fields, because this is
        // aggregate initialisation.
        out.append({b.value(db, row, u"RowNum").toInt(), b.value(db, row, u"ItemID").toInt(),
                    b.value(db, row, u"StorageNo").toInt(), b.value(db, row, u"ItemNum").toDouble(),
                    b.value(db, row, u"UnitPrice").toLongLong(),
                    hasMid ? b.value(db, row, u"MidPrice").toDouble() : 0,
                    b.value(db, row, u"RejNum").toDouble(), b.value(db, row, u"Descr").toString()});
    }
    return out;
}

// Applies the buffer's changes inside the posting; it forgets them and
// closes once the posting commits.
void applyAndClose(Posting &p, PendingBuffer &b)
{
    if (!b.isOpen())
        return;
    b.applyUpdates(p.db());
    // The callback holds a reference to the session's buffer. If the posting rolls back, the
    // callback never runs and the buffer keeps its marks.
    p.afterCommit([&b] {
        b.commitUpdates();
        b.close();
    });
}

// The goods rows of the voucher from row 10: per item group (Storage.TafziliNo,
// 0 for an item not on file), in the order of the groups, the sum of the
// rows' rounded values, so the groups add up to the goods total; each group
// takes its row number even when its sum is 0.
void goodsRows(Posting &p, int sanad, const QList<ReturnedRow> &rows, int moien, int sign,
               const QString &descr)
{
    QMap<int, qint64> groups;
    for (const ReturnedRow &r : rows) {
        // One lookup is made per returned row, even when several rows share an item.
        const int group =
            queryValue(p.db(), uR"(SELECT "TafziliNo" FROM "Storage" WHERE "ItemID" = ?)"_s, {r.ItemID})
                .toInt();
        // Rows of the same group add up; each row is rounded first, matching goodsTotal.
        groups[group] += roundAmount(double(r.UnitPrice) * r.RejNum);
    }
    VoucherWriter v(p);
    int row = 10;
    // QMap iterates its keys in ascending order. Example: groups 0 and 7 with sums 100 and 250
    // become row 10 with sign x 100 and row 11 with sign x 250.
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        v.AccDetailAddRecord(sanad, row++, descr, sign * it.value(), it.key(), moien);
}

// Rounds per row exactly as goodsRows does, so this equals the total of the goods rows from row
// 10.
qint64 goodsTotal(const QList<ReturnedRow> &rows)
{
    qint64 sum = 0;
    for (const ReturnedRow &r : rows)
        sum += roundAmount(double(r.UnitPrice) * r.RejNum);
    return sum;
}

int partyMoien(PeriodDb &db, int cid)
{
    const int moien = GetCustomerMoien(db, cid);
    // A GetCustomerMoien answer of 0 is taken as a missing party or account, and is refused before
    // any voucher row is written.
    if (moien == 0)
        refuse(ServerMessage::PartyMissing, {QString::number(cid)},
               QStringLiteral("Party %1 does not exist or has no ledger account").arg(cid));
    return moien;
}

// The Cost of the cheques of voucher sanad with State 0 or below.
qint64 chequesInHand(PeriodDb &db, bool received, int sanad)
{
    // COALESCE makes a voucher with no cheques count as 0.
    return queryValue(
               db,
               received
                   ? uR"(SELECT COALESCE(SUM("Cost"), 0) FROM "CheckIn" WHERE "SanadNum" = ? AND "State" <= 0)"_s
                   : uR"(SELECT COALESCE(SUM("Cost"), 0) FROM "CheckOut" WHERE "SanadNum" = ? AND "State" <= 0)"_s,
               {sanad})
        .toLongLong();
}

} // namespace

ReturnWriter::ReturnWriter(Posting &posting) : m_posting(posting) {}

int ReturnWriter::NewBuyRejFactor(const BuyReturn &r)
{
    // Checks the date against the period, then that the invoice exists, then that BuyDetail shows
    // it, all before anything is written.
    m_posting.requireInPeriod(r.Date1);
    PeriodDb &db = m_posting.db();
    TKorvalis &s = m_posting.session();
    if (!queryValue(db, uR"(SELECT "FactNum" FROM "BuyFactor" WHERE "FactNum" = ?)"_s, {r.FactNum}).isValid())
        refuse(ServerMessage::InvoiceMissing, {QString::number(r.FactNum)},
               QStringLiteral("Purchase invoice %1 does not exist").arg(r.FactNum));
    const QList<ReturnedRow> rows = invoiceRows(db, s.Buffers.BuyDetail, r.FactNum, u"SetBuyRejTables"_s);
    // The version recorded by SetBuyRejTables is checked now, and forgotten only once the posting
    // commits.
    InvoiceVersions(s, db).check(OpenedFor::PurchaseReturn, r.FactNum);
    InvoiceVersions::forgetAfterCommit(m_posting, OpenedFor::PurchaseReturn, r.FactNum);
    const int P = partyMoien(db, r.CID);
    VoucherWriter v(m_posting);

    // The return's row and voucher: the earlier return's, its rows rebuilt.
    int S = returnVoucher(db, true, r.FactNum);
    // A positive S means an earlier return exists. Its voucher rows are deleted and rebuilt below,
    // and the BuyRej row is updated in place under the same voucher. Otherwise a new voucher and a
    // new BuyRej row are created.
    if (S > 0) {
        v.DeleteSanadDetail(S);
        runSql(db, uR"(UPDATE "BuyRej" SET "Date1" = ?, "TotalPrice" = ?, "NaghdPrice" = ?, "CheckPrice" = ?,
            "Nesie" = ?, "Kasri" = ? WHERE "FactNum" = ?)"_s,
               {r.Date1, r.TotalPrice, r.NaghdPrice, r.CheckPrice, r.Nesie, r.Kasri, r.FactNum});
    } else {
        S = v.NewSanadRecord();
        runNamedSql(db, uR"(INSERT INTO "BuyRej" ("FactNum", "Date1", "TotalPrice", "NaghdPrice",
                "CheckPrice", "Nesie", "Kasri", "SanadNum")
                VALUES (:FactNum, :Date1, :TotalPrice, :NaghdPrice, :CheckPrice, :Nesie, :Kasri,
                :SanadNum))"_s,
                    {{u"FactNum", r.FactNum},
                     {u"Date1", r.Date1},
                     {u"TotalPrice", r.TotalPrice},
                     {u"NaghdPrice", r.NaghdPrice},
                     {u"CheckPrice", r.CheckPrice},
                     {u"Nesie", r.Nesie},
                     {u"Kasri", r.Kasri},
                     {u"SanadNum", S}});
    }

    // The supplier's refund cheques join the voucher; those it held from an
    // earlier return of the invoice count again in the rebuilt rows.
    PendingChequeWriter(m_posting).SetCheckInValues(S);
    // Computed after SetCheckInValues, so the waiting cheques it brings under S are counted in
    // Cin.
    const qint64 cin = chequesInHand(db, true, S);
    // The business's cheques given back.
    const qint64 cout = givenBack(db, s.Buffers.CheckOut);
    applyAndClose(m_posting, s.Buffers.CheckOut);

    // Stock: the earlier return's movements undone, the new quantities out.
    StockWriter stock(m_posting);
    // Must precede the loop; without it, the quantities of an earlier return of the invoice would
    // be taken out of stock a second time.
    stock.DeleteStoDetailAndUndo(S);
    const QString moveText = u"مرجوعي ف خ"_s + r.FactNum1;
    for (const ReturnedRow &row : rows) {
        // A unit price outside the 32-bit signed range is refused. Rows before it have already
        // moved stock, and the posting's rollback discards those moves.
        if (row.UnitPrice < std::numeric_limits<qint32>::min() ||
            row.UnitPrice > std::numeric_limits<qint32>::max())
            refuse(QStringLiteral("Row %1 of invoice %2: the unit price %3 is out of range")
                       .arg(row.RowNum)
                       .arg(r.FactNum)
                       .arg(row.UnitPrice));
        // Called for every row, including rows with RejNum 0.
        stock.ReSetMidPriceAndSubMojudi(row.ItemID, row.StorageNo, moveText, S, row.UnitPrice, row.RejNum);
    }
    const qint64 items = goodsTotal(rows);
    PendingBuffer &detail = s.Buffers.BuyDetail;
    // Writes the marked RejNum values. The detail buffer, like CheckIn below, is closed only after
    // commit.
    detail.applyUpdates(db);
    m_posting.afterCommit([&detail] {
        detail.commitUpdates();
        detail.close();
    });
    // Nothing in this method applies changes to CheckIn; it is only closed once the posting
    // commits.
    m_posting.afterCommit([&s] { s.Buffers.CheckIn.close(); });

    const QString F = r.FactNum1;
    const QString d1 = u"چكهاي فاكتور مرجوعي خ شماره "_s + F;
    const QString d2 = u"برگشت چكهاي فاكتور مرجوعي خ شماره "_s + F;
    const QString d3 = u" فاكتور مرجوعي خ شماره "_s + F;
    const QString d4 = u" پرداخت نقدي در فاكتور مرجوعي خ شماره "_s + F;
    // Rows 1 and 2, 3 and 4, and 8 and 9 cancel in pairs. With goods 612, Kasri 12 and OtherPrices
    // 50, rows 5 to 7 are 650, 12 and -50, summing to 612. The goods rows from 10 post -612, so
    // the voucher nets to zero.
    v.AccDetailAddRecord(S, 1, d1, -cin, 0, P);
    v.AccDetailAddRecord(S, 2, d1, cin, 0, FixedMoien::ChequesOnHand);
    v.AccDetailAddRecord(S, 3, d2, -cout, 0, P);
    v.AccDetailAddRecord(S, 4, d2, cout, 0, FixedMoien::ChequesPayable);
    v.AccDetailAddRecord(S, 5, d3, r.OtherPrices + items - r.Kasri, 0, P);
    v.AccDetailAddRecord(S, 6, d3, r.Kasri, 0, FixedMoien::PurchaseDiscounts);
    v.AccDetailAddRecord(S, 7, d3, -r.OtherPrices, 0, FixedMoien::PurchaseCosts);
    v.AccDetailAddRecord(S, 8, d4, r.NaghdPrice, s.CashTafzili, s.CashMoien);
    v.AccDetailAddRecord(S, 9, d4, -r.NaghdPrice, 0, P);
    goodsRows(m_posting, S, rows, FixedMoien::Purchases, -1, u" ف خريد ش "_s + F);
    return S;
}

int ReturnWriter::ClearSelRejFactor(int factNum, bool deleteDetails)
{
    PeriodDb &db = m_posting.db();
    TKorvalis &s = m_posting.session();
    // The waiting issued cheques are dropped before the working rows are touched.
    OpenInvoiceBuffer(s).ResetCheckOut();
    // Without deleteDetails, only rows with a positive FactNum are deleted; the operator's rows
    // with FactNum 0 or below survive.
    runSql(db, uR"(DELETE FROM "BuyTrash" WHERE "FactNum" > 0 AND "UserID" = ?)"_s, {s.UserID});
    if (deleteDetails)
        runSql(db, uR"(DELETE FROM "BuyTrash" WHERE "UserID" = ?)"_s, {s.UserID});
    if (factNum < 0) {
        // The number is computed, not reserved. With no return on file it answers 1; with a
        // largest number of 41 it answers 42.
        factNum = queryValue(db, uR"(SELECT COALESCE(MAX("FactNum"), 0) + 1 FROM "SelRej")"_s).toInt();
    } else {
        // Copies the stored rows of return factNum into the operator's working table, tagged with
        // the operator's UserID.
        runSql(db, uR"(INSERT INTO "BuyTrash"
            ("UserID", "RowNum", "ItemID", "StorageNo", "ItemNum", "UnitPrice", "RejNum", "Descr", "FactNum")
            SELECT ?, "RowNum", "ItemID", "StorageNo", "ItemNum", "UnitPrice", "RejNum", "Descr", "FactNum"
            FROM "SelRejDet" WHERE "FactNum" = ?)"_s,
               {s.UserID, factNum});
    }
    SerialTmpWriter(m_posting).ClearSerialTMP();
    return factNum;
}

int ReturnWriter::NewSelRejFactor(const SelReturn &r)
{
    m_posting.requireInPeriod(r.Date1);
    PeriodDb &db = m_posting.db();
    TKorvalis &s = m_posting.session();
    PendingBuffer &detail = s.Buffers.SelDetail;
    // The invoice is whatever SelDetail was filtered on. The checks that follow refuse a closed or
    // unfiltered buffer, or an invoice no longer in SelFactor.
    const int factNum = detail.filterValue().toInt();
    if (!detail.isOpen() || !detail.filtered() ||
        !queryValue(db, uR"(SELECT "FactNum" FROM "SelFactor" WHERE "FactNum" = ?)"_s, {factNum}).isValid())
        refuse(QStringLiteral("No sales invoice is prepared for a return: call SetSelRejTables first"));
    // A pre-invoice not yet registered sold nothing: nothing comes back.
    if (queryValue(db, uR"(SELECT "Pre1" FROM "SelFactor" WHERE "FactNum" = ?)"_s, {factNum}).toBool())
        refuseAsWindowWith(
            WindowMessage::CannotSaveBecause,
            u"فاكتور %1 پيش فاكتوري است كه به فروش ثبت نشده و كالائي از آن برنمي گردد،"_s.arg(factNum),
            u"Invoice %1 is an open pre-invoice: it has no sale to return"_s.arg(factNum));
    const QList<ReturnedRow> rows = invoiceRows(db, detail, factNum, u"SetSelRejTables"_s);
    InvoiceVersions(s, db).check(OpenedFor::SaleReturn, factNum);
    InvoiceVersions::forgetAfterCommit(m_posting, OpenedFor::SaleReturn, factNum);
    const int P = partyMoien(db, r.CID);
    VoucherWriter v(m_posting);

    // The return's header by its columns' names; a new return adds its voucher.
    const QList<SqlArg> header{{u"FactNum", factNum},
                               {u"CID", r.CID},
                               {u"CName", r.CName},
                               {u"BFactNum", r.BFactNum},
                               {u"Date1", r.Date1},
                               {u"TotalPrice", r.TotalPrice},
                               {u"OtherPrices", r.OtherPrices},
                               {u"NaghdPrice", r.NaghdPrice},
                               {u"CheckPrice", r.CheckPrice},
                               {u"Nesieh", r.Nesieh},
                               {u"Takhfif", r.Takhfif}};
    int S = returnVoucher(db, false, factNum);
    if (S > 0) {
        v.DeleteSanadDetail(S);
        runNamedSql(
            db,
            uR"(UPDATE "SelRej" SET "CID" = :CID, "CName" = :CName, "BFactNum" = :BFactNum, "Date1" = :Date1,
                "TotalPrice" = :TotalPrice, "OtherPrices" = :OtherPrices, "NaghdPrice" = :NaghdPrice,
                "CheckPrice" = :CheckPrice, "Nesieh" = :Nesieh, "Takhfif" = :Takhfif
                WHERE "FactNum" = :FactNum)"_s,
            header);
    } else {
        S = v.NewSanadRecord();
        runNamedSql(db,
                    uR"(INSERT INTO "SelRej" ("FactNum", "CID", "CName", "BFactNum", "Date1", "TotalPrice",
                "OtherPrices", "NaghdPrice", "CheckPrice", "Nesieh", "Takhfif", "SanadNum")
                VALUES (:FactNum, :CID, :CName, :BFactNum, :Date1, :TotalPrice, :OtherPrices, :NaghdPrice,
                :CheckPrice, :Nesieh, :Takhfif, :SanadNum))"_s,
                    QList<SqlArg>(header) << SqlArg{u"SanadNum", S});
    }
    // SelRejDet is rebuilt from scratch: the old rows are deleted and only rows with a nonzero
    // RejNum are written, so clearing a mark to 0 drops its row.
    runSql(db, uR"(DELETE FROM "SelRejDet" WHERE "FactNum" = ?)"_s, {factNum});
    for (const ReturnedRow &row : rows) {
        if (row.RejNum == 0)
            continue;
        runNamedSql(db, uR"(INSERT INTO "SelRejDet" ("FactNum", "RowNum", "ItemID", "StorageNo", "ItemNum",
                "UnitPrice", "RejNum", "Descr")
                VALUES (:FactNum, :RowNum, :ItemID, :StorageNo, :ItemNum, :UnitPrice, :RejNum, :Descr))"_s,
                    {{u"FactNum", factNum},
                     {u"RowNum", row.RowNum},
                     {u"ItemID", row.ItemID},
                     {u"StorageNo", row.StorageNo},
                     {u"ItemNum", row.ItemNum},
                     {u"UnitPrice", row.UnitPrice},
                     {u"RejNum", row.RejNum},
                     {u"Descr", row.Descr}});
    }

    // The business's refund cheques join the voucher, with those of an
    // earlier return of the invoice; the customer's cheques given back.
    PendingChequeWriter(m_posting).SetCheckOutValues(S);
    // Computed after SetCheckOutValues, so the refund cheques it brings under S are counted in
    // Cout.
    const qint64 cout = chequesInHand(db, false, S);
    const qint64 cin = givenBack(db, s.Buffers.CheckIn);
    applyAndClose(m_posting, s.Buffers.CheckIn);

    // Stock: the earlier return's movements undone, the goods back in at
    // each row's cost.
    StockWriter stock(m_posting);
    stock.DeleteStoDetailAndUndo(S);
    const QString moveText = u"مرجوعي ف ف"_s + r.BFactNum;
    for (const ReturnedRow &row : rows)
        stock.SetMidPriceAndAddMojudi(row.ItemID, row.StorageNo, moveText, S, roundAmount(row.MidPrice),
                                      row.RejNum);
    const qint64 items = goodsTotal(rows);
    detail.applyUpdates(db);
    m_posting.afterCommit([&detail] {
        detail.commitUpdates();
        detail.close();
    });
    m_posting.afterCommit([&s] { s.Buffers.CheckOut.close(); });

    const QString F = r.BFactNum;
    const QString d1 = u"چكهاي فاكتور مرجوعي ف شماره "_s + F;
    const QString d2 = u"برگشت چكهاي فاكتور مرجوعي ف شماره "_s + F;
    const QString d3 = u" فاكتور مرجوعي ف شماره "_s + F;
    const QString d4 = u" پرداخت نقدي در فاكتور مرجوعي ف شماره "_s + F;
    // This mirrors the purchase rows. With goods 612, Takhfif 12 and OtherPrices 50, rows 5 to 7
    // are -650, -12 and 50, summing to -612. The goods rows from 10 post +612 to balance them.
    v.AccDetailAddRecord(S, 1, d1, cout, 0, P);
    v.AccDetailAddRecord(S, 2, d1, -cout, 0, FixedMoien::ChequesPayable);
    v.AccDetailAddRecord(S, 3, d2, cin, 0, P);
    v.AccDetailAddRecord(S, 4, d2, -cin, 0, FixedMoien::ChequesOnHand);
    v.AccDetailAddRecord(S, 5, d3, -(r.OtherPrices + items - r.Takhfif), 0, P);
    v.AccDetailAddRecord(S, 6, d3, -r.Takhfif, 0, FixedMoien::SalesDiscounts);
    v.AccDetailAddRecord(S, 7, d3, r.OtherPrices, 0, FixedMoien::SalesCosts);
    v.AccDetailAddRecord(S, 8, d4, -r.NaghdPrice, s.CashTafzili, s.CashMoien);
    v.AccDetailAddRecord(S, 9, d4, r.NaghdPrice, 0, P);
    goodsRows(m_posting, S, rows, FixedMoien::SalesReturns, 1, u" ف فروش ش "_s + F);
    return S;
}

} // namespace korvalis
