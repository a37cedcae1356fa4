/*
 * Links a closing period file to the next one and keeps the bookkeeping that follows masters and
 * cheques across that link, all through the YearEndCarried table of the next period. linkPeriods
 * and carryMasters write notes that map each closing-period number to the number it has in the
 * next period. CarriedMasters reads those notes back, and triggers from keepNotesWithTheirMasters
 * keep them in step when the next period deletes or renumbers a master. Checks such as
 * requireNotHeldAsCarried, requireChequeMovableHere and refuseDeletingCarriedCheque open
 * neighbouring period files through OtherPeriod and refuse an edit that would break what was
 * carried. makeNextPeriod creates the next file under a process-wide mutex and names it in the
 * session's info row before the file takes that name.
 */
#include "server/posting/periodlink.h"

#include "common/core/errorlog.h"
#include "platform/core/registry.h"
#include "server/db/refusals/refusal.h"
#include "server/db/schema/fixedaccounts.h"
#include "server/db/schema/periodfiles.h"
#include "server/db/schema/template.h"
#include "server/db/sql/sqlrun.h"
#include "server/posting/ledger/chartaccounts.h"
#include "server/posting/posting.h"
#include "server/posting/yearend/yearend.h"
#include "server/session/serverstate.h"
#include "server/session/tkorvalis.h"

#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <exception>
#include <list>
#include <mutex>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace periodlink {

namespace {

// "What" of the single note row with ID 0. Its AsCarried holds the closing period's file name.
// previousPeriodFile reads it, and linkPeriods writes it only after the first-link work, so its
// presence also tells linkPeriods that a first link already ran.
const QString kLinkNote = u"Link"_s;
// Prefix of What for a master note, followed by a table name or by "Tafzili/" and a ledger number.
// ID is the number in the next period, FromID the closing period's number, and AsCarried the name
// it was carried with.
const QString kMasterNote = u"Master:"_s;
// Marks a table whose carried masters the notes follow (linkPeriods).
const QString kNotedTable = u"Noted:"_s;

// True only when the file has a YearEndCarried table. Readers of the notes check this first, so a
// period without the table reads as having nothing carried instead of failing a query.
bool holdsNotes(PeriodDb &db)
{
    return queryValue(
               db, uR"(SELECT 1 FROM "sqlite_master" WHERE "type" = 'table' AND "name" = 'YearEndCarried')"_s)
        .isValid();
}

// Another period file, open for reading while it lives; no session compacts
// it meanwhile.
class OtherPeriod
{
public:
    // The file is reported as opened to ServerState before the open is tried. A failed open
    // becomes a refusal carrying the database's error text.
    explicit OtherPeriod(const QString &path)
    {
        QString error;
        ServerState::fileOpened(path);
        m_path = path;
        if (!m_db.open(path, &error))
            refuse(error);
    }
    // Closes the database and reports the path closed, pairing the constructor's fileOpened.
    // Instances live on the stack or in a std::list, so each file is closed when its scope ends.
    ~OtherPeriod()
    {
        m_db.close();
        ServerState::fileClosed(m_path);
    }
    // Copies are removed: each copy would close the same file and report it closed again in its
    // destructor.
    OtherPeriod(const OtherPeriod &) = delete;
    OtherPeriod &operator=(const OtherPeriod &) = delete;
    PeriodDb &db() { return m_db; }

private:
    QString m_path;
    PeriodDb m_db;
};

// A blank or whitespace-only name gives an empty string, meaning no period. Otherwise the trimmed
// name is resolved to a file path, and the resolver's error text is dropped.
QString namedPeriod(const QString &named)
{
    if (named.trimmed().isEmpty())
        return {};
    QString unused;
    return resolvePeriodFile(named.trimmed(), &unused);
}

} // namespace

// Reads NextAcc from the closing period's info row. The result is empty when nothing is named, and
// also when the name resolves to the closing file itself, so a period naming itself is not
// followed as its own successor.
QString nextPeriodFile(PeriodDb &closing)
{
    const QString next = namedPeriod(queryValue(closing, uR"(SELECT "NextAcc" FROM "info")"_s).toString());
    return next.isEmpty() || samePeriodFile(next, closing.path()) ? QString() : next;
}

// A link counts only when it holds both ways. The next period's Link note names a candidate, and
// the candidate must name this file back through its own NextAcc. For example, if B's note says A
// but A's NextAcc names C, the result is empty.
QString previousPeriodFile(PeriodDb &next)
{
    if (!holdsNotes(next))
        return {};
    const QString previous = namedPeriod(
        queryValue(next, uR"(SELECT "AsCarried" FROM "YearEndCarried" WHERE "What" = ? AND "ID" = 0)"_s,
                   {kLinkNote})
            .toString());
    if (previous.isEmpty() || samePeriodFile(previous, next.path()))
        return {};
    // The candidate stays open only for this check and is closed on return.
    OtherPeriod closing(previous);
    const QString named = nextPeriodFile(closing.db());
    return !named.isEmpty() && samePeriodFile(named, next.path()) ? previous : QString();
}

// Returns the previous period only when the given query, run unchanged against that file, finds a
// row there; otherwise the result is empty.
QString previousPeriodHolding(PeriodDb &db, const QString &sql, const QVariantList &binds)
{
    const QString previous = previousPeriodFile(db);
    if (previous.isEmpty())
        return {};
    OtherPeriod closing(previous);
    return queryValue(closing.db(), sql, binds).isValid() ? previous : QString();
}

// Uses the title ServerState gives for the file, falling back to its bare file name when that
// title is blank. Refusal and log texts call this to name a period.
QString periodTitle(const QString &file)
{
    const QString title = ServerState::GetInfo(file).trimmed();
    return title.isEmpty() ? QFileInfo(file).fileName() : title;
}

// ---- masters -------------------------------------------------------------------

namespace {

// A table of masters as the carry-over copies it.
struct MasterTable
{
    QString table;
    // Column holding the master's number; the ID and FromID of its notes are values of this
    // column.
    QString key;
    // How a number the next period gave another of its own is met.
    enum Kind
    {
        ByNumber, // the next period's row stays; the closing period's is not carried
        Group,    // an account group: the same number is the same group
        Ledger,   // a ledger account: carried under a free number of its group
        Serial,   // a party, item, storage or bank account: carried under the next free number
    } kind;
    QString name; // the name a carried ledger account or group follows (carriedName)
    QString code; // the code that goes with that name
    // Columns copied by carryMasters, in the order used both for the SELECT from the closing
    // period and for the INSERT into the next. key, name and code must appear here so indexOf can
    // find their positions.
    QStringList columns;
};

// Order matters. carryMasters handles tables in this order and remaps Coll, Moien and StName
// references through the numbers already recorded for those tables. So Coll comes before Moien and
// CustGroup, Moien before every table holding a ledger number, and StName before Storage.
const QList<MasterTable> &masterTables()
{
    static const QList<MasterTable> tables = {
        {u"Coll"_s,
         u"Coll"_s,
         MasterTable::Group,
         u"CollName"_s,
         u"CollCode"_s,
         {u"Coll"_s, u"CollName"_s, u"Kind"_s, u"Code"_s, u"CollCode"_s, u"cvisible"_s}},
        {u"Moien"_s,
         u"Moien"_s,
         MasterTable::Ledger,
         u"MoienName"_s,
         u"MoienCode"_s,
         {u"Moien"_s, u"Coll"_s, u"MoienName"_s, u"MoienCode"_s, u"mvisible"_s}},
        {u"StName"_s, u"StorageNo"_s, MasterTable::Serial, {}, {}, {u"StorageNo"_s, u"StName"_s}},
        {u"CustGroup"_s,
         u"CGID"_s,
         MasterTable::ByNumber,
         {},
         {},
         {u"CGID"_s, u"CGName"_s, u"Coll"_s, u"DarsadTakhfif"_s}},
        {u"StGroups"_s, u"TafziliNo"_s, MasterTable::ByNumber, {}, {}, {u"TafziliNo"_s, u"GroupName"_s}},
        {u"Storage"_s,
         u"ItemID"_s,
         MasterTable::Serial,
         {},
         {},
         {u"ItemID"_s,  u"ItemName"_s,  u"Model"_s,        u"Unit1"_s,   u"Unit2"_s,       u"Div1"_s,
          u"Num"_s,     u"PNum"_s,      u"MidP"_s,         u"MinNum"_s,  u"MaxNum"_s,      u"StorageNo"_s,
          u"MidBuy"_s,  u"SelPrice"_s,  u"CollSelPrice"_s, u"MinColl"_s, u"MinSelPrice"_s, u"Kind"_s,
          u"MoienNo"_s, u"TafziliNo"_s, u"SVisible"_s}},
        {u"Customers"_s,
         u"CID"_s,
         MasterTable::Serial,
         {},
         {},
         {u"CID"_s, u"CName"_s, u"Gender"_s, u"Address"_s, u"TelNo"_s, u"MName"_s, u"ValidateNo"_s,
          u"MoienNo"_s, u"Mojudi"_s, u"Code"_s, u"CGID"_s, u"Cvisible"_s}},
        {u"Personel"_s,
         u"PID"_s,
         MasterTable::ByNumber,
         {},
         {},
         {u"PID"_s, u"First_Name"_s, u"LastName"_s, u"FName"_s, u"SHNO"_s, u"Gender"_s, u"Semat"_s,
          u"Subject"_s, u"Base"_s, u"adress"_s, u"MoienNo"_s, u"Date1"_s, u"PVisible"_s}},
        {u"Bank"_s,
         u"BankNo"_s,
         MasterTable::Serial,
         {},
         {},
         {u"BankNo"_s,     u"BankName"_s,    u"ShobehName"_s, u"ShobehNo"_s,    u"BankAddress"_s,
          u"AccNum"_s,     u"Moien"_s,       u"Length"_s,     u"width"_s,       u"Date1Top"_s,
          u"Date1Right"_s, u"Date2Top"_s,    u"Date2Right"_s, u"Price1Top"_s,   u"Price1Right"_s,
          u"Price2Top"_s,  u"Price2Right"_s, u"CName1Top"_s,  u"CName1Right"_s, u"BVisible"_s}},
    };
    return tables;
}

// The columns of a master that name a ledger account, a party or an item of
// the same period: they follow the number it was carried under.
bool namesLedger(const QString &table, const QString &column)
{
    // MoienNo holds a ledger number in every table except Storage, and so does Moien in Bank.
    // Storage's MoienNo is copied as it stands.
    return (column == u"MoienNo"_s && table != u"Storage"_s) || (column == u"Moien"_s && table == u"Bank"_s);
}

// Builds a map from closing number to next number out of one table's master notes. If two notes
// share a FromID, the one read last wins, since QHash::insert replaces.
QHash<int, int> notedNumbers(PeriodDb &next, const QString &table)
{
    QHash<int, int> numbers;
    for (const QVariantList &row :
         yearEndRows(next, uR"(SELECT "FromID", "ID" FROM "YearEndCarried" WHERE "What" = ?)"_s,
                     {kMasterNote + table}))
        numbers.insert(row.at(0).toInt(), row.at(1).toInt());
    return numbers;
}

// Writes one note. With INSERT OR REPLACE, a row that clashes with an existing one on a unique key
// replaces it instead of failing the carry-over.
void noteMaster(PeriodDb &next, const QString &what, int id, int from, const QString &name)
{
    runSql(next, uR"(INSERT OR REPLACE INTO "YearEndCarried" ("What", "ID", "FromID", "AsCarried")
                     VALUES (?, ?, ?, ?))"_s,
           {what, id, from, name});
}

QString trimmedText(const QVariant &v)
{
    return v.toString().trimmed();
}

} // namespace

// Detail notes carry their ledger number inside What and the detail number in ID. For example,
// ledger 1105 gives "Master:Tafzili/1105".
QString detailNote(int moien)
{
    return kMasterNote + u"Tafzili/%1"_s.arg(moien);
}

// Loads every mapping once, so later lookups need no queries; a file without the notes table
// leaves all maps empty. Detail notes are keyed by the ledger number parsed from What together
// with FromID, and map to ID.
CarriedMasters::CarriedMasters(PeriodDb &next)
{
    if (!holdsNotes(next))
        return;
    m_ledgers = notedNumbers(next, u"Moien"_s);
    m_parties = notedNumbers(next, u"Customers"_s);
    m_items = notedNumbers(next, u"Storage"_s);
    m_storages = notedNumbers(next, u"StName"_s);
    m_banks = notedNumbers(next, u"Bank"_s);
    // substr(What, 1, n) = prefix matches every detail note whatever ledger number follows the
    // slash.
    const QString detailWhat = kMasterNote + u"Tafzili/"_s;
    for (const QVariantList &row : yearEndRows(
             next, uR"(SELECT "What", "FromID", "ID" FROM "YearEndCarried" WHERE substr("What", 1, ?) = ?)"_s,
             {detailWhat.size(), detailWhat}))
        m_details.insert({row.at(0).toString().mid(detailWhat.size()).toInt(), row.at(1).toInt()},
                         row.at(2).toInt());
}

namespace {

// The next period's own writers keep the notes of its carried masters,
// whichever writer it is: a master deleted there is no longer the closing
// period's (a new one may take its number), and one renumbered is noted
// under its new number.
void keepNotesWithTheirMasters(PeriodDb &next)
{
    // ByNumber tables get no notes, so they get no triggers either. IF NOT EXISTS lets this run
    // again at every link without error.
    for (const MasterTable &t : masterTables()) {
        if (t.kind == MasterTable::ByNumber)
            continue;
        // After a delete in the next period, the note whose ID was the deleted number goes too, so
        // a new row taking that number is not read as carried.
        runSql(next, uR"(CREATE TRIGGER IF NOT EXISTS "YearEndCarried_%1_Gone" AFTER DELETE ON "%1"
                         BEGIN DELETE FROM "YearEndCarried" WHERE "What" = '%3' AND "ID" = OLD."%2"; END)"_s
                         .arg(t.table, t.key, kMasterNote + t.table));
        // OR REPLACE means that if moving the note onto the new number clashes with another note
        // on a unique key, that note is replaced and the user's update still succeeds.
        runSql(next,
               uR"(CREATE TRIGGER IF NOT EXISTS "YearEndCarried_%1_Renumbered" AFTER UPDATE OF "%2" ON "%1"
                         WHEN NEW."%2" IS NOT OLD."%2"
                         BEGIN UPDATE OR REPLACE "YearEndCarried" SET "ID" = NEW."%2"
                               WHERE "What" = '%3' AND "ID" = OLD."%2"; END)"_s.arg(t.table, t.key,
                                                                                    kMasterNote + t.table));
    }
    // SQL text that prepends the detail prefix to a ledger column, so the trigger builds the same
    // What as detailNote; for example it yields 'Master:Tafzili/' || OLD."MoienNo".
    const QString detail = u"'%1' || "_s.arg(kMasterNote + u"Tafzili/"_s);
    runSql(next, uR"(CREATE TRIGGER IF NOT EXISTS "YearEndCarried_Tafzili_Gone" AFTER DELETE ON "Tafzili"
                     BEGIN DELETE FROM "YearEndCarried" WHERE "What" = %1OLD."MoienNo" AND "ID" = OLD."TafziliNo";
                     END)"_s.arg(detail));
    // Moving a detail row to another ledger rewrites both What and ID, so the note follows the
    // row.
    runSql(next, uR"(CREATE TRIGGER IF NOT EXISTS "YearEndCarried_Tafzili_Renumbered"
                     AFTER UPDATE OF "MoienNo", "TafziliNo" ON "Tafzili"
                     WHEN NEW."MoienNo" IS NOT OLD."MoienNo" OR NEW."TafziliNo" IS NOT OLD."TafziliNo"
                     BEGIN UPDATE OR REPLACE "YearEndCarried" SET "What" = %1NEW."MoienNo", "ID" = NEW."TafziliNo"
                           WHERE "What" = %1OLD."MoienNo" AND "ID" = OLD."TafziliNo"; END)"_s.arg(detail));
}

} // namespace

// Called each time the two periods are linked; makeNextPeriod calls it while the new file is made.
// The first link notes every shared number as carried to itself. Later links only refresh the Link
// note's file name and match tables not yet marked.
void linkPeriods(PeriodDb &closing, PeriodDb &next)
{
    // Runs before anything below reads or writes YearEndCarried or creates triggers on it.
    ensureCarriedNotes(next);
    keepNotesWithTheirMasters(next);
    const QString fileName = QFileInfo(closing.path()).fileName();
    // An existing Link note means an earlier link finished. Its file name is refreshed if the
    // closing file now has another name, and most first-link work below is skipped.
    const QVariant noted = queryValue(
        next, uR"(SELECT "AsCarried" FROM "YearEndCarried" WHERE "What" = ? AND "ID" = 0)"_s, {kLinkNote});
    if (noted.isValid() && noted.toString() != fileName)
        runSql(next, uR"(UPDATE "YearEndCarried" SET "AsCarried" = ? WHERE "What" = ? AND "ID" = 0)"_s,
               {fileName, kLinkNote});
    // The masters both periods hold under one number are the same ones, as
    // the next period names them now: at the first link, and for a table
    // whose masters a link made before did not note (storages and bank
    // accounts were once carried by number alone). Each table noted is
    // marked so.
    static const QSet<QString> notedFromTheFirstLink = {u"Coll"_s, u"Moien"_s, u"Storage"_s, u"Customers"_s};
    for (const MasterTable &t : masterTables()) {
        if (t.kind == MasterTable::ByNumber)
            continue;
        // A "Noted:<table>" row with ID 0 records that the table was matched. It is written before
        // the match, so each table is matched at most once per next period.
        const QString marker = kNotedTable + t.table;
        if (queryValue(next, uR"(SELECT 1 FROM "YearEndCarried" WHERE "What" = ? AND "ID" = 0)"_s, {marker})
                .isValid())
            continue;
        noteMaster(next, marker, 0, 0, QString());
        // On a later link, tables matched at the first link are only marked here. StName and Bank,
        // the other non-ByNumber tables, are matched now.
        if (noted.isValid() && notedFromTheFirstLink.contains(t.table))
            continue;
        QSet<int> inClosing;
        for (const QVariantList &row :
             yearEndRows(closing, uR"(SELECT "%1" FROM "%2")"_s.arg(t.key, t.table)))
            inClosing.insert(row.at(0).toInt());
        // Tables without a carried-name column note their key instead, so AsCarried holds the
        // number as text.
        const QString nameColumn = t.name.isEmpty() ? t.key : t.name;
        for (const QVariantList &row :
             yearEndRows(next, uR"(SELECT "%1", "%2" FROM "%3")"_s.arg(t.key, nameColumn, t.table))) {
            // A number present in both files and not yet noted is noted as carried to itself under
            // the next period's current name. An existing note is left as it is.
            const int number = row.at(0).toInt();
            if (inClosing.contains(number) &&
                !queryValue(next, uR"(SELECT 1 FROM "YearEndCarried" WHERE "What" = ? AND "ID" = ?)"_s,
                            {kMasterNote + t.table, number})
                     .isValid())
                noteMaster(next, kMasterNote + t.table, number, number, trimmedText(row.at(1)));
        }
    }
    // Detail accounts and the Link note are written only at the first link.
    if (noted.isValid())
        return;
    // Details are matched on the (MoienNo, TafziliNo) pair and noted as carried to themselves
    // under their ledger's detailNote.
    QSet<std::pair<int, int>> details;
    for (const QVariantList &row : yearEndRows(closing, uR"(SELECT "MoienNo", "TafziliNo" FROM "Tafzili")"_s))
        details.insert({row.at(0).toInt(), row.at(1).toInt()});
    for (const QVariantList &row :
         yearEndRows(next, uR"(SELECT "MoienNo", "TafziliNo", "TafziliName" FROM "Tafzili")"_s)) {
        if (details.contains({row.at(0).toInt(), row.at(1).toInt()}))
            noteCarriedDetail(next, row.at(0).toInt(), row.at(1).toInt(), row.at(1).toInt(),
                              trimmedText(row.at(2)));
    }
    // Written last, so a Link note present means every first-link step above has run.
    noteMaster(next, kLinkNote, 0, 0, fileName);
}

// Decides which name a carried master takes in the next period. Without a note, differing names
// refuse the save, and equal names are noted as carried. With a note, a name changed in the next
// period since then stands and the result is empty. Otherwise the note takes the closing name,
// which is returned when it differs. Example: noted "Cash", next "Cash", closing "Cash A" gives
// the note "Cash A" and returns "Cash A" for the caller to write.
QString carriedName(PeriodDb &next, const QString &what, int id, const QString &nextName,
                    const QString &closingName, const QString &shown)
{
    const QVariant noted = queryValue(
        next, uR"(SELECT "AsCarried" FROM "YearEndCarried" WHERE "What" = ? AND "ID" = ?)"_s, {what, id});
    const QString there = nextName.trimmed();
    const QString here = closingName.trimmed();
    // No note: the number was never carried, so two different names under one number are refused
    // instead of merged.
    if (!noted.isValid()) {
        if (there != here)
            refuseAsWindowWith(
                WindowMessage::CannotSaveBecause,
                u"%1 («%2») در دوره بعد نام «%3» را دارد،"_s.arg(shown, here, there),
                QStringLiteral(
                    "%1 %2 is \"%3\" in the closing period but \"%4\" in %5, and was never carried")
                    .arg(what)
                    .arg(id)
                    .arg(here, there, next.path()));
        // Same name: recorded as carried from itself, so later calls take the noted path.
        noteMaster(next, what, id, id, here);
        return {};
    }
    // Renamed in the next period since it was carried: its name stands.
    if (there != noted.toString().trimmed())
        return {};
    runSql(next, uR"(UPDATE "YearEndCarried" SET "AsCarried" = ? WHERE "What" = ? AND "ID" = ?)"_s,
           {here, what, id});
    return there == here ? QString() : here;
}

// Guards deleting or renumbering a master in this period. The change is refused when the next
// period has a note with this number as FromID and the row that note points at still exists there.
// For DetailAccount, second is this period's ledger number and number is the detail number.
void requireNotHeldAsCarried(PeriodDb &db, Named kind, qint64 number, qint64 second)
{
    // Each master followed by its number: its table and what the refusal
    // calls it.
    struct Followed
    {
        Named kind;
        QString table;
        QString told;
    };
    static const QList<Followed> followed = {{Named::LedgerAccount, u"Moien"_s, u"حساب معين"_s},
                                             {Named::Party, u"Customers"_s, u"طرف حساب"_s},
                                             {Named::Item, u"Storage"_s, u"كالاي"_s},
                                             {Named::Storage, u"StName"_s, u"انبار"_s},
                                             {Named::BankAccount, u"Bank"_s, u"حساب بانكي"_s},
                                             {Named::DetailAccount, u"Tafzili"_s, u"حساب تفصيلي"_s}};
    const auto f = std::find_if(followed.cbegin(), followed.cend(),
                                [kind](const Followed &one) { return one.kind == kind; });
    // Kinds not in the list are not followed, so nothing is checked for them.
    if (f == followed.cend())
        return;
    const QString next = nextPeriodFile(db);
    if (next.isEmpty())
        return;
    OtherPeriod following(next);
    // A next period without notes has nothing carried to follow.
    if (!holdsNotes(following.db()))
        return;
    bool held = false;
    QString shown = QString::number(number);
    if (kind == Named::DetailAccount) {
        // Under its ledger account's number in the next period.
        const int ledger = CarriedMasters(following.db()).ledger(int(second));
        // The JOIN requires the detail row to still exist in the next period under the noted ID
        // and the translated ledger, so a note whose row is gone does not block.
        held = queryValue(following.db(), uR"(SELECT 1 FROM "YearEndCarried" N JOIN "Tafzili" T
                                              ON T."MoienNo" = ? AND T."TafziliNo" = N."ID"
                                              WHERE N."What" = ? AND N."FromID" = ?)"_s,
                          {ledger, detailNote(ledger), number})
                   .isValid();
        // Shown as ledger/detail, for example "1105/3".
        shown = u"%1/%2"_s.arg(second).arg(number);
    } else {
        QString key;
        // The key column comes from masterTables by table name. Tafzili takes the other branch,
        // and the remaining followed tables are all listed there.
        for (const MasterTable &t : masterTables()) {
            if (t.table == f->table)
                key = t.key;
        }
        // As with details, the JOIN requires the carried row to still exist in the next period.
        held = queryValue(following.db(), uR"(SELECT 1 FROM "YearEndCarried" N JOIN "%1" M ON M."%2" = N."ID"
                                              WHERE N."What" = ? AND N."FromID" = ?)"_s.arg(f->table, key),
                          {kMasterNote + f->table, number})
                   .isValid();
    }
    if (!held)
        return;
    refuseAsWindowWith(WindowMessage::CannotSaveBecause,
                       u"%1 شماره %2 به دوره مالي بعد («%3») منتقل شده است؛ تا در آن دوره هست، در اين دوره "
                       u"حذف نمي شود و شماره آن تغيير نمي كند،"_s.arg(f->told, shown, periodTitle(next)),
                       QStringLiteral("%1 %2 of %3 is carried into %4: neither deleted nor renumbered here")
                           .arg(f->table, shown, db.path(), next));
}

// The name is stored trimmed, so later comparisons against trimmed names match.
void noteCarriedDetail(PeriodDb &next, int moien, int tafzili, int from, const QString &name)
{
    noteMaster(next, detailNote(moien), tafzili, from, name.trimmed());
}

// True only when the trimmed names agree and no note exists yet for that detail number under that
// ledger. A detail already noted is never judged the same by name alone.
bool sameDetail(PeriodDb &next, int moien, int tafzili, const QString &nextName, const QString &closingName)
{
    return nextName.trimmed() == closingName.trimmed() &&
           !queryValue(next, uR"(SELECT 1 FROM "YearEndCarried" WHERE "What" = ? AND "ID" = ?)"_s,
                       {detailNote(moien), tafzili})
                .isValid();
}

// Copies every master table from the closing period into the next, in masterTables order. It fills
// `carried` as it goes, so later tables' Coll, Moien and StName references follow the numbers
// those masters got. A non-ByNumber master reuses its noted number while that row exists, keeps
// its own number when free, and otherwise goes by kind. Groups merge by number, ledger accounts
// take a free number in their group, and serials take the next number above both periods' highest.
void carryMasters(PeriodDb &closing, PeriodDb &next)
{
    ensureCarriedNotes(next);
    QHash<QString, QHash<int, int>> carried; // table -> closing number -> next number
    for (const MasterTable &t : masterTables()) {
        // numbers is a reference into carried, so numbers assigned below are visible to later
        // tables' remapping.
        QHash<int, int> &numbers = carried[t.table];
        if (t.kind != MasterTable::ByNumber)
            numbers = notedNumbers(next, t.table);
        // Numbers already given to carried masters; a new number avoids them even where the next
        // period deleted the row.
        QSet<int> taken;
        for (auto it = numbers.cbegin(); it != numbers.cend(); ++it)
            taken.insert(it.value());
        // The next free number of a party or an item: above both periods' own.
        int serial =
            queryValue(next, uR"(SELECT COALESCE(MAX("%1"), 0) FROM "%2")"_s.arg(t.key, t.table)).toInt();
        serial = qMax(
            serial,
            queryValue(closing, uR"(SELECT COALESCE(MAX("%1"), 0) FROM "%2")"_s.arg(t.key, t.table)).toInt());

        QStringList quoted, marks;
        for (const QString &c : t.columns) {
            quoted.append(u"\""_s + c + u"\""_s);
            marks.append(u"?"_s);
        }
        // Built once per table. Only ByNumber uses OR IGNORE, so an existing row of that number
        // stays; for other tables the target number is chosen to be free.
        const QString insert = uR"(INSERT %1 INTO "%2" (%3) VALUES (%4))"_s.arg(
            t.kind == MasterTable::ByNumber ? u"OR IGNORE"_s : QString(), t.table, quoted.join(u", "_s),
            marks.join(u", "_s));
        // Tests whether a number is in use. For tables with a name column it returns that name,
        // which carriedName compares; otherwise it returns 1.
        const QString held = uR"(SELECT %1 FROM "%2" WHERE "%3" = ?)"_s.arg(
            t.name.isEmpty() ? u"1"_s : u"\"%1\""_s.arg(t.name), t.table, t.key);
        // Positions of key, name and code within columns; -1 when the table has no name or code.
        const qsizetype keyAt = t.columns.indexOf(t.key);
        const qsizetype nameAt = t.name.isEmpty() ? -1 : t.columns.indexOf(t.name);
        const qsizetype codeAt = t.code.isEmpty() ? -1 : t.columns.indexOf(t.code);

        // Rows are read in key order, so new serial numbers are handed out in the closing period's
        // order.
        for (QVariantList row : yearEndRows(closing, uR"(SELECT "%1" FROM "%2" ORDER BY "%3")"_s.arg(
                                                         t.columns.join(u"\", \""_s), t.table, t.key))) {
            for (qsizetype i = 0; i < t.columns.size(); ++i) {
                const QString &column = t.columns.at(i);
                // A reference with no entry in carried keeps its own value through the value()
                // default; for example, ledger 2010 never renumbered stays 2010. Null references
                // stay null.
                if (namesLedger(t.table, column) && !row.at(i).isNull())
                    row[i] = carried[u"Moien"_s].value(row.at(i).toInt(), row.at(i).toInt());
                else if (column == u"Coll"_s && t.table != u"Coll"_s && !row.at(i).isNull())
                    row[i] = carried[u"Coll"_s].value(row.at(i).toInt(), row.at(i).toInt());
                else if (column == u"StorageNo"_s && t.table == u"Storage"_s && !row.at(i).isNull())
                    row[i] = carried[u"StName"_s].value(row.at(i).toInt(), row.at(i).toInt());
                row[i] = boundValue(row.at(i));
            }
            const int from = row.at(keyAt).toInt();
            // ByNumber rows go in under their own number and get no note.
            if (t.kind == MasterTable::ByNumber) {
                runSql(next, insert, row);
                continue;
            }
            const QString closingName = nameAt >= 0 ? trimmedText(row.at(nameAt)) : QString();
            // -1 means the number was never carried before.
            int target = numbers.value(from, -1);
            if (target >= 0) {
                const QList<QVariantList> there = yearEndRows(next, held, {target});
                if (!there.isEmpty()) {
                    // Carried before: the row stays; an account follows the
                    // closing period's name unless renamed here since.
                    if (nameAt >= 0) {
                        const QString name =
                            carriedName(next, kMasterNote + t.table, target, there.first().at(0).toString(),
                                        closingName, QString());
                        // An empty result keeps the next period's row. Otherwise both name and
                        // code take the closing period's values; only Coll and Moien have a name,
                        // and they also have a code.
                        if (!name.isEmpty())
                            runSql(next,
                                   uR"(UPDATE "%1" SET "%2" = ?, "%3" = ? WHERE "%4" = ?)"_s.arg(
                                       t.table, t.name, t.code, t.key),
                                   {name, row.at(codeAt), target});
                    }
                    continue;
                }
                // Deleted in the next period: carried again under its number.
            } else if (!queryValue(next, held, {from}).isValid() && !taken.contains(from)) {
                // Neither a row nor an earlier carry holds the number in the next period, so the
                // master keeps its own.
                target = from;
            } else if (t.kind == MasterTable::Group) {
                // The same number is the same group; a name of its own
                // there stands (noted as the closing period's name).
                noteMaster(next, kMasterNote + t.table, from, from, closingName);
                numbers.insert(from, from);
                continue;
            } else if (t.kind == MasterTable::Ledger) {
                // The Coll value was already remapped above, so the free number is sought in the
                // group as numbered in the next period.
                const int group = row.at(t.columns.indexOf(u"Coll"_s)).toInt();
                // Tries ComposeMoienNo(1, group), then (2, group) and so on. A number is accepted
                // only if it is unused in both periods, not yet taken, and has no AccDetail rows
                // in the next period. A composed number of zero or less refuses the carry.
                for (int n = 1;; ++n) {
                    const int number = ComposeMoienNo(n, group);
                    if (number <= 0)
                        refuseAsWindowWith(
                            WindowMessage::CannotSaveBecause,
                            u"حساب معين %1 («%2») در دوره بعد شماره آزادي در گروه %3 ندارد،"_s.arg(from).arg(
                                closingName, QString::number(group)),
                            QStringLiteral("Ledger account %1 finds no free number in group %2 of %3")
                                .arg(from)
                                .arg(group)
                                .arg(next.path()));
                    // A number with AccDetail rows in the next period is skipped even when its
                    // master row there is gone.
                    if (!taken.contains(number) && !queryValue(next, held, {number}).isValid() &&
                        !queryValue(closing, held, {number}).isValid() &&
                        !queryValue(next, uR"(SELECT 1 FROM "AccDetail" WHERE "MoienNo" = ? LIMIT 1)"_s,
                                    {number})
                             .isValid()) {
                        target = number;
                        break;
                    }
                }
            } else {
                // Serial kinds take the number above both periods' highest and above every number
                // handed out before in this table.
                target = ++serial;
            }
            row[keyAt] = target;
            // A renumbered ledger account gets its code set to the new number as text; groups keep
            // their code.
            if (codeAt >= 0 && t.kind == MasterTable::Ledger && target != from)
                row[codeAt] = QString::number(target);
            runSql(next, insert, row);
            // The note records the closing number and name against the target, so a later
            // carry-over finds the same row.
            noteMaster(next, kMasterNote + t.table, target, from, closingName);
            numbers.insert(from, target);
            taken.insert(target);
            // Every renumbering is logged with both file paths and both numbers.
            if (target != from)
                AddException(
                    QStringLiteral("%1 %2 of %3 is carried into %4 as %5: the number is another's there")
                        .arg(t.table)
                        .arg(from)
                        .arg(closing.path(), next.path())
                        .arg(target));
        }
    }
    // Barcodes have no key of their own: a pair already there is not added
    // again. The quantity per scan is not carried.
    const QHash<int, int> &items = carried[u"Storage"_s];
    for (const QVariantList &code :
         yearEndRows(closing, uR"(SELECT "BarCode", "ItemID", "BarDefault" FROM "BarCode")"_s)) {
        // A null item stays null; any other item number follows the item's carried number.
        const QVariant item =
            code.at(1).isNull() ? code.at(1) : QVariant(items.value(code.at(1).toInt(), code.at(1).toInt()));
        // IS compares NULLs as equal, so a pair with a NULL barcode or item also counts as already
        // present.
        runSql(next, uR"(INSERT INTO "BarCode" ("BarCode", "ItemID", "BarDefault") SELECT ?, ?, ?
                 WHERE NOT EXISTS (SELECT 1 FROM "BarCode" WHERE "BarCode" IS ? AND "ItemID" IS ?))"_s,
               {boundValue(code.at(0)), item, boundValue(code.at(2)), boundValue(code.at(0)), item});
    }
}

// Opens a period file restored from an older copy and removes, from its next period's notes, what
// the restored file no longer holds. Master and detail notes are deleted; carried cheques keep
// their note but lose its FromID. All of it runs in one write transaction on the next period, and
// the number of changed rows is logged.
void retireNotesNotHeld(const QString &restored)
{
    QString error;
    PeriodDb closing;
    if (!closing.open(restored, &error))
        refuse(error);
    const QString next = nextPeriodFile(closing);
    if (next.isEmpty())
        return;
    OtherPeriod following(next);
    PeriodDb &db = following.db();
    if (!holdsNotes(db))
        return;
    // The keys the restored file holds (a one-column key paired with 0).
    const auto numbersIn = [&closing](const QString &sql) {
        QSet<std::pair<int, int>> held;
        for (const QVariantList &row : yearEndRows(closing, sql))
            held.insert({row.at(0).toInt(), row.value(1).toInt()});
        return held;
    };
    WriteTransaction tx(db);
    if (!tx.isActive())
        refuse(tx.error());
    int retired = 0;
    // changes() after each statement gives the rows it touched, summed for the log line.
    const auto retire = [&db, &retired](const QString &sql, const QVariantList &binds) {
        runSql(db, sql, binds);
        retired += queryValue(db, uR"(SELECT changes())"_s).toInt();
    };
    // Masters: the next period's row stays, its own from now on.
    for (const MasterTable &t : masterTables()) {
        if (t.kind == MasterTable::ByNumber)
            continue;
        const QSet<std::pair<int, int>> held = numbersIn(uR"(SELECT "%1" FROM "%2")"_s.arg(t.key, t.table));
        // A note whose FromID is no longer a key in the restored file is deleted, so the next
        // period's row stands as its own.
        for (const QVariantList &row :
             yearEndRows(db, uR"(SELECT "ID", "FromID" FROM "YearEndCarried" WHERE "What" = ?)"_s,
                         {kMasterNote + t.table}))
            if (!held.contains({row.at(1).toInt(), 0}))
                retire(uR"(DELETE FROM "YearEndCarried" WHERE "What" = ? AND "ID" = ?)"_s,
                       {kMasterNote + t.table, row.at(0)});
    }
    // Detail accounts, under their ledger account's number in the closing period.
    QHash<int, int> ledgerFrom;
    // Maps each ledger's next-period number back to its closing number, from the ledger notes.
    for (const QVariantList &row :
         yearEndRows(db, uR"(SELECT "ID", "FromID" FROM "YearEndCarried" WHERE "What" = ?)"_s,
                     {kMasterNote + u"Moien"_s}))
        ledgerFrom.insert(row.at(0).toInt(), row.at(1).toInt());
    const QSet<std::pair<int, int>> details = numbersIn(uR"(SELECT "MoienNo", "TafziliNo" FROM "Tafzili")"_s);
    const QString detailWhat = kMasterNote + u"Tafzili/"_s;
    for (const QVariantList &row : yearEndRows(
             db, uR"(SELECT "What", "ID", "FromID" FROM "YearEndCarried" WHERE substr("What", 1, ?) = ?)"_s,
             {detailWhat.size(), detailWhat})) {
        const int ledger = row.at(0).toString().mid(detailWhat.size()).toInt();
        // A detail note's What carries the next period's ledger number, mapped back to the closing
        // one (or kept if not noted) before the pair is looked up. Example: a note for
        // Tafzili/1203 with FromID 4, ledger 1203 carried from 1105, stays only if the restored
        // file has detail (1105, 4).
        if (!details.contains({ledgerFrom.value(ledger, ledger), row.at(2).toInt()}))
            retire(uR"(DELETE FROM "YearEndCarried" WHERE "What" = ? AND "ID" = ?)"_s,
                   {row.at(0), row.at(1)});
    }
    // Cheques: the row carried stays as the next period has it; the next
    // carry-over takes it out of the opening voucher unless it moved there.
    for (const QString &table : {u"CheckIn"_s, u"CheckOut"_s}) {
        // For cheques the note is kept but FromID is set to 0, which the cheque queries (FromID >
        // 0) then ignore.
        const QSet<std::pair<int, int>> held = numbersIn(uR"(SELECT "CheckID" FROM "%1")"_s.arg(table));
        for (const QVariantList &row : yearEndRows(
                 db, uR"(SELECT "ID", "FromID" FROM "YearEndCarried" WHERE "What" = ? AND "FromID" > 0)"_s,
                 {table}))
            if (!held.contains({row.at(1).toInt(), 0}))
                retire(uR"(UPDATE "YearEndCarried" SET "FromID" = 0 WHERE "What" = ? AND "ID" = ?)"_s,
                       {table, row.at(0)});
    }
    // Nothing is kept unless the commit succeeds; a failed commit becomes a refusal.
    if (!tx.commit(&error))
        refuse(error);
    if (retired > 0)
        AddException(QStringLiteral("%1 was restored: %2 notes of %3 on what it no longer holds retired")
                         .arg(restored)
                         .arg(retired)
                         .arg(next));
}

// ---- the next period -----------------------------------------------------------

namespace {

// Function-local static: one mutex for the process, created on first use.
std::mutex &newPeriodMutex()
{
    static std::mutex m;
    return m;
}

// Sets the session's period's next period from `was` to `now` (both as
// stored); false when another one changed it meanwhile.
bool nameNextPeriod(TKorvalis &s, const QString &was, const QString &now)
{
    // Compare-and-set. The UPDATE matches only while the stored value, with NULL read as '', still
    // equals `was`, and changes() shows whether it did; it runs in its own Posting, committed
    // before returning. Example: was '' and now 'P2.db' returns false if 'P3.db' was stored
    // meanwhile.
    Posting p(s);
    runSql(p.db(), uR"(UPDATE "info" SET "NextAcc" = ? WHERE COALESCE("NextAcc", '') = ?)"_s, {now, was});
    const bool changed = queryValue(p.db(), uR"(SELECT changes())"_s).toInt() > 0;
    p.commit();
    return changed;
}

// Names the existing next period by its title in the refusal.
[[noreturn]] void refuseSecondNextPeriod(TKorvalis &s, const QString &next)
{
    refuseAsWindowWith(
        WindowMessage::CannotSaveBecause,
        u"دوره مالي بعد اين دوره («%1») ساخته شده است؛ دوره مالي بعد ديگري"_s.arg(periodTitle(next)),
        QStringLiteral("NewAcc: %1 has its next period %2 already").arg(s.db().path(), next));
}

} // namespace

// Creates the next period file and links it; on success it returns true with *path set. Inside the
// creation callback, the session's NextAcc is compare-and-set to a planned file name. If the file
// then lands under another name, NextAcc is moved from the planned name to the real path. On
// failure, NextAcc goes back to its earlier value if this call changed it.
bool makeNextPeriod(TKorvalis &s, const QString &title, int startDate, int endDate, QString *path,
                    QString *error)
{
    // One NewAcc at a time: the look at the link and the file it makes are
    // one step.
    const std::lock_guard<std::mutex> one(newPeriodMutex());
    // Read before the check, so each later compare-and-set sees any change made since; the
    // std::mutex orders only callers within this process.
    const QString was = queryValue(s.db(), uR"(SELECT COALESCE("NextAcc", '') FROM "info")"_s).toString();
    if (const QString next = nextPeriodFile(s.db()); !next.isEmpty())
        refuseSecondNextPeriod(s, next);
    const QString adminPassword = Registry().readString(ServerKeys::Server, ServerKeys::FirstAdminPassword);
    if (!ensureTemplate(adminPassword, error))
        return false;
    QString planned;
    bool named = false;
    const bool created =
        createPeriod(title, startDate, endDate, path, error, [&](PeriodDb &next, QString *reason) {
            try {
                carryOperators(s.db(), next, OperatorCarry::Replace);
                linkPeriods(s.db(), next);
                // Voucher 1 is the opening voucher from the start: an
                // ordinary voucher posted before the carry-over never takes
                // its number.
                runSql(next, uR"(INSERT OR IGNORE INTO "Account" ("SanadNum", "UserID", "Date1")
                                 SELECT 1, ?, "StartDate" - 1 FROM "info" LIMIT 1)"_s,
                       {AdministratorUserId});
                // The session's period names the file before it takes its
                // name: a crash after this leaves a name the home does not
                // hold, never a period nobody names.
                planned = nextFreePeriodFile();
                if (!nameNextPeriod(s, was, planned)) {
                    *reason = QStringLiteral("another NewAcc named a next period of %1").arg(s.db().path());
                    return false;
                }
                // Set only after the compare-and-set succeeded, so the undo below reverts only
                // this call's own change.
                named = true;
                return true;
            } catch (const std::exception &e) {
                *reason = QString::fromUtf8(e.what());
                return false;
            }
        });
    if (!created) {
        // If the undo finds another value stored meanwhile, it is left and the mismatch is logged.
        if (named && !nameNextPeriod(s, planned, was))
            AddException(QStringLiteral("NewAcc: %1 no longer names %2").arg(s.db().path(), planned));
        // If a next period is named now, the refusal names it instead of returning a plain
        // failure.
        if (const QString next = nextPeriodFile(s.db()); !next.isEmpty())
            refuseSecondNextPeriod(s, next);
        return false;
    }
    // The file took a name other than the planned one, so NextAcc moves from planned to the real
    // path. If that fails, the error names both files.
    if (!samePeriodFile(*path, planned) && !nameNextPeriod(s, planned, *path)) {
        if (error)
            *error = QStringLiteral("NewAcc: %1 was made, but %2 names another next period")
                         .arg(*path, s.db().path());
        return false;
    }
    return true;
}

// ---- cheques -------------------------------------------------------------------

QString chequeAsCarried(const QVariant &state, const QVariant &cost)
{
    // For example, state 2 and cost 150000 give "2|150000".
    return u"%1|%2"_s.arg(state.toLongLong()).arg(cost.toLongLong());
}

bool carriedChequeMoved(const QVariant &state, const QVariant &movement, const QVariant &endorsement,
                        const QString &asCarried)
{
    // Only the state part before '|' is compared, as text; for "2|150000" that is "2". A movement
    // other than 1 or a nonzero endorsement also counts as moved.
    return state.toString() != asCarried.section(u'|', 0, 0) || movement.toInt() != 1 ||
           endorsement.toInt() != 0;
}

namespace {

// Recursive: one posting may move several carried cheques (a document's),
// each holding it until the posting ends.
std::recursive_mutex &carriedMovesMutex()
{
    // Function-local static: one recursive mutex for the whole process.
    static std::recursive_mutex m;
    return m;
}

[[noreturn]] void refuseMovedElsewhere(bool issued, int checkId, const QString &checkNum,
                                       const QString &period, const QString &detail)
{
    // Every such refusal shows the cheque number and the title of the period where it moved.
    refuse(ServerMessage::ChequeMovedInOtherPeriod, {checkNum, periodTitle(period)},
           QStringLiteral("%1 cheque %2 (%3): %4")
               .arg(issued ? u"Issued"_s : u"Received"_s)
               .arg(checkId)
               .arg(checkNum, detail));
}

} // namespace

// Refuses moving a cheque when the chain of periods it was carried through disagrees. Going back,
// each earlier period must still hold the cheque with the state and cost it was carried with.
// Going forward, every copy carried on must still stand unmoved in that period's opening voucher.
// It returns at once when the cheque was not carried in and there is no next period.
void requireChequeMovableHere(Posting &posting, bool issued, int checkId, const QString &checkNum)
{
    PeriodDb &db = posting.db();
    const QString table = issued ? u"CheckOut"_s : u"CheckIn"_s;
    const auto carriedFrom = [&table](PeriodDb &period, const QVariant &id) {
        return holdsNotes(period) ? yearEndRows(period, uR"(SELECT "FromID", "AsCarried" FROM "YearEndCarried"
                                                      WHERE "What" = ? AND "ID" = ? AND "FromID" > 0)"_s,
                                                {table, id})
                                  : QList<QVariantList>();
    };
    const QList<QVariantList> note = carriedFrom(db, checkId);
    const QString next = nextPeriodFile(db);
    if (note.isEmpty() && next.isEmpty())
        return;
    // The moves of carried cheques go one at a time, each until its posting ends.
    auto held = std::make_shared<std::unique_lock<std::recursive_mutex>>(carriedMovesMutex());
    posting.holdUntilEnd(held);
    // A chain of periods is followed as long as each links the next; a
    // period met twice ends it.
    constexpr int kLongestChain = 64;
    // Canonical paths make two spellings of one file count as the same period.
    QSet<QString> seen{QFileInfo(db.path()).canonicalFilePath()};
    const auto firstVisit = [&seen](const QString &path) {
        const QString key = QFileInfo(path).canonicalFilePath();
        if (seen.contains(key) || seen.size() > kLongestChain)
            return false;
        seen.insert(key);
        return true;
    };
    // Carried into this period: no earlier period of the chain moved it
    // since it was carried on.
    if (!note.isEmpty()) {
        // std::list never moves its elements on emplace_back, so the PeriodDb references kept in
        // `later` stay valid; OtherPeriod cannot be copied anyway.
        std::list<OtherPeriod> opened;
        PeriodDb *later = &db;
        // The cheque's number in the earlier period, and its "state|cost" as carried.
        QVariant from = note.first().at(0);
        QString asCarried = note.first().at(1).toString();
        for (QString previous = previousPeriodFile(db); !previous.isEmpty() && firstVisit(previous);
             previous = previousPeriodFile(*later)) {
            PeriodDb &closing = opened.emplace_back(previous).db();
            const QList<QVariantList> there = yearEndRows(
                closing, uR"(SELECT "State", "Cost" FROM "%1" WHERE "CheckID" = ?)"_s.arg(table), {from});
            if (there.isEmpty() || chequeAsCarried(there.first().at(0), there.first().at(1)) != asCarried)
                refuseMovedElsewhere(
                    issued, checkId, checkNum, previous,
                    QStringLiteral("carried as [%1], it moved in %2 since").arg(asCarried, previous));
            // The earlier period's own note for the cheque continues the chain; if it has none,
            // the walk back ends.
            const QList<QVariantList> before = carriedFrom(closing, from);
            if (before.isEmpty())
                break;
            from = before.first().at(0);
            asCarried = before.first().at(1).toString();
            later = &closing;
        }
    }
    // Carried into the next period, and on from there: it moved in none of them.
    std::list<OtherPeriod> opened;
    PeriodDb *earlier = &db;
    QVariant id = checkId;
    for (QString following = next; !following.isEmpty() && firstVisit(following);
         following = nextPeriodFile(*earlier)) {
        PeriodDb &period = opened.emplace_back(following).db();
        // A period without notes carried nothing further, so the walk stops without reading later
        // files.
        if (!holdsNotes(period))
            return;
        // Only rows in the opening voucher (SanadNum 1) count. Issued cheques have no SelSanadNum,
        // so 0 is passed as their endorsement.
        const QList<QVariantList> carried =
            yearEndRows(period,
                        uR"(SELECT C."State", C."PSanadNum", %1, N."AsCarried", N."ID"
                     FROM "YearEndCarried" N JOIN "%2" C ON C."CheckID" = N."ID" AND C."SanadNum" = 1
                     WHERE N."What" = ? AND N."FromID" = ?)"_s.arg(issued ? u"0"_s : u"C.\"SelSanadNum\""_s,
                                                                   table),
                        {table, id});
        for (const QVariantList &row : carried) {
            if (carriedChequeMoved(row.at(0), row.at(1), row.at(2), row.at(3).toString()))
                refuseMovedElsewhere(issued, checkId, checkNum, following,
                                     QStringLiteral("carried into %1, it moved there").arg(following));
        }
        // Not carried into this period, so nothing later holds it and the check passes.
        if (carried.isEmpty())
            return;
        // The cheque's number in this period becomes the FromID sought in the one after.
        id = carried.first().at(4);
        earlier = &period;
    }
}

// Checks each cheque of the voucher in CheckID order. The recursive mutex lets every call lock
// again within the same posting.
void requireVoucherChequesMovableHere(Posting &posting, bool issued, int sanadNum)
{
    for (const QVariantList &cheque : yearEndRows(
             posting.db(),
             uR"(SELECT "CheckID", "CheckNum" FROM "%1" WHERE "SanadNum" = ? ORDER BY "CheckID")"_s.arg(
                 issued ? u"CheckOut"_s : u"CheckIn"_s),
             {sanadNum}))
        requireChequeMovableHere(posting, issued, cheque.at(0).toInt(), cheque.at(1).toString());
}

// Refuses deleting a cheque that came in through a carry-over. One case is a cheque with a note.
// The other is a cheque in the opening voucher (SanadNum 1) of a period that has a Link note, for
// files linked before cheque notes were kept. CheckID 1 is left out of the second case.
void refuseDeletingCarriedCheque(PeriodDb &db, bool issued, int checkId, const QString &checkNum)
{
    const QString table = issued ? u"CheckOut"_s : u"CheckIn"_s;
    const bool noted =
        holdsNotes(db) &&
        queryValue(db, uR"(SELECT 1 FROM "YearEndCarried" WHERE "What" = ? AND "ID" = ?)"_s, {table, checkId})
            .isValid();
    // A cheque carried before the notes were kept stands in the opening
    // voucher of a period that follows another.
    const bool opening =
        !noted && checkId > 1 && holdsNotes(db) &&
        queryValue(db, uR"(SELECT 1 FROM "YearEndCarried" WHERE "What" = ? AND "ID" = 0)"_s, {kLinkNote})
            .isValid() &&
        queryValue(db, uR"(SELECT 1 FROM "%1" WHERE "CheckID" = ? AND "SanadNum" = 1)"_s.arg(table),
                   {checkId})
            .isValid();
    if (!noted && !opening)
        return;
    // The refusal names the previous period by title when one is linked; otherwise a fixed text is
    // shown.
    const QString previous = previousPeriodFile(db);
    refuse(ServerMessage::CarriedChequeNotDeleted,
           {checkNum, previous.isEmpty() ? u"قبل"_s : u"«%1»"_s.arg(periodTitle(previous))},
           QStringLiteral("%1 cheque %2 (%3) was carried into %4 under the opening voucher: not deleted here")
               .arg(issued ? u"Issued"_s : u"Received"_s)
               .arg(checkId)
               .arg(checkNum, db.path()));
}

} // namespace periodlink

} // namespace korvalis
