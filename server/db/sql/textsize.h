#pragma once

#include "server/db/rowwatch.h"

#include <QHash>
#include <QString>
#include <utility>

struct sqlite3;

namespace korvalis {

class PeriodDb;

// Watches the rows one connection writes while it lives, for texts longer
// than their column's declared size ("TEXT(50)"): SQLite keeps such a text
// whole, the old engine refused it. Whatever statement writes the row (a
// catalogue statement, INSERT ... SELECT, a posting), the longest text put
// into each column is noted as the row is written; fault() then names the
// first column that received more than it holds. The caller fails its
// transaction with that message.
//
//     TextSizeGuard guard(db);
//     ... statements ...
//     if (const QString f = guard.fault(); !f.isEmpty()) throw ...;
//
// The guard watches the rows through the connection's RowWatch
// (PeriodDb::watchRows) while it lives.
class TextSizeGuard final : public RowWatch
{
public:
    // The columns' declared sizes are read once per connection and schema
    // version (PeriodDb::columnSizes).
    explicit TextSizeGuard(PeriodDb &db);
    ~TextSizeGuard() override;
    TextSizeGuard(const TextSizeGuard &) = delete;
    TextSizeGuard &operator=(const TextSizeGuard &) = delete;

    // "Field 'Descr' is too long: 80 characters, at most 50"; empty when
    // every text written so far fits.
    QString fault() const;

    void written(sqlite3 *db, int op, const char *table) noexcept override;

private:
    PeriodDb &m_period;
    sqlite3 *m_db;
    // The longest text (in UTF-16 units, as QString counts) written into
    // (table in lower case, column position).
    QHash<std::pair<QString, int>, qsizetype> m_longest;
};

} // namespace korvalis
