#include "server/db/perioddb.h"

#include "common/core/home.h"
#include "server/db/sqlfunctions.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>
#include <QVariant>
#include <atomic>
#include <sqlite3.h>
#include <stdexcept>

namespace korvalis {

namespace {

std::atomic<quint64> g_connectionCounter{0};

// The first column of the first row of one statement, as text.
bool queryText(sqlite3 *db, const char *sql, QString *value)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        *value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

} // namespace

PeriodDb::PeriodDb() = default;

PeriodDb::~PeriodDb()
{
    close();
}

bool PeriodDb::open(const QString &path, QString *error, OpenMode mode)
{
    close();
    const QFileInfo info(path);
    const QString file = info.absoluteFilePath();
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = QStringLiteral("Cannot open the database %1: %2").arg(file, reason);
        close();
        return false;
    };

    if (info.exists() && !info.isFile())
        return fail(QStringLiteral("it is not a file"));
    if (mode == OpenMode::Existing) {
        if (!info.exists())
            return fail(QStringLiteral("the file does not exist"));
        // SQLite takes an empty file for an empty database and would start
        // writing into it; no period file is ever empty.
        if (info.size() == 0)
            return fail(QStringLiteral("the file is empty, not a database"));
    } else if (!QFileInfo(info.absolutePath()).isDir()) {
        return fail(QStringLiteral("the folder %1 does not exist").arg(info.absolutePath()));
    }
    const bool created = !info.exists();

    m_name = QStringLiteral("korvalis-period-%1").arg(++g_connectionCounter);
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    if (!m_db.isValid())
        return fail(QStringLiteral("the SQLite driver of Qt is not installed"));
    m_db.setDatabaseName(file);
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
    if (!m_db.open())
        return fail(m_db.lastError().text());

    const QVariant handle = m_db.driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        m_handle = *static_cast<sqlite3 *const *>(handle.constData());
    if (!m_handle)
        return fail(QStringLiteral("the SQLite driver gave no connection handle"));
    m_path = file;
    m_thread = QThread::currentThread();
    if (created)
        Home::restrictFile(file);

    // The first statement reads the file header: a file that is not a
    // database fails here, before anything is written to it.
    QString journal;
    if (!queryText(m_handle, "PRAGMA journal_mode=WAL", &journal))
        return fail(sqliteMessage());
    if (journal.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        return fail(QStringLiteral("the WAL journal cannot be used (the journal stays \"%1\")").arg(journal));
    QString reason;
    const QByteArray pragmas = "PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON; PRAGMA cache_size=-" +
                               QByteArray::number(CacheKiB) + ";";
    if (!exec(pragmas.constData(), &reason))
        return fail(reason);
    if (!registerSqlFunctions(m_handle, &reason))
        return fail(reason);
    if (m_authorizer)
        sqlite3_set_authorizer(m_handle, &PeriodDb::authorize, this);
    return true;
}

void PeriodDb::close()
{
    for (sqlite3_stmt *stmt : std::as_const(m_statements))
        sqlite3_finalize(stmt);
    m_statements.clear();
    if (m_handle)
        sqlite3_set_authorizer(m_handle, nullptr, nullptr);
    m_handle = nullptr;
    if (m_db.isValid())
        m_db.close();
    m_db = QSqlDatabase();
    if (!m_name.isEmpty())
        QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
    m_path.clear();
    m_thread = nullptr;
}

bool PeriodDb::isOpen() const
{
    return m_handle != nullptr;
}

bool PeriodDb::exec(const char *sql, QString *error)
{
    Q_ASSERT_X(!m_thread || m_thread == QThread::currentThread(), "PeriodDb::exec",
               "a connection is used only by the thread that opened it");
    if (!m_handle) {
        if (error)
            *error = QStringLiteral("the database is not open");
        return false;
    }
    char *message = nullptr;
    const int rc = sqlite3_exec(m_handle, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        if (error)
            *error = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(message);
        return false;
    }
    return true;
}

sqlite3_stmt *PeriodDb::cachedStatement(const char *sql)
{
    Q_ASSERT_X(!m_thread || m_thread == QThread::currentThread(), "PeriodDb::cachedStatement",
               "a connection is used only by the thread that opened it");
    if (!m_handle)
        throw std::runtime_error("The period database is not open");
    const QByteArray key = QByteArray::fromRawData(sql, qsizetype(qstrlen(sql)));
    if (sqlite3_stmt *stmt = m_statements.value(key))
        return stmt;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v3(m_handle, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        throw std::runtime_error(sqlite3_errmsg(m_handle));
    }
    m_statements.insert(QByteArray(sql), stmt);
    return stmt;
}

CachedStatement::CachedStatement(PeriodDb &db, const char *sql)
    : m_db(db.handle()), m_stmt(db.cachedStatement(sql))
{
}

CachedStatement::~CachedStatement()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

void CachedStatement::fail() const
{
    throw std::runtime_error(sqlite3_errmsg(m_db));
}

void CachedStatement::bind(int index, qint64 value)
{
    if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
        fail();
}

bool CachedStatement::next()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        fail();
    return false;
}

bool CachedStatement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

qint64 CachedStatement::int64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

void PeriodDb::setAuthorizer(Authorizer authorizer)
{
    m_authorizer = std::move(authorizer);
    if (m_handle)
        sqlite3_set_authorizer(m_handle, m_authorizer ? &PeriodDb::authorize : nullptr,
                               m_authorizer ? this : nullptr);
}

int PeriodDb::authorize(void *self, int action, const char *arg1, const char *arg2, const char *database,
                        const char *trigger)
{
    const auto *db = static_cast<PeriodDb *>(self);
    return db->m_authorizer ? db->m_authorizer(action, arg1, arg2, database, trigger) : SQLITE_OK;
}

QString PeriodDb::sqliteMessage() const
{
    return m_handle ? QString::fromUtf8(sqlite3_errmsg(m_handle)) : QString();
}

WriteTransaction::WriteTransaction(PeriodDb &db) : m_db(db)
{
    QString reason;
    if (!db.exec("BEGIN IMMEDIATE", &reason)) {
        m_error = QStringLiteral("Cannot begin a write transaction on %1: %2").arg(db.path(), reason);
        return;
    }
    m_active = true;
}

WriteTransaction::~WriteTransaction()
{
    rollback();
}

bool WriteTransaction::commit(QString *error)
{
    if (!m_active) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("Cannot commit on %1: no transaction is active").arg(m_db.path());
        if (error)
            *error = m_error;
        return false;
    }
    QString reason;
    if (!m_db.exec("COMMIT", &reason)) {
        m_error = QStringLiteral("Cannot commit on %1: %2").arg(m_db.path(), reason);
        rollback();
        if (error)
            *error = m_error;
        return false;
    }
    m_active = false;
    return true;
}

void WriteTransaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    // A failed statement may have ended the transaction already.
    if (m_db.handle() && !sqlite3_get_autocommit(m_db.handle()))
        m_db.exec("ROLLBACK");
}

} // namespace korvalis
