/*
 * Decides whether a record of the books may be deleted by looking for rows that still name it, and
 * builds statements that draw new numbers above every number those rows hold. One static table of
 * Reference rows, grouped by kind, drives everything: whatNames runs each row's lookup in table
 * order and tells the first hit, whatNamesProbeSql folds the same lookups into one EXISTS
 * statement, and namedNumbersSql and nextNumberSql take the highest number each table holds.
 * requireUnnamed chains the fixed-account, naming and carried-period checks before a delete.
 * requireLedgerAccount, requireParty, requireNamedRow and requireUnitRatio check the other
 * direction before a write.
 */
#include "server/posting/masteruse.h"

#include "server/db/refusals/refusal.h"
#include "server/db/schema/fixedaccounts.h"
#include "server/db/schema/schema.h"
#include "server/db/sql/namedsql.h"
#include "server/db/sql/sqlrun.h"
#include "server/posting/opendocuments.h"
#include "server/posting/periodlink.h"

#include <QVariantList>
#include <cmath>
#include <vector>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace {

// One kind of row that names a record: the table (or a subquery with its
// alias), the column told as the row's number, the columns that hold the
// record's number and second number (null: not matched), a further
// condition over the parameters :Number and :Second (null: none), and how
// the row is told ("%1" the number). Read in order: the first row found is
// the one told.
struct Reference
{
    // Matched against the kind asked for; rows of one kind need not be adjacent, so every lookup
    // scans the whole table.
    Named kind;
    const char *table;
    const char *shown;
    const char *number;
    const char *second;
    const char *also;
    const char *told;
};

QString quoted(const char *identifier)
{
    return u"\"%1\""_s.arg(QLatin1String(identifier));
}

// Text starting with '(' is a derived table with its alias and is used as written; anything else
// is a table name and is quoted, so "SelDet" becomes "\"SelDet\"".
QString tableText(const char *table)
{
    return table[0] == '(' ? QString::fromLatin1(table) : quoted(table);
}

// The conditions of a reference's rows, the parameters named as given.
QStringList conditions(const Reference &r, const QString &numberParam, const QString &secondParam)
{
    QStringList where;
    // A null column adds no condition, so a reference with neither column nor extra condition
    // matches on its table alone.
    if (r.number)
        where << u"%1 = :%2"_s.arg(quoted(r.number), numberParam);
    if (r.second)
        where << u"%1 = :%2"_s.arg(quoted(r.second), secondParam);
    // The extra condition is written with :Number and :Second and renamed to the caller's
    // parameters, so ":Second <> 0" with secondParam "Moien" becomes "(:Moien <> 0)".
    if (r.also)
        where << u"(%1)"_s.arg(QString::fromLatin1(r.also))
                     .replace(u":Number"_s, u":"_s + numberParam)
                     .replace(u":Second"_s, u":"_s + secondParam);
    return where;
}

// The first row of a reference: its number, or none.
QString lookupSql(const Reference &r, const QString &numberParam, const QString &secondParam)
{
    const QStringList where = conditions(r, numberParam, secondParam);
    // ORDER BY 1 tells the lowest shown value, so the same row is reported on every try; with no
    // condition the WHERE is "1" and any row of the table matches.
    return u"SELECT %1 FROM %2 WHERE %3 ORDER BY 1 LIMIT 1"_s.arg(
        quoted(r.shown), tableText(r.table), where.isEmpty() ? u"1"_s : where.join(u" AND "_s));
}

// The rows that name an item or a storage by `column`, in the order told.
void stockReferences(std::vector<Reference> &t, Named kind, const char *column, const char *onHand)
{
    // Every stock reference matches on `column` alone; none has a second number.
    const auto add = [&](const char *table, const char *shown, const char *also, const char *told) {
        t.push_back({kind, table, shown, column, nullptr, also, told});
    };
    // Placed before the unconditioned SelDet row, which would also match pre-invoice rows, so a
    // pre-invoice is told as a pre-invoice rather than a sale.
    add("SelDet", "FactNum", R"("FactNum" IN (SELECT "FactNum" FROM "SelFactor" WHERE "Pre1"))",
        "پيش فاكتور شماره %1");
    add("SelDet", "FactNum", nullptr, "فاكتور فروش شماره %1");
    add("BuyDet", "FactNum", nullptr, "فاكتور خريد شماره %1");
    add("SelRejDet", "FactNum", nullptr, "برگشت از فروش شماره %1");
    add("BuyRejDet", "FactNum", nullptr, "برگشت از خريد شماره %1");
    // The join supplies the operator's nickname to tell; COALESCE falls back to the raw UserID
    // when no Operators row matches.
    add(R"((SELECT T."ItemID", T."StorageNo", COALESCE(O."NicName", T."UserID") AS "Operator" FROM "SelTrash" T
            LEFT JOIN "Operators" O ON O."UserID" = T."UserID"))",
        "Operator", nullptr, "فاكتور فروش در دست ثبت كاربر %1");
    add(R"((SELECT T."ItemID", T."StorageNo", COALESCE(O."NicName", T."UserID") AS "Operator" FROM "BuyTrash" T
            LEFT JOIN "Operators" O ON O."UserID" = T."UserID"))",
        "Operator", nullptr, "فاكتور خريد در دست ثبت كاربر %1");
    add("StoDet", "SanadNum", nullptr, "سند انبار شماره %1");
    add("STGardani", "STGID", nullptr, "انبارگرداني شماره %1");
    add("ConvertItem", "SanadNum", nullptr, "تبديل كالاي سند شماره %1");
    // On-hand stock is summed per item or per storage, and only a nonzero total names the record;
    // the total itself is what gets told.
    add(onHand, "Total", R"("Total" <> 0)", "موجودي انبار (%1)");
}

// The voucher editor's scratch rows with the user name of their operator.
constexpr const char *kScratchRows =
    R"((SELECT T."MoienNo", T."TafziliNo", COALESCE(O."NicName", T."UserID") AS "Operator" FROM "AccTrash" T
        LEFT JOIN "Operators" O ON O."UserID" = T."UserID"))";

// Every row that names a record, by kind. A record is named by the rows
// its deletion would leave pointing at nothing: reports would drop them, a
// later posting would read an account or a group that is gone, or a new
// record of the same number would take them over.
const std::vector<Reference> &references()
{
    // Built once on first use by the lambda; C++ guarantees the local static is initialised only
    // once even with concurrent callers.
    static const std::vector<Reference> table = [] {
        std::vector<Reference> t;
        const auto add = [&t](Reference r) { t.push_back(r); };
        const Named party = Named::Party, bank = Named::BankAccount, group = Named::AccountGroup,
                    ledger = Named::LedgerAccount, detail = Named::DetailAccount, op = Named::Operator;

        // The party is found by its ledger account, not its own number: number is null, so only
        // :Second is bound, and ":Second <> 0" makes a party with no ledger account (0) skip this
        // row.
        add({party, "AccDetail", "SanadNum", nullptr, "MoienNo", ":Second <> 0", "سند شماره %1"});
        add({party, "CheckOut", "CheckNum", nullptr, "CMoien", ":Second <> 0", "چك پرداختي شماره %1"});
        // Two rows for received cheques: one matches the party in CID, the other in SelCID.
        add({party, "CheckIn", "CheckNum", "CID", nullptr, nullptr, "چك دريافتي شماره %1"});
        add({party, "CheckIn", "CheckNum", "SelCID", nullptr, nullptr, "چك دريافتي شماره %1"});
        add({party, "SelFactor", "FactNum", "CID", nullptr, R"("Pre1")", "پيش فاكتور شماره %1"});
        add({party, "SelFactor", "FactNum", "CID", nullptr, R"(NOT "Pre1")", "فاكتور فروش شماره %1"});
        add({party, "BuyFactor", "FactNum", "CID", nullptr, nullptr, "فاكتور خريد شماره %1"});
        add({party, "SelRej", "FactNum", "CID", nullptr, nullptr, "برگشت از فروش شماره %1"});
        add({party, "Aghsat", "AghsatID", "CID", nullptr, nullptr, "اقساط شماره %1"});
        add({party, "Havaleh", "HNO", "CID", nullptr, nullptr, "حواله شماره %1"});

        add({bank, "AccDetail", "SanadNum", nullptr, "MoienNo", ":Second <> 0", "سند شماره %1"});
        add({bank, "CheckOut", "CheckNum", "BankNo", nullptr, nullptr, "چك پرداختي شماره %1"});
        add({bank, "CheckIn", "CheckNum", nullptr, "BHesabNo", ":Second <> 0", "چك دريافتي شماره %1"});

        // An item's on-hand total is summed over all storages; the storage entry below sums over
        // all items.
        stockReferences(t, Named::Item, "ItemID",
                        R"((SELECT "ItemID", SUM("Num") AS "Total" FROM "StorageMojudi" GROUP BY "ItemID"))");
        add({Named::Item, "Formule", "ItemID", "SItemID", nullptr, nullptr, "فرمول توليد كالاي %1"});
        add({Named::Item, "Formule", "ItemID", "ItemID", nullptr, nullptr, "فرمول توليد كالاي %1"});
        stockReferences(
            t, Named::Storage, "StorageNo",
            R"((SELECT "StorageNo", SUM("Num") AS "Total" FROM "StorageMojudi" GROUP BY "StorageNo"))");

        add({group, "Moien", "Moien", "Coll", nullptr, nullptr, "حساب معين شماره %1 زير آن"});
        add({group, "CustGroup", "CGID", "Coll", nullptr, nullptr, "گروه طرف حساب شماره %1"});

        add({ledger, "AccDetail", "SanadNum", "MoienNo", nullptr, nullptr, "سند شماره %1"});
        add({ledger, "AccDetailTrash", "SanadNum", "MoienNo", nullptr, nullptr, "سابقه سند شماره %1"});
        // Scratch rows are told by the operator who holds them, not by a document number.
        add({ledger, kScratchRows, "Operator", "MoienNo", nullptr, nullptr, "سند در دست ثبت كاربر %1"});
        add({ledger, "Tafzili", "TafziliNo", "MoienNo", nullptr, nullptr, "حساب تفصيلي شماره %1 زير آن"});
        add({ledger, "Customers", "CID", "MoienNo", nullptr, nullptr, "طرف حساب شماره %1"});
        add({ledger, "Bank", "BankNo", "Moien", nullptr, nullptr, "حساب بانكي شماره %1"});
        add({ledger, "Personel", "PID", "MoienNo", nullptr, nullptr, "پرسنل شماره %1"});
        add({ledger, "Loan", "LoanID", "MoienNo", nullptr, nullptr, "وام شماره %1"});
        add({ledger, "Loan", "LoanID", "HesabNo", nullptr, nullptr, "وام شماره %1"});
        add({ledger, "LoanGhest", "LoanID", "SoodMoien", nullptr, nullptr, "وام شماره %1"});
        add({ledger, "ConstProperty", "PropNO", "MoienNO", nullptr, nullptr, "دارايي ثابت شماره %1"});
        add({ledger, "Storage", "ItemID", "MoienNo", nullptr, nullptr, "كالاي شماره %1"});
        add({ledger, "CheckOut", "CheckNum", "CMoien", nullptr, nullptr, "چك پرداختي شماره %1"});
        add({ledger, "CheckIn", "CheckNum", "BHesabNo", nullptr, nullptr, "چك دريافتي شماره %1"});
        add({ledger, "Operators", "NicName", "LastHesab", nullptr, nullptr, "صندوق كاربر %1"});
        add({ledger, "SelFactor", "FactNum", "HesabNo", nullptr, nullptr, "فاكتور فروش شماره %1"});
        add({ledger, "SelFactor", "FactNum", "SoodAghsatMoien", nullptr, nullptr, "فاكتور فروش شماره %1"});
        add({ledger, "SelFactor", "FactNum", "RMoien", nullptr, nullptr, "فاكتور فروش شماره %1"});
        add({ledger, "Aghsat", "AghsatID", "SoodMoien", nullptr, nullptr, "اقساط شماره %1"});

        // A detail account is matched together with its ledger account, so detail 3 under one
        // ledger account is not named by postings to detail 3 under another.
        add({detail, "AccDetail", "SanadNum", "TafziliNo", "MoienNo", nullptr, "سند شماره %1"});
        add({detail, "AccDetailTrash", "SanadNum", "TafziliNo", "MoienNo", nullptr, "سابقه سند شماره %1"});
        add({detail, kScratchRows, "Operator", "TafziliNo", "MoienNo", nullptr, "سند در دست ثبت كاربر %1"});
        add({detail, "CheckOut", "CheckNum", "CTafzili", "CMoien", nullptr, "چك پرداختي شماره %1"});
        add({detail, "Storage", "ItemID", "TafziliNo", "MoienNo", nullptr, "كالاي شماره %1"});
        add({detail, "Operators", "NicName", "LastTafzili", "LastHesab", nullptr, "صندوق كاربر %1"});
        add({detail, "SelFactor", "FactNum", "HesabTafzili", "HesabNo", nullptr, "فاكتور فروش شماره %1"});
        // An item group owns its detail accounts under purchases, sales and 1601.
        add({detail, "StGroups", "TafziliNo", "TafziliNo", nullptr, ":Second IN (5201, 5101, 1601)",
             "گروه كالاي شماره %1"});

        add({op, "Account", "SanadNum", "UserID", nullptr, nullptr, "سند شماره %1"});
        add({op, "AccDetailTrash", "SanadNum", "UserID", nullptr, nullptr, "سابقه سند شماره %1"});
        add({op, "AccTrash", "RowNum", "UserID", nullptr, nullptr, "رديف %1 سند در دست ثبت"});
        add({op, "SelTrash", "RowNum", "UserID", nullptr, nullptr, "رديف %1 فاكتور فروش در دست ثبت"});
        add({op, "BuyTrash", "RowNum", "UserID", nullptr, nullptr, "رديف %1 فاكتور خريد در دست ثبت"});

        add({Named::PartyGroup, "Customers", "CID", "CGID", nullptr, nullptr, "طرف حساب شماره %1"});
        return t;
    }();
    return table;
}

// Ties the literal numbers in the StGroups condition to the fixed ledger accounts; if either side
// changes, the build fails instead of silently matching other accounts.
static_assert(FixedMoien::Purchases == 5201 && FixedMoien::Sales == 5101 &&
                  FixedMoien::InstalmentInterest == 1601,
              "the item groups' detail accounts stand under 5201, 5101 and 1601");

// The phrase that opens every refusal message, one per kind.
QString subject(Named kind)
{
    switch (kind) {
    case Named::Party:
        return u"اين طرف حساب"_s;
    case Named::BankAccount:
        return u"اين حساب بانكي"_s;
    case Named::Item:
        return u"اين كالا"_s;
    case Named::Storage:
        return u"اين انبار"_s;
    case Named::AccountGroup:
        return u"اين حساب كل"_s;
    case Named::LedgerAccount:
        return u"اين حساب معين"_s;
    case Named::DetailAccount:
        return u"اين حساب تفصيلي"_s;
    case Named::Operator:
        return u"اين كاربر"_s;
    case Named::PartyGroup:
        return u"اين گروه طرف حساب"_s;
    }
    // Reached only for a value outside the enum's cases.
    return QString();
}

// A reference's statement as run: its text with numbered placeholders and
// the value bound to each.
struct Lookup
{
    // Points into the static references() vector, which is never changed after it is built, so the
    // pointer stays valid.
    const Reference *reference;
    NamedSql parsed;
};

// Each reference's statement is parsed once into numbered placeholders with parameter names Number
// and Second and kept for every later call.
const std::vector<Lookup> &lookups()
{
    static const std::vector<Lookup> prepared = [] {
        std::vector<Lookup> l;
        for (const Reference &r : references())
            l.push_back({&r, parseNamedSql(lookupSql(r, u"Number"_s, u"Second"_s))});
        return l;
    }();
    return prepared;
}

} // namespace

// Lookups run in table order and the first row found decides the message; rows of other kinds are
// skipped.
QString whatNames(PeriodDb &db, Named kind, qint64 number, qint64 second)
{
    for (const Lookup &l : lookups()) {
        if (l.reference->kind != kind)
            continue;
        QVariantList binds;
        // One value is bound per placeholder occurrence. For example, the party AccDetail
        // statement holds :Second twice ("MoienNo" = :Second and :Second <> 0), so both get
        // `second`; any name other than Number gets `second`.
        for (const QString &name : l.parsed.names)
            binds << (name.compare(u"Number"_s, Qt::CaseInsensitive) == 0 ? number : second);
        const QVariant found = queryValue(db, l.parsed.sql, binds);
        // An invalid value is taken to mean the lookup returned no row.
        if (found.isValid())
            return u"%1 در %2 آمده است و حذف نمي شود،"_s.arg(
                subject(kind), QString::fromUtf8(l.reference->told).arg(found.toString()));
    }
    // A document another connection holds in memory alone (a pre-invoice
    // being entered); a party or a bank account by its ledger account, as
    // voucher rows name them.
    const bool byLedger = (kind == Named::Party || kind == Named::BankAccount) && second != 0;
    const QString open = byLedger ? OpenDocuments::naming(db, Named::LedgerAccount, second, 0)
                                  : OpenDocuments::naming(db, kind, number, second);
    if (!open.isEmpty())
        return u"%1 در %2 آمده است و حذف نمي شود،"_s.arg(subject(kind), open);
    // Empty means nothing names the record and it may be deleted.
    return QString();
}

// For whatNamesProbeSql(Named::LedgerAccount, "Moien"), each ledger reference becomes EXISTS
// (SELECT ... WHERE "MoienNo" = :Moien ... LIMIT 1), and the EXISTS terms are joined with OR, so
// the statement yields one row exactly when some lookup would find one.
QString whatNamesProbeSql(Named kind, const char *numberParam, const char *secondParam)
{
    const QString numberName = QString::fromLatin1(numberParam);
    const QString secondName = secondParam ? QString::fromLatin1(secondParam) : QString();
    QStringList exists;
    for (const Reference &r : references())
        if (r.kind == kind)
            exists << u"EXISTS (%1)"_s.arg(lookupSql(r, numberName, secondName));
    return u"SELECT 1 AS InUse WHERE %1"_s.arg(exists.join(u" OR "_s));
}

QString namedNumbersSql(Named kind, const char *secondParam)
{
    const QString secondName = secondParam ? QString::fromLatin1(secondParam) : QString();
    QStringList selects;
    for (const Reference &r : references()) {
        // References with no number column, such as a party found only by its ledger account, hold
        // no number of this kind and add nothing.
        if (r.kind != kind || !r.number)
            continue;
        // Any row of the table that holds the number names it, whatever
        // else tells the rows apart (a pre-invoice from a sale); a condition
        // on the second number still holds.
        Reference within = r;
        // The equality on the number is dropped, and so is any extra condition that does not
        // involve :Second. For example, both SelFactor rows (Pre1 and NOT Pre1) reduce to SELECT
        // MAX("CID") AS N FROM "SelFactor", and the duplicate check below keeps just one.
        within.number = nullptr;
        if (within.also && !QByteArray(within.also).contains(":Second"))
            within.also = nullptr;
        // Only a second-number column or a :Second condition remains. For a detail account this
        // limits the maximum to the ledger account passed as `secondParam`.
        const QStringList where = conditions(within, QString(), secondName);
        // The highest of each table alone, which an index on the column
        // answers without reading the rows.
        const QString select = u"SELECT MAX(%1) AS N FROM %2%3"_s.arg(
            quoted(r.number), tableText(r.table),
            where.isEmpty() ? QString() : u" WHERE "_s + where.join(u" AND "_s));
        // Identical selects from references that differ only in their dropped conditions are kept
        // once.
        if (!selects.contains(select))
            selects << select;
    }
    return selects.join(u" UNION ALL "_s);
}

QString nextNumberSql(Named kind, const char *table, const char *column)
{
    // MAX over empty tables is NULL, so COALESCE makes the first number 1. If Customers holds CIDs
    // up to 40 and an invoice still names party 42, the statement yields 43.
    return u"SELECT COALESCE(MAX(N), 0) + 1 AS N FROM (SELECT MAX(%1) AS N FROM %2 UNION ALL %3)"_s.arg(
        quoted(column), quoted(table), namedNumbersSql(kind));
}

// Shown with the CannotSaveBecause message kind: `use` for the operator, `detail` for the log.
void refuseDeleteInUse(const QString &use, const QString &detail)
{
    refuseAsWindowWith(WindowMessage::CannotSaveBecause, use, detail);
}

// Checks run in order and each refusal is declared not to return, so whatNames runs only for a
// record that is not fixed, and the period link is asked only when no row names the record.
void requireUnnamed(PeriodDb &db, Named kind, qint64 number, qint64 second, const QString &what)
{
    // The fixed groups and ledger accounts the server posts to by number.
    if ((kind == Named::AccountGroup || kind == Named::LedgerAccount) &&
        schema::isFixedAccount(int(number), kind == Named::AccountGroup))
        refuseDeleteInUse(u"%1 در حسابهاي ثابت برنامه آمده است و حذف نمي شود،"_s.arg(subject(kind)),
                          u"%1 is one of the fixed accounts: not deleted"_s.arg(what));
    if (const QString use = whatNames(db, kind, number, second); !use.isEmpty())
        refuseDeleteInUse(use, u"%1 is not deleted: a row of the books names it"_s.arg(what));
    // The next period names what it holds as carried from this one.
    periodlink::requireNotHeldAsCarried(db, kind, number, second);
}

void requireLedgerAccount(PeriodDb &db, int moien)
{
    // Any row in Moien is enough; the value selected is only tested for presence.
    if (!queryValue(db, uR"(SELECT 1 FROM "Moien" WHERE "Moien" = ?)"_s, {moien}).isValid())
        refuseAsWindowWith(
            WindowMessage::CannotSaveBecause,
            moien == 0 ? u"طرف حساب يا حساب معين رديفي از سند در دفتر نيست،"_s
                       : u"حساب معين %1 در دفتر نيست،"_s.arg(moien),
            QStringLiteral("Ledger account %1 does not exist: no voucher row on it").arg(moien));
}

void requireParty(PeriodDb &db, int cid)
{
    // The same presence test as for ledger accounts, against Customers by CID.
    if (!queryValue(db, uR"(SELECT 1 FROM "Customers" WHERE "CID" = ?)"_s, {cid}).isValid())
        refuseAsWindowWith(WindowMessage::CannotSaveBecause, u"طرف حساب شماره %1 در دفتر نيست،"_s.arg(cid),
                           QStringLiteral("Party %1 does not exist: no document for it").arg(cid));
}

namespace {

// A column that names a row of another table: the row must be there.
struct NamedRow
{
    // The child table and column being written, matched case-insensitively against the caller's
    // names.
    const char *table;
    const char *column;
    // The parent table and the column in it that must hold the value.
    const char *parent;
    const char *parentColumn;
    const char *told; // "%1" the number
};

// One entry per checked column; a table and column pair not listed here is never checked.
constexpr NamedRow kNamedRows[] = {
    {"Moien", "Coll", "Coll", "Coll", "حساب كل شماره %1 در دفتر نيست،"},
    {"Tafzili", "MoienNo", "Moien", "Moien", "حساب معين %1 در دفتر نيست،"},
    {"Customers", "CGID", "CustGroup", "CGID", "گروه طرف حساب شماره %1 در دفتر نيست،"},
    {"Storage", "TafziliNo", "StGroups", "TafziliNo", "گروه كالاي شماره %1 در دفتر نيست،"},
};

} // namespace

void requireNamedRow(PeriodDb &db, QStringView table, QStringView column, const QVariant &value)
{
    // A null value names no parent and is accepted.
    if (bindsNull(value))
        return;
    for (const NamedRow &n : kNamedRows) {
        if (table.compare(QLatin1String(n.table), Qt::CaseInsensitive) != 0 ||
            column.compare(QLatin1String(n.column), Qt::CaseInsensitive) != 0)
            continue;
        // For example, ("customers", "cgid", 2) runs SELECT 1 FROM "CustGroup" WHERE "CGID" = ?
        // with 2 and refuses if no row comes back.
        const QString sql = u"SELECT 1 FROM %1 WHERE %2 = ?"_s.arg(quoted(n.parent), quoted(n.parentColumn));
        if (!queryValue(db, sql, {value}).isValid())
            refuseAsWindowWith(WindowMessage::CannotSaveBecause,
                               QString::fromUtf8(n.told).arg(value.toString()),
                               u"%1.%2 names %3 %4, which is not in the books: nothing is written"_s.arg(
                                   QLatin1String(n.table), QLatin1String(n.column), QLatin1String(n.parent),
                                   value.toString()));
    }
}

void requireUnitRatio(double ratio, const QString &detail)
{
    // NaN, both infinities, zero and negatives are refused; 0.5 and 12 pass.
    if (!std::isfinite(ratio) || ratio <= 0)
        refuseAsWindowWith(WindowMessage::CannotSaveBecause, u"نسبت دو واحد بايد بيشتر از صفر باشد،"_s,
                           detail);
}

} // namespace korvalis
