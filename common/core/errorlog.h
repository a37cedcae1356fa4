#pragma once

#include <QString>

namespace korvalis {

// The error log of a program: "<program>Err.Txt" in the home folder, one
// entry per caught error, each entry its text (UTF-8) followed by CR CR LF,
// with no header, date or time. Safe to call from any thread: appends are
// serialised inside the process, so entries never interleave.

// Called once at start-up: names the log after the program ("ostravel" gives
// "ostravelErr.Txt") and empties it (creates it anew). Returns false when
// the file cannot be created; the program goes on without a log then. The
// log is never opened through a symbolic link at its place: a link there
// is left as it is, and nothing is written through it.
bool startErrorLog(const QString &programName);

// The full path of the log. Before startErrorLog it is named after the
// application's name.
QString errorLogPath();

// Appends the text and CR CR LF to the log. When the log cannot be opened
// or written (its folder gone), the entry goes to the standard error.
void AddException(const QString &text);

} // namespace korvalis
