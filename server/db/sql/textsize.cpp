/*
 * Checks text lengths against declared column sizes. TextSizeGuard registers with the connection's
 * RowWatch, and SQLite's pre-update data reaches written() for every inserted or updated row,
 * where the longest text for each (table, column position) is noted. fault() then compares those
 * lengths with the declared sizes, which are cached in PeriodDb::columnSizes for each schema
 * version. Create the guard before the statements run and call fault() after them, before the
 * transaction commits.
 */
#include "server/db/sql/textsize.h"

#include "server/db/perioddb.h"
#include "server/db/sql/tablecolumns.h"
#include "server/db/statementcache.h"

#include <sqlite3.h>
#include <stdexcept>

namespace korvalis {

namespace {

// The UTF-16 length of a UTF-8 text: a unit per character, two for those
// beyond the basic plane (four-byte sequences).
qsizetype utf16Length(const unsigned char *utf8, int bytes)
{
    qsizetype units = 0;
    // Bytes of the form 10xxxxxx continue a character and add nothing. For "aé😀" the 1+2+4 bytes
    // give 1+1+2 = 4 units.
    for (int i = 0; i < bytes; ++i) {
        const unsigned char c = utf8[i];
        if ((c & 0xC0) != 0x80)
            units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

} // namespace

TextSizeGuard::TextSizeGuard(PeriodDb &db) : m_period(db), m_db(db.handle())
{
    m_period.watchRows(this);
}

TextSizeGuard::~TextSizeGuard()
{
    m_period.unwatchRows(this);
}

void TextSizeGuard::written(sqlite3 *db, int op, const char *table) noexcept
{
    // A delete writes no new values.
    if (op == SQLITE_DELETE)
        return;
    try {
        const int count = sqlite3_preupdate_count(db);
        QString tableName;
        for (int i = 0; i < count; ++i) {
            sqlite3_value *v = nullptr;
            if (sqlite3_preupdate_new(db, i, &v) != SQLITE_OK || !v || sqlite3_value_type(v) != SQLITE_TEXT)
                continue;
            const int bytes = sqlite3_value_bytes(v);
            // An empty text fits any size.
            if (bytes == 0)
                continue;
            if (tableName.isEmpty())
                tableName = QString::fromUtf8(table).toLower();
            // On first sight operator[] adds the entry at 0.
            qsizetype &longest = m_longest[std::pair(tableName, i)];
            // A text of n bytes has at most n characters.
            if (bytes <= longest)
                continue;
            longest = std::max(longest, utf16Length(sqlite3_value_text(v), bytes));
        }
    } catch (...) {
        // No memory to note the text: nothing unwinds through SQLite.
    }
}

QString TextSizeGuard::fault() const
{
    if (m_longest.isEmpty())
        return QString();
    PeriodDb::ColumnSizes &sizes = m_period.columnSizes();
    // -1 means the version could not be read: the cache is cleared, used for this call only and
    // cleared again at the end.
    qint64 version = -1;
    try {
        CachedStatement q(m_period, "PRAGMA schema_version");
        if (q.next())
            version = q.int64(0);
    } catch (const std::runtime_error &) {
        version = -1; // read afresh below, and not kept
    }
    if (version < 0 || version != sizes.schemaVersion) {
        sizes.tables.clear();
        sizes.schemaVersion = version;
    }
    // QHash iteration order is unspecified, so when several columns are too long, any one of them
    // may be named.
    for (auto it = m_longest.cbegin(); it != m_longest.cend(); ++it) {
        const QString &table = it.key().first;
        auto shape = sizes.tables.constFind(table);
        if (shape == sizes.tables.constEnd()) {
            QList<std::pair<QString, int>> columns;
            for (const TableColumn &c : tableColumns(m_db, table))
                columns.append({c.name, c.type == PacketColumnType::Str ? c.size : 0});
            shape = sizes.tables.insert(table, columns);
        }
        const int position = it.key().second;
        // A position past the columns read now is skipped.
        if (position >= shape->size())
            continue;
        const auto &[name, size] = shape->at(position);
        // Size 0 marks a column with no declared size, which never faults. For example, 80 units
        // in a column of size 50 fails.
        if (size > 0 && it.value() > size)
            return QStringLiteral("Field '%1' is too long: %2 characters, at most %3")
                .arg(name)
                .arg(it.value())
                .arg(size);
    }
    if (version < 0)
        sizes.tables.clear();
    return QString();
}

} // namespace korvalis
