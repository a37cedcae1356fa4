#pragma once

#include "server/db/files/periodvfs.h"
#include "server/db/refusals/refusal.h"
#include "server/db/rowwatch.h"
#include "server/db/statementcache.h"
#include "server/db/writepath/writequeue.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QFileInfo;
class QObject;

struct sqlite3;
class QThread;

namespace korvalis {

class BookWrites;

// What a connection's PRAGMA synchronous is set to.
enum class SyncLevel
{
    // synchronous=FULL: a commit syncs the WAL file (and with it every
    // earlier commit of the period) before it returns. A connection is at
    // this level outside a WriteTransaction, so a statement run on its own
    // commits with its own sync.
    Full,
    // synchronous=NORMAL: a commit returns without a sync. Every
    // WriteTransaction commits at this level; its Durability says what
    // syncs it.
    Normal,
};

// How durable a write transaction's commit is once commit() returns. Every
// transaction commits at SyncLevel::Normal; they differ in what syncs the
// commit.
enum class Durability
{
    // On disk before commit() returns: the commit hands the write lock on,
    // then the file's group sync (WriteQueue::syncThrough) syncs the WAL
    // before the call is answered. One sync serves every commit made before
    // it began, so the writers of a busy period share their syncs instead of
    // queueing for one each. Every posting and every other write.
    Synced,
    // Returns without a sync. Only for the edits of temporary invoices: the
    // next Synced commit of the period, or the WAL timer within about a
    // second, syncs it (see WalSyncTimer).
    Scratch,
};

// One connection to a period database (or the template while it is built).
//
// Every connection is set up the same way: WAL journal, synchronous=FULL
// (NORMAL inside a write transaction, see SyncLevel and Durability),
// foreign keys enforced, a busy wait of 20 seconds, a page cache of
// CacheKiB (pages are taken as they are read, so a small file costs no
// more than before), and the SQL helper functions Format, Str, Int and
// Round (sqlfunctions.h). A connection belongs
// to the thread that opened it and is never shared: each session thread opens
// its own. The Qt connection is named uniquely and removed when the object is
// closed or destroyed.
class PeriodDb
{
public:
    enum class OpenMode
    {
        Existing, // the file must exist and hold a database
        Create,   // the file is created when missing (owner-only permissions)
    };

    // The busy wait of every connection, in milliseconds.
    static constexpr int BusyTimeoutMs = 20000;
    // A connection whose commit leaves the WAL at this many frames or more
    // copies them into the database (a passive checkpoint, as SQLite's own
    // automatic one): at once after a commit outside a WriteTransaction,
    // and after the write lock was handed on after one inside, so that the
    // checkpoint's writes and syncs never hold the other writers up. The
    // next one is due CheckpointStepFrames later (WriteQueue::checkpointAfter);
    // at RestartFrames one waits at most RestartWaitMs for the readers, the
    // other writers held in the queue meanwhile, so the WAL begins anew.
    static constexpr int CheckpointFrames = 2000;
    static constexpr int CheckpointStepFrames = 1000;
    static constexpr int RestartFrames = 6000;
    static constexpr int RestartWaitMs = 100;
    static constexpr int RestartTryMs = 10; // each attempt's wait within RestartWaitMs

    // The page cache of every connection, in KiB: room for the balance
    // index of a book of a million voucher rows, which every trial balance
    // reads whole.
    static constexpr int CacheKiB = 32768;

    PeriodDb();
    ~PeriodDb();
    PeriodDb(const PeriodDb &) = delete;
    PeriodDb &operator=(const PeriodDb &) = delete;

    // Opens `path`. On failure the object stays closed and *error names the
    // file and the reason ("... is not a database"); the file is left as it
    // was. A connection to a failed period that cannot be kept from writing
    // is not opened either: *error is then failedText() (the reason goes to
    // the error log).
    bool open(const QString &path, QString *error = nullptr, OpenMode mode = OpenMode::Existing);
    void close();
    // What the operator is told when the last open() of `path` failed, in
    // the server's catalogue: the books' folder or the file, its WAL or its
    // index cannot be reached now (access refused, an I/O error); the folder
    // takes no writes; the file is damaged or no period's (only for a file
    // SQLite read and found corrupt or not a database, an empty file or no
    // file); or the period's own failure, as open() told it. Decided by what
    // the open met (SQLite's result code, the errno of a look at each file),
    // never by the letters of its text.
    QString openFailureText(const QString &path, const QString &error) const;
    // Whether `path` cannot be opened for reading because access to it, or
    // to a folder above it, is refused (EACCES, EPERM).
    static bool accessRefused(const QString &path);

    bool isOpen() const;
    QString path() const { return m_path; }
    QString connectionName() const { return m_name; }

    // The Qt connection, for QSqlQuery. Valid while open.
    QSqlDatabase database() const { return m_db; }

    // The SQLite connection underneath (null while closed).
    sqlite3 *handle() const { return m_handle; }

    // Runs one or more statements without results (schema scripts, PRAGMAs).
    bool exec(const char *sql, QString *error = nullptr);
    // Runs one statement without results through the statement cache, so a
    // statement run on every transaction (BEGIN, COMMIT, a PRAGMA) is parsed
    // once per connection.
    bool execKept(const char *sql, QString *error = nullptr);

    // The declared sizes of the columns of the tables TextSizeGuard has
    // looked at on this connection, read once per schema version: for each
    // table (in lower case) its columns in order, each with its name and its
    // declared text size (0 when the column holds no text of a declared
    // size).
    struct ColumnSizes
    {
        qint64 schemaVersion = -1;
        QHash<QString, QList<std::pair<QString, int>>> tables;
    };
    ColumnSizes &columnSizes() { return m_columnSizes; }

    // ---- The rows the connection writes ----
    // Hands every row the connection writes into the main database to
    // `watch` (rowwatch.h) until unwatchRows(); `watch` must outlive that.
    void watchRows(RowWatch *watch);
    void unwatchRows(RowWatch *watch);

    // From now on the connection gathers what it writes into the books'
    // tables (BookWrites: the vouchers, documents, stock rows and instalments
    // touched) and refuses any commit that wrote there unless the books'
    // check has taken what was written since (BookWrites::take, run by
    // checkWrittenBooks of server/posting/rules/bookrules.h before every commit
    // of the server's own): no path of the server's connections writes the
    // books around the check. A rollback forgets what was gathered. The
    // server's session connections and the year end's connection to the next
    // period are guarded; a test's own connection is not. False with the
    // reason when the tables' columns cannot be read.
    bool guardBooks(QString *error = nullptr);
    // What the guarded connection wrote into the books since the last check;
    // null when the connection is not guarded.
    BookWrites *bookWrites() { return m_books.get(); }

    // The statements this connection keeps prepared (null while closed).
    const std::shared_ptr<StatementCache> &statements() const { return m_statements; }

    // The in-process queue of the writers of this file (null while closed).
    const std::shared_ptr<WriteQueue> &writeQueue() const { return m_writeQueue; }

    // The connection's place in its write queue (KeptPlace): a
    // WriteTransaction takes it and, where the owner of the connection lets
    // it (setKeeps), keeps it for the next Scratch transaction. The owner
    // gives a kept place back through giveBackPlace().
    KeptPlace &writePlace() { return m_place; }
    const KeptPlace &writePlace() const { return m_place; }
    // Gives a kept place back to the queue (nothing when none is kept), then
    // runs the checkpoint the transactions left due. A shared Scratch
    // transaction open in it is committed first (settleShared()).
    void giveBackPlace();

    // ---- Temporary rows of one batch in one transaction ----
    // Where the owner of the connection lets it (setSharesScratch: it settles
    // before any answer leaves), a Scratch transaction that keeps its place
    // also stays open: the next Scratch transaction of the run is a savepoint
    // inside it, and one commit makes the run's rows (ten rows of an invoice
    // sent together: one commit and one write of their pages instead of ten).
    // A call that fails rolls back to its own savepoint alone.
    void setSharesScratch(bool shares) { m_sharesScratch = shares; }
    // Where the owner of the connection gives the place back once its
    // answers have left (the wire session, SessionHandler::idle), the
    // checkpoint a commit left due waits for that, off the answer's way.
    void setChecksAfterAnswers(bool after) { m_checksAfterAnswers = after; }
    // Whether a shared Scratch transaction is open now (what the answers of
    // the calls served since it began rest on).
    bool sharedOpen() const { return m_sharedOpen; }
    // Commits the shared Scratch transaction open now (nothing when none is).
    // A commit that fails rolls it back whole: false, and sharedLost() then
    // tells why, for every answer that rested on it.
    bool settleShared();
    // Why the last shared transaction was lost (a failed commit, or SQLite
    // rolled it back whole as a call of it failed), in the operator's words;
    // empty when none was since the last call. Taken once.
    QString takeSharedLost() { return std::exchange(m_sharedLost, QString()); }

    // ---- Answers only from what is on disk ----
    // A Synced commit is visible to other connections up to one sync before
    // it is on disk, and a power cut in between takes it away. Nothing the
    // server answers, copies or carries over may rest on such a commit: the
    // owner of the connection forgets the reads noted so far when a call
    // begins (startAnswer()) and, before its answer leaves, waits for the
    // sync of every commit those reads could have seen (answerDurable()).
    void startAnswer() { m_marks.reset(); }
    // Waits until the WAL is synced through every commit that the reads noted
    // since startAnswer() could have seen: true at once when those commits
    // are on disk already, or nothing was read. Reads inside a Scratch
    // transaction count unless `withScratch` is false: an answer that says
    // no more than that a temporary row was stored or removed carries
    // nothing of the books, and the posting that saves those rows waits for
    // its own commit, which covers every earlier one. A place kept in the
    // write queue is given back before the wait. False, with failedText() in
    // *error, when the period has failed (below) and the commits are not
    // known to be on disk.
    bool answerDurable(bool withScratch, QString *error);

    // Reads that only decide whether a call may run at all (the rights of
    // the session's operator) are not noted while one of these lives.
    class UncountedReads
    {
    public:
        explicit UncountedReads(PeriodDb &db) : m_db(db) { ++m_db.m_marks.uncounted; }
        ~UncountedReads() { --m_db.m_marks.uncounted; }
        UncountedReads(const UncountedReads &) = delete;
        UncountedReads &operator=(const UncountedReads &) = delete;

    private:
        PeriodDb &m_db;
    };

    // ---- A failed sync ----
    // Whether a sync of this period's WAL or database file has failed since
    // it was opened (WriteQueue::markFailed). The period then takes no more
    // writes, and answers nothing that rests on a commit not known to be on
    // disk, until every connection of the server has closed it.
    bool hasFailed() const;
    // From now on the connection refuses every write, statements outside a
    // WriteTransaction included (PRAGMA query_only), when the period has
    // failed; nothing otherwise. Called before each call is served.
    void refuseWritesIfFailed();
    // The period as its operators know it, for messages: its title and its
    // serial number, never the machine's path ("«سال ۱۴۰۵» (شماره 12)").
    QString periodName();
    // The period's name as periodName() gives it for the file `path`, with
    // the period's title (none: its number alone).
    static QString periodNameOf(const QString &path, const QString &title);
    // The answer of every write, and of every read resting on a commit not
    // known to be on disk, on a failed period: what happened, to which period
    // and what to do.
    QString failedText();
    // The message `failed` (PeriodNotWritten, PostedNotOnDisk) in the form
    // that tells what the disk did at the failed sync: no space left on it
    // (ENOSPC, EDQUOT), read-only (EROFS), or an error to check.
    ServerMessage diskMessage(ServerMessage failed) const;

    // ---- The period file changed under the server ----
    // Whether the file at the period's path is no longer the one the
    // server's connections have open (PeriodVfs::checkFile: another file
    // put in its place, a cut, another copy written into it), or its WAL is
    // no longer at its path (WriteQueue::markWalRemoved); looks now. The period then fails as after a failed
    // sync, with its own message (failedText()); nothing is written or checkpointed into the file at the
    // path, which stays as it was put there, and the period is not compacted. The file is also looked at when
    // a connection opens (none is opened on a file other than the one the period's connections have open),
    // before every commit (SQLite's commit hook: the commit is refused) and when a connection closes; the
    // session looks before each batch of requests and after a failed one.
    bool fileChanged();
    // fileChanged() as the looks so far left it, without looking again.
    bool fileChangedAsLastSeen() const
    {
        return m_writeQueue && (m_writeQueue->fileChanged() || m_writeQueue->walRemoved());
    }
    // Once the period's file has changed, the first connection of the
    // period that gets here outside a transaction saves the books the
    // server had open, from its own connection, which still reads the file
    // it opened and its WAL (saveBooksOfChangedFile): a checked copy beside
    // the period file ("KORVALIS1_Saved" + today + time + ".db") when that
    // file was only replaced at its path; none when it was cut or written
    // over. A folder of the period gone from its path: moved or renamed on
    // its disk (the server's descriptors show the files still linked), the
    // books are whole there and their WAL is synced, no copy made; carried
    // to another disk or removed (the files on no path but the server's
    // descriptors), the copy goes into the nearest folder above, where the
    // folder was, and is tried again at each call until it is written.
    // Every commit made before the save is then answered as posted
    // (WriteQueue::waitBooksKept). The WAL beside the path, which belongs to those books, then
    // goes (kept under the copy's name with ".wal" when no copy was made),
    // so that nothing of it is ever applied to the file now at the path.
    // The error log says where the books went. A WAL removed under the
    // server is saved through the connection's own descriptor of it: a full
    // checkpoint writes every commit in it into the period file, which is
    // then synced (WriteQueue::markWalSaved); tried again at each call until
    // it succeeds. Nothing otherwise. Called by the session before and after
    // it serves requests, and when the connection closes.
    void keepBooksIfChanged();
    // Where the books of a changed file are kept (changedFileCopyPath,
    // chosen once for the period).
    QString keptCopyPath();
    // What a login is told when no file is at the period's path `path` and
    // no connection of the server holds the period: the reason its
    // connections were last told, kept for the path when their file changed
    // (its folder moved or renamed; carried away or removed, naming the copy
    // of the books the server wrote while that copy is there), else that
    // the file is not found where it was (PeriodFileNotFound).
    static QString missingFileText(const QString &path);
    // The operator's words when the period file at `path` cannot be opened
    // because its folder cannot be looked at now (no access, an I/O error):
    // the books' folder cannot be reached, log in again once it can. Empty
    // when the path can be looked at, or nothing is there.
    static QString unreachableText(const QString &path);

    // Sets PRAGMA synchronous to `level` unless the connection is at that
    // level already. SQLite refuses the change inside a transaction: call it
    // before BEGIN. False with the reason on failure (the level stays what
    // it was).
    bool setSyncLevel(SyncLevel level, QString *error = nullptr);
    SyncLevel syncLevel() const { return m_syncLevel; }

    // Counts, per file, the commits of any connection of the server that
    // changed a row of Operators or AccessLevel (SQLite's update hook; a
    // DELETE without WHERE clause, which SQLite runs without it, is not
    // seen). The hook sees only the server's own connections: what another
    // writer of the file (a second process, a restore tool) commits moves
    // dataVersion() instead. A session may keep what it read of its
    // operator's standing while neither moves.
    quint64 operatorsVersion() const;
    // A count that moves whenever any connection or process (this one
    // included) has committed to the file since it was last read: the
    // stamp of the mapped WAL index, else the connection's PRAGMA
    // data_version. Not noted as a read of the books. -1 when it cannot be
    // read.
    qint64 dataVersion();
    // The data versions just before and just after the last commit of this
    // connection, when that commit was the only one between them (by the
    // commit count of the WAL index, read with the write lock held and
    // right after the commit); {-1, -1} when that is not known. A reader
    // that read at `before` and finds `after` has missed only this
    // connection's own commit.
    struct CommitSpan
    {
        qint64 before = -1;
        qint64 after = -1;
    };
    CommitSpan lastOwnCommit() const { return m_ownCommit; }

    // A check of every statement the connection prepares (tests), asked
    // after the preparation check below with the action code and its
    // arguments; returns SQLITE_OK, SQLITE_DENY or SQLITE_IGNORE. The
    // connection's one SQLite authorizer, installed when it opens, consults
    // it; an empty function leaves that authorizer with the preparation
    // check alone. Setting it installs the same authorizer again, so that
    // SQLite prepares the statements prepared before anew and the check sees
    // them too.
    using Authorizer = std::function<int(int action, const char *arg1, const char *arg2, const char *database,
                                         const char *trigger)>;
    void setAuthorizer(Authorizer authorizer);
    const Authorizer &authorizer() const { return m_authorizer; }

    // A check asked first about every statement prepared while it is set
    // (a read-only preparation, readonlysql.h); null removes it. The
    // connection's one SQLite authorizer, installed when it opens, consults
    // it: setting it prepares nothing again, where installing an authorizer
    // would make SQLite prepare every statement of the connection anew.
    // `check` must outlive its use.
    void setPreparationCheck(const Authorizer *check) { m_preparationCheck = check; }
    const Authorizer *preparationCheck() const { return m_preparationCheck; }

private:
    // dataVersion() of a stamp of the WAL index: its change counter kept
    // whole, with bit 62 set, apart from the pragma's small counts.
    static qint64 versionOfStamp(quint64 stamp) { return qint64(stamp >> 2) | (qint64(1) << 62); }
    // SQLite's authorizer callback: the preparation check, then the
    // authorizer. Nothing unwinds through SQLite: a check that throws denies.
    static int authorize(void *self, int action, const char *arg1, const char *arg2, const char *database,
                         const char *trigger) noexcept;
    static int walCommitted(void *self, sqlite3 *db, const char *name, int frames);
    // SQLite's commit hook: a commit into a file that changed under the
    // server becomes a rollback.
    static int beforeCommit(void *self) noexcept;
    // SQLite's rollback hook: what was gathered of the books goes.
    static void rolledBack(void *self) noexcept;
    // SQLite's pre-update hook: the row goes to every RowWatch.
    static void rowWriting(void *self, sqlite3 *db, int op, const char *database, const char *table,
                           long long, long long) noexcept;
    static void rowChanged(void *self, int operation, const char *database, const char *table,
                           long long rowid);
    // The steps of open(), in their order; each but the first two closes the
    // connection when it fails. Whether the file at `info` can be opened in
    // `mode`.
    static bool fitsMode(const QFileInfo &info, OpenMode mode, QString *reason);
    // The period's write queue and the connection to `file`.
    bool connectTo(const QString &file, QString *reason);
    // The file the connection opened is the period's (PeriodVfs::checkFile);
    // otherwise *error is what the operator is told.
    bool lookAtOpenedFile(QString *error);
    // WAL, the sync level, the server's SQL functions, the hooks.
    bool configure(QString *reason);
    // A connection that joins a failed period is kept from writing, or not
    // opened (*error: the period's failure).
    bool joinIfFailed(QString *error);
    // Saves the commits of a WAL removed under the server into the period
    // file (keepBooksIfChanged); true once they are there.
    bool saveRemovedWal();
    // What was removed, for the log: the WAL, or its index.
    QString removedWhat() const;
    // The message (and its arguments) of a period whose file changed under
    // the server (failedText()), kept for missingFileText().
    ServerMessage changedFileMessage(QStringList *arguments);
    // Whether nothing is at `path` (rather than that it cannot be looked at).
    static bool isMissing(const QString &path);
    // A file opened at `path` again: what was kept for it goes.
    static void forgetDeparture(const QString &path);
    // COMMIT without its own sync of the WAL (PeriodVfs::UnsyncedCommit):
    // false with SQLite's reason and the errno of a write refused in it.
    bool commitUnsynced(QString *reason, int *writeError);
    // Runs the checkpoint a commit inside a WriteTransaction left due.
    void checkpointIfDue();
    void checkpoint(int kind);
    QString sqliteMessage() const;

    QSqlDatabase m_db;
    QString m_name;
    QString m_path;
    sqlite3 *m_handle = nullptr;
    QThread *m_thread = nullptr;
    Authorizer m_authorizer;
    const Authorizer *m_preparationCheck = nullptr;
    std::shared_ptr<StatementCache> m_statements;
    std::shared_ptr<WriteQueue> m_writeQueue;
    SyncLevel m_syncLevel = SyncLevel::Full;
    ColumnSizes m_columnSizes;
    std::vector<RowWatch *> m_rowWatches;
    std::unique_ptr<BookWrites> m_books;
    ReadMarks m_marks;
    bool m_marksAttached = false; // the reads of the connection are noted (PeriodVfs)
    bool m_writesRefused = false; // PRAGMA query_only is set
    // The connection has the file the period's connections have open
    // (checked when it opened).
    bool m_onBooks = false;
    sqlite3_file *m_mainFile = nullptr; // PeriodVfs::mainFile
    // The watch over the period's files (PeriodWatch): its wakes run in the
    // connection's thread, on this context.
    std::unique_ptr<QObject> m_watchContext;
    quint64 m_watchId = 0;
    QString m_periodName;
    // Why the last open() failed: SQLite's extended result code of the step
    // that failed (0: none), and whether the file was found no database
    // before SQLite read it (empty, missing, not a file).
    int m_openCode = 0;
    bool m_openNotDatabase = false;
    bool m_openMissing = false; // no file at the path (not one out of reach)
    friend class WriteTransaction;
    KeptPlace m_place;                 // held from a transaction's place taken to its release
    bool m_sharesScratch = false;      // setSharesScratch
    bool m_sharedOpen = false;         // a shared Scratch transaction is open
    quint64 m_sharedBegun = 0;         // the index stamp when its write lock was taken
    bool m_checksAfterAnswers = false; // setChecksAfterAnswers
    QString m_sharedLost;              // takeSharedLost()
    int m_checkpointDue = 0;           // a WriteQueue::Checkpoint
    bool m_walCommitted = false;       // the last commit wrote to the WAL
    bool m_operatorsChanged = false;   // a row of Operators or AccessLevel changed since the last commit
    CommitSpan m_ownCommit;            // lastOwnCommit()
};
// A write transaction on one connection: BEGIN IMMEDIATE at construction, so
// the write lock is taken before anything is read and numbers drawn as
// "maximum plus one" inside it cannot be drawn twice; ROLLBACK at destruction
// unless commit() succeeded. All rows or none.
//
//     WriteTransaction tx(db);
//     if (!tx.isActive()) return fail(tx.error());
//     ... statements ...
//     if (!tx.commit(&error)) return fail(error);
//
// Writers of one file queue for its write lock inside the server (WriteQueue:
// every connection of a period is in this process) and take it in the order
// they came, instead of polling SQLite's lock; beginning waits at most the
// connection's busy timeout in all, and fails after it as "database is
// locked". Whatever its durability, the connection is set to
// SyncLevel::Normal before BEGIN and is at Full again once the transaction
// has ended, committed or not.
// A transaction cannot be nested in another on the same connection. On a
// period whose sync failed (PeriodDb::hasFailed) no transaction begins: the
// error is PeriodDb::failedText().
class WriteTransaction
{
public:
    explicit WriteTransaction(PeriodDb &db, Durability durability = Durability::Synced);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;

    // Whether the transaction began and has not ended yet.
    bool isActive() const { return m_active; }

    // Why beginning or committing failed.
    QString error() const { return m_error; }

    // Commits and, for a Synced transaction, waits until the commit is on
    // disk. On failure everything is rolled back and false returned; a
    // commit whose sync failed is in the file, and the error says so, as it
    // does when the connection could not be set back to synchronous=FULL
    // afterwards.
    bool commit(QString *error = nullptr);

    // The two halves of commit(): commits and hands the write lock on, then
    // waits for the disk. A caller that holds a lock of its own can give it
    // back in between, so that the next writer does not wait for this one's
    // sync. waitForDisk() is true at once when nothing is left to sync.
    bool commitBeforeSync(QString *error = nullptr);
    bool waitForDisk(QString *error = nullptr);

    // Rolls back now (also done by the destructor).
    void rollback();

private:
    // Keeps the place for the next Scratch transaction or gives it back
    // (the shared transaction committed first), then runs a checkpoint due.
    void end();
    // Whether the commit numbered `number` is in the period file because
    // the WAL it went into was removed and has been saved since (saved now
    // when it was not).
    bool removedWalSaved(const std::shared_ptr<WriteQueue> &queue, quint64 number);
    friend class PeriodDb;
    // The operator's words for a commit that failed with `reason` (SQLite's)
    // and `writeError` (the layer's errno of a refused write); the
    // technical text goes to the log where the words differ.
    static QString commitFailureText(PeriodDb &db, const QString &reason, int writeError);

    PeriodDb &m_db;
    Durability m_durability;
    bool m_active = false;
    bool m_nested = false;                   // a savepoint inside the connection's shared Scratch transaction
    bool m_leftOpen = false;                 // committed into the shared transaction, its place kept by end()
    std::shared_ptr<WriteQueue> m_queue;     // while this transaction holds its place
    std::shared_ptr<WriteQueue> m_syncQueue; // the queue whose sync the commit waits for
    quint64 m_commitNumber = 0;              // its number there; 0 when nothing is left to sync
    quint64 m_spaceRefusals = 0;             // DiskSpace::refusalsOnThisThread() when it began
    quint64 m_stampBegun = 0;                // PeriodVfs::indexStamp once the write lock was taken
    QString m_error;
};

} // namespace korvalis
