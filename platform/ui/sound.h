#pragma once

#include <QString>

namespace korvalis {

// Plays a wave file on the calling thread, which runs an event loop until the
// sound has finished, failed (unreadable file) or run its length (an output
// without a device never reports the end). Returns at once for a file that
// is not a readable wave.
void playWaveAndWait(const QString &path);

// Plays a wave file on the application's main thread and waits, without an
// event loop of its own, until it has played (at most its length and two
// seconds). For threads that must not process events meanwhile.
void playWaveOnMainThread(const QString &path);

} // namespace korvalis
