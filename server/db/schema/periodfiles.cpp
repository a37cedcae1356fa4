/*
 * Maps the names callers give onto files of the home's DB/ folder and keeps that folder tidy.
 * periodFiles lists the entries whose names pass isPeriodFileName, ordered by the serial serialOf
 * cuts out of the name. resolvePeriodFile and resolveBackupViewFile accept a text only after
 * checking the name's shape, the folder it points into, that the file exists and where a link
 * leads, comparing folders through canonicalPath. nextFreePeriodFile picks the lowest unused
 * serial. removePeriodLeftovers deletes only entries whose whole name matches fixed patterns.
 * diskFullReason words a low-space warning.
 */
#include "server/db/schema/periodfiles.h"

#include "common/core/home.h"
#include "server/db/files/copyfolder.h"
#include "server/db/files/diskspace.h"
#include "server/db/schema/template.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace korvalis {

namespace {

// The serial number of a period file name (KORVALIS12.db -> 12).
qint64 serialOf(const QString &name)
{
    // Drops the 8 letters of "KORVALIS" and the 3 of ".db": for "KORVALIS12.db" (13 characters)
    // mid(8, 2) gives "12", so 12; a middle that is not a number gives 0.
    return name.mid(8, name.size() - 8 - 3).toLongLong();
}

// canonicalFilePath is empty for a path that does not exist, so the absolute path stands in;
// comparisons of folders and files then still work for missing paths such as a not yet written
// file of BK/.
QString canonicalPath(const QString &path)
{
    const QFileInfo fi(path);
    const QString c = fi.canonicalFilePath();
    return c.isEmpty() ? fi.absoluteFilePath() : c;
}

} // namespace

QString periodFolder()
{
    return Home::dir(QStringLiteral("DB"));
}

QStringList periodFiles()
{
    const QString folder = periodFolder();
    QStringList names;
    // Only plain files are listed; folders and other names in DB/ are skipped.
    for (const QString &name : QDir(folder).entryList(QDir::Files)) {
        if (isPeriodFileName(name))
            names.append(name);
    }
    // Orders by number, not by text, so KORVALIS2.db precedes KORVALIS10.db; equal serials fall
    // back to the text so the order is the same on every call.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const qint64 x = serialOf(a), y = serialOf(b);
        return x != y ? x < y : a < b;
    });
    QStringList paths;
    for (const QString &name : names)
        paths.append(folder + QLatin1Char('/') + name);
    return paths;
}

QString resolvePeriodFile(const QString &given, QString *error)
{
    // Writes the reason only when the caller passed a place for it, and always answers an empty
    // text so each check can return through it.
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = QStringLiteral("%1 is not a period file of %2: %3").arg(given, periodFolder(), reason);
        return QString();
    };
    const QString text = given.trimmed();
    if (text.isEmpty())
        return fail(QStringLiteral("no file is named"));
    const QString folder = periodFolder();
    // Only the last part of the text is checked as a name; any folder part it carries is judged
    // separately below.
    const QFileInfo named(text);
    const QString name = named.fileName();
    if (!isPeriodFileName(name))
        return fail(QStringLiteral("the name is not KORVALIS followed by a number and .db"));
    // A path stored before the home was copied or moved names the period
    // folder of the home it was in ("/old/home/DB/KORVALIS2.db"): read as
    // the file of that name here.
    if (text != name && canonicalPath(named.absolutePath()) != canonicalPath(folder) &&
        !(named.isAbsolute() && QFileInfo(QDir::cleanPath(named.absolutePath()))
                                        .fileName()
                                        .compare(QLatin1String("DB"), Qt::CaseInsensitive) == 0))
        return fail(QStringLiteral("it lies in another folder"));
    // Looks the name up in this home's DB/ ignoring letter case, so the answer carries the
    // spelling found on disk.
    const QString path = Home::findNoCase(folder, name);
    const QFileInfo found(path);
    if (!found.exists())
        return fail(QStringLiteral("the file does not exist"));
    // A link must not lead out of the folder, nor to something that is no file.
    if (!found.isFile() || canonicalPath(found.canonicalPath()) != canonicalPath(folder))
        return fail(QStringLiteral("it is not a file of the folder"));
    // Built from the folder and the on-disk name, so the path equals the one periodFiles() lists
    // for the same file.
    return folder + QLatin1Char('/') + found.fileName();
}

QString resolveBackupViewFile(const QString &given, QString *error)
{
    const QString text = given.trimmed();
    const QFileInfo named(text);
    // Only an absolute path can name a file of BK/; a relative text or a bare name goes on to the
    // period-file checks.
    if (!text.isEmpty() && named.isAbsolute()) {
        const QString folder = canonicalPath(Home::dir(QStringLiteral("BK")));
        if (canonicalPath(named.absolutePath()) == folder) {
            // A missing file directly in BK/ is answered as named; an existing one must be a
            // regular file whose resolved folder is still BK/, so a link pointing elsewhere falls
            // through.
            if (!named.exists())
                return text;
            if (named.isFile() && canonicalPath(named.canonicalPath()) == folder)
                return text;
        }
    }
    QString reason;
    // A text that is not a BK/ file must be a period file; its rejection reason is wrapped into
    // the longer message below.
    const QString period = resolvePeriodFile(text, &reason);
    if (period.isEmpty() && error)
        *error = QStringLiteral("The backup data source names %1, which is neither a file of %2 nor a period "
                                "file (%3)")
                     .arg(given, Home::dir(QStringLiteral("BK")), reason);
    return period;
}

bool samePeriodFile(const QString &a, const QString &b)
{
    return canonicalPath(a) == canonicalPath(b);
}

QString nextFreePeriodFile()
{
    const QString folder = periodFolder();
    // Counts up from 1 and takes the first name with no file under it, letter case ignored, so
    // gaps are reused: with KORVALIS1.db and KORVALIS3.db present the answer ends in KORVALIS2.db.
    for (qint64 n = 1;; ++n) {
        const QString name = QStringLiteral("KORVALIS%1.db").arg(n);
        if (!QFileInfo::exists(Home::findNoCase(folder, name)))
            return folder + QLatin1Char('/') + name;
    }
}

QStringList removePeriodLeftovers()
{
    // Compiled once; the pattern is anchored at both ends and matched case-insensitively, and each
    // accepted name may carry a -journal, -wal or -shm suffix.
    static const QRegularExpression leftover(
        QStringLiteral(
            R"(^(KORVALIS\d+\.db\.restore(\.tmp-[0-9a-f]{32})?|\.new-period-[A-Za-z0-9]{6}|)"
            R"(KORVALIS\d+_Saved\d{8}_\d{1,2}_\d{1,2}_\d{1,2}(_\d+)?\.db\.tmp-[0-9a-f]{32})(-journal|-wal|-shm)?$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QDir folder(periodFolder());
    QStringList removed;
    // Hidden entries and folders are listed too, since some leftovers begin with a dot and others
    // are folders.
    for (const QString &name :
         folder.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        // A name is reported only when removeCopyLeftover reports that it removed it.
        if (leftover.match(name).hasMatch() && removeCopyLeftover(folder.filePath(name)))
            removed.append(name);
    }
    return removed;
}

QString diskFullReason(const QString &folder)
{
    // A negative free count, read as unknown, gives no message; the threshold is one mebibyte, and
    // 12345 free bytes are reported as 12 KiB.
    constexpr qint64 kLittleRoom = 1024 * 1024;
    const qint64 free = DiskSpace::freeBytes(folder);
    if (free < 0 || free >= kLittleRoom)
        return QString();
    return QStringLiteral("The disk holding %1 is full (%2 KiB free)").arg(folder).arg(free / 1024);
}

} // namespace korvalis
