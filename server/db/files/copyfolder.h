#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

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
//
// The target's folder is judged first (safeFolderRefusal): in a folder
// another account could rename entries in, that account could put a link
// to a folder of its own in place of this one between two steps and
// receive the copy. The folder and the target's folder are held open from
// the start, and the copy is renamed into place through them (renameat(2))
// once the path is seen to lead to this very folder and file still.
//
// Each folder is noted in the home ("ostravel.copies") while it exists, so
// that a start after a server was killed removes what it left wherever it
// was (removeNotedCopyFolders).
class CopyFolder
{
public:
    explicit CopyFolder(const QString &target);
    ~CopyFolder();
    CopyFolder(const CopyFolder &) = delete;
    CopyFolder &operator=(const CopyFolder &) = delete;

    // False with the reason in error() when the folder could not be made,
    // or the target's folder is not safe for a copy.
    bool made() const { return m_made; }
    QString error() const { return m_error; }
    // The folder, and the copy's file in it (the target's own name).
    QString path() const { return m_path; }
    QString file() const { return m_file; }

    // Makes the copy's file, empty, the owner's alone (0600), and records
    // which file it is. False with the reason in *why.
    bool createFile(QString *why);
    // Whether the folder and the copy's file at their paths are still the
    // ones made here (not replaced, no link put in their place). False with
    // what was found in *why.
    bool stillOurs(QString *why) const;
    // Renames the copy over the target through the folders held open, once
    // stillOurs() and the target's folder still at its path. False with the
    // reason in *why (errno of the rename in *error, when it failed).
    bool renameIntoPlace(QString *why, int *error = nullptr);

private:
    QString m_path;
    QString m_file;
    QString m_target;
    QString m_error;
    bool m_made = false;
    int m_fd = -1;       // this folder, held open
    int m_parentFd = -1; // the target's folder, held open
    quint64 m_device = 0, m_inode = 0;
    quint64 m_parentDevice = 0, m_parentInode = 0;
    quint64 m_fileDevice = 0, m_fileInode = 0;
};

// Why no copy may be written in `folder` (or in the folder it would be made
// in, when it is not there yet): it, or a folder above it, belongs to
// another account than the server's (root aside), or another account can
// write in it while it lacks the sticky bit (it could rename the server's
// entries there). Empty when it is safe; the text names the folder.
QString safeFolderRefusal(const QString &folder);

// Removes what a killed copy left at `path`: a file, or a copy folder of
// this account's with the files in it (a folder of another account's, or a
// link, is left alone). False when nothing was removed.
bool removeCopyLeftover(const QString &path);

// Removes the copy folders noted in the home by a server that was killed
// while it wrote them, wherever they are, and the note. Answers the paths
// removed.
QStringList removeNotedCopyFolders();

} // namespace korvalis
