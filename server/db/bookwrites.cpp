/*
 * Gathers what one transaction writes into the books' tables, fed row by row through SQLite's
 * pre-update hook. readColumns must run first on the connection: it finds where each watched
 * table's key and numeric columns stand and keeps only tables whose key columns exist. Each row
 * written then reaches written(), which finds its table (the previous row's table is tried first),
 * notes its old and new keys by document kind, and looks for the first text or fraction in a
 * numeric column. take() hands over the notes and starts anew; clear() drops them.
 */
#include "server/db/bookwrites.h"

#include "server/db/perioddb.h"
#include "server/db/sql/tablecolumns.h"

#include <cmath>
#include <cstring>
#include <sqlite3.h>

namespace korvalis {

// Only the names are given here; the column positions stay -1 until readColumns fills them in on a
// copy. StorageMojudi, LoanGhestDet, LoanGhest and Tafzili are the tables with two-column keys.
std::vector<BookWrites::Watched> BookWrites::watchedTables()
{
    return {
        {"Account", Voucher, "SanadNum", nullptr},
        {"AccDetail", Voucher, "SanadNum", nullptr},
        {"SelFactor", Sale, "FactNum", nullptr},
        {"SelDet", Sale, "FactNum", nullptr},
        {"BuyFactor", Purchase, "FactNum", nullptr},
        {"BuyDet", Purchase, "FactNum", nullptr},
        {"SelRej", SaleReturn, "FactNum", nullptr},
        {"SelRejDet", SaleReturn, "FactNum", nullptr},
        {"BuyRej", PurchaseReturn, "FactNum", nullptr},
        {"StoDet", StockRows, "SanadNum", nullptr},
        {"StorageMojudi", StockFigure, "ItemID", "StorageNo"},
        {"STGMaster", Count, "STGID", nullptr},
        {"STGardani", CountRows, "STGID", nullptr},
        {"ConvertItem", Conversion, "SanadNum", nullptr},
        {"Aghsat", Plan, "AghsatID", nullptr},
        {"AghsatDetail", Plan, "AghsatID", nullptr},
        {"LoanGhestDet", LoanPlan, "LoanID", "AghsatID"},
        {"LoanGhest", LoanInstalment, "LoanID", "AghsatID"},
        {"Loan", Loan, "LoanID", nullptr},
        {"Zemanat", Guarantee, "ZemanatNo", nullptr},
        {"Havaleh", Transfer, "HNO", nullptr},
        {"CheckIn", ChequeIn, "CheckID", nullptr},
        {"CheckOut", ChequeOut, "CheckID", nullptr},
        {"Coll", AccountGroup, "Coll", nullptr},
        {"Moien", LedgerAccount, "Moien", nullptr},
        {"Tafzili", DetailAccount, "MoienNo", "TafziliNo"},
        {"CustGroup", PartyGroup, "CGID", nullptr},
        {"Customers", Party, "CID", nullptr},
        {"Bank", BankAccount, "BankNo", nullptr},
        {"StGroups", ItemGroup, "TafziliNo", nullptr},
        {"Storage", Item, "ItemID", nullptr},
        {"StName", Storage, "StorageNo", nullptr},
    };
}

bool BookWrites::readColumns(PeriodDb &db, QString *error)
{
    m_tables.clear();
    // m_tables is rebuilt, so an index remembered for the last table could point at another table;
    // dropping the remembered name forces a fresh search.
    m_lastTable = nullptr;
    // Taken by value: the positions found go into the kept copy, and the list from watchedTables()
    // stays as it is.
    for (Watched w : watchedTables()) {
        QString reason;
        const QList<TableColumn> columns = tableColumns(db.handle(), QString::fromLatin1(w.table), &reason);
        if (!reason.isEmpty()) {
            if (error)
                *error =
                    QStringLiteral("Cannot read the columns of %1: %2").arg(QLatin1String(w.table), reason);
            return false;
        }
        for (int i = 0; i < columns.size(); ++i) {
            if (columns.at(i).name.compare(QLatin1String(w.first), Qt::CaseInsensitive) == 0)
                w.firstColumn = i;
            if (w.second && columns.at(i).name.compare(QLatin1String(w.second), Qt::CaseInsensitive) == 0)
                w.secondColumn = i;
            // Bool counts as a whole-number column and F64 as the only one that may hold
            // fractions. So 2.5 in an I32 column is a fraction fault, while 2.5 in an F64 column
            // passes.
            const std::optional<PacketColumnType> type = fieldTypeOfDecl(columns.at(i).decl);
            if (type == PacketColumnType::I16 || type == PacketColumnType::I32 ||
                type == PacketColumnType::I64 || type == PacketColumnType::Bool ||
                type == PacketColumnType::F64)
                w.numbers.push_back({i, columns.at(i).name.toUtf8(), type != PacketColumnType::F64});
        }
        // A table whose key column (or second key column) is not found is left unwatched, and its
        // writes are never noted.
        if (w.firstColumn >= 0 && (!w.second || w.secondColumn >= 0))
            m_tables.push_back(w);
    }
    return true;
}

namespace {

// The value of column `column` of the row being written: its old value or
// its new one; 0 when it cannot be read.
qint64 columnValue(sqlite3 *db, bool old, int column)
{
    sqlite3_value *v = nullptr;
    // The pre-update old and new values can be read only while the hook is running, so the key is
    // read here and not later.
    const int rc = old ? sqlite3_preupdate_old(db, column, &v) : sqlite3_preupdate_new(db, column, &v);
    return rc == SQLITE_OK && v ? sqlite3_value_int64(v) : 0;
}

} // namespace

int BookWrites::watchedIndex(const char *table) noexcept
{
    // A run of rows goes into one table: the table of the row before is
    // looked at first, by its name's address and then by its name (the
    // address of a name SQLite freed may come back with another).
    if (table == m_lastTable && qstrcmp(table, m_lastName.data()) == 0)
        return m_lastIndex;
    int index = -1;
    for (int i = 0; i < int(m_tables.size()); ++i) {
        if (qstrcmp(table, m_tables[size_t(i)].table) == 0) {
            index = i;
            break;
        }
    }
    const std::size_t length = qstrlen(table);
    // m_lastName holds 64 bytes including the terminator, so names of up to 63 characters are
    // remembered.
    if (length < m_lastName.size()) {
        std::memcpy(m_lastName.data(), table, length + 1);
        m_lastTable = table;
        m_lastIndex = index;
    } else {
        m_lastTable = nullptr; // a name too long to keep: not remembered
    }
    return index;
}

void BookWrites::written(sqlite3 *db, int op, const char *table) noexcept
{
    const int index = watchedIndex(table);
    if (index < 0)
        return; // a table no rule reads: the temporary invoices, the scratch rows
    const Watched &w = m_tables[size_t(index)];
    const auto note = [&](bool old) {
        const Key key{columnValue(db, old, w.firstColumn),
                      w.secondColumn >= 0 ? columnValue(db, old, w.secondColumn) : 0};
        try {
            m_written.keys[w.kind].insert(key);
        } catch (...) {
            // No memory for the key: the check cannot see everything
            // written, and refuses the posting.
            m_written.incomplete = true;
        }
    };
    // An insert notes only the new key, a delete only the old one, and an update notes both. For
    // example, moving a SelDet row from FactNum 5 to 7 notes (5,0) and (7,0) under Sale, so the
    // check sees both sales.
    if (op != SQLITE_INSERT)
        note(true);
    if (op != SQLITE_DELETE) {
        note(false);
        // The type check keeps running after a fraction is noted, so a later text can replace it.
        // Once a text is noted, the check stops for the rest of the transaction.
        if (!m_written.typeFault || m_written.typeFault->fraction)
            noteTypeFault(db, op, w);
    }
    if (!m_firstTable)
        m_firstTable = w.table;
}

void BookWrites::noteTypeFault(sqlite3 *db, int op, const Watched &w) noexcept
{
    for (const Watched::Number &n : w.numbers) {
        sqlite3_value *v = nullptr;
        if (sqlite3_preupdate_new(db, n.column, &v) != SQLITE_OK || !v)
            continue;
        const int type = sqlite3_value_type(v);
        // A text or blob is always a fault, and so is a float in a whole-number column. In an F64
        // column, only an infinite or NaN value is a fault.
        const bool fault = type == SQLITE_TEXT || type == SQLITE_BLOB ||
                           (type == SQLITE_FLOAT && (n.whole || !std::isfinite(sqlite3_value_double(v))));
        const bool fraction = type == SQLITE_FLOAT && n.whole && std::isfinite(sqlite3_value_double(v));
        // Once any fault is noted, a further fraction is ignored, so the first fraction is the one
        // kept.
        if (!fault || (fraction && m_written.typeFault))
            continue;
        // A value the row held already (an older book) is no write of this
        // transaction's.
        sqlite3_value *old = nullptr;
        // An update whose new value equals the old one, byte for byte, writes nothing new.
        if (op == SQLITE_UPDATE && sqlite3_preupdate_old(db, n.column, &old) == SQLITE_OK && old &&
            sqlite3_value_type(old) == type && sqlite3_value_bytes(old) == sqlite3_value_bytes(v) &&
            (type == SQLITE_FLOAT ? sqlite3_value_double(old) == sqlite3_value_double(v)
                                  : std::memcmp(sqlite3_value_blob(old), sqlite3_value_blob(v),
                                                size_t(sqlite3_value_bytes(v))) == 0))
            continue;
        try {
            const QString text =
                type == SQLITE_FLOAT
                    ? QString::number(sqlite3_value_double(v), 'g', 15)
                    : QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                                        sqlite3_value_bytes(v));
            m_written.typeFault = TypeFault{QString::fromLatin1(w.table), QString::fromUtf8(n.name),
                                            text.left(40), n.whole, fraction};
        } catch (...) {
            m_written.incomplete = true;
        }
        // At most one fault is looked at per row: the first one found.
        return;
    }
}

bool BookWrites::isEmpty() const
{
    // A fault or an incomplete note also counts as something written, so a commit is not let
    // through on these alone.
    if (m_written.incomplete || m_written.typeFault || !m_written.stock.empty() ||
        !m_written.payments.empty())
        return false;
    for (const std::set<Key> &k : m_written.keys) {
        if (!k.empty())
            return false;
    }
    return true;
}

BookWrites::Written BookWrites::take()
{
    Written out = std::move(m_written);
    // clear() puts the moved-from Written back into a known empty state, with incomplete set to
    // false and no fault.
    clear();
    return out;
}

void BookWrites::clear() noexcept
{
    for (std::set<Key> &k : m_written.keys)
        k.clear();
    m_written.stock.clear();
    m_written.payments.clear();
    m_written.typeFault.reset();
    m_written.incomplete = false;
    m_firstTable = nullptr;
}

} // namespace korvalis
