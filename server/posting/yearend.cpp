/*
 * Carries a closing period's standing data into the next period's database file. This covers
 * masters, operators with their access levels, account balances as opening voucher 1, stock
 * figures, open cheques and item costs. YearEndTransfer resolves and opens the next period and,
 * when none is open, begins a read transaction on the closing one. It then holds a transaction on
 * the next period, and each step reads from m_active and writes to m_next until commit, while
 * finish releases both. carryStockCosts reads the stock row and StoDet rows that carryBalances
 * writes into voucher 1, and findSpreadItems picks the items whose cost change closes the
 * remaining rounding gap.
 */
#include "server/posting/yearend.h"

#include "common/core/errorlog.h"
#include "common/core/jalali.h"
#include "common/core/password.h"
#include "server/db/fixedaccounts.h"
#include "server/db/namedsql.h"
#include "server/db/periodfiles.h"
#include "server/db/refusal.h"
#include "server/db/sqlfunctions.h"
#include "server/db/sqlrun.h"
#include "server/posting/posting.h"
#include "server/session/menurights.h"
#include "server/session/serverstate.h"
#include "server/session/tkorvalis.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>
#include <limits>
#include <sqlite3.h>
#include <stdexcept>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace {

// The opening voucher of a new period.
constexpr int kOpeningVoucher = 1;

// A double as a whole amount, half to even; fails for values no amount holds.
qint64 wholeAmount(double value, const QString &what)
{
    // roundHalfEven sends halves to the even neighbour, so 2.5 gives 2 and 3.5 gives 4; NaN,
    // infinities and anything near the qint64 limit of about 9.22e18 refuse, so the cast below
    // stays in range.
    const double r = roundHalfEven(value);
    if (!std::isfinite(r) || r >= 9.2e18 || r <= -9.2e18)
        refuse(QStringLiteral("%1 is not a valid amount: %2").arg(what).arg(value));
    return qint64(r);
}

// Stock figures are kept to thousandths.
double stockQuantity(double value)
{
    // Rounds half to even at the third decimal place, so 2.0004 becomes 2.0.
    return roundHalfEven(value, 3);
}

// Reads every row into memory, columns in select order, so the caller can run further statements
// on the same database while walking the result; no rows give an empty list.
QList<QVariantList> allRows(PeriodDb &db, const QString &sql, const QVariantList &binds = {})
{
    QSqlQuery q = runSql(db, sql, binds);
    QList<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i)
            row.append(q.value(i));
        rows.append(row);
    }
    return rows;
}

// Whether a stored password is the empty one (operator 1 of a template
// without FirstAdminPassword): a login with no password passes. A row
// without a stored form at all never logs in, and is no empty password.
bool isEmptyPassword(const QVariant &stored)
{
    // Passes two empty strings and the stored form to VerifyPassword1; a null stored value becomes
    // an empty string first.
    return VerifyPassword1(QString(), QString(), stored.toString());
}

} // namespace

// Copies access levels, then operators. With Replace the source's rows overwrite the target's;
// with any other mode rows the target already holds stay, except that an administrator with the
// empty password takes the source's non-empty one.
void carryOperators(PeriodDb &from, PeriodDb &to, OperatorCarry how)
{
    const bool replace = how == OperatorCarry::Replace;
    // True when the statement returns at least one row in the target.
    const auto held = [&to](const QString &sql, const QVariantList &binds) {
        return queryValue(to, sql, binds).isValid();
    };
    for (const QVariantList &level :
         allRows(from, uR"(SELECT "AccessLevel", "AccessName", "Access1", "Access2" FROM "AccessLevel")"_s)) {
        const QVariant id = level.at(0);
        // Skipping here also leaves the target's storage and ledger rights for that level as they
        // are.
        if (!replace && held(uR"(SELECT 1 FROM "AccessLevel" WHERE "AccessLevel" = ?)"_s, {id}))
            continue;
        runSql(to,
               uR"(INSERT OR REPLACE INTO "AccessLevel" ("AccessLevel", "AccessName", "Access1", "Access2")
                       VALUES (?, ?, ?, ?))"_s,
               {id, boundValue(level.at(1)), boundValue(level.at(2)), boundValue(level.at(3))});
        // The level's rights come with it, and only with it.
        for (const auto &[table, column] :
             {std::pair{u"StorageAccess"_s, u"StorageNo"_s}, std::pair{u"MoienAccess"_s, u"Moien"_s}}) {
            // The target's rights for the level are wiped first, so afterwards it holds exactly
            // the source's set; OR IGNORE drops duplicate pairs.
            runSql(to, uR"(DELETE FROM "%1" WHERE "AccessLevel" = ?)"_s.arg(table), {id});
            for (const QVariantList &right : allRows(
                     from, uR"(SELECT "%2" FROM "%1" WHERE "AccessLevel" = ?)"_s.arg(table, column), {id}))
                runSql(
                    to,
                    uR"(INSERT OR IGNORE INTO "%1" ("AccessLevel", "%2") VALUES (?, ?))"_s.arg(table, column),
                    {id, right.at(0)});
        }
    }
    // UserID order decides nickname clashes: of two source operators with one nickname that both
    // reach the insert, the lower id is carried and the other is logged and skipped.
    for (const QVariantList &op : allRows(from, uR"(SELECT "UserID", "NicName", "Password", "FirstName",
            "LastName", "Gender", "AccessLevel" FROM "Operators" ORDER BY "UserID")"_s)) {
        const QVariant id = op.at(0);
        const bool administrator = id.toInt() == AdministratorUserId;
        // finish releases this read before further statements run on the target.
        QSqlQuery there = runSql(to, uR"(SELECT "Password" FROM "Operators" WHERE "UserID" = ?)"_s, {id});
        const bool exists = there.next();
        const QVariant heldPassword = exists ? there.value(0) : QVariant();
        there.finish();
        QVariant password = op.at(2);
        // In add-missing mode an existing operator is kept whole, save the administrator's empty
        // password.
        if (exists && !replace) {
            if (administrator && isEmptyPassword(heldPassword) && !isEmptyPassword(password))
                runSql(to, uR"(UPDATE "Operators" SET "Password" = ? WHERE "UserID" = ?)"_s, {password, id});
            continue;
        }
        // The nickname check ignores case and the operator's own row, so replacing an operator
        // never clashes with itself.
        if (held(uR"(SELECT 1 FROM "Operators" WHERE "NicName" = ? COLLATE NOCASE AND "UserID" <> ?)"_s,
                 {boundValue(op.at(1)), id})) {
            AddException(
                QStringLiteral("Operator %1 (\"%2\") not carried: another operator of %3 has that name")
                    .arg(id.toString(), op.at(1).toString(), to.path()));
            continue;
        }
        // A Replace never swaps a set administrator password for the empty one.
        if (exists && administrator && isEmptyPassword(password) && !isEmptyPassword(heldPassword))
            password = heldPassword;
        // Session fields start fresh: last storage MainStorage, last ledger FixedMoien::CashBox,
        // last detail account 0, not connected, no connect time, empty UseMessage; a null Gender
        // is stored as 0.
        runSql(to, uR"(INSERT OR REPLACE INTO "Operators" ("UserID", "NicName", "Password", "FirstName",
                       "LastName", "Gender", "AccessLevel", "LastStorage", "LastHesab", "LastTafzili",
                       "Connected", "ConnectTime", "UseMessage") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, NULL, ''))"_s,
               {id, boundValue(op.at(1)), password, boundValue(op.at(3)), boundValue(op.at(4)),
                op.at(5).isNull() ? QVariant(0) : op.at(5), op.at(6), MainStorage, FixedMoien::CashBox});
    }
}

// Empties the period's transaction tables through the posting's database, one statement at a time
// in the listed order; master tables such as Storage, Customers and Moien are not touched.
void clearPeriodTransactions(Posting &p)
{
    // Voucher 1 keeps its header, so the next voucher of the emptied period
    // is never numbered 1 again; the cheques numbered 1 are the template's.
    static const char *const statements[] = {
        R"(DELETE FROM "StoDet")",
        R"(DELETE FROM "AccDetail")",
        R"(DELETE FROM "SelDet")",
        R"(DELETE FROM "BuyDet")",
        R"(DELETE FROM "BuyRej")",
        R"(DELETE FROM "SelRej")",
        R"(DELETE FROM "BuyRejDet")",
        R"(DELETE FROM "SelRejDet")",
        R"(DELETE FROM "SelTrash")",
        R"(DELETE FROM "BuyTrash")",
        R"(DELETE FROM "Messages")",
        R"(DELETE FROM "SelFactor")",
        R"(DELETE FROM "StorageMojudi")",
        R"(DELETE FROM "BuyFactor")",
        R"(DELETE FROM "CheckIn" WHERE "CheckID" > 1)",
        R"(DELETE FROM "CheckOut" WHERE "CheckID" > 1)",
        R"(DELETE FROM "Havaleh")",
        R"(DELETE FROM "IODate")",
        R"(DELETE FROM "PersFree")",
        R"(DELETE FROM "PersPay")",
        R"(DELETE FROM "PrePersPay")",
        R"(DELETE FROM "CheckCtrl")",
        R"(DELETE FROM "Sanad")",
        R"(DELETE FROM "Aghsat")",
        R"(DELETE FROM "AghsatDetail")",
        R"(DELETE FROM "Loan")",
        R"(DELETE FROM "LoanGhest")",
        R"(DELETE FROM "LoanGhestDet")",
        R"(DELETE FROM "STGMaster")",
        R"(DELETE FROM "STGardani")",
        R"(DELETE FROM "Destroy")",
        R"(DELETE FROM "ConvertItem")",
        R"(DELETE FROM "ConstProperty")",
        R"(DELETE FROM "FactCName")",
        R"(DELETE FROM "Account" WHERE "SanadNum" > 1)",
    };
    for (const char *sql : statements)
        runSql(p.db(), QString::fromUtf8(sql));
}

// The caption of the opening rows: a fixed Persian text followed by the date ReadDate returns,
// formatted by DateToStr1.
QString openingDescription()
{
    return u"انتقال از دوره قبل در تاريخ"_s + DateToStr1(ReadDate());
}

namespace {

// The depth-first search over the candidate view. The view is the
// candidates whose quantity is at most the filter value (all of them while
// unfiltered); positions count in the current view.
class SpreadSearch
{
public:
    // Keeps a reference to the list, which must outlive the search. find shifts positions as if
    // filtering removes entries from the front, so candidates must come in descending quantity, as
    // carryStockCosts orders them.
    explicit SpreadSearch(const QList<SpreadCandidate> &all) : m_all(all) {}

    // Clears the filter and the picks but not the call count. The top call takes the first
    // candidate, so every set found includes it.
    bool run(qint64 target, double tolerance)
    {
        m_filtered = false;
        m_chosen.clear();
        return find(0, double(target), tolerance);
    }
    // The item ids of the last successful run, deepest pick first.
    QList<qint64> chosen() const { return m_chosen; }

private:
    // The budget covers the whole object, shared by every tolerance findSpreadItems tries.
    static constexpr int kMaxCalls = 2000;

    QList<const SpreadCandidate *> view() const
    {
        QList<const SpreadCandidate *> v;
        for (const SpreadCandidate &c : m_all) {
            if (!m_filtered || c.quantity <= m_filter)
                v.append(&c);
        }
        return v;
    }
    void setFilter(double value)
    {
        m_filtered = true;
        m_filter = value;
    }

    // Takes the candidate at position p of the current view, subtracts its quantity from t,
    // filters the view to quantities up to the remainder and recurses from the matching position.
    // Example: with quantities 5, 3, 2 and t 7, 5 leaves 2, the view shrinks to [2], 2 leaves 0,
    // and the picks are the items of 2 and 5.
    bool find(qsizetype p, double t, double tolerance)
    {
        // Past the budget every call fails at once, which ends the search.
        if (++m_calls > kMaxCalls)
            return false;
        const QList<const SpreadCandidate *> before = view();
        // An empty view reads a quantity of 0 and no item.
        double n = 0;
        std::optional<qint64> item;
        if (!before.isEmpty()) {
            // qMin holds p inside the view when a shift has pushed it past the end.
            const SpreadCandidate *c = before.at(qMin(p, before.size() - 1));
            n = c->quantity;
            item = c->itemId;
        }
        const double rest = t - n;
        const qsizetype b = before.size();
        // The filter stays set to rest for the callees; the loop below sets it again before each
        // try because a callee narrows it further.
        setFilter(rest);
        const qsizetype a = view().size();
        qsizetype q;
        // Maps p into the new view: when b - a entries leave the front, positions move back by
        // that many. With p 0, b 3 and a 1, q is 0.
        if (a == b)
            q = p + 1;
        else if (a < b)
            q = p > b - a ? p - (b - a) + 1 : 0;
        else
            q = p + (a - b) + 1;

        bool found = false;
        // A remainder within tolerance ends the path as found, before any position check.
        if (std::abs(rest) <= tolerance) {
            found = true;
        } else if (q >= a) {
            found = false;
        } else if (n > 1) {
            // A candidate above 1 branches over every position from q on; one of 1 or less
            // continues only from q + 1.
            for (qsizetype i = q; i < a && !found; ++i) {
                setFilter(rest);
                found = find(i, rest, tolerance);
            }
        } else {
            found = find(q + 1, rest, tolerance);
        }
        // An item is recorded only after its callee succeeds, so failed branches leave nothing in
        // m_chosen.
        if (found && item)
            m_chosen.append(*item);
        return found;
    }

    const QList<SpreadCandidate> &m_all;
    bool m_filtered = false;
    double m_filter = 0;
    int m_calls = 0; // over every tolerance
    QList<qint64> m_chosen;
};

} // namespace

// Tries tolerances 0.45, 1.45 and so on up to 10.45 and returns the first set found. It returns
// empty when difference is 0, or when no run succeeds within the shared 2000 calls.
QList<qint64> findSpreadItems(const QList<SpreadCandidate> &candidates, qint64 difference)
{
    if (difference == 0)
        return {};
    const qint64 target = difference < 0 ? -difference : difference;
    SpreadSearch search(candidates);
    for (int i = 0; i <= 10; ++i) {
        if (search.run(target, 0.45 + i))
            return search.chosen();
    }
    return {};
}

// Resolves info.NextAcc of the session's period to a file, refusing with NoNextPeriod when it is
// blank, whitespace only or unresolvable.
QString YearEndTransfer::nextPeriodOf(TKorvalis &s)
{
    const QString named = queryValue(s.db(), uR"(SELECT "NextAcc" FROM "info")"_s).toString();
    if (named.trimmed().isEmpty())
        refuseAsWindow(
            WindowMessage::NoNextPeriod,
            QStringLiteral("The period %1 names no next period (info.NextAcc is empty)").arg(s.db().path()));
    QString error;
    const QString path = resolvePeriodFile(named, &error);
    if (path.isEmpty())
        refuseAsWindow(WindowMessage::NoNextPeriod,
                       QStringLiteral("The next period of %1 cannot be used: %2").arg(s.db().path(), error));
    return path;
}

YearEndTransfer::YearEndTransfer(TKorvalis &s, const QString &nextPeriod) : m_active(s.db())
{
    try {
        begin(nextPeriod);
    } catch (...) {
        finish();
        throw;
    }
}

// The next period must resolve and differ from the closing one before it is opened.
void YearEndTransfer::begin(const QString &nextPeriod)
{
    QString error;
    const QString path = resolvePeriodFile(nextPeriod, &error);
    if (path.isEmpty())
        refuseAsWindow(WindowMessage::NoNextPeriod, error);
    if (samePeriodFile(path, m_active.path()))
        refuseAsWindow(WindowMessage::NoNextPeriod,
                       QStringLiteral("The next period %1 is the period being closed").arg(path));
    if (!m_next.open(path, &error))
        refuse(error);
    // While the step runs, no session that lets the file go compacts it.
    m_registered = path;
    // finish calls fileClosed for m_registered, pairing this registration with one release.
    ServerState::fileOpened(path);

    // One consistent reading of the closing period for the whole step.
    if (m_active.handle() && sqlite3_get_autocommit(m_active.handle())) {
        if (!m_active.exec("BEGIN", &error))
            refuse(QStringLiteral("Cannot read %1: %2").arg(m_active.path(), error));
        m_snapshot = true;
        // The snapshot starts with the first read.
        queryValue(m_active, uR"(SELECT COUNT(*) FROM "info")"_s);
    }
    // Opened after the snapshot, so every step reads and writes under this one pair until commit
    // or finish.
    m_tx.emplace(m_next);
    if (!m_tx->isActive())
        refuse(m_tx->error());
}

// Runs finish whether or not commit ran.
YearEndTransfer::~YearEndTransfer()
{
    finish();
}

// Clearing m_registered and m_snapshot makes a second call skip the unregistering and the
// rollback.
void YearEndTransfer::finish()
{
    m_tx.reset();
    // The closing period is only read by these steps; the rollback ends the snapshot.
    if (m_snapshot && m_active.handle() && !sqlite3_get_autocommit(m_active.handle()))
        m_active.exec("ROLLBACK");
    m_next.close();
    if (!m_registered.isEmpty())
        ServerState::fileClosed(m_registered);
    m_registered.clear();
    m_snapshot = false;
}

// Needs a constructed object, so m_tx holds a transaction. The closing period is made durable
// first, and a refusal there leaves the next period uncommitted.
void YearEndTransfer::commit()
{
    QString error;
    // Nothing is carried into the next period before every commit of the
    // closing one that the step could read is on disk.
    if (!m_active.answerDurable(true, &error))
        refuse(error);
    if (!m_tx->commit(&error))
        refuse(error);
}

// Streams the select's rows from the closing period into the insert on the next, binding each
// named placeholder to the source column of that name.
void YearEndTransfer::copyRows(const QString &select, const QString &insert)
{
    QSqlQuery source(m_active.database());
    source.setForwardOnly(true);
    if (!source.exec(select))
        throwSqlError(source);
    const NamedSql named = parseNamedSql(insert);
    QList<int> columns;
    // Every placeholder must name a result column; a missing one refuses before any row is
    // written.
    for (const QString &name : named.names) {
        const int i = source.record().indexOf(name);
        if (i < 0)
            refuse(QStringLiteral("%1 has no column %2").arg(select, name));
        columns.append(i);
    }
    // Values are bound by position in the order parseNamedSql lists the names.
    QSqlQuery target = prepareOrThrow(m_next, named.sql);
    while (source.next()) {
        for (int i = 0; i < columns.size(); ++i)
            target.bindValue(i, source.value(columns.at(i)));
        // A row the next period cannot take is logged and left out; the
        // others go on.
        if (!target.exec())
            AddException(QStringLiteral("%1 -- %2").arg(select, target.lastError().text()));
    }
    // A read error mid-stream throws, so a partly read table is not passed off as complete.
    if (source.lastError().isValid())
        throwSqlError(source);
}

// Voucher 1 must carry a header dated StartDate minus one and owned by the administrator. A
// missing header is created, and an existing one passes only with exactly that date and user, so a
// header from an earlier run is reused.
void YearEndTransfer::ensureOpeningVoucher()
{
    const int start = queryValue(m_next, uR"(SELECT "StartDate" FROM "info")"_s).toInt();
    const int date = start - 1;
    QSqlQuery header = runSql(m_next, uR"(SELECT "Date1", "UserID" FROM "Account" WHERE "SanadNum" = ?)"_s,
                              {kOpeningVoucher});
    if (!header.next()) {
        runSql(m_next, uR"(INSERT INTO "Account" ("SanadNum", "UserID", "Date1") VALUES (?, ?, ?))"_s,
               {kOpeningVoucher, AdministratorUserId, date});
        return;
    }
    // An ordinary voucher posted in the next period under number 1 would
    // lose its rows to the opening voucher.
    if (header.value(0).toInt() != date || header.value(1).toInt() != AdministratorUserId)
        refuse(
            QStringLiteral("Voucher 1 of the next period %1 is an ordinary voucher (dated %2); the opening "
                           "voucher needs that number")
                .arg(m_next.path(), DateToStr1(header.value(0).toInt())));
}

// Run again, this adds only what is missing, apart from group and ledger names and codes and the
// administrator's empty password.
void YearEndTransfer::copyPrimaryData()
{
    struct Table
    {
        QString name;
        QStringList columns;
        QString onConflict; // empty: a row already there stays as it is
    };
    // Only the listed columns are carried; a held key updates name and code for Coll and Moien and
    // is ignored for the rest.
    const QList<Table> tables = {
        {u"Coll"_s,
         {u"Coll"_s, u"CollName"_s, u"Kind"_s, u"Code"_s, u"CollCode"_s, u"cvisible"_s},
         uR"(ON CONFLICT ("Coll") DO UPDATE SET "CollName" = excluded."CollName", "CollCode" = excluded."CollCode")"_s},
        {u"Moien"_s,
         {u"Moien"_s, u"Coll"_s, u"MoienName"_s, u"MoienCode"_s, u"mvisible"_s},
         uR"(ON CONFLICT ("Moien") DO UPDATE SET "MoienName" = excluded."MoienName", "MoienCode" = excluded."MoienCode")"_s},
        {u"StName"_s, {u"StorageNo"_s, u"StName"_s}, {}},
        {u"Storage"_s,
         {u"ItemID"_s,  u"ItemName"_s,  u"Model"_s,        u"Unit1"_s,   u"Unit2"_s,       u"Div1"_s,
          u"Num"_s,     u"PNum"_s,      u"MidP"_s,         u"MinNum"_s,  u"MaxNum"_s,      u"StorageNo"_s,
          u"MidBuy"_s,  u"SelPrice"_s,  u"CollSelPrice"_s, u"MinColl"_s, u"MinSelPrice"_s, u"Kind"_s,
          u"MoienNo"_s, u"TafziliNo"_s, u"SVisible"_s},
         {}},
        {u"Customers"_s,
         {u"CID"_s, u"CName"_s, u"Gender"_s, u"Address"_s, u"TelNo"_s, u"MName"_s, u"ValidateNo"_s,
          u"MoienNo"_s, u"Mojudi"_s, u"Code"_s, u"CGID"_s, u"Cvisible"_s},
         {}},
        {u"Personel"_s,
         {u"PID"_s, u"First_Name"_s, u"LastName"_s, u"FName"_s, u"SHNO"_s, u"Gender"_s, u"Semat"_s,
          u"Subject"_s, u"Base"_s, u"adress"_s, u"MoienNo"_s, u"Date1"_s, u"PVisible"_s},
         {}},
        {u"Bank"_s,
         {u"BankNo"_s,     u"BankName"_s,    u"ShobehName"_s, u"ShobehNo"_s,    u"BankAddress"_s,
          u"AccNum"_s,     u"Moien"_s,       u"Length"_s,     u"width"_s,       u"Date1Top"_s,
          u"Date1Right"_s, u"Date2Top"_s,    u"Date2Right"_s, u"Price1Top"_s,   u"Price1Right"_s,
          u"Price2Top"_s,  u"Price2Right"_s, u"CName1Top"_s,  u"CName1Right"_s, u"BVisible"_s},
         {}},
        {u"CustGroup"_s, {u"CGID"_s, u"CGName"_s, u"Coll"_s, u"DarsadTakhfif"_s}, {}},
        {u"StGroups"_s, {u"TafziliNo"_s, u"GroupName"_s}, {}},
    };
    for (const Table &t : tables) {
        QStringList quoted, marks;
        for (const QString &c : t.columns) {
            quoted.append(u"\""_s + c + u"\""_s);
            marks.append(u":"_s + c);
        }
        // For StGroups this yields INSERT OR IGNORE INTO "StGroups" ("TafziliNo", "GroupName")
        // VALUES (:TafziliNo, :GroupName); an upsert table gets no OR clause and ends with its ON
        // CONFLICT text.
        const QString insert = uR"(INSERT %1 INTO "%2" (%3) VALUES (%4) %5)"_s.arg(
            t.onConflict.isEmpty() ? u"OR IGNORE"_s : QString(), t.name, quoted.join(u", "_s),
            marks.join(u", "_s), t.onConflict);
        copyRows(uR"(SELECT * FROM "%1")"_s.arg(t.name), insert);
    }
    // Barcodes have no key of their own: a pair already there is not added
    // again. The quantity per scan is not carried.
    copyRows(
        uR"(SELECT * FROM "BarCode")"_s,
        uR"(INSERT INTO "BarCode" ("BarCode", "ItemID", "BarDefault") SELECT :BarCode, :ItemID, :BarDefault
                 WHERE NOT EXISTS (SELECT 1 FROM "BarCode"
                                   WHERE "BarCode" IS :BarCode AND "ItemID" IS :ItemID))"_s);

    // AddMissing keeps the operators the next period already has.
    carryOperators(m_active, m_next, OperatorCarry::AddMissing);

    // Every item of the opening checklist counts as done.
    runSql(m_next, uR"(UPDATE "Init" SET "Completed" = 1)"_s);
    ensureOpeningVoucher();
}

// Example: stock 500 and balances 1200 and -300 give a total of 1400. The rows are 1200, -300, 500
// and -1400, and they sum to 0.
void YearEndTransfer::carryBalances(double stockValue)
{
    // Rounded before any delete, so an invalid stock value refuses with the next period untouched.
    const qint64 stock = wholeAmount(stockValue, QStringLiteral("The stock value"));
    const QString descr = openingDescription();
    // Before the deletes, so an ordinary voucher 1 refuses before its rows are removed.
    ensureOpeningVoucher();

    // What an earlier run left in the opening voucher goes first.
    runSql(m_next, uR"(DELETE FROM "AccDetail" WHERE "SanadNum" = ?)"_s, {kOpeningVoucher});
    runSql(m_next, uR"(DELETE FROM "StoDet" WHERE "SanadNum" = ?)"_s, {kOpeningVoucher});
    // All of StorageMojudi goes, since moveStockRows rebuilds it from every StoDet row.
    runSql(m_next, uR"(DELETE FROM "StorageMojudi")"_s);
    // Cheque 1 of each table stays, as in clearPeriodTransactions.
    runSql(m_next, uR"(DELETE FROM "CheckIn" WHERE "SanadNum" = ? AND "CheckID" > 1)"_s, {kOpeningVoucher});
    runSql(m_next, uR"(DELETE FROM "CheckOut" WHERE "SanadNum" = ? AND "CheckID" > 1)"_s, {kOpeningVoucher});

    // The balance of every ledger and detail account of the permanent groups
    // over all vouchers of the closing period.
    QSqlQuery balances = runSql(m_active, uR"(SELECT D."MoienNo", SUM(D."Cost"), D."TafziliNo"
        FROM "AccDetail" D JOIN "Moien" M ON D."MoienNo" = M."Moien" JOIN "Coll" C ON M."Coll" = C."Coll"
        WHERE C."Kind" = ? GROUP BY D."MoienNo", D."TafziliNo" ORDER BY D."MoienNo", D."TafziliNo")"_s,
                                {CollKind::Permanent});
    QSqlQuery row = prepareOrThrow(m_next, uR"(INSERT INTO "AccDetail"
        ("SanadNum", "RowNum", "MoienNo", "TafziliNo", "Cost", "Descr") VALUES (?, ?, ?, ?, ?, ?))"_s);
    int rowNum = 1;
    const auto addRow = [&](int moien, int tafzili, qint64 cost) {
        row.bindValue(0, kOpeningVoucher);
        row.bindValue(1, rowNum++);
        row.bindValue(2, moien);
        row.bindValue(3, tafzili);
        row.bindValue(4, cost);
        row.bindValue(5, descr);
        execOrThrow(row);
    };
    // Zero balances add nothing but are still summed; the balancing row of -total makes the
    // voucher sum to zero.
    qint64 total = stock;
    while (balances.next()) {
        const qint64 balance = balances.value(1).toLongLong();
        total += balance;
        if (balance != 0)
            addRow(balances.value(0).toInt(), balances.value(2).toInt(), balance);
    }
    if (balances.lastError().isValid())
        throwSqlError(balances);
    // The stock row and the balancing row are written also for 0.
    addRow(FixedMoien::Stock, 0, stock);
    addRow(FixedMoien::OpeningBalance, 0, -total);

    // The StoDet caption keeps the first 30 characters.
    moveStockRows(descr.left(30));
    moveOpenCheques();
}

// The rebuild reads StoDet rows of every voucher, so quantities already posted in the next period
// add to the carried ones.
void YearEndTransfer::moveStockRows(const QString &descr)
{
    QSqlQuery figures = runSql(
        m_active,
        uR"(SELECT "ItemID", "StorageNo", "Num" FROM "StorageMojudi" ORDER BY "ItemID", "StorageNo")"_s);
    QSqlQuery row = prepareOrThrow(m_next, uR"(INSERT INTO "StoDet"
        ("SanadNum", "RowNum", "ItemID", "StorageNo", "ItemNum", "Descr") VALUES (?, ?, ?, ?, ?, ?))"_s);
    int rowNum = 1;
    // Figures of 0 are carried too.
    while (figures.next()) {
        row.bindValue(0, kOpeningVoucher);
        row.bindValue(1, rowNum++);
        row.bindValue(2, figures.value(0));
        row.bindValue(3, figures.value(1));
        row.bindValue(4, stockQuantity(figures.value(2).toDouble()));
        row.bindValue(5, descr);
        execOrThrow(row);
    }
    if (figures.lastError().isValid())
        throwSqlError(figures);
    // Sums are rounded to three decimals, like the rows.
    runSql(m_next, uR"(INSERT INTO "StorageMojudi" ("ItemID", "StorageNo", "Num")
        SELECT "ItemID", "StorageNo", Round(SUM("ItemNum"), 3) FROM "StoDet" GROUP BY "ItemID", "StorageNo")"_s);
}

// CheckID is not in the insert, so each copy's number is left to the next period; copyRows logs
// and skips any row the next period rejects.
void YearEndTransfer::moveOpenCheques()
{
    // Cheques in hand or outstanding (0) and received ones deposited for
    // collection (-1), with the bank account that holds them.
    copyRows(uR"(SELECT * FROM "CheckOut" WHERE "State" = 0 OR "State" = -1 ORDER BY "CheckID")"_s,
             uR"(INSERT INTO "CheckOut" ("BankNo", "Cost", "PDate", "CheckNum", "PassDate", "Date1", "CMoien",
                 "CTafzili", "Descr", "State", "SanadNum", "PSanadNum")
                 VALUES (:BankNo, :Cost, :PDate, :CheckNum, :PassDate, :Date1, :CMoien, :CTafzili, :Descr,
                         :State, 1, :PSanadNum))"_s);
    copyRows(
        uR"(SELECT * FROM "CheckIn" WHERE "State" = 0 OR "State" = -1 ORDER BY "CheckID")"_s,
        uR"(INSERT INTO "CheckIn" ("CID", "BankName", "ShobehName", "CheckNum", "AccNum", "Cost", "PDate",
                 "PassDate", "Date1", "State", "Descr", "SelCID", "SelSanadNum", "SanadNum", "PSanadNum",
                 "BHesabNo")
                 VALUES (:CID, :BankName, :ShobehName, :CheckNum, :AccNum, :Cost, :PDate, :PassDate, :Date1,
                         :State, :Descr, :SelCID, :SelSanadNum, 1, :PSanadNum, :BHesabNo))"_s);
}

// Expects carryBalances to have written voucher 1, whose stock row and quantities this reads.
// MidBuy is then moved by 1 on some items so the stock valued at rounded MidBuy matches that row.
void YearEndTransfer::carryStockCosts()
{
    // Every item starts the next period at the closing period's mean cost.
    QSqlQuery items = runSql(m_active, uR"(SELECT "ItemID", "MidP" FROM "Storage" ORDER BY "ItemID")"_s);
    // An item absent from the next period matches no row and is passed over.
    QSqlQuery price =
        prepareOrThrow(m_next, uR"(UPDATE "Storage" SET "MidP" = ?, "MidBuy" = ? WHERE "ItemID" = ?)"_s);
    while (items.next()) {
        const QVariant mean = items.value(1);
        if (mean.isNull())
            refuse(QStringLiteral("Item %1 of %2 has no mean cost (MidP)")
                       .arg(items.value(0).toString(), m_active.path()));
        const double value = mean.toDouble();
        price.bindValue(0, value);
        price.bindValue(1, value);
        price.bindValue(2, items.value(0));
        execOrThrow(price);
    }
    if (items.lastError().isValid())
        throwSqlError(items);

    // The stock value carried into the opening voucher against the same
    // stock at the rounded new prices.
    const qint64 carried = wholeAmount(
        queryValue(
            m_next,
            uR"(SELECT COALESCE(SUM("Cost"), 0) FROM "AccDetail" WHERE "MoienNo" = ? AND "SanadNum" = ?)"_s,
            {FixedMoien::Stock, kOpeningVoucher})
            .toDouble(),
        QStringLiteral("The carried stock value"));
    // Opening quantity per item, summed over storages, from voucher 1 only.
    const QString opening = uR"(SELECT "ItemID", SUM("ItemNum") AS "N" FROM "StoDet" WHERE "SanadNum" = ?
                                GROUP BY "ItemID")"_s;
    // Each item contributes its rounded MidBuy times its quantity, cut to a whole number by Int.
    const qint64 valued =
        wholeAmount(queryValue(m_next, uR"(SELECT COALESCE(SUM(Int(Round(S."MidBuy") * M."N")), 0)
                       FROM "Storage" S JOIN (%1) M ON S."ItemID" = M."ItemID")"_s.arg(opening),
                               {kOpeningVoucher})
                        .toDouble(),
                    QStringLiteral("The stock value at the new prices"));
    // Example: carried 1000 and valued 993 give 7. With quantities 5, 3 and 2, the items of 5 and
    // 2 are picked, and raising their MidBuy by 1 adds 7.
    const qint64 difference = carried - valued;
    if (difference == 0)
        return;

    const qint64 target = difference < 0 ? -difference : difference;
    // Candidates hold a positive quantity no larger than the gap, largest first and by id within
    // ties, the order SpreadSearch needs.
    QSqlQuery view =
        runSql(m_next,
               uR"(SELECT M."ItemID", M."N" FROM "Storage" S JOIN (%1) M ON S."ItemID" = M."ItemID"
                                WHERE M."N" > 0 AND M."N" <= ? ORDER BY M."N" DESC, M."ItemID")"_s.arg(
                   opening),
               {kOpeningVoucher, target});
    QList<SpreadCandidate> candidates;
    while (view.next())
        candidates.append({view.value(0).toLongLong(), view.value(1).toDouble()});
    if (view.lastError().isValid())
        throwSqlError(view);
    // Releases the read before the updates run on the same connection.
    view.finish();
    QSqlQuery spread =
        prepareOrThrow(m_next, uR"(UPDATE "Storage" SET "MidBuy" = "MidBuy" + ? WHERE "ItemID" = ?)"_s);
    // When no set is found nothing changes and the gap remains.
    for (const qint64 item : findSpreadItems(candidates, difference)) {
        spread.bindValue(0, difference > 0 ? 1 : -1);
        spread.bindValue(1, item);
        execOrThrow(spread);
    }
}

} // namespace korvalis
