#include "server/db/perioddb.h"

#include "common/core/errorlog.h"
#include "common/core/home.h"
#include "server/backup/periodbackup.h"
#include "server/db/bookwrites.h"
#include "server/db/files/diskspace.h"
#include "server/db/files/periodwatch.h"
#include "server/db/sqlfunctions.h"
#include "server/db/statementwatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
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
    m_openCode = 0;
    m_openNotDatabase = false;
    m_openMissing = false;
    const QFileInfo info(path);
    const QString file = info.absoluteFilePath();
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = QStringLiteral("Cannot open the database %1: %2").arg(file, reason);
        close();
        return false;
    };
    // A period whose file changed under the server (its folder moved, the
    // file replaced) is told to a new login as its connections are told,
    // whatever is at its path now.
    if (const auto queue = WriteQueue::find(WriteQueue::periodKey(file)); queue && queue->fileChanged()) {
        m_writeQueue = queue;
        m_path = file;
        const QString failure = failedText();
        close();
        if (error)
            *error = failure;
        return false;
    }
    QString reason;
    if (!fitsMode(info, mode, &reason)) {
        m_openNotDatabase = true;
        m_openMissing = mode == OpenMode::Existing && isMissing(file);
        return fail(reason);
    }
    const bool created = !info.exists();
    if (!connectTo(file, &reason))
        return fail(reason);
    if (created)
        Home::restrictFile(file);
    // Each step closes the connection when it fails: a file that is not the
    // period's is told as the period's failure, a failed period's connection
    // that cannot be kept from writing likewise.
    if (!lookAtOpenedFile(error))
        return false;
    if (!configure(&reason)) {
        m_openCode = sqlite3_extended_errcode(m_handle);
        // A file the period's connections cannot share any more (its WAL
        // removed meanwhile) is told as the period's failure.
        if (hasFailed()) {
            AddException(QStringLiteral("Cannot open the database %1: %2").arg(file, reason));
            const QString failure = failedText();
            close();
            if (error)
                *error = failure;
            return false;
        }
        return fail(reason);
    }
    if (!joinIfFailed(error))
        return false;
    forgetDeparture(file);
    return true;
}

bool PeriodDb::accessRefused(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    return errno == EACCES || errno == EPERM;
}

QString PeriodDb::openFailureText(const QString &path, const QString &error) const
{
    // A failure open() told in the catalogue's words (the period's own).
    if (isServerMessageText(error))
        return error;
    if (const QString folder = unreachableText(path); !folder.isEmpty())
        return folder;
    const QFileInfo info(path);
    const QString name = info.fileName();
    // The file, its WAL or its index out of reach (their permissions taken
    // away for a while, by a backup program or a permissions script): not
    // damaged, and the login goes through once access is back.
    for (const char *suffix : {"", "-wal", "-shm"}) {
        const QString file = path + QLatin1String(suffix);
        struct stat st = {};
        if (::lstat(QFile::encodeName(file).constData(), &st) == 0 && accessRefused(file))
            return serverMessageText(ServerMessage::PeriodFileUnreachable, {name});
    }
    // No file at the path (its folder moved or removed): why, as far as the
    // server knows, never that it is damaged.
    if (m_openMissing)
        return missingFileText(path);
    if (m_openNotDatabase)
        return serverMessageText(ServerMessage::PeriodDamaged, {name});
    switch (m_openCode & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return serverMessageText(ServerMessage::PeriodDamaged, {name});
    case SQLITE_READONLY:
        return serverMessageText(ServerMessage::PeriodFolderReadOnly);
    case SQLITE_CANTOPEN:
        // The journal or index cannot be made beside the file.
        if (::faccessat(AT_FDCWD, QFile::encodeName(info.absolutePath()).constData(), W_OK, AT_EACCESS) !=
                0 &&
            (errno == EACCES || errno == EPERM || errno == EROFS))
            return serverMessageText(ServerMessage::PeriodFolderReadOnly);
        break;
    default:
        break;
    }
    return serverMessageText(ServerMessage::PeriodFileUnreachable, {name});
}

bool PeriodDb::fitsMode(const QFileInfo &info, OpenMode mode, QString *reason)
{
    if (info.exists() && !info.isFile()) {
        *reason = QStringLiteral("it is not a file");
        return false;
    }
    if (mode == OpenMode::Existing) {
        if (!info.exists()) {
            // A file whose folder cannot be searched (its permissions taken
            // away for a while) is out of reach, not gone.
            struct stat st = {};
            const bool gone = ::lstat(QFile::encodeName(info.absoluteFilePath()).constData(), &st) == 0 ||
                              errno == ENOENT || errno == ENOTDIR;
            *reason = gone ? QStringLiteral("the file does not exist")
                           : QStringLiteral("the file cannot be looked at (%1)")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        // SQLite takes an empty file for an empty database and would start
        // writing into it; no period file is ever empty.
        if (info.size() == 0) {
            *reason = QStringLiteral("the file is empty, not a database");
            return false;
        }
    } else if (!QFileInfo(info.absolutePath()).isDir()) {
        *reason = QStringLiteral("the folder %1 does not exist").arg(info.absolutePath());
        return false;
    }
    return true;
}

bool PeriodDb::connectTo(const QString &file, QString *reason)
{
    // Every file of the server goes through its layer over SQLite's own
    // (failed syncs, the reads an answer rests on, the file it has open).
    PeriodVfs::install();
    // The period's queue comes first: the layer keeps the record of the
    // period's file under it from the moment SQLite opens the file.
    m_writeQueue = WriteQueue::of(WriteQueue::periodKey(file));
    m_name = QStringLiteral("korvalis-period-%1").arg(++g_connectionCounter);
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    if (!m_db.isValid()) {
        *reason = QStringLiteral("the SQLite driver of Qt is not installed");
        return false;
    }
    m_db.setDatabaseName(file);
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
    if (!m_db.open()) {
        *reason = m_db.lastError().text();
        m_openCode = m_db.lastError().nativeErrorCode().toInt();
        return false;
    }
    const QVariant handle = m_db.driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        m_handle = *static_cast<sqlite3 *const *>(handle.constData());
    if (!m_handle) {
        *reason = QStringLiteral("the SQLite driver gave no connection handle");
        return false;
    }
    m_path = file;
    m_thread = QThread::currentThread();
    return true;
}

bool PeriodDb::lookAtOpenedFile(QString *error)
{
    // Before anything reads the file: a file other than the one the
    // period's connections have open (put in its place, cut, written over)
    // is not opened at all, and stays as it was put there. The first
    // connection of a period records the file it opened.
    m_mainFile = PeriodVfs::mainFile(m_handle);
    switch (PeriodVfs::checkFile(m_mainFile)) {
    case PeriodVfs::Look::Same:
        m_onBooks = true;
        // The period's files are looked at when they change, and the books
        // saved then, whether or not the connection serves a call.
        m_watchContext = std::make_unique<QObject>();
        m_watchId = PeriodWatch::join(m_path, m_watchContext.get(), [this] {
            if (m_onBooks && m_handle && fileChanged())
                keepBooksIfChanged();
        });
        return true;
    case PeriodVfs::Look::Unknown:
        if (error)
            *error =
                QStringLiteral("Cannot open the database %1: the file at that path cannot be looked at now")
                    .arg(m_path);
        break;
    case PeriodVfs::Look::Changed:
        if (error)
            *error = failedText();
        break;
    }
    close();
    return false;
}

bool PeriodDb::configure(QString *reason)
{
    // The first statement reads the file header: a file that is not a
    // database fails here, before anything is written to it.
    QString journal;
    if (!queryText(m_handle, "PRAGMA journal_mode=WAL", &journal)) {
        *reason = sqliteMessage();
        return false;
    }
    if (journal.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
        *reason = QStringLiteral("the WAL journal cannot be used (the journal stays \"%1\")").arg(journal);
        return false;
    }
    const QByteArray pragmas = "PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON; PRAGMA cache_size=-" +
                               QByteArray::number(CacheKiB) + ";";
    if (!exec(pragmas.constData(), reason))
        return false;
    m_syncLevel = SyncLevel::Full;
    if (!registerSqlFunctions(m_handle, reason))
        return false;
    // One authorizer for the life of the connection: installing one makes
    // SQLite prepare every statement of the connection again, so read-only
    // preparations are told apart by a check it consults instead.
    sqlite3_set_authorizer(m_handle, &PeriodDb::authorize, this);
    // A server that stops, a stored query past its time or without its
    // client, stops the statement it runs (statementwatch.h).
    StatementWatch::attach(m_handle);
    // In place of SQLite's automatic checkpoint (see CheckpointFrames).
    sqlite3_wal_hook(m_handle, &PeriodDb::walCommitted, this);
    sqlite3_update_hook(m_handle, &PeriodDb::rowChanged, this);
    sqlite3_commit_hook(m_handle, &PeriodDb::beforeCommit, this);
    sqlite3_rollback_hook(m_handle, &PeriodDb::rolledBack, this);
    sqlite3_preupdate_hook(m_handle, &PeriodDb::rowWriting, this);
    m_statements = std::make_shared<StatementCache>(m_handle);
    m_marks = ReadMarks{};
    m_marks.queue = m_writeQueue.get();
    m_marksAttached = PeriodVfs::attachMarks(m_handle, &m_marks);
    return true;
}

bool PeriodDb::joinIfFailed(QString *error)
{
    // A connection that joins a failed period writes nothing from its first
    // statement on: what its owner runs before its first request (the
    // missing indexes, wider columns) included.
    refuseWritesIfFailed();
    if (!hasFailed() || m_writesRefused)
        return true;
    // Refused as the period's failure, which its operators are told; why
    // the connection could not be kept from writing goes to the log.
    const QString refusal = failedText();
    AddException(QStringLiteral("Cannot open the database %1 of a failed period: its writes cannot be "
                                "refused (%2)")
                     .arg(m_path, sqliteMessage()));
    close();
    if (error)
        *error = refusal;
    return false;
}

void PeriodDb::giveBackPlace()
{
    // The rows of the run are committed before the place goes on.
    settleShared();
    m_place.giveBack();
    // A checkpoint a commit left due, once the other writers may go on.
    checkpointIfDue();
}

void PeriodDb::close()
{
    PeriodWatch::leave(std::exchange(m_watchId, 0));
    m_watchContext.reset();
    giveBackPlace();
    // One more look at the file before the connection lets it go: the last
    // connection of a file checkpoints into the file at its path and
    // removes the WAL beside it.
    if (m_onBooks && m_handle && fileChanged()) {
        keepBooksIfChanged();
        // Into a file that changed nothing is checkpointed; a removed WAL's
        // commits belong in the file, which is still the books'. Nor through
        // an index that was removed: another program may have written the
        // WAL through an index of its own since, and a checkpoint through
        // this one would remove the WAL with those commits.
        if (m_writeQueue->fileChanged() || m_writeQueue->indexRemoved())
            sqlite3_db_config(m_handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    m_onBooks = false;
    m_mainFile = nullptr;
    if (m_marksAttached)
        PeriodVfs::attachMarks(m_handle, nullptr);
    m_marksAttached = false;
    m_marks = ReadMarks{};
    m_writesRefused = false;
    m_preparationCheck = nullptr;
    m_operatorsChanged = false;
    m_periodName.clear();
    // Every statement is finalized before the connection closes, those still
    // in use included: SQLite does not close a connection with statements.
    if (m_statements)
        m_statements->close();
    m_statements.reset();
    m_writeQueue.reset();
    m_syncLevel = SyncLevel::Full;
    m_columnSizes = {};
    m_checkpointDue = 0;
    if (m_handle) {
        sqlite3_set_authorizer(m_handle, nullptr, nullptr);
        sqlite3_commit_hook(m_handle, nullptr, nullptr);
        sqlite3_rollback_hook(m_handle, nullptr, nullptr);
        sqlite3_preupdate_hook(m_handle, nullptr, nullptr);
    }
    m_books.reset();
    m_rowWatches.clear();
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
    // A removed WAL's commits are on disk once they are in the period file:
    // until then no answer rests on the books.
    if (m_writeQueue->walRemoved() && !m_writeQueue->fileChanged()) {
        keepBooksIfChanged();
        // A WAL gone with its folder: the file is looked at too, and then
        // kept as the books of a changed file (below).
        if (!m_writeQueue->walSaved() && !(fileChanged() && m_writeQueue->fileChanged())) {
            if (error)
                *error = failedText();
            return false;
        }
    }
    quint64 through = withScratch ? std::max(m_marks.books, m_marks.scratch) : m_marks.books;
    // Reads not noted (a connection opened below the layer): every commit
    // numbered so far counts.
    if (!m_marksAttached)
        through = m_writeQueue->commitCounter().load();
    if (through == 0 || m_writeQueue->isSynced(through))
        return true;
    // Nobody waits behind this connection for the disk.
    giveBackPlace();
    QString reason;
    if (m_writeQueue->syncThrough(through, m_handle, &reason))
        return true;
    // The file changed meanwhile: the commits are on disk once the books
    // the server holds are kept (keepBooksIfChanged).
    if (m_writeQueue->fileChanged()) {
        keepBooksIfChanged();
        if (m_writeQueue->waitBooksKept(through, BusyTimeoutMs))
            return true;
    }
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
    QString title;
    // Only from the books: a connection refused for another file, or before
    // it read anything, reads nothing of it; it names the period as the
    // period's other connections read it.
    if (m_handle && m_onBooks) {
        const UncountedReads uncounted(*this);
        queryText(m_handle, R"(SELECT "info" FROM "info" LIMIT 1)", &title);
        title = title.trimmed();
        if (m_writeQueue && !title.isEmpty())
            m_writeQueue->noteTitle(title);
    } else if (m_writeQueue) {
        title = m_writeQueue->title();
    }
    m_periodName = periodNameOf(m_path, title);
    return m_periodName;
}

QString PeriodDb::periodNameOf(const QString &path, const QString &title)
{
    const QString file = QFileInfo(path).fileName();
    static const QRegularExpression serial(QStringLiteral("^KORVALIS(\\d+)\\.db$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = serial.match(file);
    const QString number = m.hasMatch() ? QStringLiteral("شماره %1").arg(m.captured(1)) : file;
    return title.isEmpty() ? QStringLiteral("(%1)").arg(number)
                           : QStringLiteral("«%1» (%2)").arg(title, number);
}

QString PeriodDb::keptCopyPath()
{
    if (!m_writeQueue)
        return QString();
    const QString path = m_path;
    return m_writeQueue->keptCopy([&] { return changedFileCopyPath(path); });
}

QString PeriodDb::failedText()
{
    if (m_writeQueue && m_writeQueue->fileChanged()) {
        QStringList arguments;
        const ServerMessage message = changedFileMessage(&arguments);
        return serverMessageText(message, arguments);
    }
    if (m_writeQueue && m_writeQueue->walRemoved()) {
        const bool saved = m_writeQueue->walSaved();
        if (m_writeQueue->indexRemoved())
            return serverMessageText(
                saved ? ServerMessage::IndexRemoved : ServerMessage::IndexRemovedNotSaved, {periodName()});
        return serverMessageText(saved ? ServerMessage::WalRemoved : ServerMessage::WalRemovedNotSaved,
                                 {periodName()});
    }
    return serverMessageText(diskMessage(ServerMessage::PeriodNotWritten), {periodName()});
}

QString PeriodDb::unreachableText(const QString &path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 || errno == ENOENT || errno == ENOTDIR)
        return QString();
    return serverMessageText(ServerMessage::PeriodFolderUnreachable);
}

ServerMessage PeriodDb::diskMessage(ServerMessage failed) const
{
    const bool posted = failed == ServerMessage::PostedNotOnDisk;
    if (m_writeQueue && m_writeQueue->noSpaceLeft())
        return posted ? ServerMessage::PostedNotOnDiskNoSpace : ServerMessage::PeriodNotWrittenNoSpace;
    if (m_writeQueue && m_writeQueue->readOnly())
        return posted ? ServerMessage::PostedNotOnDiskReadOnly : ServerMessage::PeriodNotWrittenReadOnly;
    return failed;
}

bool PeriodDb::fileChanged()
{
    if (!m_writeQueue)
        return false;
    if (m_onBooks)
        PeriodVfs::checkFile(m_mainFile);
    return m_writeQueue->fileChanged() || m_writeQueue->walRemoved();
}

int PeriodDb::beforeCommit(void *self) noexcept
{
    auto *period = static_cast<PeriodDb *>(self);
    // A write of the books that no check has looked at is a path of the
    // server around the check: refused, and said in the log (no statement
    // may run here).
    if (period->m_books && !period->m_books->isEmpty()) {
        try {
            AddException(QStringLiteral("A commit into %1 is refused: it wrote into table %2 and the books' "
                                        "check did not run over it")
                             .arg(period->m_path, period->m_books->firstTable()));
        } catch (...) {
        }
        return 1;
    }
    // Nothing of the commit is written yet: into a file that changed under
    // the server it is not made at all. One whose path cannot be looked at
    // now takes it: it goes into the books the server has open (their WAL),
    // which are saved whole should the path name another file once it can
    // be looked at again. A transaction of temporary rows, which are not
    // synced and never acknowledged as on disk, goes by the look its call
    // made (before its batch, in the session): a sale's rows commit one by
    // one, and the posting that makes them books looks here.
    if (period->m_marks.inScratch)
        return 0;
    return PeriodVfs::checkFile(period->m_mainFile) == PeriodVfs::Look::Changed ? 1 : 0;
}

void PeriodDb::rolledBack(void *self) noexcept
{
    auto *period = static_cast<PeriodDb *>(self);
    if (period->m_books)
        period->m_books->clear();
}

void PeriodDb::rowWriting(void *self, sqlite3 *db, int op, const char *database, const char *table, long long,
                          long long) noexcept
{
    if (qstrcmp(database, "main") != 0)
        return;
    for (RowWatch *watch : static_cast<PeriodDb *>(self)->m_rowWatches)
        watch->written(db, op, table);
}

void PeriodDb::watchRows(RowWatch *watch)
{
    m_rowWatches.push_back(watch);
}

void PeriodDb::unwatchRows(RowWatch *watch)
{
    std::erase(m_rowWatches, watch);
}

bool PeriodDb::guardBooks(QString *error)
{
    if (m_books)
        return true;
    auto books = std::make_unique<BookWrites>();
    if (!books->readColumns(*this, error))
        return false;
    m_books = std::move(books);
    watchRows(m_books.get());
    return true;
}

bool PeriodDb::setSyncLevel(SyncLevel level, QString *error)
{
    if (level == m_syncLevel)
        return true;
    if (!execKept(level == SyncLevel::Normal ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL",
                  error))
        return false;
    m_syncLevel = level;
    return true;
}

void PeriodDb::setAuthorizer(Authorizer authorizer)
{
    m_authorizer = std::move(authorizer);
    // The same authorizer installed again: SQLite prepares the statements
    // made before anew, and the check is asked about them too.
    if (m_handle)
        sqlite3_set_authorizer(m_handle, &PeriodDb::authorize, this);
}

int PeriodDb::authorize(void *self, int action, const char *arg1, const char *arg2, const char *database,
                        const char *trigger) noexcept
{
    const auto *db = static_cast<PeriodDb *>(self);
    try {
        int rc = SQLITE_OK;
        if (db->m_preparationCheck)
            rc = (*db->m_preparationCheck)(action, arg1, arg2, database, trigger);
        if (rc == SQLITE_OK && db->m_authorizer)
            rc = db->m_authorizer(action, arg1, arg2, database, trigger);
        return rc;
    } catch (...) {
        return SQLITE_DENY;
    }
}

qint64 PeriodDb::dataVersion()
{
    if (!m_handle)
        return -1;
    // The stamp of the WAL index every connection of the file maps, the
    // server's and any other process's: a commit by any of them moves it.
    // Read from memory, with no statement and no read transaction of its
    // own. Its change counter kept whole, with bit 62 set: apart from the
    // pragma's small counts, read while no index is mapped.
    if (const quint64 stamp = PeriodVfs::indexStamp(m_handle))
        return versionOfStamp(stamp);
    const UncountedReads uncounted(*this);
    StatementLease q(m_statements, QStringLiteral("PRAGMA data_version"));
    if (!q.stmt() || sqlite3_step(q.stmt()) != SQLITE_ROW)
        return -1;
    return sqlite3_column_int64(q.stmt(), 0);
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
    // The commit is made, its syncs past: any sync from here on runs.
    PeriodVfs::commitMade();
    auto *period = static_cast<PeriodDb *>(self);
    period->m_walCommitted = true;
    // Counted once the change is visible to the other connections.
    if (std::exchange(period->m_operatorsChanged, false) && period->m_writeQueue)
        period->m_writeQueue->operatorsChanged();
    int due = int(WriteQueue::Checkpoint::None);
    if (period->m_writeQueue)
        due = int(period->m_writeQueue->checkpointAfter(frames, CheckpointFrames, CheckpointStepFrames,
                                                        RestartFrames));
    else if (frames >= CheckpointFrames)
        due = int(WriteQueue::Checkpoint::Passive);
    if (due == int(WriteQueue::Checkpoint::None))
        return SQLITE_OK;
    if (period->m_place.held())
        period->m_checkpointDue = due;
    else if (db == period->m_handle && qstrcmp(name, "main") == 0)
        period->checkpoint(due);
    else
        sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
}

void PeriodDb::checkpointIfDue()
{
    const int due = std::exchange(m_checkpointDue, 0);
    if (due && m_handle)
        checkpoint(due);
}

void PeriodDb::checkpoint(int kind)
{
    // Passive: it copies what no reader still needs and waits for nobody; a
    // checkpoint already running on another connection makes it return.
    if (kind != int(WriteQueue::Checkpoint::Restart) || !m_writeQueue) {
        sqlite3_wal_checkpoint_v2(m_handle, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        return;
    }
    // The waiting one holds the write lock while it waits for the readers:
    // it takes the writers' queue first, so they wait their turn there and
    // not in SQLite's busy loop, and waits briefly; a reader that stays
    // longer (a long report) leaves it passive, tried again later.
    if (!m_writeQueue->acquire(RestartWaitMs)) {
        sqlite3_wal_checkpoint_v2(m_handle, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        return;
    }
    // SQLite waits for an older reader on the slot of its read mark, and a
    // reader that begins meanwhile takes that slot again with the mark of
    // the last commit, which the wait does not tell apart: a reader reading
    // one read after the other keeps it waiting to the end. So each attempt
    // waits a little, and the next one looks at the marks afresh; the wait
    // is counted from the end of the first, which copies the WAL into the
    // file. A checkpoint running on another connection answers at once: the
    // next attempt comes a moment later, never in a busy loop.
    const auto restart = [&] {
        return sqlite3_wal_checkpoint_v2(m_handle, "main", SQLITE_CHECKPOINT_RESTART, nullptr, nullptr) !=
               SQLITE_BUSY;
    };
    sqlite3_busy_timeout(m_handle, RestartTryMs);
    if (!restart()) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(RestartWaitMs);
        do
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        while (!restart() && std::chrono::steady_clock::now() < until);
    }
    sqlite3_busy_timeout(m_handle, BusyTimeoutMs);
    m_writeQueue->release();
}

QString PeriodDb::sqliteMessage() const
{
    return m_handle ? QString::fromUtf8(sqlite3_errmsg(m_handle)) : QString();
}

} // namespace korvalis
