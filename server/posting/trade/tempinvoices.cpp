/*
 * Keeps each operator's temporary sales and purchase invoices (rows in SelTrash and BuyTrash,
 * party names in FactCName) and the connection's serial numbers (SerialTmp), all on the caller's
 * Posting. Each form has a FormSql of statements, so one helper adds rows or opens an invoice for
 * either form. Opening an invoice drops the operator's working copies first and then copies the
 * saved invoice back in under its own number. Before a new invoice is posted, checkNewInvoice
 * refuses it when it has no rows or when its settlement does not add up. Serials are first stamped
 * with the sale or purchase number, then moved into Serial, and SerialTmp is emptied.
 */
#include "server/posting/trade/tempinvoices.h"

#include "server/db/refusals/refusal.h"
#include "server/db/sql/sqlrun.h"
#include "server/posting/posting.h"
#include "server/posting/trade/corrections.h"
#include "server/posting/trade/invoicebuffer.h"
#include "server/session/tkorvalis.h"

#include <QSqlQuery>
#include <stdexcept>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace {

// The statements of one form's temporary invoices. Table and column names
// are the program's own; every value is bound.
struct FormSql
{
    // Only whether a row comes back is used, to choose between adding the quantity to that row and
    // inserting a new one.
    QString find;       // binds UserID, FactNum, ItemID, UnitPrice, StorageNo, Descr
    // addRow puts ItemNum in front of the six key values of find, so the placeholders of addTo
    // must stay in that order.
    QString addTo;      // binds ItemNum and the six of find
    // Named parameters. Only the sales insert names :MidPrice, so addRow adds that value only when
    // asked to.
    QString insert;     // by the columns' names; :MidPrice only in sales
    // Removes the operator's rows with a positive number, which are the working copies of saved
    // invoices. Rows numbered 0 or below are kept.
    QString dropCopies; // binds UserID
    QString dropRows;   // binds UserID, FactNum
    // Copies the saved invoice's detail rows under that invoice's own FactNum, keeping RowNum and
    // RejNum. The first bound value is UserID.
    QString copySaved;  // binds UserID, FactNum
};

// Built once, at the first call, and handed out by reference, so both forms reuse the same
// statement texts.
const FormSql &salesSql()
{
    static const FormSql sql{
        uR"(SELECT "RowNum" FROM "SelTrash" WHERE "UserID" = ? AND "FactNum" = ? AND "ItemID" = ?
            AND "UnitPrice" = ? AND "StorageNo" = ? AND "Descr" = ?)"_s,
        uR"(UPDATE "SelTrash" SET "ItemNum" = "ItemNum" + ? WHERE "UserID" = ? AND "FactNum" = ?
            AND "ItemID" = ? AND "UnitPrice" = ? AND "StorageNo" = ? AND "Descr" = ?)"_s,
        uR"(INSERT INTO "SelTrash" ("UserID", "RowNum", "ItemID", "StorageNo", "ItemNum", "UnitPrice",
            "MidPrice", "RejNum", "Descr", "FactNum")
            VALUES (:UserID, :RowNum, :ItemID, :StorageNo, :ItemNum, :UnitPrice, :MidPrice, 0, :Descr,
            :FactNum))"_s,
        uR"(DELETE FROM "SelTrash" WHERE "FactNum" > 0 AND "UserID" = ?)"_s,
        uR"(DELETE FROM "SelTrash" WHERE "UserID" = ? AND "FactNum" = ?)"_s,
        uR"(INSERT INTO "SelTrash" ("UserID", "RowNum", "ItemID", "StorageNo", "ItemNum", "UnitPrice",
            "MidPrice", "RejNum", "Descr", "FactNum")
            SELECT ?, "RowNum", "ItemID", "StorageNo", "ItemNum", "UnitPrice", "MidPrice", "RejNum",
            "Descr", "FactNum" FROM "SelDet" WHERE "FactNum" = ? ORDER BY "RowNum")"_s,
    };
    return sql;
}

const FormSql &purchaseSql()
{
    static const FormSql sql{
        uR"(SELECT "RowNum" FROM "BuyTrash" WHERE "UserID" = ? AND "FactNum" = ? AND "ItemID" = ?
            AND "UnitPrice" = ? AND "StorageNo" = ? AND "Descr" = ?)"_s,
        uR"(UPDATE "BuyTrash" SET "ItemNum" = "ItemNum" + ? WHERE "UserID" = ? AND "FactNum" = ?
            AND "ItemID" = ? AND "UnitPrice" = ? AND "StorageNo" = ? AND "Descr" = ?)"_s,
        uR"(INSERT INTO "BuyTrash" ("UserID", "RowNum", "ItemID", "StorageNo", "ItemNum", "UnitPrice",
            "RejNum", "Descr", "FactNum")
            VALUES (:UserID, :RowNum, :ItemID, :StorageNo, :ItemNum, :UnitPrice, 0, :Descr, :FactNum))"_s,
        uR"(DELETE FROM "BuyTrash" WHERE "FactNum" > 0 AND "UserID" = ?)"_s,
        uR"(DELETE FROM "BuyTrash" WHERE "UserID" = ? AND "FactNum" = ?)"_s,
        uR"(INSERT INTO "BuyTrash" ("UserID", "RowNum", "ItemID", "StorageNo", "ItemNum", "UnitPrice",
            "RejNum", "Descr", "FactNum")
            SELECT ?, "RowNum", "ItemID", "StorageNo", "ItemNum", "UnitPrice", "RejNum", "Descr",
            "FactNum" FROM "BuyDet" WHERE "FactNum" = ? ORDER BY "RowNum")"_s,
    };
    return sql;
}

void addRow(Posting &p, const FormSql &sql, const InvoiceRow &row, bool withMidPrice)
{
    const int user = p.session().UserID;
    // The order of the key follows the placeholders of find (UserID, FactNum, ItemID, UnitPrice,
    // StorageNo, Descr) and the last six of addTo.
    const QVariantList key{user, row.FactNum, row.ItemID, row.UnitPrice, row.StorageNo, row.Descr};
    if (queryValue(p.db(), sql.find, key).isValid()) {
        // The quantity is added to the existing row, so the call's RowNum and MidPrice are ignored
        // here. Adding 2, then 3, at price 500 leaves one row of 5.
        runSql(p.db(), sql.addTo, QVariantList{row.ItemNum} + key);
        return;
    }
    QList<SqlArg> values{{u"UserID", user},         {u"RowNum", row.RowNum},
                         {u"ItemID", row.ItemID},   {u"StorageNo", row.StorageNo},
                         {u"ItemNum", row.ItemNum}, {u"UnitPrice", row.UnitPrice},
                         {u"Descr", row.Descr},     {u"FactNum", row.FactNum}};
    // Only NewSelDetTrash passes true, matching the one insert statement that has a :MidPrice
    // parameter.
    if (withMidPrice)
        values << SqlArg{u"MidPrice", row.MidPrice};
    runNamedSql(p.db(), sql.insert, values);
}

// dropCopies already removes the operator's rows of any positive factNum. So deleteDetails changes
// the result only for a factNum of 0 or below, such as a new invoice.
void dropForOpening(Posting &p, const FormSql &sql, int factNum, bool deleteDetails)
{
    const int user = p.session().UserID;
    runSql(p.db(), sql.dropCopies, {user});
    if (deleteDetails)
        runSql(p.db(), sql.dropRows, {user, factNum});
}

// The copies borrowFactor makes: target, source, the column texts the
// windows send, and the statement (binds UserID, NewFactNum, FactNum).
struct Borrowing
{
    // The four names are compared with same(), so blanks and letter case in the caller's texts do
    // not matter.
    QLatin1StringView target;
    QLatin1StringView source;
    QLatin1StringView targetColumns;
    QLatin1StringView sourceColumns;
    // Numbered parameters: ?1 is UserID, ?2 the new FactNum written on every copied row, ?3 the
    // source invoice.
    QString sql;
};

const QList<Borrowing> &borrowings()
{
    // A sale copied from a purchase gets MidPrice 0, because BuyDet rows carry no cost price.
    // Purchase targets have no MidPrice column at all.
    static const QList<Borrowing> list{
        {"SelTrash"_L1, "BuyDet"_L1, "MidPrice,"_L1, "0,"_L1,
         uR"(INSERT INTO "SelTrash" ("UserID", "RowNum", "ItemID", "StorageNo", "ItemNum", "MidPrice",
             "UnitPrice", "RejNum", "Descr", "FactNum")
             SELECT ?1, "RowNum", "ItemID", "StorageNo", "ItemNum", 0, "UnitPrice", "RejNum", "Descr", ?2
             FROM "BuyDet" WHERE "FactNum" = ?3 ORDER BY "RowNum")"_s},
        {"SelTrash"_L1, "SelDet"_L1, "MidPrice,"_L1, "MidPrice,"_L1,
         uR"(INSERT INTO "SelTrash" ("UserID", "RowNum", "ItemID", "StorageNo", "ItemNum", "MidPrice",
             "UnitPrice", "RejNum", "Descr", "FactNum")
             SELECT ?1, "RowNum", "ItemID", "StorageNo", "ItemNum", "MidPrice", "UnitPrice", "RejNum",
             "Descr", ?2 FROM "SelDet" WHERE "FactNum" = ?3 ORDER BY "RowNum")"_s},
        {"BuyTrash"_L1, "BuyDet"_L1, ""_L1, ""_L1,
         uR"(INSERT INTO "BuyTrash" ("UserID", "RowNum", "ItemID", "StorageNo", "ItemNum", "UnitPrice",
             "RejNum", "Descr", "FactNum")
             SELECT ?1, "RowNum", "ItemID", "StorageNo", "ItemNum", "UnitPrice", "RejNum", "Descr", ?2
             FROM "BuyDet" WHERE "FactNum" = ?3 ORDER BY "RowNum")"_s},
        {"BuyTrash"_L1, "SelDet"_L1, ""_L1, ""_L1,
         uR"(INSERT INTO "BuyTrash" ("UserID", "RowNum", "ItemID", "StorageNo", "ItemNum", "UnitPrice",
             "RejNum", "Descr", "FactNum")
             SELECT ?1, "RowNum", "ItemID", "StorageNo", "ItemNum", "UnitPrice", "RejNum", "Descr", ?2
             FROM "SelDet" WHERE "FactNum" = ?3 ORDER BY "RowNum")"_s},
    };
    return list;
}

// A caller's name or column text as it is compared: without blanks.
QString bare(const QString &text)
{
    // Every whitespace character is removed, including blanks inside the text, so "Mid Price ,"
    // compares equal to "MidPrice,".
    QString out;
    for (const QChar ch : text) {
        if (!ch.isSpace())
            out.append(ch);
    }
    return out;
}

bool same(const QString &given, QLatin1StringView expected)
{
    // The expected texts hold no blanks, so only the caller's text needs stripping before the
    // case-insensitive compare.
    return bare(given).compare(expected, Qt::CaseInsensitive) == 0;
}

} // namespace

int GetNextSelFactNum(PeriodDb &db, int requested)
{
    // A free requested number is used even when it leaves a gap. With 1..7 saved, after 12 is used
    // the fallback gives MAX+1, which is 13, not 8.
    if (requested >= 1 &&
        !queryValue(db, uR"(SELECT 1 FROM "SelFactor" WHERE "FactNum" = ?)"_s, {requested}).isValid())
        return requested;
    return queryValue(db, uR"(SELECT COALESCE(MAX("FactNum"), 0) + 1 FROM "SelFactor")"_s).toInt();
}

int GetNextBuyFactNum(PeriodDb &db)
{
    return queryValue(db, uR"(SELECT COALESCE(MAX("FactNum"), 0) + 1 FROM "BuyFactor")"_s).toInt();
}

namespace {

// Refuses a new invoice whose temporary rows are empty (the window's own
// message): whether the header agrees with its rows is one of the books'
// rules, checked on the rows the posting writes (bookrules.h).
void requireRows(Posting &p, bool purchase, int factNum)
{
    // LIMIT 1 is enough, because only whether any row exists is checked.
    const QVariant any =
        queryValue(p.db(),
                   purchase ? uR"(SELECT 1 FROM "BuyTrash" WHERE "UserID" = ? AND "FactNum" = ?
                                                   LIMIT 1)"_s
                            : uR"(SELECT 1 FROM "SelTrash" WHERE "UserID" = ? AND "FactNum" = ?
                                                   LIMIT 1)"_s,
                   {p.session().UserID, factNum});
    if (!any.isValid())
        refuseAsWindow(WindowMessage::FillEverything,
                       QStringLiteral("The temporary %1 invoice %2 has no rows: nothing to post")
                           .arg(purchase ? u"purchase"_s : u"sales"_s)
                           .arg(factNum));
}

} // namespace

void checkSettlement(const InvoiceFigures &f)
{
    // The sign is checked first, so the sum check below only sees a final amount of 0 or more.
    if (f.TotalPrice < 0)
        refuseAsWindowWith(
            WindowMessage::CannotSaveBecause, u"مبلغ تمام شده فاکتور منفي مي باشد،"_s,
            u"The invoice's final amount %1 is negative: nothing is posted"_s.arg(f.TotalPrice));
    // The sum is taken in 128 bits, so three qint64 amounts cannot wrap around. Two amounts of
    // 2^62 add up to 2^63, which a qint64 cannot hold.
    const __int128 settled = __int128(f.NaghdPrice) + f.CheckPrice + f.Nesieh;
    if (settled != f.TotalPrice)
        refuseAsWindowWith(
            WindowMessage::CannotSaveBecause,
            u"جمع مبلغ نقد، چك و مانده با مبلغ تمام شده فاکتور برابر نمي باشد،"_s,
            u"Cash %1, cheques %2 and credit %3 do not add up to the invoice's final amount %4: "
            u"nothing is posted"_s.arg(f.NaghdPrice)
                .arg(f.CheckPrice)
                .arg(f.Nesieh)
                .arg(f.TotalPrice));
}

void checkNewInvoice(Posting &p, bool purchase, int tempFactNum, const InvoiceFigures &f)
{
    // The rows are checked before the figures, so an empty invoice reports its missing rows even
    // when its figures also disagree.
    requireRows(p, purchase, tempFactNum);
    checkSettlement(f);
}

// ---- TempInvoiceWriter ------------------------------------------------------------

TempInvoiceWriter::TempInvoiceWriter(Posting &posting) : m_posting(posting) {}

void TempInvoiceWriter::NewSelDetTrash(const InvoiceRow &row)
{
    // true, because only the sales statements carry a MidPrice column.
    addRow(m_posting, salesSql(), row, true);
}

void TempInvoiceWriter::NewBuyDetTrash(const InvoiceRow &row)
{
    addRow(m_posting, purchaseSql(), row, false);
}

void TempInvoiceWriter::DelSelTrashRow(int factNum, int rowNum)
{
    // The delete is limited to this operator and this invoice. A RowNum that does not exist
    // deletes nothing and is not an error.
    runSql(m_posting.db(),
           uR"(DELETE FROM "SelTrash" WHERE "UserID" = ? AND "RowNum" = ? AND "FactNum" = ?)"_s,
           {m_posting.session().UserID, rowNum, factNum});
}

void TempInvoiceWriter::DelBuyTrashRow(int rowNum)
{
    // OpenBuyTrash is set by ClearBuytrashFactor only once its posting commits, so the purchase
    // opened within this same posting is not seen yet.
    const std::optional<int> open = m_posting.session().Buffers.OpenBuyTrash;
    if (!open)
        refuse(QStringLiteral("No temporary purchase invoice is open on this connection"));
    runSql(m_posting.db(),
           uR"(DELETE FROM "BuyTrash" WHERE "UserID" = ? AND "RowNum" = ? AND "FactNum" = ?)"_s,
           {m_posting.session().UserID, rowNum, *open});
}

int TempInvoiceWriter::ClearSeltrashFactor(int factNum, bool deleteDetails)
{
    OpenInvoiceBuffer(m_posting.session()).ResetCheckIn();
    // Dropping comes before copying. A positive factNum's old working copy is removed first, so
    // copySaved does not add the rows a second time.
    dropForOpening(m_posting, salesSql(), factNum, deleteDetails);
    int rv = factNum;
    // A negative number goes to GetNextSelFactNum, which always falls back to MAX+1 for a request
    // below 1. A factNum of 0 takes the copy branch.
    if (factNum < 0)
        rv = GetNextSelFactNum(m_posting.db(), factNum);
    else {
        runSql(m_posting.db(), salesSql().copySaved, {m_posting.session().UserID, factNum});
        InvoiceVersions::rememberAfterCommit(m_posting, OpenedFor::SaleCorrection, factNum);
    }
    // Serials entered for an invoice opened earlier would otherwise be stamped onto this one.
    SerialTmpWriter(m_posting).ClearSerialTMP();
    return rv;
}

int TempInvoiceWriter::ClearBuytrashFactor(int factNum, bool deleteDetails)
{
    OpenInvoiceBuffer(m_posting.session()).ResetCheckOut();
    dropForOpening(m_posting, purchaseSql(), factNum, deleteDetails);
    int rv = factNum;
    // The requested number is not passed on: a new purchase always gets the highest BuyFactor
    // number plus 1.
    if (factNum < 0)
        rv = GetNextBuyFactNum(m_posting.db());
    else {
        runSql(m_posting.db(), purchaseSql().copySaved, {m_posting.session().UserID, factNum});
        InvoiceVersions::rememberAfterCommit(m_posting, OpenedFor::PurchaseCorrection, factNum);
    }
    SerialTmpWriter(m_posting).ClearSerialTMP();
    TKorvalis &session = m_posting.session();
    // The session is captured by reference and must outlive the commit. The value stored is the
    // factNum passed in, which for a new purchase is its negative number, not rv.
    m_posting.afterCommit([&session, factNum] { session.Buffers.OpenBuyTrash = factNum; });
    return rv;
}

void TempInvoiceWriter::SaveFactCname(const QString &cname, int factNum, bool buyOrSel, bool insOrDel)
{
    PeriodDb &db = m_posting.db();
    const int user = m_posting.session().UserID;
    // A name stored before names had an operator (UserID 0) is the
    // operator's own or nobody's once no other operator holds rows of that
    // number: it goes with the operator's own name.
    runSql(db,
           buyOrSel ? uR"(DELETE FROM "FactCName" WHERE "UserID" = 0 AND "FactNum" = ?1 AND "BuyOrSel" = ?2
                          AND NOT EXISTS (SELECT 1 FROM "BuyTrash" WHERE "FactNum" = ?1 AND "UserID" <> ?3))"_s
                    : uR"(DELETE FROM "FactCName" WHERE "UserID" = 0 AND "FactNum" = ?1 AND "BuyOrSel" = ?2
                          AND NOT EXISTS (SELECT 1 FROM "SelTrash" WHERE "FactNum" = ?1 AND "UserID" <> ?3))"_s,
           {factNum, buyOrSel, user});
    // Key order is UserID, FactNum, BuyOrSel. The update puts cname in front of it and the insert
    // appends cname after it, matching each statement's placeholders.
    const QVariantList key{user, factNum, buyOrSel};
    // Deleting removes only the operator's own name. The clean-up of names with UserID 0 above
    // runs for both choices.
    if (!insOrDel) {
        runSql(db, uR"(DELETE FROM "FactCName" WHERE "UserID" = ? AND "FactNum" = ? AND "BuyOrSel" = ?)"_s,
               key);
        return;
    }
    // Existence is checked first, then the name is updated or inserted, so each operator keeps at
    // most one name per number and form.
    if (queryValue(db,
                   uR"(SELECT 1 FROM "FactCName" WHERE "UserID" = ? AND "FactNum" = ? AND "BuyOrSel" = ?)"_s,
                   key)
            .isValid())
        runSql(
            db,
            uR"(UPDATE "FactCName" SET "CName" = ? WHERE "UserID" = ? AND "FactNum" = ? AND "BuyOrSel" = ?)"_s,
            QVariantList{cname} + key);
    else
        runSql(db,
               uR"(INSERT INTO "FactCName" ("UserID", "FactNum", "BuyOrSel", "CName") VALUES (?, ?, ?, ?))"_s,
               key + QVariantList{cname});
}

void TempInvoiceWriter::borrowFactor(int factNum, int newFactNum, const QString &target,
                                     const QString &source, const QString &targetColumns,
                                     const QString &sourceColumns)
{
    // All four texts must match one entry. The entries differ, so at most one of them can match.
    for (const Borrowing &b : borrowings()) {
        if (!same(target, b.target) || !same(source, b.source) || !same(targetColumns, b.targetColumns) ||
            !same(sourceColumns, b.sourceColumns))
            continue;
        // A matched copy with a negative factNum succeeds without copying anything. An unknown
        // combination is refused even with a negative factNum.
        if (factNum >= 0)
            runSql(m_posting.db(), b.sql, {m_posting.session().UserID, newFactNum, factNum});
        return;
    }
    refuse(QStringLiteral("No invoice copy into \"%1\" from \"%2\" with the columns \"%3\" and \"%4\"")
               .arg(target, source, targetColumns, sourceColumns));
}

// ---- SerialTmpWriter ------------------------------------------------------------

SerialTmpWriter::SerialTmpWriter(Posting &posting) : m_posting(posting) {}

bool SerialTmpWriter::createSerialTmp(PeriodDb &db, QString *error)
{
    QString reason;
    // IF NOT EXISTS makes a repeat call on the same connection harmless. NOCASE makes serial
    // comparisons ignore ASCII letter case, and the index backs the lookups by item and serial.
    const bool ok = db.exec(R"(CREATE TEMP TABLE IF NOT EXISTS "SerialTmp" (
                                 "ItemID" INTEGER DEFAULT 0,
                                 "Serial" TEXT COLLATE NOCASE,
                                 "BuyFactNo" INTEGER DEFAULT 0,
                                 "SelFactNo" INTEGER DEFAULT 0);
                               CREATE INDEX IF NOT EXISTS temp."SerialTmp_Item"
                                 ON "SerialTmp" ("ItemID", "Serial");)",
                            &reason);
    // error may be null, in which case only the result is returned.
    if (!ok && error)
        *error =
            QStringLiteral("Cannot create the connection's serial numbers on %1: %2").arg(db.path(), reason);
    return ok;
}

void SerialTmpWriter::ClearSerialTMP()
{
    // The temp. qualifier names the connection's own table, not any table of the same name in the
    // period's database.
    runSql(m_posting.db(), uR"(DELETE FROM temp."SerialTmp")"_s);
}

void SerialTmpWriter::UpdateSerialTmpSFN(int selFactNum)
{
    // Every row is stamped, because all of SerialTmp belongs to the one invoice being posted.
    runSql(m_posting.db(), uR"(UPDATE temp."SerialTmp" SET "SelFactNo" = ?)"_s, {selFactNum});
}

void SerialTmpWriter::UpdateSerialToSerialTmp()
{
    PeriodDb &db = m_posting.db();
    // An invoice without serial numbers (most) leaves nothing to carry, and
    // the update below would look at every serial of the books for it.
    if (!queryValue(db, uR"(SELECT EXISTS (SELECT 1 FROM temp."SerialTmp"))"_s).toBool())
        return;
    // WHERE EXISTS limits the update to Serial rows that have a match. Without it, every other
    // serial's SelFactNo would be set from an empty subquery.
    runSql(db, uR"(UPDATE main."Serial" SET "SelFactNo" = (
                       SELECT t."SelFactNo" FROM temp."SerialTmp" t
                       WHERE t."ItemID" = "Serial"."ItemID" AND t."Serial" = "Serial"."Serial"
                         AND t."BuyFactNo" = "Serial"."BuyFactNo" LIMIT 1)
                   WHERE EXISTS (
                       SELECT 1 FROM temp."SerialTmp" t
                       WHERE t."ItemID" = "Serial"."ItemID" AND t."Serial" = "Serial"."Serial"
                         AND t."BuyFactNo" = "Serial"."BuyFactNo"))"_s);
    // Only serials with no purchase number are added. A row that names a purchase but matches no
    // Serial row is neither updated nor added, and is emptied with the rest.
    runSql(db, uR"(INSERT INTO main."Serial" ("ItemID", "Serial", "BuyFactNo", "SelFactNo")
                   SELECT "ItemID", "Serial", "BuyFactNo", "SelFactNo" FROM temp."SerialTmp"
                   WHERE "BuyFactNo" = 0)"_s);
    // Emptied last, so UpdateSerialTmpSFN has to run before this method for the sale's number to
    // be carried over.
    ClearSerialTMP();
}

void SerialTmpWriter::UpdateSerialTmpBFN(int buyFactNum)
{
    runSql(m_posting.db(), uR"(UPDATE temp."SerialTmp" SET "BuyFactNo" = ?)"_s, {buyFactNum});
}

void SerialTmpWriter::MoveSerialTMPToSerial()
{
    // Every row is moved as it is, so UpdateSerialTmpBFN has to stamp the purchase number before
    // this call.
    runSql(m_posting.db(), uR"(INSERT INTO main."Serial" ("ItemID", "Serial", "BuyFactNo", "SelFactNo")
                               SELECT "ItemID", "Serial", "BuyFactNo", "SelFactNo" FROM temp."SerialTmp")"_s);
    ClearSerialTMP();
}

} // namespace korvalis
