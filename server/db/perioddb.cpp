#include "server/db/perioddb.h"

#include "common/core/errorlog.h"
#include "common/core/home.h"
#include "server/db/sqlfunctions.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <sqlite3.h>
#include <stdexcept>
#include <thread>
#include <unistd.h>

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

    // Every file of the server goes through its layer over SQLite's own
    // (failed syncs, the reads an answer rests on).
    PeriodVfs::install();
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
    m_durability = Durability::Synced;
    if (!registerSqlFunctions(m_handle, &reason))
        return fail(reason);
    if (m_authorizer)
        sqlite3_set_authorizer(m_handle, &PeriodDb::authorize, this);
    // In place of SQLite's automatic checkpoint (see CheckpointFrames).
    sqlite3_wal_hook(m_handle, &PeriodDb::walCommitted, this);
    sqlite3_update_hook(m_handle, &PeriodDb::rowChanged, this);
    m_statements = std::make_shared<StatementCache>(m_handle);
    const QString canonical = QFileInfo(file).canonicalFilePath();
    m_writeQueue = WriteQueue::of(canonical.isEmpty() ? file : canonical);
    m_marks = ReadMarks{};
    m_marks.reserved = &m_writeQueue->commitCounter();
    m_marksAttached = PeriodVfs::attachMarks(m_handle, &m_marks);
    return true;
}

bool PeriodDb::placeDue() const
{
    return m_keptPlace &&
           std::chrono::steady_clock::now() - m_placeTaken >= std::chrono::milliseconds(KeptPlaceMs);
}

void PeriodDb::releasePlace()
{
    if (const std::shared_ptr<WriteQueue> place = std::exchange(m_keptPlace, nullptr)) {
        place->release();
        m_inWriteTransaction = false;
        checkpointIfDue();
    }
}

void PeriodDb::close()
{
    releasePlace();
    if (m_marksAttached)
        PeriodVfs::attachMarks(m_handle, nullptr);
    m_marksAttached = false;
    m_marks = ReadMarks{};
    m_writesRefused = false;
    m_operatorsChanged = false;
    m_periodName.clear();
    // Every statement is finalized before the connection closes, those still
    // in use included: SQLite does not close a connection with statements.
    if (m_statements)
        m_statements->close();
    m_statements.reset();
    m_writeQueue.reset();
    m_durability = Durability::Synced;
    m_columnSizes = {};
    m_inWriteTransaction = false;
    m_checkpointDue = false;
    m_placeUses = 0;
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

bool PeriodDb::execKept(const char *sql, QString *error)
{
    Q_ASSERT_X(!m_thread || m_thread == QThread::currentThread(), "PeriodDb::execKept",
               "a connection is used only by the thread that opened it");
    StatementLease lease(m_statements, QString::fromLatin1(sql));
    sqlite3_stmt *stmt = lease.stmt();
    if (!stmt) {
        if (error)
            *error = lease.error();
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        if (error)
            *error = sqliteMessage();
        return false;
    }
    return true;
}

bool PeriodDb::answerDurable(bool withScratch, QString *error)
{
    if (!m_writeQueue)
        return true;
    quint64 through = withScratch ? std::max(m_marks.books, m_marks.scratch) : m_marks.books;
    // Reads not noted (a connection opened below the layer): every commit
    // numbered so far counts.
    if (!m_marksAttached)
        through = m_writeQueue->commitCounter().load();
    if (through == 0 || m_writeQueue->isSynced(through))
        return true;
    // Nobody waits behind this connection for the disk.
    releasePlace();
    QString reason;
    if (m_writeQueue->syncThrough(through, m_handle, &reason))
        return true;
    if (error)
        *error = failedText();
    return false;
}

bool PeriodDb::hasFailed() const
{
    return m_writeQueue && m_writeQueue->failed();
}

void PeriodDb::refuseWritesIfFailed()
{
    if (!m_writesRefused && hasFailed() && exec("PRAGMA query_only=1"))
        m_writesRefused = true;
}

QString PeriodDb::periodName()
{
    if (!m_periodName.isEmpty())
        return m_periodName;
    const QString file = QFileInfo(m_path).fileName();
    static const QRegularExpression serial(QStringLiteral("^KORVALIS(\\d+)\\.db$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = serial.match(file);
    QString title;
    if (m_handle) {
        const UncountedReads uncounted(*this);
        queryText(m_handle, R"(SELECT "info" FROM "info" LIMIT 1)", &title);
    }
    title = title.trimmed();
    const QString number = m.hasMatch() ? QStringLiteral("شماره %1").arg(m.captured(1)) : file;
    m_periodName =
        title.isEmpty() ? QStringLiteral("(%1)").arg(number) : QStringLiteral("«%1» (%2)").arg(title, number);
    return m_periodName;
}

QString PeriodDb::failedText()
{
    return QStringLiteral("دوره مالي %1 روي ديسك نوشته نشد. تا همه كاربران از اين دوره خارج شوند و دوباره "
                          "وارد شوند (يا سرويس دهنده دوباره اجرا شود) هيچ ثبتي در آن پذيرفته نمي شود. ديسك "
                          "سرويس دهنده را بررسي كنيد.")
        .arg(periodName());
}

bool PeriodDb::setDurability(Durability level, QString *error)
{
    if (level == m_durability)
        return true;
    if (!execKept(level == Durability::Scratch ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL",
                  error))
        return false;
    m_durability = level;
    return true;
}

// ---- StatementCache -------------------------------------------------------------

sqlite3_stmt *StatementCache::take(const QString &sql, QString *error)
{
    if (!m_handle) {
        *error = QStringLiteral("The period database is not open");
        return nullptr;
    }
    if (const auto it = m_idle.find(sql); it != m_idle.end()) {
        sqlite3_stmt *stmt = it.value();
        m_idle.erase(it);
        return stmt;
    }
    sqlite3_stmt *stmt = nullptr;
    const void *tail = nullptr;
    const int rc = sqlite3_prepare16_v3(m_handle, sql.utf16(), int(sql.size() * qsizetype(sizeof(QChar))),
                                        SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
    if (rc != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(m_handle));
        sqlite3_finalize(stmt);
        return nullptr;
    }
    const qsizetype used = tail ? static_cast<const QChar *>(tail) - sql.constData() : sql.size();
    if (!stmt || !QStringView(sql).mid(used).trimmed().isEmpty()) {
        *error = stmt ? QStringLiteral("Unable to execute multiple statements at a time")
                      : QStringLiteral("No query");
        sqlite3_finalize(stmt);
        return nullptr;
    }
    return stmt;
}

void StatementCache::giveBack(const QString &sql, sqlite3_stmt *stmt)
{
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (!m_handle || m_idle.contains(sql)) {
        sqlite3_finalize(stmt);
        return;
    }
    if (m_idle.size() >= MaxKept) {
        for (sqlite3_stmt *idle : std::as_const(m_idle))
            sqlite3_finalize(idle);
        m_idle.clear();
    }
    m_idle.insert(sql, stmt);
}

void StatementCache::close()
{
    for (StatementLease *lease : std::as_const(m_leases)) {
        sqlite3_finalize(lease->m_stmt);
        lease->m_stmt = nullptr;
    }
    m_leases.clear();
    for (sqlite3_stmt *idle : std::as_const(m_idle))
        sqlite3_finalize(idle);
    m_idle.clear();
    m_handle = nullptr;
}

StatementLease::StatementLease(std::shared_ptr<StatementCache> cache, const QString &sql)
    : m_cache(std::move(cache)), m_sql(sql)
{
    if (!m_cache) {
        m_error = QStringLiteral("The period database is not open");
        return;
    }
    m_stmt = m_cache->take(m_sql, &m_error);
    if (m_stmt)
        m_cache->m_leases.insert(this);
}

StatementLease::~StatementLease()
{
    if (!m_stmt)
        return;
    m_cache->m_leases.remove(this);
    m_cache->giveBack(m_sql, m_stmt);
}

CachedStatement::CachedStatement(PeriodDb &db, const char *sql)
    : m_db(db.handle()), m_lease(db.statements(), QString::fromUtf8(sql)), m_stmt(m_lease.stmt())
{
    if (!m_stmt)
        throw std::runtime_error(m_lease.error().toStdString());
}

// The lease resets the statement and gives it back.
CachedStatement::~CachedStatement() = default;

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

void PeriodDb::rowChanged(void *self, int, const char *database, const char *table, long long)
{
    if (qstrcmp(database, "main") == 0 &&
        (qstricmp(table, "Operators") == 0 || qstricmp(table, "AccessLevel") == 0))
        static_cast<PeriodDb *>(self)->m_operatorsChanged = true;
}

quint64 PeriodDb::operatorsVersion() const
{
    return m_writeQueue ? m_writeQueue->operatorsVersion() : 0;
}

int PeriodDb::walCommitted(void *self, sqlite3 *db, const char *name, int frames)
{
    auto *period = static_cast<PeriodDb *>(self);
    period->m_walCommitted = true;
    // Counted once the change is visible to the other connections.
    if (std::exchange(period->m_operatorsChanged, false) && period->m_writeQueue)
        period->m_writeQueue->operatorsChanged();
    if (frames < CheckpointFrames)
        return SQLITE_OK;
    if (period->m_inWriteTransaction)
        period->m_checkpointDue = true;
    else
        sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
}

void PeriodDb::checkpointIfDue()
{
    if (!std::exchange(m_checkpointDue, false) || !m_handle)
        return;
    // Passive: it copies what no reader still needs and waits for nobody; a
    // checkpoint already running on another connection makes it return.
    sqlite3_wal_checkpoint_v2(m_handle, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

QString PeriodDb::sqliteMessage() const
{
    return m_handle ? QString::fromUtf8(sqlite3_errmsg(m_handle)) : QString();
}

// ---- WriteTransaction -------------------------------------------------------------

WriteTransaction::WriteTransaction(PeriodDb &db, Durability durability) : m_db(db), m_durability(durability)
{
    const auto fail = [&](const QString &reason) {
        m_error = QStringLiteral("Cannot begin a write transaction on %1: %2").arg(db.path(), reason);
        end();
    };
    if (!db.handle()) {
        fail(QStringLiteral("the database is not open"));
        return;
    }
    // A period whose sync failed takes no more writes.
    if (db.hasFailed()) {
        m_error = db.failedText();
        end();
        return;
    }
    // A transaction inside another of the same connection fails at once,
    // before it would wait in the queue behind its own connection.
    if (!sqlite3_get_autocommit(db.handle())) {
        fail(QStringLiteral("cannot start a transaction within a transaction"));
        return;
    }
    // SQLite refuses the level inside a transaction: set before BEGIN. Every
    // transaction commits at NORMAL; a Synced one syncs the WAL afterwards,
    // once it let the queue go (waitForDisk).
    QString reason;
    if (!db.setDurability(Durability::Scratch, &reason)) {
        fail(reason);
        return;
    }
    m_levelChanged = true;

    const auto started = std::chrono::steady_clock::now();
    if (db.m_keptPlace && durability == Durability::Scratch) {
        // The place kept since this connection's last Scratch transaction.
        m_queue = std::exchange(db.m_keptPlace, nullptr);
    } else {
        db.releasePlace();
        if (!db.writeQueue()->acquire(PeriodDb::BusyTimeoutMs)) {
            fail(QString::fromUtf8(sqlite3_errstr(SQLITE_BUSY))); // "database is locked", as SQLite says
            return;
        }
        m_queue = db.writeQueue();
        db.m_placeTaken = std::chrono::steady_clock::now();
        db.m_placeUses = 0;
    }
    db.m_inWriteTransaction = true;
    // What BEGIN reads (and what the transaction reads after it) is noted
    // apart for a Scratch transaction (PeriodDb::answerDurable).
    db.m_marks.inScratch = durability == Durability::Scratch;
    // What is left of the wait, for a writer outside the queue (another
    // process, a statement outside a transaction).
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
            .count();
    sqlite3_busy_timeout(db.handle(), int(qMax<qint64>(1, PeriodDb::BusyTimeoutMs - waited)));
    const bool begun = db.execKept("BEGIN IMMEDIATE", &reason);
    sqlite3_busy_timeout(db.handle(), PeriodDb::BusyTimeoutMs);
    if (!begun) {
        fail(reason);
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
    return commitBeforeSync(error) && waitForDisk(error);
}

bool WriteTransaction::waitForDisk(QString *error)
{
    if (!m_commitNumber)
        return true;
    const quint64 number = std::exchange(m_commitNumber, 0);
    const std::shared_ptr<WriteQueue> queue = std::exchange(m_syncQueue, nullptr);
    QString reason;
    if (!m_db.handle())
        reason = QStringLiteral("the database was closed");
    else if (queue->syncThrough(number, m_db.handle(), &reason))
        return true;
    AddException(QStringLiteral("A commit on %1 is in the file but not known to be on disk: %2")
                     .arg(m_db.path(), reason));
    m_error =
        QStringLiteral("سند در دوره مالي %1 ثبت شد، اما نوشتن آن روي ديسك ناموفق بود و ممكن است از دست "
                       "برود. ديسك سرويس دهنده را بررسي كنيد و پيش از ثبت دوباره، سند را در دفاتر ببينيد.")
            .arg(m_db.periodName());
    if (error)
        *error = m_error;
    return false;
}

bool WriteTransaction::commitBeforeSync(QString *error)
{
    if (!m_active) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("Cannot commit on %1: no transaction is active").arg(m_db.path());
        if (error)
            *error = m_error;
        return false;
    }
    QString reason;
    m_db.m_walCommitted = false;
    // Numbered before the commit is visible to anyone (see ReadMarks); the
    // lock is held, so the numbers are written in their order.
    const quint64 number = m_durability == Durability::Synced ? m_queue->reserveCommit() : 0;
    if (!m_db.execKept("COMMIT", &reason)) {
        if (number)
            m_queue->commitWritten(number, false);
        m_error = QStringLiteral("Cannot commit on %1: %2").arg(m_db.path(), reason);
        rollback();
        if (error)
            *error = m_error;
        return false;
    }
    m_active = false;
    if (m_durability == Durability::Scratch) {
        WalSyncTimer::noteUnsynced(m_db.path());
    } else {
        // A commit that wrote nothing has nothing to sync.
        m_queue->commitWritten(number, m_db.m_walCommitted);
        if (m_db.m_walCommitted) {
            m_syncQueue = m_queue;
            m_commitNumber = number;
        }
    }
    if (!end(&reason)) {
        AddException(QStringLiteral("After a commit on %1: %2").arg(m_db.path(), reason));
        m_error =
            QStringLiteral("سند در دوره مالي %1 ثبت شد، اما اتصال سرويس دهنده به اين دوره به نوشتن كامل روي "
                           "ديسك برنگشت. از برنامه خارج شويد، دوباره وارد شويد و سند را در دفاتر ببينيد.")
                .arg(m_db.periodName());
        if (error)
            *error = m_error;
        return false;
    }
    return true;
}

void WriteTransaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    // A failed statement may have ended the transaction already.
    if (m_db.handle() && !sqlite3_get_autocommit(m_db.handle()))
        m_db.execKept("ROLLBACK");
    end();
}

bool WriteTransaction::end(QString *levelError)
{
    if (m_queue) {
        // Kept for the next Scratch transaction of the connection while its
        // owner lets it and the place has not served its share; else handed
        // on.
        const bool keep = m_durability == Durability::Scratch && m_db.m_keepsPlace && m_db.handle() &&
                          ++m_db.m_placeUses < PeriodDb::KeptPlaceUses &&
                          std::chrono::steady_clock::now() - m_db.m_placeTaken <
                              std::chrono::milliseconds(PeriodDb::KeptPlaceMs);
        if (keep) {
            m_db.m_keptPlace = std::move(m_queue);
        } else {
            m_queue->release();
            m_db.m_inWriteTransaction = false;
        }
        m_queue.reset();
    }
    m_db.m_marks.inScratch = false;
    // Whatever became of the transaction, the connection goes on at FULL
    // outside a WriteTransaction: a statement outside one commits with its
    // own sync. A level that cannot be set back is an error (the next
    // transaction's end tries again).
    bool levelSet = true;
    QString reason;
    if (std::exchange(m_levelChanged, false) && m_db.handle() &&
        !m_db.setDurability(Durability::Synced, &reason)) {
        levelSet = false;
        const QString error =
            QStringLiteral("the connection could not be set back to synchronous=FULL: %1").arg(reason);
        if (levelError)
            *levelError = error;
        else
            AddException(QStringLiteral("After a write transaction on %1: %2").arg(m_db.path(), error));
    }
    // A checkpoint the commit left due, once the other writers may go on.
    if (!m_db.m_keptPlace)
        m_db.checkpointIfDue();
    return levelSet;
}

// ---- WriteQueue -------------------------------------------------------------------

// Each waiter waits on a condition of its own: a release hands the write
// lock straight to the writer at the head and wakes that one alone, so the
// writers behind it sleep on (one condition for all would wake every one of
// them on each release only to find it was not their turn). The lock is held
// from the hand-over on: a writer arriving in between queues behind.
struct WriteQueue::State
{
    struct Waiter
    {
        std::condition_variable turn;
        bool granted = false;
    };

    QString path; // the file, for the error log

    std::mutex mutex;
    std::deque<Waiter *> waiting; // in the order the writers came
    bool held = false;
    quint64 idleWakes = 0;

    // Group commit: its own mutex, as syncs are waited for outside the lock.
    std::mutex syncMutex;
    std::condition_variable syncDone; // a commit written, a sync ended, the file failed
    std::atomic<quint64> reserved{0}; // the number of the last Synced commit begun
    quint64 written = 0;              // every commit up to here is in the WAL (or wrote nothing)
    std::atomic<quint64> synced{0};   // every commit up to here is on disk
    bool syncing = false;
    std::atomic<bool> failed{false};
    QString failure;
    quint64 syncs = 0;
    int waitingForDisk = 0;

    std::atomic<quint64> operatorsVersion{0};
};

WriteQueue::WriteQueue() : m_state(std::make_unique<State>()) {}

WriteQueue::~WriteQueue() = default;

namespace {

// The queues of the files some connection has open, by path.
struct QueueRegistry
{
    std::mutex mutex;
    QHash<QString, std::weak_ptr<WriteQueue>> queues;

    // Never destroyed: the WAL timer may report a failure while the
    // program's statics go.
    static QueueRegistry &instance()
    {
        static auto *registry = new QueueRegistry;
        return *registry;
    }
};

// The sync fault of the tests.
struct SyncFaultHook
{
    std::mutex mutex;
    std::function<bool(const QString &)> fault;
    std::atomic<bool> set{false};

    static SyncFaultHook &instance()
    {
        static auto *hook = new SyncFaultHook;
        return *hook;
    }
};

} // namespace

std::shared_ptr<WriteQueue> WriteQueue::of(const QString &path)
{
    QueueRegistry &r = QueueRegistry::instance();
    const std::lock_guard lock(r.mutex);
    std::shared_ptr<WriteQueue> queue = r.queues.value(path).lock();
    if (queue)
        return queue;
    r.queues.removeIf([](const auto &entry) { return entry.value().expired(); });
    queue = std::make_shared<WriteQueue>();
    queue->m_state->path = path;
    r.queues.insert(path, queue);
    return queue;
}

std::shared_ptr<WriteQueue> WriteQueue::find(const QString &path)
{
    QueueRegistry &r = QueueRegistry::instance();
    const std::lock_guard lock(r.mutex);
    return r.queues.value(path).lock();
}

bool WriteQueue::acquire(int timeoutMs)
{
    State &s = *m_state;
    std::unique_lock lock(s.mutex);
    if (!s.held && s.waiting.empty()) {
        s.held = true;
        return true;
    }
    State::Waiter me;
    s.waiting.push_back(&me);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!me.granted) {
        if (me.turn.wait_until(lock, deadline) == std::cv_status::timeout && !me.granted) {
            // Leaving wakes nobody: the lock is handed over only by a
            // release, to whoever is at the head then.
            s.waiting.erase(std::find(s.waiting.begin(), s.waiting.end(), &me));
            return false;
        }
        if (!me.granted)
            ++s.idleWakes;
    }
    return true;
}

void WriteQueue::operatorsChanged()
{
    ++m_state->operatorsVersion;
}

quint64 WriteQueue::operatorsVersion() const
{
    return m_state->operatorsVersion.load();
}

quint64 WriteQueue::reserveCommit()
{
    return m_state->reserved.fetch_add(1) + 1;
}

void WriteQueue::commitWritten(quint64 number, bool wroteFrames)
{
    State &s = *m_state;
    const std::lock_guard lock(s.syncMutex);
    s.written = std::max(s.written, number);
    // Nothing of its own to sync: on disk as soon as every earlier one is.
    if (!wroteFrames && !s.failed && s.synced.load() + 1 >= number)
        s.synced = std::max(s.synced.load(), number);
    s.syncDone.notify_all();
}

bool WriteQueue::isSynced(quint64 number) const
{
    return m_state->synced.load() >= number;
}

const std::atomic<quint64> &WriteQueue::commitCounter() const
{
    return m_state->reserved;
}

namespace {

// Syncs the WAL file of `db` through the connection's own handle of it,
// which a connection in WAL mode holds open once it has read or written.
int syncWalOf(sqlite3 *db, QString *error)
{
    sqlite3_file *wal = nullptr;
    if (!db || sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &wal) != SQLITE_OK || !wal ||
        !wal->pMethods) {
        *error = QStringLiteral("the connection has no WAL file open");
        return SQLITE_IOERR;
    }
    const int rc = wal->pMethods->xSync(wal, SQLITE_SYNC_NORMAL);
    if (rc != SQLITE_OK)
        *error = QString::fromUtf8(sqlite3_errstr(rc));
    return rc;
}

} // namespace

bool WriteQueue::syncThrough(quint64 commitNumber, sqlite3 *db, QString *error)
{
    State &s = *m_state;
    std::unique_lock lock(s.syncMutex);
    ++s.waitingForDisk;
    const auto leave = [&](bool ok) {
        --s.waitingForDisk;
        if (!ok && error)
            *error = s.failure;
        return ok;
    };
    for (;;) {
        if (s.synced.load() >= commitNumber)
            return leave(true);
        if (s.failed)
            return leave(false);
        // The commit's frames are written as soon as its writer is back from
        // COMMIT.
        if (!s.syncing && s.written >= commitNumber)
            break;
        s.syncDone.wait(lock);
    }
    // This waiter syncs, for every commit written so far.
    s.syncing = true;
    const quint64 through = s.written;
    lock.unlock();
    QString reason;
    const int rc = syncWalOf(db, &reason);
    if (rc != SQLITE_OK)
        markFailed(QStringLiteral("The sync of %1-wal at a commit failed (%2)").arg(s.path, reason));
    lock.lock();
    s.syncing = false;
    // A sync that ends after a failure of the file proves nothing either.
    if (rc == SQLITE_OK && !s.failed) {
        s.synced = std::max(s.synced.load(), through);
        ++s.syncs;
    }
    s.syncDone.notify_all();
    return leave(s.synced.load() >= commitNumber);
}

void WriteQueue::markFailed(const QString &reason)
{
    State &s = *m_state;
    {
        const std::lock_guard lock(s.syncMutex);
        if (s.failed)
            return;
        s.failure = reason;
        s.failed = true;
        s.syncDone.notify_all();
    }
    AddException(QStringLiteral("%1: the period %2 takes no more writes until every connection has closed it "
                                "(or the server restarts)")
                     .arg(reason, s.path));
}

bool WriteQueue::failed() const
{
    return m_state->failed.load();
}

void WriteQueue::syncFailed(const QString &period, const QString &reason)
{
    if (const std::shared_ptr<WriteQueue> queue = find(period))
        queue->markFailed(reason);
    else
        AddException(reason);
}

void WriteQueue::setSyncFault(std::function<bool(const QString &)> fault)
{
    SyncFaultHook &h = SyncFaultHook::instance();
    const std::lock_guard lock(h.mutex);
    h.set = bool(fault);
    h.fault = std::move(fault);
}

bool WriteQueue::syncFault(const QString &file)
{
    SyncFaultHook &h = SyncFaultHook::instance();
    if (!h.set.load())
        return false;
    std::function<bool(const QString &)> fault;
    {
        const std::lock_guard lock(h.mutex);
        fault = h.fault;
    }
    // Called outside the lock: a fault may take its time, as a slow disk does.
    return fault && fault(file);
}

quint64 WriteQueue::syncCount() const
{
    const std::lock_guard lock(m_state->syncMutex);
    return m_state->syncs;
}

int WriteQueue::waitingForDisk() const
{
    const std::lock_guard lock(m_state->syncMutex);
    return m_state->waitingForDisk;
}

int WriteQueue::waiting() const
{
    const std::lock_guard lock(m_state->mutex);
    return int(m_state->waiting.size());
}

quint64 WriteQueue::idleWakes() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->idleWakes;
}

void WriteQueue::release()
{
    State &s = *m_state;
    const std::lock_guard lock(s.mutex);
    if (s.waiting.empty()) {
        s.held = false;
        return;
    }
    State::Waiter *next = s.waiting.front();
    s.waiting.pop_front();
    next->granted = true;
    // Notified under the mutex: the waiter's condition lives on its stack
    // and is gone as soon as it sees the grant.
    next->turn.notify_one();
}

// ---- WalSyncTimer -----------------------------------------------------------------

namespace {

// The thread of the WAL timer, started with the first Scratch commit.
class WalSyncer
{
public:
    static WalSyncer &instance()
    {
        static WalSyncer syncer;
        return syncer;
    }

    ~WalSyncer()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        syncNow();
    }

    void note(const QString &path)
    {
        const std::lock_guard lock(m_mutex);
        const bool first = m_pending.isEmpty();
        if (first)
            m_firstPending = std::chrono::steady_clock::now();
        m_pending.insert(path);
        if (!m_thread.joinable() && !m_stopping)
            m_thread = std::thread([this] { run(); });
        // Only the first unsynced commit starts the second's wait; waking
        // the thread on every commit would cost a thread switch each time.
        if (first)
            m_changed.notify_all();
    }

    void syncNow()
    {
        QSet<QString> files;
        {
            const std::lock_guard lock(m_mutex);
            files = std::exchange(m_pending, {});
        }
        syncFiles(files);
    }

    quint64 count() const { return m_count.load(); }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [&] { return m_stopping || !m_pending.isEmpty(); });
            if (m_stopping)
                return;
            // About a second after the first unsynced commit: every commit
            // of that second goes with one sync.
            m_changed.wait_until(lock, m_firstPending + std::chrono::seconds(1), [&] { return m_stopping; });
            if (m_stopping)
                return;
            const QSet<QString> files = std::exchange(m_pending, {});
            lock.unlock();
            syncFiles(files);
            lock.lock();
        }
    }

    // fdatasync of each WAL file through a descriptor of our own: Linux syncs
    // the file's data whichever descriptor asks. SQLite locks the database
    // and its -shm file, never the -wal file, so opening and closing it here
    // drops none of SQLite's POSIX locks. A file that is gone was
    // checkpointed and removed by its last connection, which synced it. A
    // sync that fails fails the period as any other failed sync does.
    void syncFiles(const QSet<QString> &files)
    {
        for (const QString &path : files) {
            const QString walName = path + QStringLiteral("-wal");
            const int fd = ::open(QFile::encodeName(walName).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            int failure = 0;
            if (WriteQueue::syncFault(walName))
                failure = EIO;
            else if (::fdatasync(fd) != 0)
                failure = errno;
            ::close(fd);
            if (!failure) {
                ++m_count;
                continue;
            }
            const QString canonical = QFileInfo(path).canonicalFilePath();
            WriteQueue::syncFailed(canonical.isEmpty() ? path : canonical,
                                   QStringLiteral("The WAL timer's sync of %1 failed (%2)")
                                       .arg(walName, QString::fromLocal8Bit(std::strerror(failure))));
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    QSet<QString> m_pending;
    std::chrono::steady_clock::time_point m_firstPending;
    std::thread m_thread;
    bool m_stopping = false;
    std::atomic<quint64> m_count{0};
};

} // namespace

void WalSyncTimer::noteUnsynced(const QString &path)
{
    WalSyncer::instance().note(path);
}

void WalSyncTimer::syncNow()
{
    WalSyncer::instance().syncNow();
}

quint64 WalSyncTimer::syncCount()
{
    return WalSyncer::instance().count();
}

} // namespace korvalis
