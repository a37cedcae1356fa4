#pragma once

// The state of a write queue, shared by the queue (writequeue.cpp), its
// registry (queueregistry.cpp) and the watch over its file (filewatch.cpp).
// Not for use outside server/db.

#include "server/db/writepath/writequeue.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace korvalis {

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
    std::atomic<bool> noSpace{false};
    std::atomic<bool> readOnly{false};
    QString failure;
    quint64 syncs = 0;
    int waitingForDisk = 0;

    std::atomic<quint64> operatorsVersion{0};

    // Checkpoint pacing (checkpointAfter): the WAL's frames at which the next
    // passive and the next waiting checkpoint are due; 0 while the WAL is
    // short (the first ones are due at the caller's bounds).
    std::atomic<int> nextPassive{0};
    std::atomic<int> nextRestart{0};
    std::atomic<quint64> checkpoints{0};

    FileRecord file;
    std::atomic<bool> fileChanged{false};
    std::atomic<bool> booksIntact{true};
    std::atomic<bool> booksClaimed{false};
    // Under syncMutex: a save of the books of the changed file is under way
    // (claimed, not yet finished), and the commits it has kept (through
    // that number).
    bool savingBooks = false;
    quint64 keptThrough = 0;
    std::atomic<bool> walRemoved{false};
    std::atomic<bool> indexRemoved{false};
    std::atomic<bool> walSaved{false};
    std::atomic<bool> walSaveFailureLogged{false};
    std::mutex keptCopyMutex;
    QString keptCopy;

    // The last Synced commit made visible (ReadMarks).
    mutable std::mutex visibleMutex;
    VisibleCommit visible;

    // The own commits' chain (ownCommit).
    mutable std::mutex chainMutex;
    CommitChain chain;

    mutable std::mutex titleMutex;
    QString title;
};

} // namespace korvalis
