/*
 * Writes sales invoices and their vouchers. AddNewSelFactor and UpdateSelFactor write the
 * SelFactor header from one shared set of named values. OkSelTrash moves the operator's working
 * rows from SelTrash into SelDet, taking each row out of stock, and answers the rounded sales
 * total. CreateSelFactorSanad posts voucher rows 1 to 9 from a SaleVoucher, which voucherFor
 * builds from the header, then hands on to CreateKhadamatSood. CreateKhadamatSood reads SelDet to
 * post revenue per item group from row 10 onward, so OkSelTrash must run before it.
 */
#include "server/posting/trade/sales.h"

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
#include <tuple>

namespace korvalis {

using namespace Qt::StringLiterals;

SalesWriter::SalesWriter(Posting &posting) : m_posting(posting) {}

QString SalesWriter::kindText(bool rej)
{
    // The kind label used in the voucher descriptions, chosen by the invoice's Rej flag.
    return rej ? u"مرجوعي خ"_s : u"ف فروش"_s;
}

QString SalesWriter::saleMovementText(int factNum, int date)
{
    // The description of each stock movement of the invoice: its number and its date as formatted
    // by DateToStr1.
    return u"ف فروش "_s + QString::number(factNum) + u" ت "_s + DateToStr1(date);
}

SaleVoucher SalesWriter::voucherFor(const SelFactorHeader &h, int factNum, int sanadNum, int cTafziliNo,
                                    qint64 salesTotal, qint64 chequeTotal)
{
    // instalmentTotal is always 0 here, so in CreateSelFactorSanad row 8 carries the cheque total
    // less CheckPrice, and row 9 the opposite.
    return {.factNum = factNum,
            .sanadNum = sanadNum,
            .CID = h.CID,
            .CTafziliNO = cTafziliNo,
            .resellerMoien = h.RMoien,
            .interestMoien = h.SoodAghsatMoien,
            .date = h.Date1,
            .cashMoien = h.HesabNo,
            .cashTafzili = h.HesabTafzili,
            .salesTotal = salesTotal,
            .chequeTotal = chequeTotal,
            .instalmentTotal = 0,
            .NaghdPrice = h.NaghdPrice,
            .Takhfif = h.Takhfif,
            .OtherPrices = h.OtherPrices,
            .CheckPrice = h.CheckPrice,
            .ResellerCost = h.ResellerCost};
}

namespace {

// The invoice header's values by their columns' names, as the new invoice
// and its correction both write them (a correction keeps SanadNum and Rej).
QList<SqlArg> headerValues(int factNum, const SelFactorHeader &h)
{
    return {{u"FactNum", factNum},
            {u"CID", h.CID},
            {u"Date1", h.Date1},
            {u"CName", h.CName},
            {u"TotalPrice", h.TotalPrice},
            {u"OtherPrices", h.OtherPrices},
            {u"NaghdPrice", h.NaghdPrice},
            {u"CheckPrice", h.CheckPrice},
            {u"Nesieh", h.Nesieh},
            {u"Takhfif", h.Takhfif},
            {u"Pre1", h.Pre1},
            {u"RMoien", h.RMoien},
            {u"SoodAghsatMoien", h.SoodAghsatMoien},
            {u"HesabNo", h.HesabNo},
            {u"HesabTafzili", h.HesabTafzili},
            {u"ResellerCost", h.ResellerCost},
            {u"Descr", h.Descr}};
}

} // namespace

int SalesWriter::AddNewSelFactor(int requested, const SelFactorHeader &h)
{
    PeriodDb &db = m_posting.db();
    m_posting.requireInPeriod(h.Date1);
    requireParty(db, h.CID);
    // The party is checked before a number is taken; GetNextSelFactNum decides the number from
    // requested.
    const int factNum = GetNextSelFactNum(db, requested);
    runNamedSql(
        db, uR"(INSERT INTO "SelFactor" ("CID", "Date1", "CName", "TotalPrice", "OtherPrices", "NaghdPrice",
            "CheckPrice", "Nesieh", "Takhfif", "SanadNum", "Pre1", "FactNum", "RMoien", "SoodAghsatMoien",
            "HesabNo", "HesabTafzili", "ResellerCost", "Rej", "Descr")
            VALUES (:CID, :Date1, :CName, :TotalPrice, :OtherPrices, :NaghdPrice, :CheckPrice, :Nesieh,
            :Takhfif, :SanadNum, :Pre1, :FactNum, :RMoien, :SoodAghsatMoien, :HesabNo, :HesabTafzili,
            :ResellerCost, :Rej, :Descr))"_s,
        headerValues(factNum, h) << SqlArg{u"SanadNum", h.SanadNum} << SqlArg{u"Rej", h.Rej});
    return factNum;
}

int SalesWriter::UpdateSelFactor(int factNum, const SelFactorHeader &h)
{
    PeriodDb &db = m_posting.db();
    m_posting.requireInPeriod(h.Date1);
    requireParty(db, h.CID);
    runNamedSql(db, uR"(UPDATE "SelFactor" SET "CID" = :CID, "Date1" = :Date1, "CName" = :CName,
            "TotalPrice" = :TotalPrice, "OtherPrices" = :OtherPrices, "NaghdPrice" = :NaghdPrice,
            "CheckPrice" = :CheckPrice, "Nesieh" = :Nesieh, "Takhfif" = :Takhfif, "Pre1" = :Pre1,
            "RMoien" = :RMoien, "SoodAghsatMoien" = :SoodAghsatMoien, "HesabNo" = :HesabNo,
            "HesabTafzili" = :HesabTafzili, "ResellerCost" = :ResellerCost, "Descr" = :Descr
            WHERE "FactNum" = :FactNum)"_s,
                headerValues(factNum, h));
    // The update leaves SanadNum untouched, so the invoice's existing voucher is read back. The
    // answer is 0 when no invoice has factNum.
    return queryValue(db, uR"(SELECT "SanadNum" FROM "SelFactor" WHERE "FactNum" = ?)"_s, {factNum}).toInt();
}

qint64 SalesWriter::OkSelTrash(int factNum, int date, int tempFactNum, int sanadNum)
{
    PeriodDb &db = m_posting.db();
    const int user = m_posting.session().UserID;
    struct Row
    {
        int item, storage;
        double quantity;
        qint64 unitPrice;
    };
    QList<Row> rows;
    {
        QSqlQuery q = runSql(db, uR"(SELECT "ItemID", "StorageNo", "ItemNum", "UnitPrice" FROM "SelTrash"
                                     WHERE "UserID" = ? AND "FactNum" = ? ORDER BY "RowNum")"_s,
                             {user, tempFactNum});
        // The rows are read into memory, and the query goes out of scope before the stock writes
        // start.
        while (q.next())
            rows.append(
                {q.value(0).toInt(), q.value(1).toInt(), q.value(2).toDouble(), q.value(3).toLongLong()});
    }
    StockWriter stock(m_posting);
    const QString descr = saleMovementText(factNum, date);
    qint64 total = 0;
    for (const Row &r : rows) {
        stock.GetMidPriceAndSubMojudi(r.item, r.storage, descr, sanadNum, r.quantity);
        // Each row is rounded on its own. Example: quantity 0.5 at 25 adds round(12.5), which is
        // 12 because halves go to even.
        total += roundAmount(r.quantity * double(r.unitPrice));
    }
    // SelDet is rebuilt, so earlier rows of factNum are deleted first.
    runSql(db, uR"(DELETE FROM "SelDet" WHERE "FactNum" = ?)"_s, {factNum});
    // MidPrice takes Storage.MidBuy as read after this invoice's stock movements above, or 0 for
    // an item not in Storage.
    runSql(db, uR"(INSERT INTO "SelDet" ("FactNum", "RowNum", "ItemID", "StorageNo", "ItemNum", "UnitPrice",
                                        "MidPrice", "RejNum", "Descr")
                   SELECT ?, t."RowNum", t."ItemID", t."StorageNo", t."ItemNum", t."UnitPrice",
                          COALESCE(s."MidBuy", 0), t."RejNum", t."Descr"
                   FROM "SelTrash" t LEFT JOIN "Storage" s ON t."ItemID" = s."ItemID"
                   WHERE t."UserID" = ? AND t."FactNum" = ?)"_s,
           {factNum, user, tempFactNum});
    // The working rows are consumed, so a second call with the same tempFactNum finds none.
    runSql(db, uR"(DELETE FROM "SelTrash" WHERE "UserID" = ? AND "FactNum" = ?)"_s, {user, tempFactNum});
    return total;
}

void SalesWriter::CreateSelFactorSanad(const SaleVoucher &v)
{
    PeriodDb &db = m_posting.db();
    QSqlQuery h = runSql(db, uR"(SELECT "Rej", "CName" FROM "SelFactor" WHERE "FactNum" = ?)"_s, {v.factNum});
    if (!h.next())
        refuse(ServerMessage::InvoiceMissing, {QString::number(v.factNum)},
               QStringLiteral("Sales invoice %1 does not exist").arg(v.factNum));
    const bool rej = h.value(0).toBool();
    const QString name = h.value(1).toString();
    // finish releases the result before the next queries run on the same database.
    h.finish();

    const int party = GetCustomerMoien(db, v.CID);
    // " ف فروش ش 12 ت 1405/03/15": the kind, the invoice number and its date.
    const QString ref =
        kindText(rej) + u" ش"_s + u" "_s + QString::number(v.factNum) + u" ت "_s + DateToStr1(v.date);
    const QString toParty = u" به "_s + name;
    const qint64 S = v.chequeTotal, T = v.salesTotal, Z = v.instalmentTotal;

    VoucherWriter w(m_posting);
    // Rows 1 and 2, 4 and 5, and 8 and 9 cancel in pairs. With OtherPrices 50, T 1000 and Takhfif
    // 20, rows 3, 6 and 7 are 1030, 20 and -50, summing to 1000. The revenue rows from 10 post
    // that 1000 back when T equals SelDet's total.
    w.AccDetailAddRecord(v.sanadNum, 1, u"چكهاي "_s + ref, -S, v.CTafziliNO, party);
    w.AccDetailAddRecord(v.sanadNum, 2, u"چكهاي "_s + ref, S, 0, FixedMoien::ChequesOnHand);
    w.AccDetailAddRecord(v.sanadNum, 3, u" "_s + ref + toParty, v.OtherPrices + T - v.Takhfif, v.CTafziliNO,
                         party);
    w.AccDetailAddRecord(v.sanadNum, 4, u"دريافت نقدي "_s + ref, v.NaghdPrice, v.cashTafzili, v.cashMoien);
    w.AccDetailAddRecord(v.sanadNum, 5, u" پرداخت نقدي "_s + ref + toParty, -v.NaghdPrice, v.CTafziliNO,
                         party);
    w.AccDetailAddRecord(v.sanadNum, 6, u" "_s + ref, v.Takhfif, 0, FixedMoien::SalesDiscounts);
    w.AccDetailAddRecord(v.sanadNum, 7, u" "_s + ref, -v.OtherPrices, 0, FixedMoien::SalesCosts);
    w.AccDetailAddRecord(v.sanadNum, 8, u"سود اقساط "_s + ref, S + Z - v.CheckPrice, v.CTafziliNO, party);
    w.AccDetailAddRecord(v.sanadNum, 9, u"سود اقساط "_s + ref, v.CheckPrice - S - Z, 0, v.interestMoien);

    CreateKhadamatSood(v.sanadNum, v.factNum, rej, v.ResellerCost, v.resellerMoien, T, 10);
}

void SalesWriter::CreateKhadamatSood(int sanadNum, int factNum, bool rej, qint64 resellerCost,
                                     int resellerMoien, qint64 salesTotal, int nextRow)
{
    PeriodDb &db = m_posting.db();
    // The groups' amounts are sums of the rows' amounts rounded one by one, as
    // the sales total is, so that the revenue rows add up to it exactly.
    using Key = std::tuple<int, int, int>; // ledger account, detail account, kind
    std::map<Key, qint64> groups;
    {
        // Every row counts, as in the sales total: a row whose item is no
        // longer in the books (the books' check refuses the sale naming it)
        // is taken as goods of no group.
        QSqlQuery q = runSql(db, uR"(SELECT d."ItemNum", d."UnitPrice", COALESCE(s."MoienNo", 0),
                                            COALESCE(s."TafziliNo", 0), COALESCE(s."Kind", 1)
                                     FROM "SelDet" d LEFT JOIN "Storage" s ON d."ItemID" = s."ItemID"
                                     WHERE d."FactNum" = ?)"_s,
                             {factNum});
        while (q.next())
            groups[{q.value(2).toInt(), q.value(3).toInt(), q.value(4).toInt()}] +=
                roundAmount(q.value(0).toDouble() * double(q.value(1).toLongLong()));
    }
    // A Rej invoice posts its kind-1 goods to PurchaseReturns instead of Sales.
    const int goodsRevenue = rej ? FixedMoien::PurchaseReturns : FixedMoien::Sales;
    const QString descr = u" ف فروش ش "_s + QString::number(factNum);
    VoucherWriter w(m_posting);
    // toSpread is the reseller cost not yet assigned; unspread is the sales amount of the groups
    // not yet visited.
    qint64 toSpread = resellerCost, unspread = salesTotal, spread = 0;
    int row = nextRow;
    for (const auto &[key, amount] : groups) {
        const auto &[moien, tafzili, kind] = key;
        // Each group takes a proportional share of what is left, and the last group, whose amount
        // then equals unspread, takes the whole remainder. Example: a cost of 100 over groups of
        // 300 and 700 out of 1000 gives 30, then round(700 x 70 / 700) = 70. When unspread is 0,
        // the remainder is divided by the count of all groups.
        const qint64 share = unspread == 0
                                 ? roundAmount(double(toSpread) / double(groups.size()))
                                 : roundAmount(double(amount) * double(toSpread) / double(unspread));
        // Kind 1 goes to the goods revenue account and other kinds to the group's own ledger
        // account; each posts its amount less its share.
        if (kind == 1)
            w.AccDetailAddRecord(sanadNum, row + 1, descr, -(amount - share), tafzili, goodsRevenue);
        else
            w.AccDetailAddRecord(sanadNum, row + 1, descr, -(amount - share), tafzili, moien);
        // Groups use every other row from nextRow + 1: starting from 10, they land on 11, 13 and
        // so on.
        row += 2;
        unspread -= amount;
        spread += share;
        toSpread -= share;
    }
    // The shares' total goes to the reseller account at the row after the last group's: 14 with
    // two groups from 10. With no groups, it is row nextRow with an amount of 0.
    w.AccDetailAddRecord(sanadNum, row, descr, -spread, 0, resellerMoien);
}

} // namespace korvalis
