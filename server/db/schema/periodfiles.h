#pragma once

#include <QString>
#include <QStringList>

namespace korvalis {

// The period files of the home's DB/ folder, as the server names them. A
// caller never hands the server a path to open: every operation that takes a
// period accepts only an existing file of DB/ whose name is a period file
// name ("KORVALIS", a serial number, ".db"; see isPeriodFileName).

// The folder of the period files, <home>/DB (created when missing).
QString periodFolder();

// The period files of DB/, as full paths (periodFolder() + "/" + the name on
// disk), by serial number: KORVALIS2.db before KORVALIS10.db. Other files of
// the folder (Archive.db, KORVALIS.db, KORVALIS1.dbBK) are not listed.
QStringList periodFiles();

// The period file that `given` names: a full path into DB/ or a bare file
// name, the letter case of the name ignored. A full path into the DB folder
// of another home (stored before this home was copied or moved there) names
// the file of that name in this home's DB/. Answers the path as
// periodFiles() lists it; an empty text with the reason in *error when the
// text names anything else (another folder, a name that is no period file's,
// a file that does not exist, a link leading out of DB/).
QString resolvePeriodFile(const QString &given, QString *error);

// The file that backup mode may open for `given` (the backup data source):
// a file directly inside the home's BK/ folder, where the client puts the
// copies it views (a link must not lead out of it), or a period file of DB/
// (resolvePeriodFile). Answers the path to open; an empty text with the
// reason in *error for anything else. A missing file of BK/ is answered as
// it is named: opening it then fails with its name.
QString resolveBackupViewFile(const QString &given, QString *error);

// Whether two paths name the same file (links resolved).
bool samePeriodFile(const QString &a, const QString &b);

// The full path that the next new period file would take: the lowest serial
// number free in DB/.
QString nextFreePeriodFile();

// Removes from DB/ what a killed restore or new period left: the incoming
// copy of a restore ("KORVALIS1.db.restore", and the folder it was written
// in, ".restore.tmp-" and 32 hex digits: CopyFolder), the hidden file a new
// period is made in (".new-period-" and six letters or digits) and the
// folder of the books saved after a period file changed under the server
// ("KORVALIS1_Saved14050315_9_5_0.db.tmp-" and 32 hex digits), each with
// what is in it; files of those names left by older versions, with their
// journals; nothing else. Only while no restore or new period is
// under way (the server's start). Answers the names removed.
QStringList removePeriodLeftovers();

// When the file system holding `folder` has (almost) no room left (less
// than a mebibyte free), the sentence that says so for an error message:
// "The disk holding /home/u/.local/share/korvalis/DB is full (12 KiB free)";
// otherwise an empty text.
QString diskFullReason(const QString &folder);

} // namespace korvalis
