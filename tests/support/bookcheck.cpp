/*
 * Checks one period's books, held in an SQL database, against a fixed list of consistency rules,
 * and compares a closing period with the next one it was carried into. run() answers one rule by
 * SQL through rows() and lines() on m_db; broken() runs them all in enum order, and broken(name)
 * runs one by its name. The cross-period check opens each period file through rowsIn(), maps
 * closing masters onto the next period's numbers by its YearEndCarried notes, and compares
 * balances, stock and cheques against a snapshot taken by chequesAsCarried(). tableDigests() and
 * digest() fingerprint every table so that two states of the books can be compared.
 */
#include "tests/support/bookcheck.h"

#include "tests/support/serverfixture.h"

#include <QCryptographicHash>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>
#include <stdexcept>

namespace korvalis::test {

namespace {

// The ledger accounts whose detail accounts are the item groups
// (StGroups.TafziliNo): the goods rows of sales, purchases, returns,
// conversions and the item groups' own accounts.
const char *const kItemGroupLedgers = "(1502, 1601, 1603, 5101, 5201, 5301, 5302, 5401)";

// A received or issued cheque of number 1 is the placeholder every period
// keeps; it carries no day.
enum Rule
{
    // The order here must match kRuleNames: run() and ruleNames() turn a rule's number into its
    // name by indexing that array, and broken(name) turns a name back into this number by its
    // position.
    VoucherBalance,
    TrialBalance,
    VoucherRowWithoutVoucher,
    LedgerInChart,
    DetailInChart,
    ChartGroups,
    PartiesAndBanksInChart,
    ItemGroups,
    RowsOnItems,
    RowsOnStorages,
    StockEqualsMovements,
    InvoiceRows,
    InvoiceHeaders,
    InvoiceSettlement,
    InvoiceCheques,
    ReturnHeaders,
    Instalments,
    LoansAndGuarantees,
    MoneyTransfers,
    Cheques,
    Counts,
    DocumentDays,
    VouchersInTheirPeriod,
    // RuleCount is no rule: it sizes kRuleNames and bounds the loop in broken(), so a new rule
    // goes above it, with its name added to kRuleNames at the same position.
    RuleCount
};

// One name per Rule, in the same order; each name is also the key broken(name) looks up and the
// rule label of a Broken entry.
const char *const kRuleNames[RuleCount] = {
    "voucher sums to 0",
    "trial balance nets to 0",
    "voucher row without its voucher",
    "voucher row's ledger account in the chart",
    "voucher row's detail account in the chart",
    "ledger and detail accounts under an existing group and ledger",
    "parties and banks on ledger accounts and groups in the books",
    "items in an existing item group",
    "rows name items in the books",
    "rows name storages in the books",
    "stock per storage equals its movements",
    "invoice rows: quantity above 0, price not below 0",
    "invoice header equals its rows",
    "cash + cheques + credit equals the final amount",
    "cheque part equals the cheques registered with it",
    "return header equals its rows and its settlement",
    "instalments above 0, on real days, collected within",
    "loans and guarantees on real days, above 0",
    "money transfers above 0 on real days",
    "cheques due on real days",
    "counted quantities not below 0",
    "dated documents on real days",
    "vouchers dated inside their period",
};

// The rules between a closing period and its next one.
enum AcrossRule
{
    // These index kAcrossRuleNames and the per-rule found lists of brokenAcross(); their order is
    // also the order of the returned entries.
    CarriedBalances,
    NoLanding,
    ChequeMovesOnce,
    AcrossRuleCount
};

// Names of the AcrossRule values, by position; brokenAcross() uses them as the rule of each Broken
// it returns.
const char *const kAcrossRuleNames[AcrossRuleCount] = {
    "each carried balance and stock is the closing one",
    "no master's balance or stock lands on another master",
    "a carried cheque moves in one period only",
};

// The ledger accounts whose opening rows are the stock and the balancing
// row of the opening voucher.
constexpr qint64 kOpeningStockLedger = 1501;
constexpr qint64 kOpeningBalanceLedger = 1702;

// Decides whether month 12 of `year` has 30 days rather than 29. Year 1 gives (25 + 11) % 33 = 3,
// below 8, so it is long; year 2 gives 61 % 33 = 28, so it is short. The qint64 keeps 25 × year
// from overflowing an int.
bool leapYear(int year)
{
    return ((25 * qint64(year) + 11) % 33) < 8;
}

// Sum over the rows of quantity x price, each product rounded to a whole
// unit with halves to even.
qint64 rowsTotal(const QList<QVariantList> &rows, int qtyColumn, int priceColumn)
{
    // Each row's product is rounded before it is added, so the total is a sum of whole units. Rows
    // of 2 × 150 and 1 × 99.5 give 300 + 100 = 400, because 99.5 goes to the even 100 under the
    // default rounding mode.
    qint64 total = 0;
    for (const QVariantList &r : rows)
        total += qint64(std::nearbyint(r.at(qtyColumn).toDouble() * r.at(priceColumn).toDouble()));
    return total;
}

// Renders one result row as comma-separated text, writing a null as the word NULL so that it stays
// apart from an empty string: a row of 3, null and 'x' becomes '3, NULL, x'. brokenAcross()
// compares these strings, so this format is part of the cheque snapshot.
QString joined(const QVariantList &row)
{
    QStringList parts;
    for (const QVariant &v : row)
        parts.append(v.isNull() ? QStringLiteral("NULL") : v.toString());
    return parts.join(u", ");
}

} // namespace

// Builds an SQL condition, not a result: it is true when detail `tafzili` of ledger `moien` is
// allowed. It holds when the detail is 0, when Tafzili has that ledger and detail pair, or when
// the ledger is in kItemGroupLedgers and the detail is an item group's TafziliNo. Both arguments
// are pasted in as SQL text, so callers pass column expressions such as D.MoienNo. run() wraps the
// result in NOT (...) to list the rows that fail it.
QString BookCheck::detailInChart(const QString &moien, const QString &tafzili)
{
    return QStringLiteral("%2 = 0 OR EXISTS (SELECT 1 FROM Tafzili T WHERE T.MoienNo = %1 AND T.TafziliNo "
                          "= %2) OR (%1 IN %3 AND %2 IN (SELECT TafziliNo FROM StGroups))")
        .arg(moien, tafzili, QLatin1String(kItemGroupLedgers));
}

// Latin-1 copies of kRuleNames in Rule order; broken(name) looks a name up here and uses its
// position as the rule number.
QStringList BookCheck::ruleNames()
{
    QStringList names;
    for (const char *n : kRuleNames)
        names.append(QString::fromLatin1(n));
    return names;
}

// Takes a day written as the digits of year, month and day in one number, e.g. 20000615 is year
// 2000, month 6, day 15. 0 and negative numbers are no day at all, so callers that allow an empty
// date test for 0 before calling.
bool BookCheck::isRealDay(qint64 date)
{
    if (date <= 0)
        return false;
    const int year = int(date / 10000);
    const int month = int(date / 100 % 100);
    const int day = int(date % 100);
    if (year < 1 || month < 1 || month > 12 || day < 1)
        return false;
    // Months 1 to 6 have 31 days and 7 to 11 have 30. Month 12 has 30 only when leapYear() says
    // so, else 29. For 20001231: 25 × 2000 + 11 = 50011 and 50011 % 33 = 16, which is not below 8,
    // so month 12 has 29 days and day 31 is rejected. A month of 13 or a day of 0, as in 20000700,
    // is rejected above.
    const int length = month <= 6 ? 31 : month <= 11 ? 30 : leapYear(year) ? 30 : 29;
    return day <= length;
}

// Returns all rows of `sql` on the connection this check was made with, through queryRows(). run()
// and tableDigests() read the books only through m_db.
QList<QVariantList> BookCheck::rows(const QString &sql)
{
    return queryRows(m_db, sql);
}

// Returns at most `limit` rows of `sql`, each as joined() text. The test comes before the append,
// so a limit of 3 yields three lines. A negative limit never equals the list's size, so then every
// row is kept. rows() fetches the whole result before it is cut.
QStringList BookCheck::lines(const QString &sql, int limit)
{
    QStringList result;
    for (const QVariantList &r : rows(sql)) {
        if (result.size() == limit)
            break;
        result.append(joined(r));
    }
    return result;
}

// Runs every rule on the period file at `path` and gives each broken one as 'rule: detail'. A file
// that will not open ends the process through qFatal with the open error, so a returned list
// always comes from an opened file.
QStringList BookCheck::brokenIn(const QString &path)
{
    PeriodDb db;
    QString error;
    if (!db.open(path, &error))
        qFatal("open: %s", qPrintable(error));
    QStringList found;
    // The BookCheck is a temporary on db's connection; db outlives it because it is declared in
    // this scope.
    for (const Broken &b : BookCheck(db.database()).broken())
        found.append(b.rule + QStringLiteral(": ") + b.detail);
    return found;
}

namespace {

// Every row of a statement on period file `path`, on a connection of its own.
QList<QVariantList> rowsIn(const QString &path, const QString &sql)
{
    PeriodDb db;
    QString error;
    // A file that will not open aborts through qFatal instead of returning no rows, so a missing
    // file is not mistaken for an empty one.
    if (!db.open(path, &error))
        qFatal("open: %s", qPrintable(error));
    return queryRows(db.database(), sql);
}

// A carried cheque's key in both periods: its table, number, amount and due.
const QString kChequeKey = QStringLiteral("T || '|' || CheckNum || '|' || Cost || '|' || PassDate");

// Builds a statement over both cheque tables, received as CheckIn and issued as CheckOut, giving
// for each cheque its kChequeKey and then State, PSanadNum and Date1. `where` is appended after
// 'CheckID > 1', so it must start with AND or be empty. It may test SanadNum, which the inner
// select carries. Callers read column 0 as the key and r.mid(1) as the cheque's state, voucher and
// day.
QString chequeRows(const QString &where)
{
    // The key joins table, number, amount and due day with '|'. A received cheque numbered 12 of
    // 5000 due 20000105 gives text like CheckIn|12|5000|20000105. CheckID is not in the key, so a
    // cheque matches across periods whatever its CheckID is in each.
    return QStringLiteral(
               "SELECT %1, State, PSanadNum, Date1 FROM (SELECT 'CheckIn' AS T, CheckID, CheckNum, "
               "Cost, PassDate, State, PSanadNum, Date1, SanadNum FROM CheckIn UNION ALL SELECT "
               "'CheckOut', CheckID, CheckNum, Cost, PassDate, State, PSanadNum, Date1, SanadNum "
               "FROM CheckOut) WHERE CheckID > 1 %2")
        .arg(kChequeKey, where);
}

} // namespace

// Latin-1 copies of kAcrossRuleNames in AcrossRule order.
QStringList BookCheck::acrossRuleNames()
{
    QStringList names;
    for (const char *n : kAcrossRuleNames)
        names.append(QString::fromLatin1(n));
    return names;
}

// Builds an id-to-name map of one master table in the period file at `path`: items from Storage,
// ledger accounts from Moien, and storages from StName for any other `which`. An item's name is
// ItemName, a space and its Model; an empty Model leaves a trailing space. A repeated id keeps the
// row read last.
QHash<qint64, QString> BookCheck::masters(const QString &path, Masters which)
{
    QHash<qint64, QString> result;
    for (const QVariantList &r : rowsIn(
             path, which == Masters::Items
                       ? QStringLiteral("SELECT ItemID, ItemName || ' ' || COALESCE(Model, '') FROM Storage")
                   : which == Masters::Ledgers ? QStringLiteral("SELECT Moien, MoienName FROM Moien")
                                               : QStringLiteral("SELECT StorageNo, StName FROM StName")))
        result.insert(r.at(0).toLongLong(), r.at(1).toString());
    return result;
}

// Snapshots what the closing period says now of every cheque the next period holds on its voucher
// 1. Each entry is the joined 'State, PSanadNum, Date1' text, keyed by kChequeKey. brokenAcross()
// later reads this as pair.carriedCheques and compares it, in the same format, with the closing
// period's rows at that time. A cheque is therefore reported only if the closing period changed it
// after the snapshot.
QHash<QString, QString> BookCheck::chequesAsCarried(const PeriodPair &pair)
{
    QSet<QString> carried;
    // This pass collects keys only: which cheques were carried. A closing cheque whose key is not
    // among them is left out of the result.
    for (const QVariantList &r : rowsIn(pair.next, chequeRows(QStringLiteral("AND SanadNum = 1"))))
        carried.insert(r.at(0).toString());
    QHash<QString, QString> result;
    for (const QVariantList &r : rowsIn(pair.old, chequeRows(QString()))) {
        if (carried.contains(r.at(0).toString()))
            result.insert(r.at(0).toString(), joined(r.mid(1)));
    }
    return result;
}

// Compares closing period `pair.old` with `pair.next` and gives at most one Broken per AcrossRule,
// each with up to five lines. With justCarried, balances, stock and master names are compared as
// well; the cheque rule runs either way. Every query opens its file anew through rowsIn(). pair
// supplies the masters the next period made itself (nextLedgers, nextItems, nextStorages) and the
// cheque snapshot from chequesAsCarried().
QList<BookCheck::Broken> BookCheck::brokenAcross(const PeriodPair &pair, bool justCarried)
{
    // One list per AcrossRule. add() keeps the first five lines of each and drops the rest, so the
    // order of the checks below decides which examples are shown.
    QStringList found[AcrossRuleCount];
    const auto add = [&](AcrossRule rule, const QString &line) {
        if (found[rule].size() < 5)
            found[rule].append(line);
    };
    if (justCarried) {
        // The *Now maps hold the next period as it stands. pair.nextLedgers and pair.nextItems
        // hold only the masters the next period made itself, and counterpart() tells them apart by
        // address.
        const QHash<qint64, QString> oldLedgers = masters(pair.old, Masters::Ledgers);
        const QHash<qint64, QString> nextLedgersNow = masters(pair.next, Masters::Ledgers);
        const QHash<qint64, QString> oldItems = masters(pair.old, Masters::Items);
        const QHash<qint64, QString> nextItemsNow = masters(pair.next, Masters::Items);
        // Where each master of the closing period went: the number the next
        // period's notes of the carry-over give it (a master carried under a
        // free number, its own taken there), else its own. The notes are
        // judged here, not trusted: the master they name carries the closing
        // one's name (ledger accounts and items keep the name they were made
        // with; the carry-over writes the closing period's), is none the
        // next period made itself, and takes no other closing master.
        const auto notes = [&](const QString &table) {
            // FromID is the closing master's number and ID its number in the next period. With
            // ORDER BY ID, a FromID noted twice keeps its highest ID, because later inserts
            // replace earlier ones.
            QHash<qint64, qint64> to;
            for (const QVariantList &r :
                 rowsIn(pair.next, QStringLiteral("SELECT FromID, ID FROM YearEndCarried WHERE What = "
                                                  "'Master:%1' ORDER BY ID")
                                       .arg(table)))
                to.insert(r.at(0).toLongLong(), r.at(1).toLongLong());
            return to;
        };
        // There is one map per master table, because a number in one table says nothing of the
        // same number in another.
        const QHash<qint64, qint64> ledgerNotes = notes(QStringLiteral("Moien")),
                                    itemNotes = notes(QStringLiteral("Storage")),
                                    storageNotes = notes(QStringLiteral("StName"));
        // A storage under the number the notes give it, none the next
        // period made itself, none taking two of the closing period's.
        QHash<qint64, qint64> storageFrom;
        // Maps a closing storage to its next-period number and reports two kinds of landing: onto
        // a storage the next period made itself, or onto a target that another closing storage
        // already took. It is called once per stock row, so the same store comes many times.
        // storageFrom.value(to, store) then returns store itself, and only a different closing
        // storage is reported.
        const auto storageTo = [&](qint64 store) {
            // With no note, a storage keeps its own number: 7 stays 7. With a note from 7 to 12,
            // it becomes 12.
            const qint64 to = storageNotes.value(store, store);
            if (pair.nextStorages.contains(to))
                add(NoLanding, QStringLiteral("the closing period's storage %1 is carried as the next "
                                              "period's own %2 «%3»")
                                   .arg(store)
                                   .arg(to)
                                   .arg(pair.nextStorages.value(to)));
            if (storageFrom.value(to, store) != store)
                add(NoLanding,
                    QStringLiteral("the closing period's storages %1 and %2 are both carried as %3")
                        .arg(storageFrom.value(to))
                        .arg(store)
                        .arg(to));
            storageFrom.insert(to, store);
            return to;
        };
        QHash<std::pair<qint64, qint64>, qint64> detailNotes;
        // substr(What, 16) skips the 15 characters of 'Master:Tafzili/' and leaves the ledger
        // number the note is filed under. The key is that ledger and the closing detail number.
        // Lookups use the mapped ledger, so a note matches only when its ledger is the next
        // period's number.
        for (const QVariantList &r :
             rowsIn(pair.next, QStringLiteral("SELECT substr(What, 16), FromID, ID FROM YearEndCarried WHERE "
                                              "What LIKE 'Master:Tafzili/%'")))
            detailNotes.insert({r.at(0).toLongLong(), r.at(1).toLongLong()}, r.at(2).toLongLong());
        // Records which closing master already took each next-period number. The bool keeps items
        // and ledger accounts apart, so item 5 and ledger 5 do not clash.
        QHash<std::pair<bool, qint64>, qint64> takenBy;
        // Returns the next-period number of closing master `id`, or 0 when it would land on a
        // master the next period made itself. A note is followed only if its target exists in
        // nextNames; otherwise the id is kept. A target absent from the next period is returned
        // without further checks. A present target must carry the closing name and be taken by no
        // other id; each failure is added as NoLanding, but the number is still returned.
        const auto counterpart = [&](qint64 id, const QHash<qint64, QString> &oldNames,
                                     const QHash<qint64, QString> &nextNames,
                                     const QHash<qint64, QString> &made) -> qint64 {
            // Items and ledgers are told apart by the address of `made`, so callers must pass
            // pair.nextItems itself, not a copy, for items.
            const bool items = &made == &pair.nextItems;
            const QHash<qint64, qint64> &noted = items ? itemNotes : ledgerNotes;
            // Example: ledger 40 noted as 55 gives 55 if the next period has 55 now, and 40
            // otherwise.
            const qint64 to =
                noted.contains(id) && nextNames.contains(noted.value(id)) ? noted.value(id) : id;
            if (made.contains(to))
                return 0;
            if (!nextNames.contains(to))
                return to;
            const QString what = items ? QStringLiteral("item") : QStringLiteral("ledger");
            // Names must match exactly; for items this includes the space and Model that masters()
            // adds.
            if (nextNames.value(to) != oldNames.value(id))
                add(NoLanding, QStringLiteral("the closing period's %1 %2 «%3» is carried as %4 «%5»")
                                   .arg(what)
                                   .arg(id)
                                   .arg(oldNames.value(id))
                                   .arg(to)
                                   .arg(nextNames.value(to)));
            // The first closing master to claim `to` is remembered. A second one is reported and
            // then becomes the remembered one.
            const qint64 other = takenBy.value({items, to}, id);
            if (other != id)
                add(NoLanding, QStringLiteral("the closing period's %1 %2 and %3 are both carried as %4")
                                   .arg(what)
                                   .arg(other)
                                   .arg(id)
                                   .arg(to));
            takenBy.insert({items, to}, id);
            return to;
        };
        // Balances: every account of the permanent groups, by ledger and
        // detail (the stock and the balancing ledger stand apart: the stock
        // is carried as items, the balancing row nets the voucher).
        QHash<std::pair<qint64, qint64>, qint64> opening;
        // Sums the next period's opening voucher 1 per ledger and detail. The stock and balancing
        // ledgers are left out here and from the closing sums, so neither side is compared on
        // them.
        for (const QVariantList &r :
             rowsIn(pair.next, QStringLiteral("SELECT MoienNo, TafziliNo, SUM(Cost) FROM AccDetail WHERE "
                                              "SanadNum = 1 AND MoienNo NOT IN (%1, %2) GROUP BY 1, 2")
                                   .arg(kOpeningStockLedger)
                                   .arg(kOpeningBalanceLedger)))
            opening.insert({r.at(0).toLongLong(), r.at(1).toLongLong()}, r.at(2).toLongLong());
        QSet<std::pair<qint64, qint64>> matched;
        // Sums the closing balances of ledgers whose Coll has Kind 0, per ledger and detail,
        // across every voucher. Zero sums are dropped, so a ledger that nets to nothing needs no
        // opening row.
        for (const QVariantList &r :
             rowsIn(pair.old,
                    QStringLiteral(
                        "SELECT D.MoienNo, D.TafziliNo, SUM(D.Cost) FROM AccDetail D JOIN "
                        "Moien M ON M.Moien = D.MoienNo JOIN Coll C ON C.Coll = M.Coll WHERE "
                        "C.Kind = 0 AND D.MoienNo NOT IN (%1, %2) GROUP BY 1, 2 HAVING SUM(D.Cost) <> 0")
                        .arg(kOpeningStockLedger)
                        .arg(kOpeningBalanceLedger))) {
            const qint64 moien = r.at(0).toLongLong(), tafzili = r.at(1).toLongLong(),
                         balance = r.at(2).toLongLong();
            const qint64 to = counterpart(moien, oldLedgers, nextLedgersNow, pair.nextLedgers);
            // A balance that lands on the next period's own ledger is not compared further. Any
            // opening rows on that ledger are then reported by the loop after this one.
            if (to == 0) {
                add(NoLanding,
                    QStringLiteral("the balance %1 of %2/%3 «%4» is carried onto no account of its own "
                                   "(the next period made %2 «%5» itself)")
                        .arg(balance)
                        .arg(moien)
                        .arg(tafzili)
                        .arg(oldLedgers.value(moien), pair.nextLedgers.value(moien)));
                continue;
            }
            // A detail account under the number the notes give it (one the
            // next period made itself took its own), none taken twice.
            const qint64 detail = tafzili != 0 ? detailNotes.value({to, tafzili}, tafzili) : 0;
            // A tafzili of 0 stays 0; any other detail follows the note under the mapped ledger or
            // keeps its number. When two closing pairs reach the same target, the second is
            // reported and still compared.
            if (matched.contains({to, detail}))
                add(NoLanding,
                    QStringLiteral("two closing balances are carried onto %1/%2").arg(to).arg(detail));
            matched.insert({to, detail});
            // A pair missing from the opening reads as 0. For example, closing 300 on 2101/5 with
            // no opening row is reported as opening with 0.
            if (opening.value({to, detail}) != balance)
                add(CarriedBalances, QStringLiteral("%1/%2 closes at %3, opens at %4/%5 with %6")
                                         .arg(moien)
                                         .arg(tafzili)
                                         .arg(balance)
                                         .arg(to)
                                         .arg(detail)
                                         .arg(opening.value({to, detail})));
        }
        // Reports opening amounts that no closing balance accounted for. Zero amounts and targets
        // already matched are skipped. The rest is blamed on the next period's own ledger if it
        // made that ledger, and on the carry-over otherwise.
        for (auto it = opening.constBegin(); it != opening.constEnd(); ++it) {
            if (it.value() == 0 || matched.contains(it.key()))
                continue;
            if (pair.nextLedgers.contains(it.key().first))
                add(NoLanding,
                    QStringLiteral("the next period's own %1/%2 «%3» opens with %4 of the closing one")
                        .arg(it.key().first)
                        .arg(it.key().second)
                        .arg(pair.nextLedgers.value(it.key().first))
                        .arg(it.value()));
            else
                add(CarriedBalances, QStringLiteral("%1/%2 opens with %3, no closing balance of it")
                                         .arg(it.key().first)
                                         .arg(it.key().second)
                                         .arg(it.value()));
        }
        // Stock: every figure of the closing period, by item and storage.
        QHash<std::pair<qint64, qint64>, double> stock;
        // The next period's opening stock is its voucher-1 movements in StoDet, summed per item
        // and storage, in the next period's numbers.
        for (const QVariantList &r :
             rowsIn(pair.next,
                    QStringLiteral("SELECT ItemID, StorageNo, SUM(ItemNum) FROM StoDet WHERE SanadNum "
                                   "= 1 GROUP BY 1, 2")))
            stock.insert({r.at(0).toLongLong(), r.at(1).toLongLong()}, r.at(2).toDouble());
        QSet<std::pair<qint64, qint64>> stocked;
        // Reads closing stock per item and storage. Figures below 0.0005 in size count as none,
        // the same cutoff the reverse loop uses.
        for (const QVariantList &r : rowsIn(
                 pair.old, QStringLiteral("SELECT ItemID, StorageNo, Num FROM StorageMojudi WHERE ABS(Num) "
                                          ">= 0.0005"))) {
            // The storage is mapped before the item, so a storage that lands wrongly is reported
            // even when the item's stock is then skipped.
            const qint64 item = r.at(0).toLongLong(), store = storageTo(r.at(1).toLongLong());
            // Rounds to thousandths, as stock is kept: 2.0004 becomes 2.000.
            const double num = std::round(r.at(2).toDouble() * 1000) / 1000;
            const qint64 to = counterpart(item, oldItems, nextItemsNow, pair.nextItems);
            if (to == 0) {
                add(NoLanding,
                    QStringLiteral("the stock %1 of item %2 «%3» in storage %4 is carried onto no item "
                                   "of its own (the next period made %2 «%5» itself)")
                        .arg(num)
                        .arg(item)
                        .arg(oldItems.value(item))
                        .arg(store)
                        .arg(pair.nextItems.value(item)));
                continue;
            }
            stocked.insert({to, store});
            // The 0.0006 margin allows for rounding on each side: closing 2.000 against opening
            // 1.9995 passes, but against 1.999 it does not.
            if (std::fabs(stock.value({to, store}) - num) > 0.0006)
                add(CarriedBalances, QStringLiteral("item %1 in storage %2 closes at %3, opens as %4 with %5")
                                         .arg(item)
                                         .arg(store)
                                         .arg(num)
                                         .arg(to)
                                         .arg(stock.value({to, store})));
        }
        // Reports opening stock with no closing counterpart, skipping figures below 0.0005 in
        // size. It is blamed on the next period's own item if it made that item, and on the
        // carry-over otherwise.
        for (auto it = stock.constBegin(); it != stock.constEnd(); ++it) {
            if (std::fabs(it.value()) < 0.0005 || stocked.contains(it.key()))
                continue;
            if (pair.nextItems.contains(it.key().first))
                add(NoLanding,
                    QStringLiteral("the next period's own item %1 «%2» opens with %3 in storage %4")
                        .arg(it.key().first)
                        .arg(pair.nextItems.value(it.key().first))
                        .arg(it.value())
                        .arg(it.key().second));
            else
                add(CarriedBalances,
                    QStringLiteral("item %1 opens with %2 in storage %3, no closing stock of it")
                        .arg(it.key().first)
                        .arg(it.value())
                        .arg(it.key().second));
        }
        // The carry-over names none of the next period's own masters after
        // another.
        for (const auto &[made, now] :
             {std::pair{&pair.nextLedgers, &nextLedgersNow}, std::pair{&pair.nextItems, &nextItemsNow}}) {
            // A master the next period made itself that exists now under a different name is
            // reported; one that no longer exists is not.
            for (auto it = made->constBegin(); it != made->constEnd(); ++it) {
                if (now->contains(it.key()) && now->value(it.key()) != it.value())
                    add(NoLanding,
                        QStringLiteral("the next period's own %1 %2 «%3» is renamed «%4»")
                            .arg(made == &pair.nextItems ? QStringLiteral("item") : QStringLiteral("ledger"))
                            .arg(it.key())
                            .arg(it.value(), now->value(it.key())));
            }
        }
    }
    // A carried cheque moved in the next period (a voucher of its own, or a
    // state other than in hand or in collection) has not moved in the
    // closing one since it was carried, nor the other way round.
    QHash<QString, QString> oldNow;
    // Reads the closing period's cheques as they are now, in the same key and 'State, PSanadNum,
    // Date1' form that chequesAsCarried() stored.
    for (const QVariantList &r : rowsIn(pair.old, chequeRows(QString())))
        oldNow.insert(r.at(0).toString(), joined(r.mid(1)));
    for (const QVariantList &r : rowsIn(pair.next, chequeRows(QStringLiteral("AND SanadNum = 1")))) {
        const QString key = r.at(0).toString();
        const qint64 state = r.at(1).toLongLong(), voucher = r.at(2).toLongLong();
        // A carried cheque counts as moved in the next period when it has a voucher other than 1
        // or a state other than 0 and -1; only those cheques are compared.
        const bool movedInNext = voucher != 1 || (state != 0 && state != -1);
        // A carried cheque missing from the snapshot is not checked, so this rule needs
        // chequesAsCarried() taken for this pair.
        if (!movedInNext || !pair.carriedCheques.contains(key))
            continue;
        const QString was = pair.carriedCheques.value(key);
        // A cheque the closing period no longer holds reads as 'gone'. A joined row always
        // contains ', ', so 'gone' never equals one, and the cheque is reported.
        const QString now = oldNow.value(key, QStringLiteral("gone"));
        if (now != was)
            add(ChequeMovesOnce,
                QStringLiteral("cheque %1 moved in the next period (state %2, voucher %3) and in the "
                               "closing one since it was carried (state, voucher, day %4, now %5)")
                    .arg(key)
                    .arg(state)
                    .arg(voucher)
                    .arg(was, now));
    }
    // Only rules with lines are returned, in AcrossRule order, each with its lines joined by '; '.
    QList<Broken> result;
    for (int rule = 0; rule < AcrossRuleCount; ++rule) {
        if (!found[rule].isEmpty())
            result.append({QString::fromLatin1(kAcrossRuleNames[rule]), found[rule].join(u"; ")});
    }
    return result;
}

// Runs every rule in Rule order. Each broken rule contributes one entry, so an empty list means
// all rules hold.
QList<BookCheck::Broken> BookCheck::broken()
{
    QList<Broken> all;
    for (int rule = 0; rule < RuleCount; ++rule)
        all += run(rule);
    return all;
}

// Runs the rule whose name matches exactly. An unknown name gives an empty list, which cannot be
// told apart from a rule that holds.
QList<BookCheck::Broken> BookCheck::broken(const QString &rule)
{
    const int i = int(ruleNames().indexOf(rule));
    return i < 0 ? QList<Broken>() : run(i);
}

// Runs rule number `rule`, which must lie in 0 to RuleCount - 1 because it indexes kRuleNames.
// Lines from every statement of a rule are pooled, and only the first five go into the single
// Broken returned. A rule that finds nothing returns an empty list.
QList<BookCheck::Broken> BookCheck::run(int rule)
{
    const QString name = QString::fromLatin1(kRuleNames[rule]);
    // Holds 'label: row' lines. Several cases also stop appending at five themselves; the final
    // cut applies either way.
    QStringList found;
    // Each rule lists what breaks it, one line each.
    const auto sql = [&](const QString &statement, const QString &label) {
        for (const QString &line : lines(statement))
            found.append(label + QStringLiteral(": ") + line);
    };
    switch (rule) {
    case VoucherBalance:
        // Every voucher's rows must net to 0. Each voucher listed here shows its number and the
        // amount it is off by.
        sql(QStringLiteral(
                "SELECT SanadNum, SUM(Cost) FROM AccDetail GROUP BY SanadNum HAVING SUM(Cost) <> 0 "
                "ORDER BY SanadNum"),
            QStringLiteral("voucher, sum"));
        break;
    case TrialBalance:
        // HAVING without GROUP BY treats the table as one group, so there is one row only when the
        // total is nonzero. An empty AccDetail gives a NULL sum, which fails the HAVING test, so
        // the rule passes.
        sql(QStringLiteral("SELECT SUM(Cost) FROM AccDetail HAVING SUM(Cost) <> 0"), QStringLiteral("sum"));
        break;
    case VoucherRowWithoutVoucher:
        // Only positive voucher numbers must have an Account row; rows under 0 or a negative
        // number are not checked here.
        sql(QStringLiteral("SELECT SanadNum, RowNum, MoienNo, Cost FROM AccDetail WHERE SanadNum > 0 AND "
                           "SanadNum NOT IN (SELECT SanadNum FROM Account) ORDER BY SanadNum, RowNum"),
            QStringLiteral("voucher, row, ledger, amount"));
        break;
    case LedgerInChart:
        sql(QStringLiteral("SELECT SanadNum, RowNum, MoienNo, Cost FROM AccDetail WHERE MoienNo NOT IN "
                           "(SELECT Moien FROM Moien) ORDER BY SanadNum, RowNum"),
            QStringLiteral("voucher, row, ledger, amount"));
        break;
    case DetailInChart:
        // Applies the detailInChart() condition, negated, to the aliased columns.
        sql(QStringLiteral("SELECT D.SanadNum, D.RowNum, D.MoienNo, D.TafziliNo, D.Cost FROM AccDetail D "
                           "WHERE NOT (%1) ORDER BY D.SanadNum, D.RowNum")
                .arg(detailInChart(QStringLiteral("D.MoienNo"), QStringLiteral("D.TafziliNo"))),
            QStringLiteral("voucher, row, ledger, detail, amount"));
        break;
    case ChartGroups:
        // Two statements feed one rule; their lines are pooled and cut to five together.
        sql(QStringLiteral("SELECT Moien, Coll FROM Moien WHERE Coll NOT IN (SELECT Coll FROM Coll) "
                           "ORDER BY Moien"),
            QStringLiteral("ledger under a missing group"));
        sql(QStringLiteral("SELECT MoienNo, TafziliNo FROM Tafzili WHERE MoienNo NOT IN (SELECT Moien FROM "
                           "Moien) ORDER BY MoienNo, TafziliNo"),
            QStringLiteral("detail account under a missing ledger"));
        break;
    case PartiesAndBanksInChart:
        sql(QStringLiteral(
                "SELECT CID, MoienNo FROM Customers WHERE MoienNo NOT IN (SELECT Moien FROM Moien) "
                "ORDER BY CID"),
            QStringLiteral("party on a missing ledger"));
        sql(QStringLiteral("SELECT CID, CGID FROM Customers WHERE CGID NOT IN (SELECT CGID FROM CustGroup) "
                           "ORDER BY CID"),
            QStringLiteral("party in a missing group"));
        sql(QStringLiteral("SELECT CGID, Coll FROM CustGroup WHERE Coll NOT IN (SELECT Coll FROM Coll) "
                           "ORDER BY CGID"),
            QStringLiteral("party group on a missing account group"));
        sql(QStringLiteral("SELECT BankNo, Moien FROM Bank WHERE Moien NOT IN (SELECT Moien FROM Moien) "
                           "ORDER BY BankNo"),
            QStringLiteral("bank account on a missing ledger"));
        break;
    case ItemGroups:
        // Every item's TafziliNo must be the TafziliNo of an item group in StGroups.
        sql(QStringLiteral("SELECT ItemID, TafziliNo FROM Storage WHERE TafziliNo NOT IN (SELECT TafziliNo "
                           "FROM StGroups) ORDER BY ItemID"),
            QStringLiteral("item, group"));
        break;
    case RowsOnItems:
    case RowsOnStorages: {
        // The two rules share one table list and differ only in the column checked and the master
        // it must be found in.
        const QString column = rule == RowsOnItems ? QStringLiteral("ItemID") : QStringLiteral("StorageNo");
        const QString master = rule == RowsOnItems ? QStringLiteral("SELECT ItemID FROM Storage")
                                                   : QStringLiteral("SELECT StorageNo FROM StName");
        // Pairs each table with the columns that identify its row in the report; for StorageMojudi
        // these include the quantity.
        const QList<std::pair<QString, QString>> tables{
            {QStringLiteral("SelDet"), QStringLiteral("FactNum, RowNum")},
            {QStringLiteral("BuyDet"), QStringLiteral("FactNum, RowNum")},
            {QStringLiteral("SelRejDet"), QStringLiteral("FactNum, RowNum")},
            {QStringLiteral("StoDet"), QStringLiteral("SanadNum, RowNum")},
            {QStringLiteral("StorageMojudi"), QStringLiteral("ItemID, StorageNo, Num")},
            {QStringLiteral("STGardani"), QStringLiteral("STGID, RowNum")},
            {QStringLiteral("ConvertItem"), QStringLiteral("SanadNum")}};
        // Each table becomes one statement. For SelDet on items it is: SELECT FactNum, RowNum,
        // ItemID FROM SelDet WHERE ItemID NOT IN (SELECT ItemID FROM Storage) ORDER BY FactNum,
        // RowNum. ConvertItem also gets AND SanadNum > 0, which leaves out its rows without a
        // positive voucher. The label is the table name.
        for (const auto &[table, key] : tables)
            sql(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %2 NOT IN (%4) %5 ORDER BY %1")
                    .arg(key, column, table, master,
                         table == u"ConvertItem" ? QStringLiteral("AND SanadNum > 0") : QString()),
                table);
        break;
    }
    case StockEqualsMovements: {
        // Goods only: a service is never stocked. Each movement is rounded
        // to thousandths where the figure is kept, so the two may differ
        // by that much per movement.
        const QList<QVariantList> pairs = rows(QStringLiteral(
            "SELECT P.ItemID, P.StorageNo, COALESCE(M.Num, 0), COALESCE(J.Moved, 0), COALESCE(J.N, 0) FROM "
            "(SELECT ItemID, StorageNo FROM StorageMojudi UNION SELECT ItemID, StorageNo FROM StoDet) P "
            "JOIN Storage S ON S.ItemID = P.ItemID AND S.Kind > 0 "
            "LEFT JOIN StorageMojudi M ON M.ItemID = P.ItemID AND M.StorageNo = P.StorageNo "
            "LEFT JOIN (SELECT ItemID, StorageNo, SUM(ItemNum) AS Moved, COUNT(*) AS N FROM StoDet GROUP BY "
            "ItemID, StorageNo) J ON J.ItemID = P.ItemID AND J.StorageNo = P.StorageNo "
            "ORDER BY P.ItemID, P.StorageNo"));
        // The allowance grows with the number of movements: four movements allow 0.0005 × 5 =
        // 0.0025, so stock 10.002 against movements summing to 10.000 passes. A pair found only in
        // StorageMojudi has N 0 and is allowed 0.0005; a pair found only in StoDet has stock 0.
        for (const QVariantList &p : pairs) {
            const double diff = std::abs(p.at(2).toDouble() - p.at(3).toDouble());
            if (diff > 0.0005 * (p.at(4).toDouble() + 1) && found.size() < 5)
                found.append(QStringLiteral("item %1 in storage %2: stock %3, movements sum to %4")
                                 .arg(p.at(0).toInt())
                                 .arg(p.at(1).toInt())
                                 .arg(p.at(2).toDouble())
                                 .arg(p.at(3).toDouble()));
        }
        break;
    }
    case InvoiceRows:
        sql(QStringLiteral("SELECT FactNum, RowNum, ItemNum, UnitPrice FROM SelDet WHERE ItemNum <= 0 OR "
                           "UnitPrice < 0 ORDER BY FactNum, RowNum"),
            QStringLiteral("sale or pre-invoice, row, quantity, price"));
        sql(QStringLiteral("SELECT FactNum, RowNum, ItemNum, UnitPrice FROM BuyDet WHERE ItemNum <= 0 OR "
                           "UnitPrice < 0 ORDER BY FactNum, RowNum"),
            QStringLiteral("purchase, row, quantity, price"));
        sql(QStringLiteral("SELECT FactNum, RowNum, RejNum, UnitPrice FROM SelRejDet WHERE RejNum <= 0 OR "
                           "UnitPrice < 0 ORDER BY FactNum, RowNum"),
            QStringLiteral("sales return, row, quantity, price"));
        // A returned quantity may exceed the quantity on its row by no more than 0.0005, to allow
        // for rounding of the kept figures.
        sql(QStringLiteral("SELECT FactNum, RowNum, RejNum, ItemNum FROM SelDet WHERE RejNum < 0 OR RejNum > "
                           "ItemNum + 0.0005 ORDER BY FactNum, RowNum"),
            QStringLiteral("sale, row, returned, sold"));
        sql(QStringLiteral("SELECT FactNum, RowNum, RejNum, ItemNum FROM BuyDet WHERE RejNum < 0 OR RejNum > "
                           "ItemNum + 0.0005 ORDER BY FactNum, RowNum"),
            QStringLiteral("purchase, row, returned, bought"));
        break;
    case InvoiceHeaders:
    case InvoiceSettlement:
    case InvoiceCheques: {
        // Sales then purchases go through the same three checks; only the rule being run adds
        // lines.
        for (const bool sale : {true, false}) {
            const QString header = sale ? QStringLiteral("SelFactor") : QStringLiteral("BuyFactor");
            const QString detail = sale ? QStringLiteral("SelDet") : QStringLiteral("BuyDet");
            // The eighth column marks a pre-invoice: Pre1 for sales and a literal 0 for purchases,
            // so no purchase is treated as one.
            const QList<QVariantList> docs = rows(
                QStringLiteral("SELECT FactNum, TotalPrice, OtherPrices, NaghdPrice, CheckPrice, Nesieh, "
                               "Takhfif, %1, SanadNum FROM %2 ORDER BY FactNum")
                    .arg(sale ? QStringLiteral("Pre1") : QStringLiteral("0"), header));
            // Groups invoice rows by FactNum; an invoice with no rows gets an empty list and a
            // rows total of 0.
            QHash<qint64, QList<QVariantList>> lines;
            for (const QVariantList &r :
                 rows(QStringLiteral("SELECT FactNum, ItemNum, UnitPrice FROM %1").arg(detail)))
                lines[r.at(0).toLongLong()].append(r);
            // The cheques registered under each voucher, and the vouchers
            // of instalment sales (their cheque part is the amount financed).
            QHash<qint64, qint64> cheques;
            // Sums cheques per voucher from the cheque table of the same side: received cheques
            // for sales, issued cheques for purchases.
            for (const QVariantList &r : rows(
                     QStringLiteral("SELECT SanadNum, SUM(Cost) FROM %1 WHERE SanadNum > 0 GROUP BY SanadNum")
                         .arg(sale ? QStringLiteral("CheckIn") : QStringLiteral("CheckOut"))))
                cheques.insert(r.at(0).toLongLong(), r.at(1).toLongLong());
            // Collects vouchers that have an instalment plan in Aghsat; the same set serves both
            // sides.
            QSet<qint64> instalmentVouchers;
            for (const QVariantList &r : rows(QStringLiteral("SELECT SanadNum FROM Aghsat")))
                instalmentVouchers.insert(r.at(0).toLongLong());
            const QString kind = sale ? QStringLiteral("sale") : QStringLiteral("purchase");
            for (const QVariantList &d : docs) {
                const qint64 fact = d.at(0).toLongLong();
                const qint64 total = d.at(1).toLongLong(), other = d.at(2).toLongLong();
                const qint64 cash = d.at(3).toLongLong(), cheque = d.at(4).toLongLong();
                const qint64 credit = d.at(5).toLongLong(), discount = d.at(6).toLongLong();
                const bool pre = d.at(7).toBool();
                const qint64 sanad = d.at(8).toLongLong();
                const QString which =
                    (pre ? QStringLiteral("pre-invoice") : kind) + u' ' + QString::number(fact);
                // At five lines the loop over this side stops, and the loop over the other side
                // then stops at its first document.
                if (found.size() >= 5)
                    break;
                if (rule == InvoiceHeaders) {
                    // total + discount − other must equal the rows' total. Rows of 2 × 150 and 1 ×
                    // 99.5 give 400, so final 380, discount 30 and other 10 pass, since 380 + 30 −
                    // 10 = 400. A final below 0 is reported on its own and skips this test.
                    const qint64 rowsSum = rowsTotal(lines.value(fact), 1, 2);
                    if (total < 0)
                        found.append(QStringLiteral("%1: final amount %2 below 0").arg(which).arg(total));
                    else if (total + discount - other != rowsSum)
                        found.append(
                            QStringLiteral("%1: final %2 + discount %3 - other %4 is not its rows' %5")
                                .arg(which)
                                .arg(total)
                                .arg(discount)
                                .arg(other)
                                .arg(rowsSum));
                } else if (rule == InvoiceSettlement) {
                    // Pre-invoices are skipped, so only real invoices must split their final
                    // amount into cash, cheques and credit.
                    if (!pre && cash + cheque + credit != total)
                        found.append(
                            QStringLiteral("%1: cash %2 + cheques %3 + credit %4 is not the final %5")
                                .arg(which)
                                .arg(cash)
                                .arg(cheque)
                                .arg(credit)
                                .arg(total));
                } else if (!pre && sanad > 0 && !instalmentVouchers.contains(sanad) &&
                           cheque != cheques.value(sanad)) {
                    // Reached only for a real invoice with a positive voucher and no instalment
                    // plan on it. A voucher with no cheques counts as 0, so a nonzero cheque part
                    // then fails.
                    found.append(QStringLiteral("%1: cheque part %2, cheques registered with it %3")
                                     .arg(which)
                                     .arg(cheque)
                                     .arg(cheques.value(sanad)));
                }
            }
        }
        break;
    }
    // Checks sales returns and then purchase returns, each header against the same rows-total and
    // settlement equations; lines from both go under this one rule.
    case ReturnHeaders: {
        QHash<qint64, QList<QVariantList>> lines;
        for (const QVariantList &r : rows(QStringLiteral("SELECT FactNum, RejNum, UnitPrice FROM SelRejDet")))
            lines[r.at(0).toLongLong()].append(r);
        for (const QVariantList &d :
             rows(QStringLiteral("SELECT FactNum, TotalPrice, OtherPrices, NaghdPrice, CheckPrice, Nesieh, "
                                 "Takhfif FROM SelRej ORDER BY FactNum"))) {
            const qint64 total = d.at(1).toLongLong();
            const qint64 rowsSum = rowsTotal(lines.value(d.at(0).toLongLong()), 1, 2);
            // Lists a return that fails any of three tests: a final below 0, final + discount −
            // other not equal to the rows' total, or cash + cheques + credit not equal to the
            // final.
            if (total < 0 || total + d.at(6).toLongLong() - d.at(2).toLongLong() != rowsSum ||
                d.at(3).toLongLong() + d.at(4).toLongLong() + d.at(5).toLongLong() != total)
                found.append(
                    QStringLiteral("sales return %1 (final, other, cash, cheques, credit, discount: %2) "
                                   "for rows of %3")
                        .arg(d.at(0).toLongLong())
                        .arg(joined(d.mid(1)))
                        .arg(rowsSum));
        }
        // A purchase return's rows are the purchase's returned quantities;
        // its other amounts are kept only on its voucher (1604, negated).
        QHash<qint64, QList<QVariantList>> bought;
        // A purchase return is matched to its purchase by FactNum, and the purchase's RejNum ×
        // UnitPrice rows serve as its rows.
        for (const QVariantList &r : rows(QStringLiteral("SELECT FactNum, RejNum, UnitPrice FROM BuyDet")))
            bought[r.at(0).toLongLong()].append(r);
        // Kasri (column 5) takes the discount's place in the equation and column 6 holds the other
        // amounts. With no 1604 rows, the COALESCE makes column 6 equal to 0.
        for (const QVariantList &d : rows(QStringLiteral(
                 "SELECT R.FactNum, R.TotalPrice, R.NaghdPrice, R.CheckPrice, R.Nesie, R.Kasri, "
                 "-COALESCE((SELECT SUM(Cost) FROM AccDetail D WHERE D.SanadNum = R.SanadNum AND "
                 "D.MoienNo = 1604), 0) FROM BuyRej R ORDER BY R.FactNum"))) {
            const qint64 total = d.at(1).toLongLong();
            const qint64 rowsSum = rowsTotal(bought.value(d.at(0).toLongLong()), 1, 2);
            if (total < 0 || total + d.at(5).toLongLong() - d.at(6).toLongLong() != rowsSum ||
                d.at(2).toLongLong() + d.at(3).toLongLong() + d.at(4).toLongLong() != total)
                found.append(
                    QStringLiteral("purchase return %1 (final, cash, cheques, credit, deduction, other: "
                                   "%2) for rows of %3")
                        .arg(d.at(0).toLongLong())
                        .arg(joined(d.mid(1)))
                        .arg(rowsSum));
        }
        break;
    }
    case Instalments:
        // Instalments whose plan is gone are listed first. The amount checks that follow apply
        // only to plans whose voucher still has a sale with at least one row, so a zeroed plan of
        // a deleted sale passes.
        sql(QStringLiteral("SELECT AghsatID, GhestNo, Cost FROM AghsatDetail WHERE AghsatID NOT IN (SELECT "
                           "AghsatID FROM Aghsat) ORDER BY AghsatID, GhestNo"),
            QStringLiteral("instalment without its plan"));
        // A deleted sale sets its plan's instalments to 0 and keeps them.
        sql(QStringLiteral(
                "SELECT D.AghsatID, D.GhestNo, D.Cost, D.Completed FROM AghsatDetail D JOIN Aghsat A "
                "ON A.AghsatID = D.AghsatID WHERE (D.Cost <= 0 OR D.Completed < 0 OR D.Completed > "
                "D.Cost) AND EXISTS (SELECT 1 FROM SelFactor F JOIN SelDet R ON R.FactNum = "
                "F.FactNum WHERE F.SanadNum = A.SanadNum) ORDER BY D.AghsatID, D.GhestNo"),
            QStringLiteral("plan, instalment, amount, collected"));
        // Every instalment needs a real due day, whatever its plan; a date of 0 fails isRealDay().
        for (const QVariantList &r : rows(QStringLiteral(
                 "SELECT AghsatID, GhestNo, Date1 FROM AghsatDetail ORDER BY AghsatID, GhestNo"))) {
            if (!isRealDay(r.at(2).toLongLong()) && found.size() < 5)
                found.append(QStringLiteral("plan %1, instalment %2 due %3")
                                 .arg(r.at(0).toInt())
                                 .arg(r.at(1).toInt())
                                 .arg(r.at(2).toLongLong()));
        }
        break;
    case LoansAndGuarantees:
        sql(QStringLiteral("SELECT LoanID, AghsatID, GhestCost FROM LoanGhestDet WHERE GhestCost <= 0 "
                           "ORDER BY LoanID, AghsatID"),
            QStringLiteral("loan plan, instalment, amount"));
        // The fifth column says whether the date is required: 1 for plan and instalment due days
        // and the guarantee's own date, 0 for paid and returned days, which may be 0. The third
        // column tells apart the lines of one guarantee: 0 for its date, 1 and 2 for its two
        // return dates.
        for (const QVariantList &r : rows(QStringLiteral(
                 "SELECT 'loan plan', LoanID, AghsatID, DatePay, 1 FROM LoanGhestDet "
                 "UNION ALL SELECT 'loan instalment', LoanID, AghsatID, DatePay, 1 FROM LoanGhest "
                 "UNION ALL SELECT 'loan instalment paid', LoanID, AghsatID, PayDate, 0 FROM "
                 "LoanGhest UNION ALL SELECT 'guarantee', ZemanatNo, 0, Date1, 1 FROM Zemanat "
                 "UNION ALL SELECT 'guarantee returned', ZemanatNo, 1, ReturnDate1, 0 FROM Zemanat "
                 "UNION ALL SELECT 'guarantee returned', ZemanatNo, 2, ReturnDate2, 0 FROM "
                 "Zemanat"))) {
            const qint64 day = r.at(3).toLongLong();
            const bool dated = r.at(4).toBool();
            // A required date must be a real day; an optional one must be real only when it is
            // set.
            if ((dated || day != 0) && !isRealDay(day) && found.size() < 5)
                found.append(QStringLiteral("%1 %2/%3 on %4")
                                 .arg(r.at(0).toString())
                                 .arg(r.at(1).toInt())
                                 .arg(r.at(2).toInt())
                                 .arg(day));
        }
        break;
    case MoneyTransfers:
        sql(QStringLiteral("SELECT HNO, Cost FROM Havaleh WHERE Cost <= 0 ORDER BY HNO"),
            QStringLiteral("transfer, amount"));
        // Every transfer needs a real date; 0 fails.
        for (const QVariantList &r : rows(QStringLiteral("SELECT HNO, Date1 FROM Havaleh ORDER BY HNO"))) {
            if (!isRealDay(r.at(1).toLongLong()) && found.size() < 5)
                found.append(
                    QStringLiteral("transfer %1 dated %2").arg(r.at(0).toInt()).arg(r.at(1).toLongLong()));
        }
        break;
    case Cheques:
        // CheckID 1 and below are left out of both tables, as in chequeRows().
        sql(QStringLiteral(
                "SELECT 'received', CheckID, Cost FROM CheckIn WHERE CheckID > 1 AND Cost <= 0 UNION "
                "ALL SELECT 'issued', CheckID, Cost FROM CheckOut WHERE CheckID > 1 AND Cost <= 0"),
            QStringLiteral("cheque of no amount"));
        // Rows with SanadNum -1 are left out of the date test only; the amount test above still
        // covers them.
        for (const QVariantList &r : rows(QStringLiteral(
                 "SELECT 'received', CheckID, PassDate, PDate, Date1 FROM CheckIn WHERE CheckID > 1 "
                 "AND SanadNum <> -1 UNION ALL SELECT 'issued', CheckID, PassDate, PDate, Date1 "
                 "FROM CheckOut WHERE CheckID > 1 AND SanadNum <> -1"))) {
            const qint64 due = r.at(2).toLongLong(), issued = r.at(3).toLongLong(),
                         moved = r.at(4).toLongLong();
            // The due day is required; the issue and move days are checked only when nonzero. Due
            // 20000105, issued 0 and moved 20000731 fails on the move day, because month 7 has 30
            // days.
            if ((!isRealDay(due) || (issued != 0 && !isRealDay(issued)) ||
                 (moved != 0 && !isRealDay(moved))) &&
                found.size() < 5)
                found.append(QStringLiteral("%1 cheque %2: due %3, issued %4, moved %5")
                                 .arg(r.at(0).toString())
                                 .arg(r.at(1).toInt())
                                 .arg(due)
                                 .arg(issued)
                                 .arg(moved));
        }
        break;
    case Counts:
        // Counted quantities may be 0 but not negative.
        sql(QStringLiteral("SELECT STGID, RowNum, ItemNum FROM STGardani WHERE ItemNum < 0 ORDER BY STGID, "
                           "RowNum"),
            QStringLiteral("count, row, quantity"));
        break;
    case DocumentDays: {
        // The opening voucher stands on day 00 of the period's first month.
        const qint64 start =
            rows(QStringLiteral("SELECT StartDate FROM info")).value(0).value(0).toLongLong();
        // The fourth column says whether the date is required; only counts from STGMaster may have
        // 0. start stays 0 when info has no row, because value() on a missing row or column gives
        // an invalid QVariant.
        for (const QVariantList &r :
             rows(QStringLiteral("SELECT 'voucher', SanadNum, Date1, 1 FROM Account UNION ALL "
                                 "SELECT 'sale or pre-invoice', FactNum, Date1, 1 FROM SelFactor UNION ALL "
                                 "SELECT 'purchase', FactNum, Date1, 1 FROM BuyFactor UNION ALL "
                                 "SELECT 'sales return', FactNum, Date1, 1 FROM SelRej UNION ALL "
                                 "SELECT 'purchase return', FactNum, Date1, 1 FROM BuyRej UNION ALL "
                                 "SELECT 'count', STGID, Date1, 0 FROM STGMaster UNION ALL "
                                 "SELECT 'fixed asset', PropNO, Date1, 1 FROM ConstProperty"))) {
            const qint64 day = r.at(2).toLongLong();
            // The opening exception is one day before the period start, taken as a number: a start
            // of 20000101 allows a voucher on 20000100, which isRealDay() would reject.
            const bool opening = r.at(0).toString() == u"voucher" && day == start - 1;
            if ((r.at(3).toBool() || day != 0) && !opening && !isRealDay(day) && found.size() < 5)
                found.append(
                    QStringLiteral("%1 %2 dated %3").arg(r.at(0).toString()).arg(r.at(1).toInt()).arg(day));
        }
        break;
    }
    // The check takes info's first row as the period and skips it unless both dates are set.
    // Voucher 1 is excluded whatever its date.
    case VouchersInTheirPeriod:
        // The opening voucher (1) stands before the period's first day.
        sql(QStringLiteral("SELECT A.SanadNum, A.Date1, I.StartDate, I.EndDate FROM Account A, "
                           "(SELECT StartDate, EndDate FROM info LIMIT 1) I WHERE I.StartDate > 0 AND "
                           "I.EndDate > 0 AND (A.Date1 < I.StartDate OR A.Date1 > I.EndDate) AND "
                           "A.SanadNum <> 1 ORDER BY A.SanadNum"),
            QStringLiteral("voucher, day, the period's first and last days"));
        break;
    default:
        break;
    }
    // At most one entry per rule: the rule's name and its first five lines joined by '; '.
    QList<Broken> result;
    if (!found.isEmpty())
        result.append({name, found.mid(0, 5).join(u"; ")});
    return result;
}

// Gives one line per table, in name order: the name, the row count and the first 12 hex digits of
// a SHA-1 over the rows in rowid order, joined by colons. Tables whose names start with sqlite_
// are skipped.
QStringList BookCheck::tableDigests()
{
    QStringList result;
    const QList<QVariantList> tables = rows(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name"));
    for (const QVariantList &t : tables) {
        // Operators is hashed on its listed columns only, so logins and window settings do not
        // change the digest; every other table is hashed on all its columns.
        const QString table = t.at(0).toString();
        // The operators' presence and last choices are written by a login,
        // a heartbeat and the windows' settings, not by the books.
        const QString columns =
            table == u"Operators"
                ? QStringLiteral("UserID, NicName, Password, FirstName, LastName, Gender, AccessLevel")
                : QStringLiteral("*");
        // Each table gets a fresh hash, so a change in one table alters only that table's line.
        QCryptographicHash hash(QCryptographicHash::Sha1);
        QSqlQuery q(m_db);
        // A failing statement throws std::runtime_error with the database's message instead of
        // yielding a partial digest.
        if (!q.exec(QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY rowid").arg(columns, table)))
            throw std::runtime_error(q.lastError().text().toStdString());
        int count = 0;
        // The record is taken once: each call copies every column of the row.
        const int fields = q.record().count();
        while (q.next()) {
            ++count;
            for (int i = 0; i < fields; ++i) {
                const QVariant v = q.value(i);
                // A null is hashed as its own two-byte marker rather than as the empty text
                // toString() would give it. Each value is followed by a zero byte, so the values
                // 'ab', 'c' and 'a', 'bc' hash differently.
                hash.addData(v.isNull() ? QByteArrayView("\x01N") : QByteArrayView(v.toString().toUtf8()));
                hash.addData(QByteArrayView("\x00", 1));
            }
            // A newline ends each row, so row boundaries are part of the hash too.
            hash.addData(QByteArrayView("\n"));
        }
        result.append(QStringLiteral("%1:%2:%3")
                          .arg(table)
                          .arg(count)
                          .arg(QString::fromLatin1(hash.result().toHex().left(12))));
    }
    return result;
}

// Returns a SHA-1 over all tableDigests() lines joined by newlines, as 20 raw bytes rather than
// hex. Any change in a table's name, row count or 12-digit prefix changes it.
QByteArray BookCheck::digest()
{
    return QCryptographicHash::hash(tableDigests().join(u'\n').toUtf8(), QCryptographicHash::Sha1);
}

} // namespace korvalis::test
