/*
 * Writes purchase invoices, and goods taken back through the purchase form, together with their
 * vouchers inside one Posting. AddNewBuyFactor and UpdateBuyFactorRecord check that the date lies
 * in the period and that the party exists, then write the BuyFactor header. PostBuyFactor writes
 * the fixed voucher rows 1 to 7 and calls OkBuyTrash between rows 2 and 3, because row 3 needs the
 * items total that OkBuyTrash answers. OkBuyTrash moves the operator's BuyTrash rows into stock
 * and into BuyDet. CreateBuyFactorSanad then reads those BuyDet rows back to write the grouped
 * goods rows, so it must run after OkBuyTrash.
 */
#include "server/posting/trade/purchases.h"

#include "common/core/jalali.h"
#include "common/core/numbers.h"
#include "server/db/refusals/refusal.h"
#include "server/db/schema/fixedaccounts.h"
#include "server/db/sql/sqlrun.h"
#include "server/posting/ledger/parties.h"
#include "server/posting/masteruse.h"
#include "server/posting/posting.h"
#include "server/posting/stock/stockwriter.h"
#include "server/posting/trade/tempinvoices.h"
#include "server/session/tkorvalis.h"

#include <QSqlQuery>
#include <map>
#include <stdexcept>
#include <utility>

namespace korvalis {

using namespace Qt::StringLiterals;

PurchaseWriter::PurchaseWriter(Posting &posting) : m_posting(posting) {}

QString PurchaseWriter::kindText(bool rej)
{
    return rej ? u"مرجوعي ف"_s : u"ف خريد"_s;
}

namespace {

// The invoice header's values by their columns' names, as the new invoice
// and its correction both write them (a correction keeps SanadNum, Rej and
// Descr).
QList<SqlArg> headerValues(int factNum, const BuyFactorHeader &h)
{
    // SanadNum, Rej and Descr are left out, so the UPDATE leaves them as stored; AddNewBuyFactor
    // appends them for the INSERT.
    return {{u"FactNum", factNum},
            {u"CID", h.CID},
            {u"Date1", h.Date1},
            {u"CName", h.CName},
            {u"BFactNum", h.BFactNum},
            {u"TotalPrice", h.TotalPrice},
            {u"OtherPrices", h.OtherPrices},
            {u"NaghdPrice", h.NaghdPrice},
            {u"CheckPrice", h.CheckPrice},
            {u"Nesieh", h.Nesieh},
            {u"Takhfif", h.Takhfif}};
}

} // namespace

int PurchaseWriter::AddNewBuyFactor(const BuyFactorHeader &h)
{
    PeriodDb &db = m_posting.db();
    // The date and the party are checked before a number is drawn, so a refused invoice uses up no
    // number.
    m_posting.requireInPeriod(h.Date1);
    requireParty(db, h.CID);
    const int factNum = GetNextBuyFactNum(db);
    runNamedSql(db,
                uR"(INSERT INTO "BuyFactor" ("CID", "Date1", "CName", "BFactNum", "TotalPrice", "OtherPrices",
            "NaghdPrice", "CheckPrice", "Nesieh", "Takhfif", "SanadNum", "FactNum", "Rej", "Descr")
            VALUES (:CID, :Date1, :CName, :BFactNum, :TotalPrice, :OtherPrices, :NaghdPrice, :CheckPrice,
            :Nesieh, :Takhfif, :SanadNum, :FactNum, :Rej, :Descr))"_s,
                headerValues(factNum, h)
                    << SqlArg{u"SanadNum", h.SanadNum} << SqlArg{u"Rej", h.Rej} << SqlArg{u"Descr", h.Descr});
    return factNum;
}

int PurchaseWriter::UpdateBuyFactorRecord(int factNum, const BuyFactorHeader &h)
{
    PeriodDb &db = m_posting.db();
    m_posting.requireInPeriod(h.Date1);
    requireParty(db, h.CID);
    QSqlQuery q = runNamedSql(
        db,
        uR"(UPDATE "BuyFactor" SET "CID" = :CID, "Date1" = :Date1, "CName" = :CName, "BFactNum" = :BFactNum,
            "TotalPrice" = :TotalPrice, "OtherPrices" = :OtherPrices, "NaghdPrice" = :NaghdPrice,
            "CheckPrice" = :CheckPrice, "Nesieh" = :Nesieh, "Takhfif" = :Takhfif
            WHERE "FactNum" = :FactNum)"_s,
        headerValues(factNum, h));
    // Zero affected rows means no invoice has that number, and the refusal rolls back the posting.
    if (q.numRowsAffected() != 1)
        refuse(ServerMessage::InvoiceMissing, {QString::number(factNum)},
               QStringLiteral("Purchase invoice %1 does not exist").arg(factNum));
    return factNum;
}

qint64 PurchaseWriter::OkBuyTrash(int sanadNum, int factNum, int date, int tempFactNum, const QString &bfn,
                                  bool rej)
{
    Q_UNUSED(date);
    PeriodDb &db = m_posting.db();
    // Temporary rows belong to a user and a temporary number, so each operator's draft stays apart
    // from the others.
    const int user = m_posting.session().UserID;
    struct Row
    {
        int item, storage;
        double quantity;
        qint64 unitPrice;
    };
    QList<Row> rows;
    {
        // The rows are read in RowNum order, so their stock moves follow the invoice's order.
        QSqlQuery q = runSql(db, uR"(SELECT "ItemID", "StorageNo", "ItemNum", "UnitPrice" FROM "BuyTrash"
                                     WHERE "UserID" = ? AND "FactNum" = ? ORDER BY "RowNum")"_s,
                             {user, tempFactNum});
        while (q.next())
            rows.append(
                {q.value(0).toInt(), q.value(1).toInt(), q.value(2).toDouble(), q.value(3).toLongLong()});
    }
    StockWriter stock(m_posting);
    const QString descr = kindText(rej) + u" "_s + bfn;
    qint64 total = 0;
    for (const Row &r : rows) {
        // A return comes back at the item's cost price; the price moves no
        // stored figure either way.
        const qint64 price = rej ? GetMidPrice(db, r.item) : r.unitPrice;
        stock.SetMidPriceAndAddMojudi(r.item, r.storage, descr, sanadNum, price, r.quantity);
        // Each row is rounded before it is added. Two rows of 0.3 × 1001 give 300 + 300 = 600,
        // where rounding the unrounded sum 600.6 would give 601. The total uses the invoice's unit
        // price even for a return.
        total += roundAmount(r.quantity * double(r.unitPrice));
    }
    // The invoice's rows are deleted and then copied from BuyTrash, RejNum and Descr included, so
    // a correction replaces its rows rather than adding to them.
    runSql(db, uR"(DELETE FROM "BuyDet" WHERE "FactNum" = ?)"_s, {factNum});
    runSql(db, uR"(INSERT INTO "BuyDet" ("FactNum", "RowNum", "ItemID", "StorageNo", "ItemNum", "UnitPrice",
                                        "RejNum", "Descr")
                   SELECT ?, "RowNum", "ItemID", "StorageNo", "ItemNum", "UnitPrice", "RejNum", "Descr"
                   FROM "BuyTrash" WHERE "UserID" = ? AND "FactNum" = ?)"_s,
           {factNum, user, tempFactNum});
    // The draft is removed inside the same posting, so a rollback leaves it in place for another
    // try.
    runSql(db, uR"(DELETE FROM "BuyTrash" WHERE "UserID" = ? AND "FactNum" = ?)"_s, {user, tempFactNum});
    return total;
}

void PurchaseWriter::CreateBuyFactorSanad(int sanadNum, int &row, bool rej, const QString &bfn, int factNum)
{
    PeriodDb &db = m_posting.db();
    // std::map keeps its keys in ascending order, so the goods rows come out sorted by detail
    // account and then by ledger account.
    std::map<std::pair<int, int>, qint64> groups; // (detail account, ledger account of the item)
    {
        // Every row counts, as in the items total: a row whose item is no
        // longer in the books (the books' check refuses the purchase naming
        // it) is taken as of no group.
        QSqlQuery q = runSql(db, uR"(SELECT d."ItemNum", d."UnitPrice", COALESCE(s."TafziliNo", 0),
                                            COALESCE(s."MoienNo", 0)
                                     FROM "BuyDet" d LEFT JOIN "Storage" s ON d."ItemID" = s."ItemID"
                                     WHERE d."FactNum" = ?)"_s,
                             {factNum});
        while (q.next())
            groups[{q.value(2).toInt(), q.value(3).toInt()}] +=
                roundAmount(q.value(0).toDouble() * double(q.value(1).toLongLong()));
    }
    const int moien = rej ? FixedMoien::SalesReturns : FixedMoien::Purchases;
    const QString descr = u" "_s + kindText(rej) + u" ش "_s + bfn;
    VoucherWriter w(m_posting);
    for (const auto &[key, amount] : groups) {
        // A zero group is skipped without moving `row` on, so the written rows keep consecutive
        // numbers.
        if (amount == 0)
            continue;
        // The item's ledger account (key.second) only separates groups. Each row is written on the
        // detail account and on the fixed purchases or returns account.
        w.AccDetailAddRecord(sanadNum, row, descr, amount, key.first, moien);
        ++row;
    }
}

qint64 PurchaseWriter::PostBuyFactor(const PurchaseVoucher &v)
{
    PeriodDb &db = m_posting.db();
    // The party's ledger account is looked up from CID and used for rows 1, 3 and 7.
    const int party = GetCustomerMoien(db, v.CID);
    // "ف خريد ش F-77 ت 1405/03/10": the kind, the supplier's number, the date.
    const QString ref = kindText(v.rej) + u" ش"_s + u" "_s + v.bfn + u" ت "_s + DateToStr1(v.date);
    const qint64 S = v.chequeTotal;
    VoucherWriter w(m_posting);
    // Rows 1 and 2 carry the cheque total S with opposite signs, so they cancel; rows 6 and 7 do
    // the same for the cash.
    w.AccDetailAddRecord(v.sanadNum, 1, u"چكهاي "_s + ref, S, v.CTafziliNO, party);
    w.AccDetailAddRecord(v.sanadNum, 2, u"چكهاي "_s + ref, -S, 0, FixedMoien::ChequesPayable);
    const qint64 T = OkBuyTrash(v.sanadNum, v.factNum, v.date, v.tempFactNum, v.bfn, v.rej);
    // With T 10000, OtherPrices 500 and Takhfif 300, row 3 is -10200, row 4 is -300, row 5 is 500
    // and the goods rows add 10000, so the voucher sums to 0.
    w.AccDetailAddRecord(v.sanadNum, 3, u" "_s + ref, v.Takhfif - v.OtherPrices - T, v.CTafziliNO, party);
    w.AccDetailAddRecord(v.sanadNum, 4, u" "_s + ref, -v.Takhfif, 0, FixedMoien::PurchaseDiscounts);
    w.AccDetailAddRecord(v.sanadNum, 5, u" "_s + ref, v.OtherPrices, 0, FixedMoien::PurchaseCosts);
    w.AccDetailAddRecord(v.sanadNum, 6, u" پرداخت نقدي "_s + ref, -v.NaghdPrice, v.cashTafzili, v.cashMoien);
    w.AccDetailAddRecord(v.sanadNum, 7, u" پرداخت نقدي "_s + ref, v.NaghdPrice, v.CTafziliNO, party);
    // The goods rows start after the seven fixed rows.
    int row = 8;
    CreateBuyFactorSanad(v.sanadNum, row, v.rej, v.bfn, v.factNum);
    return T;
}

} // namespace korvalis
