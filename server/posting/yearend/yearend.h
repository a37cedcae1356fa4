#pragma once

#include "server/db/perioddb.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtGlobal>
#include <optional>
#include <utility>

namespace korvalis {

class Posting;
class TKorvalis;

// Empties the transactional tables of the session's period inside the
// posting: vouchers and their rows, invoices, returns, stock movements and
// figures, cheques, transfers, payroll, instalments, loans, stock-taking,
// assets and the like. Master data stays, and so do the header of voucher 1
// (its rows go) and the cheques numbered 1.
void clearPeriodTransactions(Posting &posting);

// The description of every row of a new period's opening voucher: the words
// "انتقال از دوره قبل در تاريخ" followed directly by today's date text.
QString openingDescription();

// The cost spread: the items whose cost price moves by one unit so that the
// opening stock valued at the new prices comes within a small tolerance of
// the value carried into the opening voucher. `candidates` are the items
// with their opening quantity N (0 < N <= |difference|), largest first, then
// by item id. Returns the chosen items' ids, empty when the difference is 0
// or no combination is found within 2000 search steps over all tolerances
// (0.45, 1.45, ... 10.45). With a difference of 7 and quantities 5, 2 and 1
// the items of 5 and 2 are chosen.
struct SpreadCandidate
{
    qint64 itemId = 0;
    double quantity = 0;
};
QList<qint64> findSpreadItems(const QList<SpreadCandidate> &candidates, qint64 difference);

// The operators of a period and what their levels may do, carried into the
// next period: the access levels (name and forbidden menu items) with the
// ledger accounts each hides and the storages each uses, and the operators
// (names, level, password hash), nobody counting as connected and every
// operator's last cash box and storage those of a new period (the main
// storage, the cash box). Runs on `to` inside its caller's write transaction;
// throws std::runtime_error when a statement fails.
//
// - Replace (a new period straight from the template, NewAcc): every level
//   and operator of `from` replaces the template's of the same number; a
//   level's hidden accounts and storages are those of `from`.
// - AddMissing (the year end's master data, MovePrimaryData, repeated at
//   will): only the levels and operators `to` lacks are added, a level with
//   its rights; an operator whose user name another operator of `to` has is
//   left out (logged). What `to` holds stays, so that a next period already
//   in use keeps its own changes.
//
// - Refresh (the year end's final steps, MoveStoToNext): as AddMissing, and
//   besides every operator and level carried before takes the password
//   hash, level and rights `from` has now, unless `to` changed them since
//   they were carried (its own change is kept).
//
// In all, operator 1 (the administrator) never ends with an empty password
// where one side has a set one: with AddMissing an empty password of `to` takes
// the set one of `from`; with Replace a set password of the template stays
// when `from` has an empty one. An operator carried keeps the cash box
// (ledger and detail account) `from` gives it. What was carried is noted in
// `to` (carriedNote) so that a later Refresh can tell `to`'s own changes.
enum class OperatorCarry
{
    Replace,
    AddMissing,
    Refresh
};
void carryOperators(PeriodDb &from, PeriodDb &to, OperatorCarry how);

// Every row of a statement on `db`, each the list of its columns.
QList<QVariantList> yearEndRows(PeriodDb &db, const QString &sql, const QVariantList &binds = {});

// The table of a next period where the year end notes what it carried: a
// cheque's number in the closing period with its state and amount as
// carried ("CheckIn", "CheckOut"), an operator's password and level and a
// level's rights as carried (a digest: "Operator", "AccessLevel"). Made on
// first use; runs inside the caller's write transaction.
void ensureCarriedNotes(PeriodDb &to);

// Before a restore puts the backup copy `restored` in place of a period:
// when the backup names no next period the home holds (its info.NextAcc
// empty or gone) and `nextBefore` (NextAcc of the period the restore
// replaces) names one, the copy names that one again, so that the carry-over
// still finds it and no second next period is made, however the restore
// ends once the copy is in place. Failures are logged.
void keepNextPeriodLink(const QString &restored, const QString &nextBefore);

// One step of the year-end transfer into the next period's file. The period
// being closed (the file of the session's connection) is read inside one
// read snapshot; the next period's file is written on a connection of its
// own inside one write transaction, committed by commit() and rolled back
// when the object goes without it. Every step can be repeated: a second run
// writes nothing twice.
//
//     YearEndTransfer t(session, YearEndTransfer::nextPeriodOf(session));
//     t.copyPrimaryData();
//     t.commit();
//
// Each method throws std::runtime_error with the reason on failure; nothing
// of the step is then left in the next period's file.
class YearEndTransfer
{
public:
    // The next period named in the `info` row (NextAcc) of the session's
    // period, as a period file of DB/; throws when it is empty or names
    // anything else.
    static QString nextPeriodOf(TKorvalis &session);

    // Opens `nextPeriod` (a period file of DB/, not the session's own file)
    // and begins the write transaction. Refused in Persian (message 1371)
    // when it is not the next period the session's period names.
    YearEndTransfer(TKorvalis &session, const QString &nextPeriod);
    ~YearEndTransfer();
    YearEndTransfer(const YearEndTransfer &) = delete;
    YearEndTransfer &operator=(const YearEndTransfer &) = delete;

    QString nextPath() const { return m_next.path(); }

    // The master data (periodlink::carryMasters): groups and ledger
    // accounts (a carried one takes the closing period's name unless the
    // next period renamed it), storages, items, parties, barcodes (without
    // the quantity per scan), employees, banks, party groups and item
    // groups; rows already in the next period stay as they are, and a
    // ledger account, party or item whose number the next period gave
    // another of its own comes under a free number. The operators and access levels the next period lacks are
    // added (carryOperators, AddMissing). Marks the opening checklist done and writes the header of voucher
    // 1, the opening voucher (operator 1, dated the day before StartDate).
    void copyPrimaryData();

    // The opening voucher: first the master data are carried
    // (copyPrimaryData, whatever step ran before), then voucher 1's rows, its
    // stock rows and every stock figure are removed; then one row per ledger
    // and detail account of the permanent groups with a balance, the stock
    // row (1501) of
    // `stockValue` rounded to a whole unit, and the balancing row (1702) of
    // minus the sum of the others, so that the voucher nets to zero; a sum
    // past the largest amount is refused in Persian. The detail accounts
    // those rows and the carried issued cheques name come over with their
    // numbers and names (carryDetailAccounts). Every stock figure of the
    // closing period becomes a stock row of voucher 1 with its quantity
    // rounded to thousandths, the stock figures are rebuilt from the stock
    // rows, and the cheques are carried (carryCheques).
    void carryBalances(double stockValue);

    // The master data first (copyPrimaryData), so that a cost goes to the
    // item it belongs to; then every item's cost price and mean cost in the
    // next period become the closing period's mean cost (MidP); then the
    // cost prices of a few items move by one unit each (findSpreadItems) so that the opening stock
    // valued at the rounded new prices matches the stock row of voucher 1.
    // The operators and levels carried before take the closing period's
    // passwords, levels and rights as they are now (OperatorCarry::Refresh).
    void carryStockCosts();

    // Commits the step once the books' rules (checkWrittenBooks, judged on
    // the next period's own chart) passed over what it wrote and every
    // commit of the closing period it could read is on disk
    // (PeriodDb::answerDurable); throws when either or the commit fails, and
    // all of it is rolled back.
    void commit();

private:
    void begin(const QString &nextPeriod);
    void finish();
    void ensureOpeningVoucher();
    void moveStockRows(const QString &descr);
    // The received and issued cheques still in hand or in collection (State
    // 0 or -1) under voucher 1, which holds their balances: their movement
    // vouchers are voucher 1 (PSanadNum; a received one's SelSanadNum 0), so
    // none names a voucher of the closing period. Run again, a carried
    // cheque that has not moved in the next period takes the closing
    // period's row as it is now, or goes when it is open there no more; one
    // that moved stays as the next period has it, and is refused in Persian,
    // naming it, when the closing period no longer has it open as carried;
    // the cheques open since are added (yearendcarry.cpp).
    void carryCheques();
    // The detail accounts (Tafzili) of the closing period that the pairs of
    // ledger and detail account name (as the closing period numbers them),
    // into the next period under their ledger account's number there, with
    // their numbers and names; one carried before stays the one it was
    // carried as and takes the closing period's name unless the next period
    // renamed it since (periodlink::carriedName). One whose number the next
    // period gave a detail account of its own is carried under the next
    // number free in both periods (noted, periodlink::CarriedMasters::detail),
    // never onto the other one.
    void carryDetailAccounts(const QList<std::pair<int, int>> &pairs);

    PeriodDb &m_active;
    PeriodDb m_next;
    QString m_registered;
    bool m_snapshot = false;
    std::optional<WriteTransaction> m_tx;
};

} // namespace korvalis
