#include "server/posting/masteruse.h"
#include "server/posting/rules/bookrulesbase.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <vector>

namespace korvalis::bookrules {

using namespace Qt::StringLiterals;

namespace {

// A master row of the books: its table and the columns of its key (the
// second null for a key of one column), as its writes are gathered, and how
// it is told ("%1" the key's last part).
struct Master
{
    BookWrites::Kind kind;
    const char *told;
    const char *table;
    const char *key;
    const char *second;
};

const std::vector<Master> &masters()
{
    static const std::vector<Master> all = [] {
        constexpr std::pair<BookWrites::Kind, const char *> told[] = {
            {BookWrites::AccountGroup, "حساب كل %1"},
            {BookWrites::LedgerAccount, "حساب معين %1"},
            {BookWrites::DetailAccount, "حساب تفصيلي %1"},
            {BookWrites::PartyGroup, "گروه طرف حساب شماره %1"},
            {BookWrites::Party, "طرف حساب شماره %1"},
            {BookWrites::BankAccount, "حساب بانكي شماره %1"},
            {BookWrites::ItemGroup, "گروه كالاي شماره %1"},
            {BookWrites::Item, "كالاي شماره %1"},
            {BookWrites::Storage, "انبار شماره %1"},
        };
        const std::vector<BookWrites::Watched> watched = BookWrites::watchedTables();
        std::vector<Master> out;
        for (const auto &[kind, text] : told) {
            const auto w =
                std::find_if(watched.begin(), watched.end(),
                             [kind = kind](const BookWrites::Watched &t) { return t.kind == kind; });
            if (w == watched.end())
                throw std::logic_error("a master row whose writes are not gathered");
            out.push_back({kind, text, w->table, w->first, w->second});
        }
        return out;
    }();
    return all;
}

// A column of a master row that names another master row by its key.
struct MasterLink
{
    BookWrites::Kind child;
    const char *column;
    BookWrites::Kind parent;
};

constexpr MasterLink kMasterLinks[] = {
    {BookWrites::LedgerAccount, "Coll", BookWrites::AccountGroup},
    {BookWrites::DetailAccount, "MoienNo", BookWrites::LedgerAccount},
    {BookWrites::PartyGroup, "Coll", BookWrites::AccountGroup},
    {BookWrites::Party, "MoienNo", BookWrites::LedgerAccount},
    {BookWrites::Party, "CGID", BookWrites::PartyGroup},
    {BookWrites::BankAccount, "Moien", BookWrites::LedgerAccount},
    {BookWrites::Item, "TafziliNo", BookWrites::ItemGroup},
};

std::size_t masterIndex(BookWrites::Kind kind)
{
    for (std::size_t i = 0; i < masters().size(); ++i) {
        if (masters()[i].kind == kind)
            return i;
    }
    throw std::logic_error("no master row of this kind");
}

const Master &master(BookWrites::Kind kind)
{
    return masters()[masterIndex(kind)];
}

QString masterText(const Master &m, const BookWrites::Key &key)
{
    // A detail account is told by its own number; its ledger account is
    // told beside it.
    return QString::fromUtf8(m.told).arg(m.second ? key.second : key.first);
}

QString keyCondition(const Master &m)
{
    QString where = u"\"%1\" = ?1"_s.arg(QLatin1String(m.key));
    if (m.second)
        where += u" AND \"%1\" = ?2"_s.arg(QLatin1String(m.second));
    return where;
}

// The statements of the check, written once: whether a master row stands;
// by each link, the value a row names and whether that row stands (a null
// names nothing: the column left empty); the first row that names a master
// row.
struct MasterStatements
{
    std::vector<QByteArray> stands; // by masters()
    std::vector<QByteArray> named;  // by kMasterLinks
    std::vector<QByteArray> naming; // by kMasterLinks
};

const MasterStatements &masterStatements()
{
    static const MasterStatements statements = [] {
        MasterStatements out;
        for (const Master &m : masters())
            out.stands.push_back(
                u"SELECT 1 FROM \"%1\" WHERE %2"_s.arg(QLatin1String(m.table), keyCondition(m)).toUtf8());
        for (const MasterLink &l : kMasterLinks) {
            const Master &child = master(l.child);
            const Master &parent = master(l.parent);
            out.named.push_back(u"SELECT \"%1\", C.\"%1\" IS NULL OR EXISTS (SELECT 1 FROM \"%2\" P WHERE "
                                u"P.\"%3\" = C.\"%1\") "
                                "FROM \"%4\" C WHERE %5"_s
                                    .arg(QLatin1String(l.column), QLatin1String(parent.table),
                                         QLatin1String(parent.key), QLatin1String(child.table),
                                         keyCondition(child))
                                    .toUtf8());
            out.naming.push_back(
                u"SELECT \"%1\", %2 FROM \"%3\" WHERE \"%4\" = ?1 LIMIT 1"_s
                    .arg(QLatin1String(child.key),
                         child.second ? u"\"%1\""_s.arg(QLatin1String(child.second)) : u"0"_s,
                         QLatin1String(child.table), QLatin1String(l.column))
                    .toUtf8());
        }
        return out;
    }();
    return statements;
}

// What a master row that documents name is named by in the books
// (masteruse.h): the kind and its number; none for the chart's rows and
// the groups, whose own writers and providers keep what names them (a
// loan's ledger account goes with the loan, its kept rows staying).
std::optional<Named> namedAs(BookWrites::Kind kind)
{
    switch (kind) {
    case BookWrites::Party:
        return Named::Party;
    case BookWrites::BankAccount:
        return Named::BankAccount;
    case BookWrites::Item:
        return Named::Item;
    case BookWrites::Storage:
        return Named::Storage;
    default:
        return std::nullopt;
    }
}

} // namespace

// A master row that stands names, by each of its links, a row that stands;
// one gone is named by no row that stands.
void checkMaster(PeriodDb &db, BookWrites::Kind kind, const BookWrites::Key &key)
{
    const MasterStatements &sql = masterStatements();
    const std::size_t index = masterIndex(kind);
    const Master &m = masters()[index];
    CachedStatement here(db, sql.stands.at(index).constData());
    here.bind(1, key.first);
    if (m.second)
        here.bind(2, key.second);
    const bool stands = here.next();
    for (std::size_t i = 0; i < std::size(kMasterLinks); ++i) {
        const MasterLink &l = kMasterLinks[i];
        if (stands && l.child == kind) {
            const Master &parent = master(l.parent);
            CachedStatement named(db, sql.named.at(i).constData());
            named.bind(1, key.first);
            if (m.second)
                named.bind(2, key.second);
            if (named.next() && named.int64(1) == 0) {
                const qint64 value = named.int64(0);
                broken(u"%1 بر %2 است كه در دفتر نيست،"_s.arg(masterText(m, key),
                                                              masterText(parent, {value, 0})),
                       u"%1 %2 names %3 %4, which is not in the books"_s.arg(QLatin1String(m.table))
                           .arg(key.first)
                           .arg(QLatin1String(parent.table))
                           .arg(value));
            }
        }
        if (!stands && l.parent == kind) {
            const Master &child = master(l.child);
            CachedStatement naming(db, sql.naming.at(i).constData());
            naming.bind(1, key.first);
            if (naming.next()) {
                const BookWrites::Key childKey{naming.int64(0), naming.int64(1)};
                broken(
                    u"%1 حذف شده و %2 هنوز بر آن است،"_s.arg(masterText(m, key), masterText(child, childKey)),
                    u"%1 %2 is deleted while %3 %4 names it"_s.arg(QLatin1String(m.table))
                        .arg(key.first)
                        .arg(QLatin1String(child.table))
                        .arg(childKey.first));
            }
        }
    }
    // A row gone, deleted or renumbered (a change of its key is the delete
    // of the old one), is named by nothing of the books: no document, stock
    // figure or voucher row is left naming a row that is not there.
    if (!stands) {
        if (const std::optional<Named> named = namedAs(kind)) {
            if (const QString use = whatNames(db, *named, key.first); !use.isEmpty())
                broken(use, u"%1 %2 is deleted or renumbered while a row of the books names it"_s
                                .arg(QLatin1String(m.table))
                                .arg(key.first));
        }
    }
    // A service is never stocked: goods with stock rows or stock on hand stay
    // goods, or undoing their rows later would leave the figures behind.
    if (stands && kind == BookWrites::Item) {
        CachedStatement service(db, R"(SELECT 1 FROM "Storage" WHERE "ItemID" = ?1 AND "Kind" <= 0
            AND (EXISTS (SELECT 1 FROM "StoDet" WHERE "ItemID" = ?1)
                 OR EXISTS (SELECT 1 FROM "StorageMojudi" WHERE "ItemID" = ?1 AND "Num" <> 0)))");
        service.bind(1, key.first);
        if (service.next())
            broken(u"%1 در انبارها گردش دارد و خدمت نمي شود،"_s.arg(masterText(m, key)),
                   u"Item %1 has stock rows or stock on hand and is made a service"_s.arg(key.first));
    }
}

} // namespace korvalis::bookrules
