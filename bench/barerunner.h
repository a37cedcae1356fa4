#pragma once

// The catalogue's statements stepped bare in SQLite, in the benchmark's own
// process: the other side of a comparison with the same statements run
// through the server into a client dataset.

#include "bench/servedperiod.h"
#include "client/shell/stockvaluation.h"
#include "server/catalogue/catalogue.h"
#include "server/db/perioddb.h"

#include <QHash>
#include <sqlite3.h>

namespace bench {

using korvalis::CatalogueStatement;
using korvalis::PeriodDb;
using korvalis::statementCatalogue;
using korvalis::StatementRunner;

inline QVariant columnValue(sqlite3_stmt *s, int c)
{
    switch (sqlite3_column_type(s, c)) {
    case SQLITE_INTEGER:
        return sqlite3_column_int64(s, c);
    case SQLITE_FLOAT:
        return sqlite3_column_double(s, c);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, c)),
                                 sqlite3_column_bytes(s, c));
    default:
        return {};
    }
}

// The catalogue's statements stepped bare on a connection of their own (each
// prepared once), every value of every row read.
class BareRunner : public StatementRunner
{
public:
    explicit BareRunner(const QString &path)
    {
        QString error;
        if (!m_db.open(path, &error))
            die(error);
    }
    ~BareRunner() override
    {
        for (sqlite3_stmt *s : std::as_const(m_prepared))
            sqlite3_finalize(s);
    }
    QList<QVariantList> run(const QString &statement, const QVariantMap &params) override
    {
        const CatalogueStatement *st = statementCatalogue().find(statement);
        if (!st)
            die(QStringLiteral("no statement %1").arg(statement));
        return runSql(st->sql, params);
    }
    QList<QVariantList> runSql(const QString &sql, const QVariantMap &params)
    {
        sqlite3_stmt *&s = m_prepared[sql];
        if (!s) {
            if (sqlite3_prepare_v2(m_db.handle(), sql.toUtf8().constData(), -1, &s, nullptr) != SQLITE_OK)
                die(QString::fromUtf8(sqlite3_errmsg(m_db.handle())));
        }
        for (auto it = params.cbegin(); it != params.cend(); ++it) {
            const int i = sqlite3_bind_parameter_index(s, (QByteArray(":") + it.key().toUtf8()).constData());
            if (i > 0)
                sqlite3_bind_int64(s, i, it.value().toLongLong());
        }
        QList<QVariantList> rows;
        const int n = sqlite3_column_count(s);
        while (sqlite3_step(s) == SQLITE_ROW) {
            QVariantList row;
            row.reserve(n);
            for (int c = 0; c < n; ++c)
                row << columnValue(s, c);
            rows << row;
        }
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        return rows;
    }

private:
    PeriodDb m_db;
    QHash<QString, sqlite3_stmt *> m_prepared;
};

} // namespace bench
