#pragma once

#include <QDateTime>
#include <QString>
#include <chrono>

namespace korvalis {

// The clocks the server reads: the wall clock for the stamps it writes
// (times shown to operators) and a monotonic clock for what it measures.
// A step of the wall clock (the machine's time set by hand, a correction
// by the time service) moves only the first. Tests move either by an
// offset of their own; the machine's clock is never touched.
namespace ServerClock {
QDateTime wallNow();
std::chrono::steady_clock::time_point monotonicNow();
// Tests: the wall clock stepped by `ms`, the monotonic clock gone on by
// `ms` (from where the offsets stand now).
void stepWallForTests(qint64 ms);
void advanceMonotonicForTests(qint64 ms);
} // namespace ServerClock

// Which operators are present in a period, on the server's monotonic clock:
// an operator counts as present from his login while his session's last
// stamp (the login, a heartbeat, a posting that stamps) lies within
// `windowSeconds` of now. One server serves a home (HomeLock), so what its
// own sessions stamped is all there is to know; the marks and the
// wall-clock stamps in Operators stay for what operators' lists show.
// Periods go by ServerState::fileKey.
namespace Presence {
void stamp(const QString &period, int userId);
void leave(const QString &period, int userId);
// Nobody is present in the period (the server opens it anew).
void clearPeriod(const QString &period);
bool recent(const QString &period, int userId, int windowSeconds);
} // namespace Presence

} // namespace korvalis
