#pragma once

#include <QString>

namespace korvalis {

// Operator passwords are stored as salted PBKDF2-SHA256 hashes in the text
// form "pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>" (a fresh
// 16-byte random salt each time, 100000 iterations, a 32-byte hash). A stored
// form cannot be turned back into the password; a typed password is checked
// by hashing it again with the stored salt and comparing in constant time.
// All functions are thread-safe.

// The stored form of the client's and server's operators. The user name is
// not part of the hash, so renaming an operator keeps the password.
QString GetPassword1(const QString &userName, const QString &password);

// The stored form of the telephone program's operators: the user name is
// hashed with the password, so a stored form only matches under the name it
// was made for (letter case included).
QString GetPassword(const QString &userName, const QString &password);

// Whether `typed` is the password that `stored` was made from by GetPassword1
// (the user name is ignored) or by GetPassword. A stored text that is empty or
// not in the form above never matches.
bool VerifyPassword1(const QString &userName, const QString &typed, const QString &stored);
bool VerifyPassword(const QString &userName, const QString &typed, const QString &stored);

} // namespace korvalis
