#pragma once

#include <QtGlobal>
#include <atomic>

struct sqlite3;

namespace korvalis {

// What the answers of one connection rest on: each read transaction the
// connection begins notes the newest Synced commit number of its file handed
// out at that moment (WriteQueue::reserveCommit). A commit is numbered before
// it is made visible, and a read transaction fixes what it sees before its
// shared lock is taken (SQLite checks the WAL index again once it holds the
// lock), so every commit a read can see is numbered at or below its note. An
// answer may leave once the WAL is synced through the highest note
// (PeriodDb::answerDurable).
struct ReadMarks
{
    // The file's commit counter (the connection's write queue).
    const std::atomic<quint64> *reserved = nullptr;
    // The highest note of the reads since the last reset.
    quint64 books = 0;
    // The same for reads that began inside a Scratch write transaction.
    quint64 scratch = 0;
    bool inScratch = false; // a Scratch write transaction is running
    int uncounted = 0;      // reads are not noted while above 0

    void noteRead();
    void reset() { books = scratch = 0; }
};

// The server's layer over SQLite's own file system (the default VFS when it
// is installed): every call passes straight to it, except that
//  - a sync of a database file or its WAL that fails is reported to the
//    file's write queue (WriteQueue::syncFailed), whoever made it: the group
//    commit, SQLite at a commit at synchronous=FULL, a checkpoint;
//  - the sync fault of the tests (WriteQueue::setSyncFault) is asked first;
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

} // namespace PeriodVfs

} // namespace korvalis
