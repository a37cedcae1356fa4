#include "server/db/sql/sqlrun.h"

#include "server/db/sql/namedsql.h"
#include "server/db/statementcache.h"

#include <QDateTime>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <optional>
#include <sqlite3.h>
#include <stdexcept>
#include <utility>
#include <vector>

namespace korvalis {

namespace {

// The result behind the QSqlQuery of prepareOrThrow: a statement of the
// connection's StatementCache, taken for the life of the query and given back
// reset when the query goes. It reads rows forward only, and converts values
// and binds parameters as Qt's SQLite driver does (an INTEGER column is a
// qlonglong, NULL a null QString, a null text or date binds NULL), so a query
// reads the same either way.
class KeptResult : public QSqlResult
{
public:
    KeptResult(PeriodDb &db, const QString &sql) : QSqlResult(db.database().driver()), m_db(db)
    {
        setForwardOnly(true);
        take(sql);
    }

    // Whether the statement is there; error() says why not.
    bool prepared() const { return m_lease && m_lease->stmt(); }
    QString error() const { return m_lease ? m_lease->error() : QString(); }

    // The values the next exec() binds in order, in place of those bound
    // through the query (QSqlQuery::addBindValue names each placeholder as
    // it goes, a text built per value).
    void setValues(QVariantList values) { m_values = std::move(values); }

protected:
    // A value bound through the query later: the values set before become
    // the query's own first, as if they had been bound through it.
    void bindValue(int pos, const QVariant &value, QSql::ParamType type) override
    {
        spill();
        QSqlResult::bindValue(pos, value, type);
    }
    void bindValue(const QString &placeholder, const QVariant &value, QSql::ParamType type) override
    {
        spill();
        QSqlResult::bindValue(placeholder, value, type);
    }
    QVariant data(int i) override
    {
        sqlite3_stmt *stmt = statement();
        if (!stmt || !m_onRow || i < 0 || i >= sqlite3_column_count(stmt))
            return QVariant();
        switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER:
            return qlonglong(sqlite3_column_int64(stmt, i));
        case SQLITE_FLOAT:
            switch (numericalPrecisionPolicy()) {
            case QSql::LowPrecisionInt32:
                return sqlite3_column_int(stmt, i);
            case QSql::LowPrecisionInt64:
                return qlonglong(sqlite3_column_int64(stmt, i));
            default:
                return sqlite3_column_double(stmt, i);
            }
        case SQLITE_NULL:
            return QVariant(QMetaType::fromType<QString>());
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, i)),
                              sqlite3_column_bytes(stmt, i));
        default:
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)),
                                     sqlite3_column_bytes(stmt, i));
        }
    }

    bool isNull(int i) override
    {
        sqlite3_stmt *stmt = statement();
        return !stmt || !m_onRow || sqlite3_column_type(stmt, i) == SQLITE_NULL;
    }

    bool reset(const QString &sql) override { return prepare(sql) && exec(); }

    bool prepare(const QString &sql) override
    {
        take(sql);
        if (!prepared()) {
            setLastError(QSqlError(QStringLiteral("Unable to execute statement"), m_lease->error(),
                                   QSqlError::StatementError));
            return false;
        }
        return true;
    }

    bool exec() override
    {
        sqlite3_stmt *stmt = statement();
        setActive(false);
        setSelect(false);
        setAt(QSql::BeforeFirstRow);
        m_onRow = false;
        if (!stmt) {
            setLastError(QSqlError(QStringLiteral("Unable to execute statement"), QStringLiteral("No query"),
                                   QSqlError::StatementError));
            return false;
        }
        // A statement that failed before reports that failure once more here;
        // it is reset all the same.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        const QList<QVariant> values = m_values ? *m_values : boundValues();
        if (sqlite3_bind_parameter_count(stmt) != values.size()) {
            setLastError(
                QSqlError(QStringLiteral("Parameter count mismatch"), QString(), QSqlError::StatementError));
            return false;
        }
        for (int i = 0; i < values.size(); ++i) {
            if (bind(stmt, i + 1, values.at(i)) != SQLITE_OK) {
                failed(QStringLiteral("Unable to bind parameters"));
                return false;
            }
        }
        // The first step runs the statement, as Qt's driver does: a write is
        // done when exec() returns, a read stands on its first row.
        if (!step(true))
            return false;
        setSelect(sqlite3_column_count(stmt) > 0);
        setActive(true);
        return true;
    }

    bool fetch(int i) override
    {
        if (i == at() + 1 || (i == 0 && at() == QSql::BeforeFirstRow))
            return at() == QSql::BeforeFirstRow ? fetchFirst() : fetchNext();
        return false;
    }

    bool fetchFirst() override
    {
        if (at() != QSql::BeforeFirstRow || !m_onRow)
            return false;
        setAt(0);
        return true;
    }

    bool fetchNext() override
    {
        if (at() == QSql::BeforeFirstRow)
            return fetchFirst();
        if (!m_onRow || !step(false))
            return false;
        if (!m_onRow)
            return false;
        setAt(at() + 1);
        return true;
    }

    bool fetchLast() override { return false; }

    int size() override { return -1; }

    int numRowsAffected() override { return m_db.handle() ? sqlite3_changes(m_db.handle()) : -1; }

    QVariant lastInsertId() const override
    {
        if (isActive() && m_db.handle()) {
            if (const qint64 id = sqlite3_last_insert_rowid(m_db.handle()))
                return id;
        }
        return QVariant();
    }

    QSqlRecord record() const override
    {
        QSqlRecord r;
        sqlite3_stmt *stmt = statement();
        if (!stmt || !isActive() || !isSelect())
            return r;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i)
            r.append(QSqlField(QString::fromUtf8(sqlite3_column_name(stmt, i)).remove(u'"')));
        return r;
    }

    void detachFromResultSet() override
    {
        if (sqlite3_stmt *stmt = statement())
            sqlite3_reset(stmt);
        m_onRow = false;
    }

private:
    sqlite3_stmt *statement() const { return m_lease ? m_lease->stmt() : nullptr; }

    void spill()
    {
        if (!m_values)
            return;
        const QVariantList values = *std::exchange(m_values, std::nullopt);
        for (int i = 0; i < values.size(); ++i)
            QSqlResult::bindValue(i, values.at(i), QSql::In);
    }

    void take(const QString &sql)
    {
        m_onRow = false;
        m_values.reset();
        m_lease.reset(); // the statement of an earlier text goes back first
        m_lease.emplace(m_db.statements(), sql);
        setQuery(sql);
    }

    // One step: true on a row or at the end (m_onRow tells which), false
    // with the error set on a failure. At the end and on a failure the
    // statement is reset at once, so that it keeps no read open.
    bool step(bool first)
    {
        sqlite3_stmt *stmt = statement();
        const int rc = sqlite3_step(stmt);
        m_onRow = rc == SQLITE_ROW;
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE) {
            sqlite3_reset(stmt);
            if (!first)
                setAt(QSql::AfterLastRow);
            return true;
        }
        failed(QStringLiteral("Unable to fetch row"));
        sqlite3_reset(stmt);
        setAt(QSql::AfterLastRow);
        return false;
    }

    void failed(const QString &what)
    {
        const QString message = m_db.handle() ? QString::fromUtf8(sqlite3_errmsg(m_db.handle())) : QString();
        setLastError(QSqlError(what, message, QSqlError::StatementError));
    }

    static int bind(sqlite3_stmt *stmt, int index, const QVariant &value)
    {
        if (isNullValue(value))
            return sqlite3_bind_null(stmt, index);
        const auto text = [&](const QString &s) {
            const QByteArray utf8 = s.toUtf8();
            return sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        };
        switch (value.typeId()) {
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            return sqlite3_bind_blob(stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        }
        case QMetaType::Int:
        case QMetaType::Bool:
            return sqlite3_bind_int(stmt, index, value.toInt());
        case QMetaType::Double:
            return sqlite3_bind_double(stmt, index, value.toDouble());
        case QMetaType::UInt:
        case QMetaType::LongLong:
            return sqlite3_bind_int64(stmt, index, value.toLongLong());
        case QMetaType::QDateTime:
            return text(value.toDateTime().toString(Qt::ISODateWithMs));
        case QMetaType::QTime:
            return text(value.toTime().toString(u"hh:mm:ss.zzz"));
        default:
            return text(value.toString());
        }
    }

    // Values Qt's driver binds as NULL: a null QVariant and a null text,
    // bytes, date or time.
    static bool isNullValue(const QVariant &value)
    {
        if (value.isNull())
            return true;
        switch (value.typeId()) {
        case QMetaType::QString:
            return static_cast<const QString *>(value.constData())->isNull();
        case QMetaType::QByteArray:
            return static_cast<const QByteArray *>(value.constData())->isNull();
        case QMetaType::QDate:
            return static_cast<const QDate *>(value.constData())->isNull();
        case QMetaType::QTime:
            return static_cast<const QTime *>(value.constData())->isNull();
        case QMetaType::QDateTime:
            return static_cast<const QDateTime *>(value.constData())->isNull();
        default:
            return false;
        }
    }

    PeriodDb &m_db;
    std::optional<StatementLease> m_lease;
    std::optional<QVariantList> m_values;
    bool m_onRow = false; // the statement stands on a row
};

} // namespace

using namespace Qt::StringLiterals;

bool bindsNull(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

QVariant boundValue(const QVariant &value)
{
    if (!bindsNull(value) && value.metaType().id() == QMetaType::QString && value.toString().isNull())
        return QVariant(QString(u""_s));
    return value;
}

void throwSqlError(const QSqlQuery &query)
{
    throw std::runtime_error(query.lastError().text().toStdString());
}

void execOrThrow(QSqlQuery &query)
{
    if (!query.exec())
        throwSqlError(query);
}

namespace {

// The kept statement of `sql` as a query; throws when it cannot be prepared.
QSqlQuery keptQuery(PeriodDb &db, const QString &sql, KeptResult *&result)
{
    result = new KeptResult(db, sql);
    QSqlQuery q(result);
    if (!result->prepared())
        throw std::runtime_error(QSqlError(QStringLiteral("Unable to execute statement"), result->error(),
                                           QSqlError::StatementError)
                                     .text()
                                     .toStdString());
    return q;
}

} // namespace

QSqlQuery prepareOrThrow(PeriodDb &db, const QString &sql)
{
    KeptResult *result = nullptr;
    return keptQuery(db, sql, result);
}

QSqlQuery runSql(PeriodDb &db, const QString &sql, const QVariantList &binds)
{
    KeptResult *result = nullptr;
    QSqlQuery q = keptQuery(db, sql, result);
    QVariantList values;
    values.reserve(binds.size());
    for (const QVariant &b : binds)
        values.append(boundValue(b));
    result->setValues(std::move(values));
    execOrThrow(q);
    return q;
}

QVariant queryValue(PeriodDb &db, const QString &sql, const QVariantList &binds)
{
    QSqlQuery q = runSql(db, sql, binds);
    return q.next() ? q.value(0) : QVariant();
}

namespace {

// The parse of a statement with named parameters, kept per thread by its
// text: the texts are the program's own, a few dozen, and a posting runs
// the same ones again and again.
const NamedSql &parsedOnce(const QString &sql)
{
    thread_local QHash<QString, NamedSql> parsed;
    auto it = parsed.constFind(sql);
    if (it == parsed.constEnd())
        it = parsed.insert(sql, parseNamedSql(sql));
    return *it;
}

} // namespace

QSqlQuery runNamedSql(PeriodDb &db, const QString &sql, const QList<SqlArg> &args)
{
    const NamedSql &named = parsedOnce(sql);
    const auto fail = [](const QString &why) { throw std::logic_error(why.toStdString()); };
    const qsizetype count = named.names.size();
    QVariantList binds(count);
    std::vector<bool> given(size_t(count), false);
    qsizetype next = 0; // values mostly come in the text's order
    for (const SqlArg &a : args) {
        qsizetype i = next < count && named.names.at(next).compare(a.name, Qt::CaseInsensitive) == 0
                          ? next
                          : named.indexOf(a.name);
        if (i < 0)
            fail(u"The statement has no parameter :%1"_s.arg(a.name));
        if (given[size_t(i)])
            fail(u"Parameter :%1 is given twice"_s.arg(a.name));
        given[size_t(i)] = true;
        binds[i] = a.value;
        next = i + 1;
    }
    for (qsizetype i = 0; i < count; ++i) {
        if (!given[size_t(i)])
            fail(u"Parameter :%1 has no value"_s.arg(named.names.at(i)));
    }
    return runSql(db, named.sql, binds);
}

QVariant queryNamedValue(PeriodDb &db, const QString &sql, const QList<SqlArg> &args)
{
    QSqlQuery q = runNamedSql(db, sql, args);
    return q.next() ? q.value(0) : QVariant();
}

} // namespace korvalis
