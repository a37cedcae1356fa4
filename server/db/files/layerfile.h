#pragma once

// The file of the server's layer over SQLite's file system, shared by the
// layer's methods (periodvfs.cpp) and the watch over a period's file
// (filewatch.cpp). Not for use outside server/db.

#include "server/db/files/periodvfs.h"
#include "server/db/writepath/writequeue.h"

#include <QString>
#include <memory>
#include <sqlite3.h>
#include <sys/stat.h>

namespace korvalis {

class WriteQueue;
struct ReadMarks;

namespace vfslayer {

// The first read slot of the WAL index's locks (SQLite's WAL_READ_LOCK(0),
// fixed by the WAL format): slots 0 to 2 are the write, checkpoint and
// recovery locks, which no read transaction takes shared.
constexpr int kFirstReadSlot = 3;
// The checkpointer's lock of the WAL index (WAL_CKPT_LOCK): every
// checkpoint takes it, exclusive, before it writes into the database file.
constexpr int kCheckpointerLock = 1;

// A file of the layer: SQLite's own file follows it in the same block.
struct LayerFile
{
    sqlite3_file base;
    QString *period;   // the canonical path of the database the file belongs to; null for others
    bool wal;          // the file is the period's WAL
    bool indexCounted; // its WAL index is counted as mapped (FileRecord::indexMaps)
    ReadMarks *marks;  // of the connection (main database files only)
    // The first region of the WAL index while it is mapped (main database
    // files only).
    void volatile *index;
    // The write queue of the period (main database files only): attached
    // when the file opens or, for a file opened before the queue was made,
    // at its first write or check after that. Null while it has none.
    std::shared_ptr<WriteQueue> *queue;
    // The file opened, as the path named it then (0: not known).
    quint64 device;
    quint64 inode;
    sqlite3_file *real() { return reinterpret_cast<sqlite3_file *>(this + 1); }
};
static_assert(sizeof(LayerFile) % 8 == 0, "the file below starts aligned");

inline LayerFile *layer(sqlite3_file *f)
{
    return reinterpret_cast<LayerFile *>(f);
}

inline const sqlite3_io_methods *realMethods(sqlite3_file *f)
{
    return layer(f)->real()->pMethods;
}

// The stamp of the WAL index header `f` has mapped (periodvfs.cpp).
quint64 stampOf(LayerFile *f);
// The write queue of a main database file (periodvfs.cpp).
std::shared_ptr<WriteQueue> queueOf(LayerFile *f);

// The watch over a period's file (filewatch.cpp).

// Whether `f` has open the file `record` recorded.
bool isRecordedFile(const LayerFile *f, const WriteQueue::FileRecord &record);

// What a look at the file at the period's path found against `record`.
struct Difference
{
    QString what; // empty: nothing
    bool booksIntact = true;
    // The look could not tell (the path or the WAL could not be looked at,
    // a checkpoint of another process was running): no alarm, `what` says
    // why for the log.
    bool unknown = false;
};

// Whether the file `f` has open was written by someone else (filewatch.cpp
// tells how). With the record's mutex held. `atPath`: what a look at the
// period's path found just now, when it named the file `f` has open.
Difference writtenOver(LayerFile *f, WriteQueue::FileRecord &record, bool checkpointerHeld,
                       const struct stat *atPath = nullptr);
// Looks at the file of a period's connection: Same, Unknown (no alarm), or
// Changed (the period fails, WriteQueue::markFileChanged).
PeriodVfs::Look look(LayerFile *f, bool checkpointerHeld);
// Looks at the WAL beside the period file of `f` (a main database file).
PeriodVfs::Look walLook(LayerFile *f);
// Whether a WAL of the period may open (`name` its path); false when refused.
bool walMayOpen(const char *name, const QString &period) noexcept;
// Counts the WAL index of `f` mapped or let go (filewatch.cpp).
void noteIndexMapped(LayerFile *f, bool mapped) noexcept;
// Records the WAL a connection of the period has just opened, when none is
// recorded.
void recordWal(const QString &period, quint64 device, quint64 inode) noexcept;

} // namespace vfslayer
} // namespace korvalis
