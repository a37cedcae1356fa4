#pragma once

#include <QString>

namespace korvalis {

// Files one session holds open: its socket, the period file, its
// write-ahead log and shared-memory index, and room for a temporary file.
inline constexpr int kFilesPerSession = 6;
// Files the server keeps for itself besides its sessions.
inline constexpr int kFilesReserved = 64;

// Raises the process's soft open-files limit to its hard limit and answers
// how many connections the limit then allows, at most `wanted` (the
// setting). *limit receives the soft limit in force afterwards.
int honouredConnectionCap(int wanted, qint64 *limit = nullptr);

} // namespace korvalis
