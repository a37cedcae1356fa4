#include "server/posting/yearend/yearend.h"

#include "common/core/errorlog.h"
#include "common/core/jalali.h"
#include "common/core/password.h"
#include "server/db/refusals/refusal.h"
#include "server/db/schema/fixedaccounts.h"
#include "server/db/schema/periodfiles.h"
#include "server/db/sql/sqlrun.h"
#include "server/db/sqlfunctions.h"
#include "server/posting/periodlink.h"
#include "server/posting/posting.h"
#include "server/posting/rules/bookrules.h"
#include "server/session/menurights.h"
#include "server/session/serverstate.h"
#include "server/session/tkorvalis.h"

#include <QCryptographicHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>
#include <limits>
#include <sqlite3.h>
#include <stdexcept>
#include <tuple>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace {

// The opening voucher of a new period.
constexpr int kOpeningVoucher = 1;

// A double as a whole amount, half to even; fails for values no amount holds.
qint64 wholeAmount(double value, const QString &what)
{
    const double r = roundHalfEven(value);
    if (!std::isfinite(r) || r >= 9.2e18 || r <= -9.2e18)
        refuse(QStringLiteral("%1 is not a valid amount: %2").arg(what).arg(value));
    return qint64(r);
}

// Stock figures are kept to thousandths.
double stockQuantity(double value)
{
    return roundHalfEven(value, 3);
}

} // namespace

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
    explicit SpreadSearch(const QList<SpreadCandidate> &all) : m_all(all) {}

    bool run(qint64 target, double tolerance)
    {
        m_filtered = false;
        m_chosen.clear();
        return find(0, double(target), tolerance);
    }
    QList<qint64> chosen() const { return m_chosen; }

private:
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

    bool find(qsizetype p, double t, double tolerance)
    {
        if (++m_calls > kMaxCalls)
            return false;
        const QList<const SpreadCandidate *> before = view();
        // An empty view reads a quantity of 0 and no item.
        double n = 0;
        std::optional<qint64> item;
        if (!before.isEmpty()) {
            const SpreadCandidate *c = before.at(qMin(p, before.size() - 1));
            n = c->quantity;
            item = c->itemId;
        }
        const double rest = t - n;
        const qsizetype b = before.size();
        setFilter(rest);
        const qsizetype a = view().size();
        qsizetype q;
        if (a == b)
            q = p + 1;
        else if (a < b)
            q = p > b - a ? p - (b - a) + 1 : 0;
        else
            q = p + (a - b) + 1;

        bool found = false;
        if (std::abs(rest) <= tolerance) {
            found = true;
        } else if (q >= a) {
            found = false;
        } else if (n > 1) {
            for (qsizetype i = q; i < a && !found; ++i) {
                setFilter(rest);
                found = find(i, rest, tolerance);
            }
        } else {
            found = find(q + 1, rest, tolerance);
        }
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

void keepNextPeriodLink(const QString &restored, const QString &nextBefore)
{
    QString error;
    if (nextBefore.trimmed().isEmpty() || resolvePeriodFile(nextBefore, &error).isEmpty())
        return;
    PeriodDb db;
    if (!db.open(restored, &error)) {
        AddException(QStringLiteral("The next period of %1 is not named again: %2").arg(restored, error));
        return;
    }
    try {
        const QString named = queryValue(db, uR"(SELECT "NextAcc" FROM "info")"_s).toString();
        if (!named.trimmed().isEmpty() && !resolvePeriodFile(named, &error).isEmpty())
            return;
        WriteTransaction tx(db);
        if (!tx.isActive())
            throw std::runtime_error(tx.error().toStdString());
        runSql(db, uR"(UPDATE "info" SET "NextAcc" = ?)"_s, {nextBefore});
        if (!tx.commit(&error))
            throw std::runtime_error(error.toStdString());
    } catch (const std::exception &e) {
        AddException(QStringLiteral("The next period of %1 is not named again: %2")
                         .arg(restored, QString::fromUtf8(e.what())));
    }
}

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

void YearEndTransfer::begin(const QString &nextPeriod)
{
    QString error;
    const QString path = resolvePeriodFile(nextPeriod, &error);
    if (path.isEmpty())
        refuseAsWindow(WindowMessage::NoNextPeriod, error);
    if (samePeriodFile(path, m_active.path()))
        refuseAsWindow(WindowMessage::NoNextPeriod,
                       QStringLiteral("The next period %1 is the period being closed").arg(path));
    // The carry-over goes only into the period the closing one names as its
    // next (the client sends the name with the balances' step).
    const QString named = periodlink::nextPeriodFile(m_active);
    if (named.isEmpty())
        refuseAsWindow(WindowMessage::NoNextPeriod,
                       QStringLiteral("%1 names no next period the home holds").arg(m_active.path()));
    if (!samePeriodFile(path, named))
        refuse(ServerMessage::CarryOnlyIntoNextPeriod,
               {periodlink::periodTitle(path), periodlink::periodTitle(named)},
               QStringLiteral("The carry-over from %1 into %2 refused: its next period is %3")
                   .arg(m_active.path(), path, named));
    if (!m_next.open(path, &error))
        refuse(error);
    // What the step writes is judged by the books' rules before it commits.
    if (!m_next.guardBooks(&error))
        refuse(error);
    // While the step runs, no session that lets the file go compacts it.
    m_registered = path;
    ServerState::fileOpened(path);

    // One consistent reading of the closing period for the whole step.
    if (m_active.handle() && sqlite3_get_autocommit(m_active.handle())) {
        if (!m_active.exec("BEGIN", &error))
            refuse(QStringLiteral("Cannot read %1: %2").arg(m_active.path(), error));
        m_snapshot = true;
        // The snapshot starts with the first read.
        queryValue(m_active, uR"(SELECT COUNT(*) FROM "info")"_s);
    }
    m_tx.emplace(m_next);
    if (!m_tx->isActive())
        refuse(m_tx->error());
    // The next period notes the period it follows and which of its masters
    // are the closing period's (once).
    periodlink::linkPeriods(m_active, m_next);
}

YearEndTransfer::~YearEndTransfer()
{
    finish();
}

void YearEndTransfer::finish()
{
    m_tx.reset();
    if (m_snapshot && m_active.handle() && !sqlite3_get_autocommit(m_active.handle()))
        m_active.exec("ROLLBACK");
    m_next.close();
    if (!m_registered.isEmpty())
        ServerState::fileClosed(m_registered);
    m_registered.clear();
    m_snapshot = false;
}

void YearEndTransfer::commit()
{
    // The books' rules on the next period's own chart; a broken one refuses
    // the step and the transaction rolls back.
    checkWrittenBooks(m_next);
    QString error;
    // Nothing is carried into the next period before every commit of the
    // closing one that the step could read is on disk.
    if (!m_active.answerDurable(true, &error))
        refuse(error);
    if (!m_tx->commit(&error))
        refuse(error);
}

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
        refuseAsWindowWith(
            WindowMessage::CannotSaveBecause,
            u"سند شماره 1 دوره بعد سند عادي است (به تاريخ %1) و سند افتتاحيه به اين شماره نياز دارد،"_s.arg(
                DateToStr1(header.value(0).toInt())),
            QStringLiteral("Voucher 1 of the next period %1 is an ordinary voucher (dated %2); the opening "
                           "voucher needs that number")
                .arg(m_next.path(), DateToStr1(header.value(0).toInt())));
}

void YearEndTransfer::copyPrimaryData()
{
    periodlink::carryMasters(m_active, m_next);

    // The operators' cash boxes, with their detail accounts, before the
    // operators that name them.
    QList<std::pair<int, int>> boxes;
    for (const QVariantList &box : yearEndRows(m_active, uR"(SELECT DISTINCT "LastHesab", "LastTafzili"
            FROM "Operators" WHERE "LastHesab" > 0 AND "LastTafzili" <> 0)"_s))
        boxes.append({box.at(0).toInt(), box.at(1).toInt()});
    carryDetailAccounts(boxes);
    carryOperators(m_active, m_next, OperatorCarry::AddMissing);

    // Every item of the opening checklist counts as done.
    runSql(m_next, uR"(UPDATE "Init" SET "Completed" = 1)"_s);
    ensureOpeningVoucher();
}

namespace {

// The sum of the opening voucher's rows past the largest amount: refused
// rather than written wrapped.
[[noreturn]] void refuseOpeningPastBounds(const QString &detail)
{
    refuseAsWindowWith(WindowMessage::CannotSaveBecause,
                       u"جمع مانده هاي سند افتتاحيه دوره بعد از بزرگترين مبلغ مجاز بيشتر مي شود،"_s, detail);
}

} // namespace

void YearEndTransfer::carryBalances(double stockValue)
{
    const qint64 stock = wholeAmount(stockValue, QStringLiteral("The stock value"));
    const QString descr = openingDescription();
    // The masters first, whatever step ran before: a balance, a stock row or
    // a cheque of a master not yet carried would otherwise land on the one
    // the next period gave its number.
    copyPrimaryData();

    // What an earlier run left in the opening voucher goes first.
    runSql(m_next, uR"(DELETE FROM "AccDetail" WHERE "SanadNum" = ?)"_s, {kOpeningVoucher});
    runSql(m_next, uR"(DELETE FROM "StoDet" WHERE "SanadNum" = ?)"_s, {kOpeningVoucher});
    runSql(m_next, uR"(DELETE FROM "StorageMojudi")"_s);

    // The balance of every ledger and detail account of the permanent groups
    // over all vouchers of the closing period, summed exactly: a balance no
    // amount holds is refused, never wrapped.
    QList<std::tuple<int, int, qint64>> balances;
    {
        QSqlQuery rows(m_active.database());
        rows.setForwardOnly(true);
        if (!rows.prepare(uR"(SELECT D."MoienNo", D."TafziliNo", SUM(D."Cost")
            FROM "AccDetail" D JOIN "Moien" M ON D."MoienNo" = M."Moien" JOIN "Coll" C ON M."Coll" = C."Coll"
            WHERE C."Kind" = ? GROUP BY D."MoienNo", D."TafziliNo" ORDER BY D."MoienNo", D."TafziliNo")"_s))
            throwSqlError(rows);
        rows.addBindValue(CollKind::Permanent);
        const auto overflowed = [&rows] {
            return rows.lastError().isValid() &&
                   rows.lastError().text().contains(QLatin1String("integer overflow"), Qt::CaseInsensitive);
        };
        if (!rows.exec()) {
            if (overflowed())
                refuseOpeningPastBounds(QStringLiteral("A balance of %1 overflows").arg(m_active.path()));
            throwSqlError(rows);
        }
        while (rows.next())
            balances.append({rows.value(0).toInt(), rows.value(1).toInt(), rows.value(2).toLongLong()});
        if (overflowed())
            refuseOpeningPastBounds(QStringLiteral("A balance of %1 overflows").arg(m_active.path()));
        if (rows.lastError().isValid())
            throwSqlError(rows);
    }
    qint64 total = stock;
    QList<std::pair<int, int>> details;
    for (const auto &[moien, tafzili, balance] : balances) {
        if (__builtin_add_overflow(total, balance, &total) || total == std::numeric_limits<qint64>::min())
            refuseOpeningPastBounds(
                QStringLiteral("The opening voucher's rows of %1 sum past the largest amount (at %2/%3)")
                    .arg(m_active.path())
                    .arg(moien)
                    .arg(tafzili));
        if (balance != 0 && tafzili != 0)
            details.append({moien, tafzili});
    }
    // The issued cheques carried keep the payee's detail account.
    for (const QVariantList &row :
         yearEndRows(m_active, uR"(SELECT DISTINCT "CMoien", "CTafzili" FROM "CheckOut"
            WHERE ("State" = 0 OR "State" = -1) AND "CTafzili" <> 0)"_s))
        details.append({row.at(0).toInt(), row.at(1).toInt()});
    carryDetailAccounts(details);
    // Each ledger and detail account under its number in the next period.
    const periodlink::CarriedMasters masters(m_next);
    for (auto &[moien, tafzili, balance] : balances) {
        moien = masters.ledger(moien);
        if (const int carried = masters.detail(moien, tafzili); tafzili != 0 && carried > 0)
            tafzili = carried;
    }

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
    for (const auto &[moien, tafzili, balance] : balances) {
        if (balance != 0)
            addRow(moien, tafzili, balance);
    }
    // The stock row and the balancing row are written also for 0.
    addRow(FixedMoien::Stock, 0, stock);
    addRow(FixedMoien::OpeningBalance, 0, -total);

    moveStockRows(descr.left(30));
    carryCheques();
}

void YearEndTransfer::moveStockRows(const QString &descr)
{
    QSqlQuery figures = runSql(
        m_active,
        uR"(SELECT "ItemID", "StorageNo", "Num" FROM "StorageMojudi" ORDER BY "ItemID", "StorageNo")"_s);
    QSqlQuery row = prepareOrThrow(m_next, uR"(INSERT INTO "StoDet"
        ("SanadNum", "RowNum", "ItemID", "StorageNo", "ItemNum", "Descr") VALUES (?, ?, ?, ?, ?, ?))"_s);
    int rowNum = 1;
    const periodlink::CarriedMasters masters(m_next);
    // Figures of 0 are carried too.
    while (figures.next()) {
        row.bindValue(0, kOpeningVoucher);
        row.bindValue(1, rowNum++);
        row.bindValue(2, masters.item(figures.value(0).toInt()));
        row.bindValue(3, masters.storage(figures.value(1).toInt()));
        row.bindValue(4, stockQuantity(figures.value(2).toDouble()));
        row.bindValue(5, descr);
        execOrThrow(row);
    }
    if (figures.lastError().isValid())
        throwSqlError(figures);
    runSql(m_next, uR"(INSERT INTO "StorageMojudi" ("ItemID", "StorageNo", "Num")
        SELECT "ItemID", "StorageNo", Round(SUM("ItemNum"), 3) FROM "StoDet" GROUP BY "ItemID", "StorageNo")"_s);
}

void YearEndTransfer::carryStockCosts()
{
    // The masters first (as carryBalances): a cost goes to the item it
    // belongs to, never to one the next period gave its number.
    copyPrimaryData();
    carryOperators(m_active, m_next, OperatorCarry::Refresh);

    // Every item starts the next period at the closing period's mean cost.
    QSqlQuery items = runSql(m_active, uR"(SELECT "ItemID", "MidP" FROM "Storage" ORDER BY "ItemID")"_s);
    QSqlQuery price =
        prepareOrThrow(m_next, uR"(UPDATE "Storage" SET "MidP" = ?, "MidBuy" = ? WHERE "ItemID" = ?)"_s);
    const periodlink::CarriedMasters masters(m_next);
    while (items.next()) {
        const QVariant mean = items.value(1);
        if (mean.isNull())
            refuse(QStringLiteral("Item %1 of %2 has no mean cost (MidP)")
                       .arg(items.value(0).toString(), m_active.path()));
        const double value = mean.toDouble();
        price.bindValue(0, value);
        price.bindValue(1, value);
        price.bindValue(2, masters.item(items.value(0).toInt()));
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
    const QString opening = uR"(SELECT "ItemID", SUM("ItemNum") AS "N" FROM "StoDet" WHERE "SanadNum" = ?
                                GROUP BY "ItemID")"_s;
    const qint64 valued =
        wholeAmount(queryValue(m_next, uR"(SELECT COALESCE(SUM(Int(Round(S."MidBuy") * M."N")), 0)
                       FROM "Storage" S JOIN (%1) M ON S."ItemID" = M."ItemID")"_s.arg(opening),
                               {kOpeningVoucher})
                        .toDouble(),
                    QStringLiteral("The stock value at the new prices"));
    const qint64 difference = carried - valued;
    if (difference == 0)
        return;

    const qint64 target = difference < 0 ? -difference : difference;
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
    view.finish();
    QSqlQuery spread =
        prepareOrThrow(m_next, uR"(UPDATE "Storage" SET "MidBuy" = "MidBuy" + ? WHERE "ItemID" = ?)"_s);
    for (const qint64 item : findSpreadItems(candidates, difference)) {
        spread.bindValue(0, difference > 0 ? 1 : -1);
        spread.bindValue(1, item);
        execOrThrow(spread);
    }
}

} // namespace korvalis
