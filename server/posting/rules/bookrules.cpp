/*
 * Runs the books' rules over a set of written keys, in a fixed order, and adds the time spent to a
 * process-wide total. `checkBooks` first refuses an incomplete record or a type fault. It then
 * checks the stock notes and payments, then each kind's keys up to `Voucher`, then the vouchers.
 * `checkWrittenBooks` feeds it what the connection recorded. `checkWholeBooks` feeds it every key
 * of every watched table and returns the refusal's text instead of letting it throw.
 */
#include "server/posting/rules/bookrules.h"

#include "server/db/perioddb.h"
#include "server/db/refusals/refusal.h"
#include "server/db/sql/namedsql.h"
#include "server/db/sql/tablecolumns.h"
#include "server/posting/rules/bookrulesbase.h"

#include <QElapsedTimer>
#include <atomic>
#include <set>
#include <sqlite3.h>
#include <stdexcept>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace {

// Atomic so that adds from checks running on different threads are not lost;
// `bookCheckNanoseconds` reads it.
std::atomic<qint64> g_spentNs{0};

} // namespace

using namespace bookrules;

void checkBooks(PeriodDb &db, const BookWrites::Written &written, bool fromPeer)
{
    QElapsedTimer timer;
    timer.start();
    // The destructor adds the elapsed time on every exit, including when a rule throws, so refused
    // checks are counted too.
    struct Spent
    {
        QElapsedTimer &timer;
        ~Spent() { g_spentNs += timer.nsecsElapsed(); }
    } spent{timer};

    // A partial record would let unnoted documents pass, so it is refused before any rule runs.
    if (written.incomplete)
        refuseAsWindowWith(WindowMessage::CannotSaveBecause,
                           u"حافظه سرويس دهنده براي بررسي اين سند كافي نبود،"_s,
                           u"Not everything the transaction wrote could be noted for the books' check"_s);
    // A peer's write is refused for any type fault; a posting's write only when the fault is not a
    // fraction in a whole-number column.
    if (written.typeFault && (fromPeer || !written.typeFault->fraction))
        checkTypeFault(*written.typeFault);
    // One `Places` for the whole check, so each item, storage and ledger account is queried at
    // most once.
    Places places(db);
    // The documents noted by their writers first: their rows (stock rows, a
    // voucher) follow from them.
    for (const BookWrites::StockNote &n : written.stock)
        checkStockNote(db, places, n);
    for (const BookWrites::PaymentNote &p : written.payments)
        checkPayment(places, p);
    // The places the stock rows named, checked there already.
    std::set<BookWrites::Key> stockPlaces;
    // Kinds are visited in enum order below `Voucher`; vouchers are handled after this loop so
    // they always come last.
    for (int kind = 0; kind < BookWrites::Voucher; ++kind) {
        for (const BookWrites::Key &key : written.keys.at(kind)) {
            switch (BookWrites::Kind(kind)) {
            case BookWrites::Sale:
                checkSale(db, places, key.first);
                break;
            case BookWrites::Purchase:
                checkPurchase(db, places, key.first);
                break;
            case BookWrites::SaleReturn:
                checkSaleReturn(db, places, key.first);
                break;
            case BookWrites::PurchaseReturn:
                checkPurchaseReturn(db, key.first);
                break;
            case BookWrites::StockRows:
                // Collects the item and storage keys these stock rows already checked. This relies
                // on stock rows being visited before stock figures.
                checkStockRows(db, places, key.first, stockPlaces);
                break;
            case BookWrites::StockFigure:
                // A figure whose place the stock rows already checked is not looked up again.
                if (!stockPlaces.contains(key))
                    checkStockFigure(db, places, key);
                break;
            case BookWrites::Count:
                checkCount(db, places, key.first);
                break;
            case BookWrites::CountRows:
                checkCountRows(db, key.first);
                // The stock-taking itself is checked too, unless its own key is also listed under
                // `Count`, where the loop checks it anyway.
                if (!written.keys.at(BookWrites::Count).contains(key))
                    checkCount(db, places, key.first);
                break;
            case BookWrites::Conversion:
                checkConversion(db, places, key.first);
                break;
            case BookWrites::Plan:
                checkPlan(db, key.first);
                break;
            case BookWrites::LoanPlan:
                checkLoanPlanRow(db, key);
                break;
            case BookWrites::LoanInstalment:
                checkLoanInstalment(db, key);
                break;
            case BookWrites::Loan:
                checkLoan(db, key.first);
                break;
            case BookWrites::Guarantee:
                checkGuarantee(db, key.first);
                break;
            case BookWrites::Transfer:
                checkTransfer(db, key.first);
                break;
            case BookWrites::ChequeIn:
                checkCheque(db, true, key.first);
                break;
            case BookWrites::ChequeOut:
                checkCheque(db, false, key.first);
                break;
            case BookWrites::AccountGroup:
            case BookWrites::LedgerAccount:
            case BookWrites::DetailAccount:
            case BookWrites::PartyGroup:
            case BookWrites::Party:
            case BookWrites::BankAccount:
            case BookWrites::ItemGroup:
            case BookWrites::Item:
            case BookWrites::Storage:
                checkMaster(db, BookWrites::Kind(kind), key);
                break;
            // Never reached inside the loop; listed so the switch names every enumerator.
            case BookWrites::Voucher:
            case BookWrites::KindCount:
                break;
            }
        }
    }
    for (const BookWrites::Key &key : written.keys.at(BookWrites::Voucher))
        checkVoucher(db, key.first);
}

void checkWrittenBooks(PeriodDb &db, bool fromPeer)
{
    BookWrites *books = db.bookWrites();
    // No record means the connection is not guarded; an empty one means nothing was written since
    // the last check.
    if (!books || books->isEmpty())
        return;
    // `take` hands over the record, so the next check sees only later writes.
    checkBooks(db, books->take(), fromPeer);
}

std::optional<QString> checkWholeBooks(PeriodDb &db)
{
    BookWrites::Written all;
    for (const BookWrites::Watched &w : BookWrites::watchedTables()) {
        QString reason;
        const QList<TableColumn> columns = tableColumns(db.handle(), QString::fromLatin1(w.table), &reason);
        if (!reason.isEmpty())
            throw std::runtime_error(reason.toStdString());
        // No columns with no reason means the table is absent in this file, so it has nothing to
        // check.
        if (columns.isEmpty())
            continue;
        // Counted rows are checked through their stock-taking. `checkCountRows` would refuse rows
        // of a count already applied, which a whole file may hold.
        const BookWrites::Kind kind = w.kind == BookWrites::CountRows ? BookWrites::Count : w.kind;
        SqlStatement q;
        // Tables keyed by one column yield pairs with 0 as the second part; for example a sale
        // `FactNum` 5 becomes (5, 0).
        const QString sql = u"SELECT DISTINCT \"%1\", %2 FROM \"%3\""_s.arg(
            QLatin1String(w.first), w.second ? u"\"%1\""_s.arg(QLatin1String(w.second)) : u"0"_s,
            QLatin1String(w.table));
        if (!q.prepare(db.handle(), sql, &reason))
            throw std::runtime_error(reason.toStdString());
        while (q.step() == SQLITE_ROW)
            all.keys[kind].insert({q.value(0).toLongLong(), q.value(1).toLongLong()});
    }
    try {
        checkBooks(db, all);
    } catch (const Refusal &r) {
        // The Persian argument is what the operator sees; the English detail is used only when
        // there is no argument.
        return r.argument().isEmpty() ? r.detail() : r.argument();
    }
    return std::nullopt;
}

qint64 bookCheckNanoseconds()
{
    return g_spentNs.load();
}

} // namespace korvalis
