#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

class QObject;

namespace korvalis {

// Watches the folders of the period files the server's connections have
// open, so that a period file, its WAL or its WAL index removed, moved or
// replaced under the server is looked at when it happens, not at the next
// call of an operator (who may be idle for hours while the commits since
// the last checkpoint live in a removed WAL alone). One thread for the
// whole server reads the kernel's notes of the folders (inotify): a file of
// the period made, removed or moved in or out of its folder, or the folder
// itself removed or moved, wakes every connection of that period. Every
// connection is also woken once a second whatever happened, for what the
// notes cannot tell (a folder above the period's renamed, a file system
// without notes). Each is woken in its own thread (a queued call on its
// context), where it looks at its files and saves its books
// (PeriodDb::keepBooksIfChanged); a wake still waiting is not queued twice.
namespace PeriodWatch {

// From now on `wake` runs in the thread of `context` whenever the files of
// the period file `database` may have changed, and at least once a second.
// The id to leave with; 0 when the period cannot be watched (no memory):
// the calls still look at the files.
quint64 join(const QString &database, QObject *context, std::function<void()> wake);

// No more wakes for `id` are queued once this returns (one already queued
// runs unless `context` is deleted first). Called in the context's thread
// before the context goes.
void leave(quint64 id);

} // namespace PeriodWatch

} // namespace korvalis
