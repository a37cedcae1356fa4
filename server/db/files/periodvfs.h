#pragma once

#include <QtGlobal>

struct sqlite3;
struct sqlite3_file;

namespace korvalis {

class WriteQueue;

// What the answers of one connection rest on: each read transaction the
// connection begins notes the newest Synced commit of its file that its
// snapshot holds. A Synced commit is numbered before it is made visible
// (WriteQueue::reserveCommit) and recorded once made, with the stamp of the
// WAL index it left (WriteQueue::commitVisible). A read transaction fixes
// its snapshot before its shared lock on a read slot is taken, and SQLite
// checks the WAL index again once it holds the lock (a change in between
// makes it begin again, with a new note), so the snapshot is the WAL index
// as the lock finds it. The note is the last recorded commit when no later
// one is numbered or the index is still as that commit left it; otherwise
// the commit numbered last (it may be in the snapshot: counted). An answer
// may leave once the WAL is synced through the highest note
// (PeriodDb::answerDurable).
struct ReadMarks
{
    // The file's write queue (its commits' numbers).
    const WriteQueue *queue = nullptr;
    // The highest note of the reads since the last reset.
    quint64 books = 0;
    // The same for reads that began inside a Scratch write transaction.
    quint64 scratch = 0;
    bool inScratch = false; // a Scratch write transaction is running
    int uncounted = 0;      // reads are not noted while above 0

    // A read transaction began on a WAL index stamped `stamp` (0: unknown).
    void noteRead(quint64 stamp);
    void reset() { books = scratch = 0; }
};

// The server's layer over SQLite's own file system (the default VFS when it
// is installed): every call passes straight to it, except that
//  - a sync of a database file or its WAL that fails is reported to the
//    file's write queue (WriteQueue::syncFailed), whoever made it: the group
//    commit, SQLite at a commit at synchronous=FULL, a checkpoint;
//  - the sync fault of the tests (WriteQueue::setSyncFault) is asked first;
//  - a write of a period's database, WAL or WAL index that the disk refused
//    for want of space (ENOSPC, EDQUOT) is reported (DiskSpace::writeRefused);
//  - a shared lock on a read slot of the WAL index (a read transaction
//    beginning) notes the read in the connection's ReadMarks, when the
//    connection has attached them;
//  - every write to a database file of which the server keeps a write
//    queue is recorded in the queue's WriteQueue::FileRecord (its size and
//    header), and the locks SQLite takes before it writes into the database
//    file (the checkpointer's, and the exclusive lock of the last connection
//    that closes) are refused once that file is no longer the one at its
//    path, or while it cannot be looked at (checkFile); nothing is written
//    into a file that changed so;
//  - the WAL file the period's connections have open is recorded when the
//    first opens it; a WAL that is no longer at its path (removed, or
//    another file put there) fails the period (WriteQueue::markWalRemoved),
//    and no connection opens, or makes, another WAL beside the books then;
//    the server's own removal of it (its last connection closing) is no
//    such change;
//  - the errno of a write of a period's file that failed is kept for the
//    thread (lastWriteError), and the write fault of the tests
//    (WriteQueue::setWriteFault) is asked first.
namespace PeriodVfs {

// Makes the layer the default VFS, over the default of the moment; once per
// process, before the first connection of the server opens.
void install();

// Points the main database file of the connection at `marks` (nullptr
// detaches them). False when the connection's file does not go through the
// layer (it was opened before install()).
bool attachMarks(sqlite3 *db, ReadMarks *marks);

// The stamp of the WAL index of the connection's main database as it is
// now: its change counter (incremented by every commit) and its last valid
// frame, from the index header whose layout the WAL format fixes. 0 when
// the connection's file does not go through the layer or has no index
// mapped.
quint64 indexStamp(sqlite3 *db);

// The connection's main database file as the layer has it open (null when
// it does not go through the layer). It stays the same while the
// connection is open.
sqlite3_file *mainFile(sqlite3 *db);

// What a look at the file at the path of a period's database found.
enum class Look
{
    Same,    // the one `main` has open and the server wrote
    Unknown, // the look could not tell (no access to the path for a while,
             // a checkpoint of another process running): no alarm
    Changed, // certainly another: the period has failed
};

// Whether the file at the path of a period's database is still the one
// `main` (a mainFile()) has open and the server wrote: the same device and
// inode, no smaller than the server made it (nor than the books are), its
// header as the server wrote it or as a checkpoint copied it from the WAL
// (WriteQueue::FileRecord). The first check of a period's file records it
// as it is. Only a certain difference fails the period
// (WriteQueue::markFileChanged): no file at the path, another one there by
// device and inode, or a cut or another header that stays while the
// checkpointer's lock is held; Changed is answered from then on. A path
// that cannot be looked at, or a difference seen while a checkpoint may be
// running, is Unknown: nothing is written into the file then (no
// checkpoint), and the next look tells again. Same for a file whose period
// has no write queue. The WAL is looked at too: one no longer at its path
// (WriteQueue::markWalRemoved) is Changed, though the database file itself
// still takes the checkpoints that save its commits.
Look checkFile(sqlite3_file *main);

// The WAL alone looked at, as checkFile does (a commit's sync just done).
Look checkWal(sqlite3_file *main);

// The errno of the last write of a period's database or WAL that failed on
// the calling thread since clearWriteError() (0: none): SQLite says only
// "disk I/O error" for a disk turned read-only. SQLite writes on the thread
// that runs the statement.
int lastWriteError();
void clearWriteError();

// The commit of a write transaction on the calling thread, while one lives:
// its own sync of the WAL (the connections stay at synchronous=FULL) is left
// to the group commit or the WAL timer that follow it, as at NORMAL, without
// setting the connection's level (a statement SQLite prepares anew at each
// run). The sync of a new WAL's header, which SQLite makes at either level,
// still runs; so does every sync once the commit is made (commitMade(),
// from the WAL hook: a checkpoint there syncs as always).
class UnsyncedCommit
{
public:
    UnsyncedCommit();
    ~UnsyncedCommit();
    UnsyncedCommit(const UnsyncedCommit &) = delete;
    UnsyncedCommit &operator=(const UnsyncedCommit &) = delete;
};
void commitMade();

// Whether the WAL file beside the path of the connection's database is the
// one the connection has open (it has one open, and nobody has removed or
// replaced it since).
bool walAtPath(sqlite3 *db);

} // namespace PeriodVfs

} // namespace korvalis
