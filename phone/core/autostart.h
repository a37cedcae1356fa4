#pragma once

#include <QString>
#include <QStringList>

namespace teldrum {

// "Start with the computer": an XDG autostart entry teldrum.desktop in
// $XDG_CONFIG_HOME/autostart (~/.config/autostart) that starts the program
// with the given command line when the user's desktop session starts.

// The path of the entry.
QString autostartEntryPath();

// Writes the entry for `program` and its arguments (replacing an older one),
// or removes it. False, with the reason in *error, when the file cannot be
// written or removed.
bool setAutostart(bool on, const QString &program, const QStringList &arguments, QString *error = nullptr);

// Whether the entry exists.
bool autostartEnabled();

} // namespace teldrum
