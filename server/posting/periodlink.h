#pragma once

#include "server/db/perioddb.h"
#include "server/posting/masteruse.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <utility>

namespace korvalis {

class Posting;
class TKorvalis;

// What a period shares with the period that follows it (the one its
// info.NextAcc names), owned in one place: the link between the two, the
// masters carried (by their number in each period), the names of carried
// accounts and the carried cheques with the period that moved each. After
// the year end both periods are in use at once; every writer of either file
// that touches a carried master or cheque asks here, and the carry-over and
// its reruns (YearEndTransfer) go through it.
//
// The next period keeps the notes in its table YearEndCarried (made on first
// use, ensureCarriedNotes): "Link" names the period it follows; a master
// carried is noted under "Master:" + its table with its number in the next
// period (ID), its number in the closing one (FromID) and its name as
// carried (AsCarried); a carried cheque under its table.
namespace periodlink {

// --- the link ---

// The next period `closing` names (info.NextAcc) as a period file of DB/;
// empty when it names none the home holds.
QString nextPeriodFile(PeriodDb &closing);

// The period `next` follows: the one noted at NewAcc or at the carry-over,
// as long as that period still names `next` as its next one; empty
// otherwise.
QString previousPeriodFile(PeriodDb &next);

// The period `db` follows (previousPeriodFile) when it answers `sql`
// (binds) with a row: a document or master that stayed there, never carried
// into `db`. Empty otherwise.
QString previousPeriodHolding(PeriodDb &db, const QString &sql, const QVariantList &binds);

// A period's title as the period list shows it; its file's name when it
// has none.
QString periodTitle(const QString &file);

// Notes in `next`, inside its write transaction, that it follows `closing`,
// once. A next period without the note (just made from the template, or
// made before these notes were kept) takes every ledger account, account
// group, party, item, storage, bank account and detail account that both
// periods hold under one number as the same one, named in the next period as
// it is there now (as the carry-over always took them); any master either
// period adds later is its own. A next period linked before storages and
// bank accounts were noted takes theirs so at its next carry-over. The next period's notes follow its masters
// whatever writer changes them (triggers made here): a master deleted there is no longer the closing
// period's, one renumbered is noted under its new number.
void linkPeriods(PeriodDb &closing, PeriodDb &next);

// The next period of the session's period, made in one guarded step: while
// the session's period names a next period the home holds, refused with
// message 121 naming it; otherwise the file is made from the template with
// the operators of the session's period (carryOperators, Replace), linked
// (linkPeriods), and the session's period names it (info.NextAcc) before the
// file takes its name, so that two administrators' NewAcc at once make one
// next period, and a crash in between leaves none named that the home does
// not hold. Answers false with the reason in *error when the file could not
// be made (the session's period then names its next period as before).
bool makeNextPeriod(TKorvalis &session, const QString &title, int startDate, int endDate, QString *path,
                    QString *error);

// --- masters ---

// The masters of the closing period carried into the next one, by their
// number in the closing period: a master added in the closing period after
// the next one gave its number to another of its own is carried under a
// free number, with its balances and stock (carryMasters).
class CarriedMasters
{
public:
    explicit CarriedMasters(PeriodDb &next);
    // The number in the next period of the closing period's ledger account,
    // party, item, storage or bank account; its own number when it was
    // carried under it or not yet.
    int ledger(int closing) const { return m_ledgers.value(closing, closing); }
    int party(int closing) const { return m_parties.value(closing, closing); }
    int item(int closing) const { return m_items.value(closing, closing); }
    int storage(int closing) const { return m_storages.value(closing, closing); }
    int bank(int closing) const { return m_banks.value(closing, closing); }
    // The number in the next period of the closing period's detail account
    // `closing` under ledger account `ledger` (its number in the next
    // period); 0 when it was never carried.
    int detail(int ledger, int closing) const { return m_details.value({ledger, closing}, 0); }

private:
    QHash<int, int> m_ledgers;
    QHash<int, int> m_parties;
    QHash<int, int> m_items;
    QHash<int, int> m_storages;
    QHash<int, int> m_banks;
    QHash<std::pair<int, int>, int> m_details;
};

// Carries the master data of `closing` into `next` (inside its write
// transaction, after linkPeriods): account groups, ledger accounts,
// storages, party groups, item groups, items, parties, employees, banks and
// barcodes. A master carried before stays the one it was carried as: its
// row in the next period stays, and a ledger account or group takes the
// closing period's name unless the next period renamed it since it was
// carried (carriedName). A master new to the next period keeps its number
// where that is free; where the next period gave it to a master of its own,
// a ledger account, party, item, storage or bank account is carried under a
// free number (a ledger account in its own group), never onto the other one.
// Groups and employees the next period has under the number stay as they
// are. The references between them follow the numbers they were carried
// under.
void carryMasters(PeriodDb &closing, PeriodDb &next);

// Refuses, in Persian naming the next period, the delete or the new number
// of a ledger account, party, item, storage, bank account or detail account
// (`kind` and `number`, a detail account under ledger account `second`) of
// the session's period that its next period holds as carried from it: the
// next period follows a carried master by its number in the closing period,
// so a number deleted and given to a new master there would carry onto the
// old one. Once the next period deletes it, the closing period may too.
// Asked by every delete with the books' references (requireUnnamed).
void requireNotHeldAsCarried(PeriodDb &db, Named kind, qint64 number, qint64 second);

// The name a carried account (a group, ledger or detail account, noted
// under `what` and number `id` in the next period) takes there: the
// closing period's name `closingName`, unless the next period renamed it
// since it was carried (its name `nextName` is not the one noted). Notes
// the name as carried; answers the name to write (empty: keep `nextName`).
// A row the next period holds unnoted under another name than the closing
// period's is another account: refused in Persian naming both.
QString carriedName(PeriodDb &next, const QString &what, int id, const QString &nextName,
                    const QString &closingName, const QString &shown);

// Notes, inside the next period's write transaction, the closing period's
// detail account `from` carried as `moien`/`tafzili` under `name` (a name
// the carry-over wrote).
void noteCarriedDetail(PeriodDb &next, int moien, int tafzili, int from, const QString &name);

// Whether the next period's detail account `moien`/`tafzili`, named
// `nextName` there, is the closing period's of that number named
// `closingName`: one never noted as carried that has the closing period's
// name (as the carry-over always took them). Otherwise it is the next
// period's own, and the closing period's is carried under another number.
bool sameDetail(PeriodDb &next, int moien, int tafzili, const QString &nextName, const QString &closingName);

// The note of detail accounts under ledger account `moien`.
QString detailNote(int moien);

// After a restore put the books of `restored` (a period file) back to what
// a backup holds: the next period it names forgets the masters and cheques
// carried from it that the file no longer holds. Such a master stays in the
// next period as one of its own, and a number freed so is a new master,
// carried as new; such a cheque stays as the next period has it (noted as
// carried from none: the next carry-over takes it out of the opening
// voucher unless it moved there). Refused (in English, logged) when the next
// period cannot be written.
void retireNotesNotHeld(const QString &restored);

// --- cheques ---

// A cheque's state and amount as carried, as noted.
QString chequeAsCarried(const QVariant &state, const QVariant &cost);

// Whether a carried cheque has moved in the next period: its row there
// (State, PSanadNum, SelSanadNum, as read) has another state than it was
// carried in, or a voucher of the next period moved it.
bool carriedChequeMoved(const QVariant &state, const QVariant &movement, const QVariant &endorsement,
                        const QString &asCarried);

// Refuses, in Persian naming the cheque and the other period, a movement
// or a correction in the session's period of the received (`issued`
// false) or issued cheque `checkId` that the other period of a link has
// moved: in the next period a carried cheque the closing period moved since
// it was carried, in the closing period a cheque carried into the next one
// that moved there. Holds the moves of carried cheques one at a time until
// the posting ends, so that two periods cannot each pass the other's check
// at once.
void requireChequeMovableHere(Posting &posting, bool issued, int checkId, const QString &checkNum);

// The same for every cheque of voucher `sanadNum` (a document's cheques,
// deleted or moved with it).
void requireVoucherChequesMovableHere(Posting &posting, bool issued, int sanadNum);

// Refuses, in Persian naming the cheque and the period it came from, the
// deletion of a cheque carried into the session's period: it stands in the
// opening voucher, and is deleted in the period it was received or issued
// in.
void refuseDeletingCarriedCheque(PeriodDb &db, bool issued, int checkId, const QString &checkNum);

} // namespace periodlink

} // namespace korvalis
