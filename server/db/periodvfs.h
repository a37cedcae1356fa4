#pragma once

#include <QtGlobal>

struct sqlite3;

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
//    connection has attached them.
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

} // namespace PeriodVfs

} // namespace korvalis
