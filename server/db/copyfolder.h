#pragma once

#include <QString>

namespace korvalis {

// A folder of the server's own for a copy of a period file in the making (a
// backup, a restore's safety copy and incoming copy, the kept copy of a
// changed file's books), beside the copy's target: "<target>.tmp-<32 hex
// digits>", made new (mkdir(2) takes no folder that is there already) with
// its owner's bits alone (0700). SQLite makes a copy's side files (its
// rollback journal, its WAL and WAL index) beside the copy, and opens one
// that is there already: in this folder no other account of the machine
// can have made one, nor read one, even when the target's folder is open to
// every account (a shared stick, /tmp). The finished copy is renamed from
// here into place, on the same disk. The folder goes, with whatever is left
// in it, when this ends.
class CopyFolder
{
public:
    explicit CopyFolder(const QString &target);
    ~CopyFolder();
    CopyFolder(const CopyFolder &) = delete;
    CopyFolder &operator=(const CopyFolder &) = delete;

    // False with the reason in error() when the folder could not be made.
    bool made() const { return m_made; }
    QString error() const { return m_error; }
    // The folder, and the copy's file in it (the target's own name).
    QString path() const { return m_path; }
    QString file() const { return m_file; }

private:
    QString m_path;
    QString m_file;
    QString m_error;
    bool m_made = false;
};

// Removes what a killed copy left at `path`: a file, or a copy folder of
// this account's with the files in it (a folder of another account's, or a
// link, is left alone). False when nothing was removed.
bool removeCopyLeftover(const QString &path);

} // namespace korvalis
