#pragma once

#include <QByteArray>
#include <QString>

namespace korvalis {

// The per-installation secret that a client shows in its hello before the
// server serves it: 32 random bytes in <home>/server.key, readable by the
// owner only. The server writes it once; clients of the same user read it.
constexpr int kServerKeySize = 32;

// <home>/server.key
QString serverKeyPath();

// The server's side: loads the key, or creates it when the file is missing
// (from the system's random source, mode 0600, never replacing a file that
// another process created at the same moment). An empty result means failure,
// with the reason in *error; a damaged key file is reported, never replaced.
QByteArray loadOrCreateServerKey(const QString &path, QString *error = nullptr);

// The client's side: loads an existing key. Empty (with *error) when the file
// is missing or damaged, or a symbolic link (which is not followed).
QByteArray loadServerKey(const QString &path, QString *error = nullptr);

// Compares two keys in time that does not depend on where they differ.
bool sameKey(const QByteArray &a, const QByteArray &b);

} // namespace korvalis
