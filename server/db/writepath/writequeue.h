#pragma once

#include <QString>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

struct sqlite3;

namespace korvalis {

// ---- The lock order of the period files' locks -------------------------------------
// The one place where the locks of the write queues' registry, the queues
// and the file records are ordered. A thread holding one of them takes only
// those listed below it, and none again:
//
//  0. The carried cheques' moves (carriedMovesMutex, periodlink.cpp): taken
//     by a posting that moves a cheque carried between two periods, after
//     its place in its own file's queue, and held until that posting ends,
//     its commit included: the one lock held across a write, so that a move
//     in one period and a move of the same cheque in the other cannot both
//     pass their look at the other file. Recursive (a document moves several
//     cheques); under it every lock below. Never held while waiting for a
//     place in a queue.
//  1. FileRecord::mutex (one period file's record, filewatch.cpp and the
//     layer, periodvfs.cpp): the look at the file and the layer's own write
//     or cut of it (or removal of its WAL) under one hold, so that no other
//     look sees the write before it is recorded. Under it: the registry's
//     mutex (find(), reportNoSpace), DiskSpace's, the error log's, the test
//     faults' (FaultHook, let go before the fault is asked). Never a queue's
//     mutex: markFileChanged() and markWalRemoved() come after it is let go.
//  2. The queue's own mutexes (State: `mutex` the writers' queue,
//     `syncMutex` the group commit, `visibleMutex`, `chainMutex`,
//     `titleMutex`, `keptCopyMutex`): each taken alone, and let go before a sync, a write
//     or the error log. A writer holds its place in the queue (not a mutex)
//     across its transaction. The checkpoint that waits for the readers
//     (PeriodDb::checkpoint) takes a place after its commit's transaction
//     has ended, for at most PeriodDb::RestartWaitMs, and passes otherwise.
//  3. QueueRegistry's mutex (queueregistry.cpp): last, taken alone, held
//     only to look a queue up, make one or count an UnqueuedWrite; never
//     across a write or a report. of() waits on its condition, the mutex let
//     go, for the unqueued writes of a file to end. So is the mutex of what
//     the periods whose file changed were told (changedbooks.cpp).
//  4. The mutex of what the sessions' open documents name (OpenDocuments,
//     server/posting/opendocuments.cpp): taken alone, held only to note
//     or look up; never across a write, a read of a period or a report.
//
// The write of a file that has no queue (a backup, a restore's copies, a
// new period) holds none of them: it is an UnqueuedWrite.

// The in-process queue of the writers of one period file, shared by every
// connection of the server to that file: first come, first served, a wait
// bounded by its deadline. A release wakes the next writer alone and hands
// it the lock; a writer whose wait runs out leaves without waking anyone. A
// transaction holds its place from before BEGIN IMMEDIATE until after COMMIT
// or ROLLBACK, so SQLite's own lock is free whenever a writer reaches the
// head (writers of other processes, and statements outside a
// WriteTransaction, still meet SQLite's busy wait).
class WriteQueue
{
public:
    // The queue of the file `path` (an absolute path), created on first use
    // (once no UnqueuedWrite of that file is in flight).
    static std::shared_ptr<WriteQueue> of(const QString &path);

    // Waits for the head of the queue for at most `timeoutMs`; false when the
    // time ran out (the caller has then left the queue).
    bool acquire(int timeoutMs);
    void release();
    // The writers waiting now.
    int waiting() const;
    // How often a waiting writer woke before its turn (tests).
    quint64 idleWakes() const;

    // Group commit of the file's Synced transactions. A Synced commit takes
    // its number before it is made (reserveCommit(), with the lock held), so
    // that a read that can see it notes a number at or above its own
    // (ReadMarks); once made, commitWritten() tells whether it wrote frames
    // into the WAL. syncThrough() returns once a sync of the WAL that began
    // after the commit numbered `number` was written has ended: the first
    // waiter syncs for every commit written before it began (through `db`'s
    // own WAL file handle), the others wait for it. A commit that wrote
    // nothing needs no sync of its own. After a failed sync syncThrough()
    // fails at once, for good (markFailed()).
    quint64 reserveCommit();
    void commitWritten(quint64 number, bool wroteFrames);
    bool syncThrough(quint64 number, sqlite3 *db, QString *error);
    // Whether every commit numbered up to `number` is on disk.
    bool isSynced(quint64 number) const;
    // The number of the last commit reserved.
    const std::atomic<quint64> &commitCounter() const;
    // The last Synced commit made visible, with the stamp of the WAL index
    // it left (PeriodVfs::indexStamp, read by its writer right after COMMIT,
    // the write lock still held; 0 when unknown). Recorded by the writer
    // (commitVisible); ReadMarks tells by it whether a read's snapshot holds
    // a commit numbered but not yet recorded.
    struct VisibleCommit
    {
        quint64 number = 0;
        quint64 stamp = 0;
    };
    void commitVisible(quint64 number, quint64 stamp);
    VisibleCommit lastVisible() const;
    // The commits of the server's own connections, chained: each commit
    // made in a WriteTransaction tells the stamps of the WAL index
    // (PeriodVfs::indexStamp) when its write lock was taken and right after
    // its commit. A commit that does not begin where the last one told ended,
    // or whose commit moved the counter by more than one, found a commit
    // between that no connection of the server told (another program's, a
    // statement outside a WriteTransaction): `unknown` counts those. While
    // the index's stamp is still `last`, every commit since a read that saw
    // `unknown` unchanged was the server's own.
    struct CommitChain
    {
        quint64 last = 0;
        quint64 unknown = 0;
    };
    void ownCommit(quint64 begun, quint64 made);
    CommitChain commitChain() const;
    // The period's title as a connection on its books last read it (for
    // the messages of a connection that reads nothing of it).
    void noteTitle(const QString &title);
    QString title() const;
    // The commits that changed a row of Operators or AccessLevel
    // (PeriodDb::operatorsVersion).
    void operatorsChanged();
    quint64 operatorsVersion() const;

    // The checkpoints of the file, paced across all its connections. A
    // checkpoint copies what no reader still needs; while other sessions read,
    // the WAL cannot begin anew, and a checkpoint after every commit would copy
    // the same busy pages again and again, with two syncs each time. So once
    // the WAL holds `first` frames a commit makes one passive checkpoint, and
    // the next only `step` frames later; once it holds `restart` frames one
    // commit's connection makes a checkpoint that waits (briefly) for the
    // readers, so the WAL begins anew (PeriodDb::checkpointIfDue), again
    // only `step` frames later if readers kept it from that. A WAL found
    // short again (begun anew) starts the pacing over. Told by the commit
    // that left the WAL at `frames` frames; each checkpoint is claimed by one
    // commit alone.
    enum class Checkpoint
    {
        None,
        Passive,
        Restart,
    };
    Checkpoint checkpointAfter(int frames, int first, int step, int restart);
    // Checkpoints claimed so far, passive and waiting ones (tests).
    quint64 checkpointCount() const;

    // The syncs made so far, and the callers waiting in syncThrough() now
    // (tests).
    quint64 syncCount() const;
    int waitingForDisk() const;

    // After a failed sync of the period's WAL or database file no later sync
    // proves anything (a failed write-back can leave pages marked clean that
    // never reached the disk): the queue stays failed, no commit counts as
    // synced beyond the last good sync, and the period takes no writes. The
    // queue lives as long as a connection of the server has the file open;
    // once every one has closed it, the next opens a new, healthy one. The
    // first failure goes to the error log, once.
    // `error` is the errno of the failure (EIO when none is known).
    void markFailed(const QString &reason, int error = EIO);
    bool failed() const;
    // Whether the failure was a full disk (ENOSPC, or EDQUOT: the owner's
    // quota is full), not a broken one.
    bool noSpaceLeft() const;
    // Whether the failure was a disk or folder that takes no writes (EROFS,
    // EACCES, EPERM).
    bool readOnly() const;
    // A sync of the period file `period` (its canonical path) failed with
    // `error` (an errno): marks its queue failed when a connection has it
    // open; logged either way.
    static void syncFailed(const QString &period, const QString &reason, int error);
    // What a failed sync's errno says, for the error log: "no space left on
    // the disk" for ENOSPC and EDQUOT, "I/O failure (...)" for the rest.
    static bool isNoSpace(int error);
    static QString syncErrorText(int error);
    // The queue of the file `path` when one exists; null otherwise.
    static std::shared_ptr<WriteQueue> find(const QString &path);
    // The one key of a period file across the server (its queue, the disk
    // watch, the file layer, the server's count of open files): the
    // canonical path of `database`; while it does not exist, its folder's
    // canonical path and its name (its absolute path without the folder).
    static QString periodKey(const QString &database);

    // ---- The file the period's connections have open ----
    // What the server knows of the period file since a connection first
    // opened it: which file it is (device and inode), and the size and the
    // header (its first 100 bytes) the server's own writes left it with.
    // The layer over SQLite keeps it (PeriodVfs): every write of a
    // connection of the server to that file passes it under `mutex`, so
    // while nobody else touches the file it is on disk as recorded, and
    // PeriodVfs::checkFile compares the two.
    struct FileRecord
    {
        std::mutex mutex;
        bool known = false; // set by the first connection that checks the file
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0; // the file is never smaller than this
        std::array<unsigned char, 100> header{};
        // The salts of the WAL's generation when the file was last found as
        // recorded: a new generation begins after a checkpoint copied the
        // whole WAL into the file.
        std::array<unsigned char, 8> walSalts{};
        // The WAL file the connections have open (device and inode), from
        // the first connection that opens it until the server's own last
        // connection removes it.
        bool walKnown = false;
        quint64 walDevice = 0;
        quint64 walInode = 0;
        // The WAL index ("-shm") the connections have mapped (device and
        // inode), from the first connection that maps it until the last
        // unmaps it; `indexMaps` counts them.
        int indexMaps = 0;
        bool indexKnown = false;
        quint64 indexDevice = 0;
        quint64 indexInode = 0;
    };
    FileRecord &fileRecord();

    // The file at the period's path is not the one the server has open any
    // more: another file was put in its place (or none is there), or the
    // file itself was cut or had another copy written into it. The period
    // fails as after a failed sync (no write is taken, no answer rests on a
    // commit after the last good sync), and from now on the layer writes
    // nothing into the file at that path, checkpoints included. `what` says
    // what was found, for the error log (once). `booksIntact`: the file the
    // server opened is untouched (it was only replaced at its path), so the
    // books can still be read whole through the connections.
    void markFileChanged(const QString &what, bool booksIntact);
    bool fileChanged() const;
    bool booksIntact() const;
    // The WAL the period's connections have open is no longer at its path
    // (removed, as a clean-up of "temporary" files does, or another file put
    // there): the commits in it since the last checkpoint are in that file
    // alone, behind the connections' descriptors, and lost at the next
    // crash. The period fails as after a failed sync (no write is taken);
    // the database file itself is the books' and still takes checkpoints,
    // which write the WAL's commits into it (PeriodDb::keepBooksIfChanged).
    // `what` says what was found, for the error log (once).
    // The same for the WAL index ("-shm", `index`): another program that
    // opens the books now makes an index of its own, and its writes and
    // checkpoints no longer see the commits the server's index holds; the
    // server writes them into the period file at once (through its own
    // index) and takes no more writes.
    void markWalRemoved(const QString &what, bool index = false);
    bool walRemoved() const;
    // The removal markWalRemoved() was told of was the WAL index's.
    bool indexRemoved() const;
    // Every commit made into the removed WAL is in the database file and on
    // disk: from then on they count as synced (no answer resting on them is
    // refused), and the period still takes no write.
    void markWalSaved();
    bool walSaved() const;
    // True once per period for the first failure to save them (logged once).
    bool claimWalSaveFailureLog();
    // True for the first caller after markFileChanged() alone: that caller
    // saves the books the server had open (PeriodDb::keepBooksIfChanged).
    bool claimBooksToSave();
    // The end of the save claimBooksToSave() claimed: every commit numbered
    // through `through` is kept (`kept`: in a copy written and synced, or in
    // the files the server holds, synced, still on their disk under another
    // path), or nothing was kept and, with `again`, the next caller of
    // claimBooksToSave() saves them anew, to a copy path chosen anew (the
    // books are on no path: their folder was removed, a copy with it).
    void finishBooksSave(bool kept, quint64 through, bool again);
    // Waits while a save of the books is under way (at most `timeoutMs`);
    // whether commit `commitNumber` is kept then.
    bool waitBooksKept(quint64 commitNumber, int timeoutMs);
    // Whether the period file the connections have open, and the WAL they
    // have open, are still linked on their disk (under whatever path: their
    // folder moved or renamed there), as the server's own descriptors of
    // them tell; false once either was removed (carried to another disk by
    // a copy and a removal, or deleted), or cannot be told.
    bool heldFilesLinked();
    // Syncs the WAL of `db` through the connection's own descriptor of it,
    // whatever became of its path; false with the reason on failure.
    static bool syncHeldWal(sqlite3 *db, QString *error);
    // The path of the copy that keeps the books of a changed file: chosen
    // by `choose` at the first call, the same for every later one (the
    // period's refusals name it before and after it is made).
    QString keptCopy(const std::function<QString()> &choose);

    // A write of the layer to a database file that has no queue (a backup
    // being written, a new period, a restore's copies), counted while it
    // lasts: of() makes no queue of that file (and its record does not
    // begin) before the write has ended. No lock is held across the write.
    class UnqueuedWrite
    {
    public:
        UnqueuedWrite() = default;
        ~UnqueuedWrite();
        UnqueuedWrite(const UnqueuedWrite &) = delete;
        UnqueuedWrite &operator=(const UnqueuedWrite &) = delete;

    private:
        friend class WriteQueue;
        QString m_path;
        bool m_counted = false;
    };
    // For the layer's writes to a database file whose connection has no
    // queue: the queue of `path` when one exists; otherwise null, and
    // `write` counts the caller's write until it goes.
    static std::shared_ptr<WriteQueue> findOrBeginUnqueued(const QString &path, UnqueuedWrite &write);

    // Tests: `fault` is asked before every sync of a period's database file
    // or WAL that the server or SQLite makes (the group commit, the WAL
    // timer, commits at FULL, checkpoints) with the file's path; an errno
    // fails that sync with it, without syncing, 0 lets it run. An empty
    // function removes it. A fault that throws is answered as EIO by its
    // callers (nothing may unwind through SQLite).
    static void setSyncFault(std::function<int(const QString &file)> fault);
    static int syncFault(const QString &file);
    // Tests: the same for every write the server or SQLite makes into a
    // period's database file or WAL (a disk turned read-only, a full one): an
    // errno fails that write with it, without writing, 0 lets it run.
    static void setWriteFault(std::function<int(const QString &file)> fault);
    static int writeFault(const QString &file);
    // Whether a write double is installed (the file's name is then made
    // for it; every WAL frame's write asks).
    static bool writeFaultSet();

    WriteQueue();
    ~WriteQueue();
    WriteQueue(const WriteQueue &) = delete;
    WriteQueue &operator=(const WriteQueue &) = delete;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// One connection's place at the head of its file's write queue: taken for a
// write transaction and, between the Scratch transactions of a run, kept for
// the next one instead of handed on. The temporary rows of an invoice come as
// a run of calls of one transaction each; kept, the place changes hands once
// for the run instead of once for each row, and the connection's page cache
// stays warm (another connection's commit in between would empty it). A place
// is kept only where its owner lets it (setKeeps), and for at most MaxUses
// transactions and MaxMs from when it was taken, so the writers behind wait
// no longer than that.
//
// The owner of the connection gives a kept place back as soon as the run
// ends: before anything that waits, when no call is at hand, after a call
// that failed (it may have ended no transaction), before a call once the
// place is due, and before a transaction that may not use it queues.
//
//     place.take(queue, timeoutMs);        // the kept place, or the queue's next
//     ... BEGIN ... COMMIT ...
//     place.keepOrHandOn(scratch);         // kept for the next Scratch one
//     ...
//     place.giveBack();                    // the run has ended
class KeptPlace
{
public:
    static constexpr int MaxUses = 32;
    static constexpr int MaxMs = 10;

    KeptPlace() = default;
    ~KeptPlace() { giveBack(); }
    KeptPlace(const KeptPlace &) = delete;
    KeptPlace &operator=(const KeptPlace &) = delete;

    // Whether the end of a transaction may keep the place (off unless set).
    void setKeeps(bool keeps) { m_keeps = keeps; }
    // Whether the connection holds a place now: from take() until it is
    // handed on or given back, kept between two transactions included.
    bool held() const { return bool(m_queue); }
    // Whether a place is kept between two transactions now.
    bool kept() const { return m_queue && !m_inUse; }
    // Whether the place kept now has reached its bound in time (MaxMs since
    // it was taken): its owner gives it back before serving anything more,
    // also when nothing it serves ends a transaction.
    bool due() const;

    // Takes the place for a transaction: the place kept now, or else the
    // head of `queue` after a wait of at most `timeoutMs`. False when the
    // time ran out (nothing is held then).
    bool take(const std::shared_ptr<WriteQueue> &queue, int timeoutMs);
    // Whether the end of the transaction in the place now may keep it:
    // setKeeps allows it and the place has not reached its bound in uses or
    // in time.
    bool wouldKeep() const;
    // At the end of the transaction that took the place: kept when `keep`
    // (a Scratch transaction on an open connection, and wouldKeep() said
    // so); handed on to the next writer otherwise. True when kept.
    bool keepOrHandOn(bool keep);
    // Hands a kept place on (nothing when none is kept; a place in use by a
    // transaction stays). True when one was given back.
    bool giveBack();

private:
    std::shared_ptr<WriteQueue> m_queue; // the queue whose place is held
    bool m_inUse = false;                // a transaction runs in it
    bool m_keeps = false;
    std::chrono::steady_clock::time_point m_taken;
    int m_uses = 0; // the transactions it served since it was taken
};

// Syncs the WAL files of the periods whose Scratch commits are not yet on
// disk: at most once a second per file, about a second after the first such
// commit, so a power cut loses at most about a second of temporary-invoice
// edits. A synced commit of the period in the meantime syncs them too; the
// timer does not know and syncs once more, which costs one fdatasync. The
// pending files are synced when the program ends. A sync that fails is
// logged and fails the period (WriteQueue::syncFailed), as any other.
class WalSyncTimer
{
public:
    // A Scratch commit on the period file `path` has not been synced.
    static void noteUnsynced(const QString &path);
    // Syncs every pending file now (tests, the end of the program).
    static void syncNow();
    // How many WAL syncs the timer has made (tests).
    static quint64 syncCount();
};

} // namespace korvalis
