/*
 * Builds the template database that period files start from, and creates new period files as
 * copies of it. buildTemplate writes tables, seed rows and the first administrator into a hidden
 * temporary file beside the template, folds the WAL back into it and renames it onto the template
 * path. createPeriod copies the template into a hidden temporary in the DB folder, writes title,
 * dates, a fresh identity and the caller's fill in one transaction, then gives the file the lowest
 * free KORVALISn.db name. ensureFirstPeriod runs both only when the DB folder holds no period
 * file. On every failure the temporary file and its journal files are removed.
 */
#include "server/db/schema/template.h"

#include "common/core/home.h"
#include "server/backup/periodbackup.h"
#include "server/db/perioddb.h"
#include "server/db/schema/schema.h"
#include "server/db/sql/sqlrun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QVariant>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace korvalis {

namespace {

// Text of an errno code, for the failures of the POSIX calls below, which report through errno
// rather than through Qt.
QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Removes a database file with the journal files SQLite may keep beside it.
void removeDatabaseFiles(const QString &file)
{
    // The empty suffix removes the database file itself; a suffix whose file does not exist is
    // simply skipped by QFile::remove.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(file + QLatin1String(suffix));
}

// Folders are created when missing; an existing folder keeps the permissions
// its owner gave it.

// Reserves a hidden, owner-only file in `dir` (not listed as a period file).
bool reserveTemporary(const QString &dir, const QString &prefix, QString *path, QString *reason)
{
    QTemporaryFile tmp(dir + QLatin1Char('/') + prefix + QStringLiteral("XXXXXX"));
    // The file outlives `tmp`, so the caller owns it from here: it either renames it into place or
    // removes it.
    tmp.setAutoRemove(false);
    if (!tmp.open()) {
        *reason = tmp.errorString();
        return false;
    }
    *path = tmp.fileName();
    return true;
}

// Writes everything of the WAL back into the database file and closes it, so
// that the file alone is the whole database and can be moved or copied.
bool closeWhole(PeriodDb &db, QString *reason)
{
    const QString file = db.path();
    // The TRUNCATE checkpoint copies every WAL frame into the main file and empties the WAL.
    if (!db.exec("PRAGMA wal_checkpoint(TRUNCATE)", reason))
        return false;
    db.close();
    // A WAL still holding data after close means some pages exist only there, and moving the main
    // file alone would lose them.
    if (QFileInfo(file + QStringLiteral("-wal")).size() > 0) {
        *reason = QStringLiteral("its journal could not be written back into the file");
        return false;
    }
    return true;
}

bool writeTemplate(const QString &file, const QString &adminPassword, QString *reason)
{
    PeriodDb db;
    if (!db.open(file, reason, PeriodDb::OpenMode::Create))
        return false;
    {
        // Tables and seed rows go into one transaction. Any failure returns before commit, and the
        // caller then deletes the whole temporary file.
        WriteTransaction tx(db);
        if (!tx.isActive()) {
            *reason = tx.error();
            return false;
        }
        if (!schema::createTables(db, reason) || !schema::seedTemplate(db, adminPassword, reason))
            return false;
        if (!tx.commit(reason))
            return false;
    }
    // Runs after the inner scope has ended the transaction.
    return closeWhole(db, reason);
}

bool copyFile(const QString &from, QFile &to, QString *reason)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        *reason = QStringLiteral("the template %1 cannot be read: %2").arg(from, source.errorString());
        return false;
    }
    QByteArray chunk;
    // Reads 1 MiB (1 << 20) at a time. An empty chunk ends the loop both at end of file and on a
    // read error, which is why the error is checked after the loop.
    while (!(chunk = source.read(1 << 20)).isEmpty()) {
        if (to.write(chunk) != chunk.size()) {
            *reason = to.errorString();
            return false;
        }
    }
    if (source.error() != QFileDevice::NoError) {
        *reason = QStringLiteral("the template %1 cannot be read: %2").arg(from, source.errorString());
        return false;
    }
    // fsync puts the copied bytes on disk before writeInfo and the final link or rename rely on
    // them.
    if (!to.flush() || ::fsync(to.handle()) != 0) {
        *reason = to.errorString();
        return false;
    }
    return true;
}

// Writes the period's title and dates and a fresh identity into the info
// row of a new file, and what `fill` writes, in one transaction.
bool writeInfo(const QString &file, const QString &title, int startDate, int endDate, const PeriodFill &fill,
               QString *reason)
{
    PeriodDb db;
    if (!db.open(file, reason))
        return false;
    {
        WriteTransaction tx(db);
        if (!tx.isActive()) {
            *reason = tx.error();
            return false;
        }
        // The template's seed rows include the info row, so the update normally changes it. The
        // insert below covers a template without that row, with NextAcc empty.
        QSqlQuery update(db.database());
        update.prepare(QStringLiteral(
            "UPDATE \"info\" SET \"info\" = ?, \"StartDate\" = ?, \"EndDate\" = ?, \"PeriodID\" = ?"));
        update.addBindValue(boundValue(title));
        update.addBindValue(startDate);
        update.addBindValue(endDate);
        // The insert calls newPeriodIdentity again, so at most one of the two generated identities
        // is stored.
        update.addBindValue(schema::newPeriodIdentity());
        bool ok = update.exec();
        if (ok && update.numRowsAffected() < 1) {
            QSqlQuery insert(db.database());
            insert.prepare(QStringLiteral("INSERT INTO \"info\" (\"info\", \"StartDate\", \"EndDate\", "
                                          "\"NextAcc\", \"PeriodID\") VALUES (?, ?, ?, '', ?)"));
            insert.addBindValue(boundValue(title));
            insert.addBindValue(startDate);
            insert.addBindValue(endDate);
            insert.addBindValue(schema::newPeriodIdentity());
            ok = insert.exec();
            if (!ok)
                *reason = insert.lastError().text();
        } else if (!ok) {
            *reason = update.lastError().text();
        }
        // `fill` runs inside the same transaction, so the info row and the fill's rows are
        // committed together or not at all.
        if (!ok || (fill && !fill(db, reason)) || !tx.commit(reason))
            return false;
    }
    return closeWhole(db, reason);
}

// Gives the finished temporary file the lowest free period name. A hard link
// never replaces an existing file, so two servers creating periods at once
// take different numbers.
bool placePeriodFile(const QString &tmpPath, const QString &folder, QString *placed, QString *reason)
{
    // Tries KORVALIS1.db, KORVALIS2.db and so on. For example, with 1 and 2 present and 3 free,
    // the file becomes KORVALIS3.db. The lookup goes through findNoCase so a name in other letter
    // case also counts as taken.
    for (int n = 1; n < 1000000; ++n) {
        const QString name = QStringLiteral("KORVALIS%1.db").arg(n);
        if (QFileInfo::exists(Home::findNoCase(folder, name)))
            continue;
        const QString target = folder + QLatin1Char('/') + name;
        const QByteArray from = QFile::encodeName(tmpPath);
        const QByteArray to = QFile::encodeName(target);
        // After the link both names point to the same file, and unlinking the temporary name
        // leaves only the period name.
        if (::link(from.constData(), to.constData()) == 0) {
            ::unlink(from.constData());
            *placed = target;
            return true;
        }
        const int code = errno;
        // Another creator took this name between the check and the link, so the loop moves on to
        // the next number.
        if (code == EEXIST)
            continue;
        // File systems without hard links: a plain rename of a name just seen free.
        if ((code == EPERM || code == ENOTSUP || code == EOPNOTSUPP || code == ENOSYS) &&
            ::rename(from.constData(), to.constData()) == 0) {
            *placed = target;
            return true;
        }
        *reason = QStringLiteral("%1 cannot be created: %2").arg(target, systemError(errno));
        return false;
    }
    *reason = QStringLiteral("no free file name");
    return false;
}

} // namespace

QString templateFileName()
{
    return QStringLiteral("KORVALIS.db");
}

QString templatePath()
{
    return Home::file(QStringLiteral("EmptyDB/") + templateFileName());
}

bool isPeriodFileName(const QString &fileName)
{
    // Matching ignores case, so korvalis12.DB counts. The template name KORVALIS.db has no digits
    // and the hidden temporaries start with a dot, so neither matches.
    static const QRegularExpression pattern(QStringLiteral("^KORVALIS[0-9]+\\.db$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(fileName).hasMatch();
}

bool buildTemplate(const QString &file, const QString &adminPassword, QString *error)
{
    const QFileInfo target(file);
    const QString path = target.absoluteFilePath();
    const QString dir = target.absolutePath();
    // Every failure of this function is reported with the template's absolute path in front of the
    // reason.
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = QStringLiteral("Cannot write the template %1: %2").arg(path, reason);
        return false;
    };
    if (target.exists() && !target.isFile())
        return fail(QStringLiteral("something other than a file has that name"));
    if (!QFileInfo(dir).isDir() && !Home::makeDir(dir))
        return fail(QStringLiteral("the folder %1 cannot be created").arg(dir));

    QString tmpPath;
    QString reason;
    // The temporary is reserved in the target's own folder so the rename below stays on one file
    // system.
    if (!reserveTemporary(dir, QStringLiteral(".new-template-"), &tmpPath, &reason))
        return fail(reason);
    // On failure the partial temporary and any WAL or SHM files beside it are removed. An existing
    // template is never touched.
    if (!writeTemplate(tmpPath, adminPassword, &reason)) {
        removeDatabaseFiles(tmpPath);
        return fail(reason);
    }
    // rename replaces an existing template in one step. A reader sees either the old file or the
    // finished new one, never a partly written file.
    if (::rename(QFile::encodeName(tmpPath).constData(), QFile::encodeName(path).constData()) != 0) {
        reason = systemError(errno);
        removeDatabaseFiles(tmpPath);
        return fail(reason);
    }
    syncFolder(dir);
    return true;
}

bool makeTemplate(const QString &dir, const QString &adminPassword, QString *error)
{
    const QString folder = QFileInfo(dir).absoluteFilePath();
    return buildTemplate(Home::findNoCase(folder, templateFileName()), adminPassword, error);
}

bool ensureTemplate(const QString &adminPassword, QString *error)
{
    const QString path = templatePath();
    // An existing template is kept as it is, and adminPassword is then not used.
    if (QFileInfo(path).isFile())
        return true;
    return buildTemplate(path, adminPassword, error);
}

bool createPeriod(const QString &title, int startDate, int endDate, QString *path, QString *error,
                  const PeriodFill &fill)
{
    const QString source = templatePath();
    const QString folder = Home::file(QStringLiteral("DB"));
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = QStringLiteral("Cannot create a period file in %1: %2").arg(folder, reason);
        return false;
    };
    if (!QFileInfo(source).isFile())
        return fail(QStringLiteral("the template %1 is missing").arg(source));
    if (!QFileInfo(folder).isDir() && !Home::makeDir(folder))
        return fail(QStringLiteral("the folder cannot be created"));

    QString tmpPath;
    QString reason;
    {
        // The temporary sits in an inner scope so the QTemporaryFile is closed before SQLite opens
        // the path in writeInfo.
        QTemporaryFile tmp(folder + QStringLiteral("/.new-period-XXXXXX"));
        tmp.setAutoRemove(false);
        if (!tmp.open())
            return fail(tmp.errorString());
        tmpPath = tmp.fileName();
        if (!copyFile(source, tmp, &reason)) {
            tmp.close();
            removeDatabaseFiles(tmpPath);
            return fail(reason);
        }
    }
    // The copy is opened as a database only after it is complete and synced.
    if (!writeInfo(tmpPath, title, startDate, endDate, fill, &reason)) {
        removeDatabaseFiles(tmpPath);
        return fail(QStringLiteral("the copy of the template %1 cannot be used: %2").arg(source, reason));
    }
    QString placed;
    if (!placePeriodFile(tmpPath, folder, &placed, &reason)) {
        removeDatabaseFiles(tmpPath);
        return fail(reason);
    }
    syncFolder(folder);
    if (path)
        *path = placed;
    return true;
}

bool ensureFirstPeriod(const QString &title, int startDate, int endDate, const QString &adminPassword,
                       QString *path, QString *error)
{
    // `path` is cleared first, so it stays empty when a period file already exists and nothing is
    // created.
    if (path)
        path->clear();
    // A missing DB folder gives an empty list, so the template and first period are then created.
    // Any name passing isPeriodFileName counts, whatever the file holds.
    const QStringList files = QDir(Home::file(QStringLiteral("DB"))).entryList(QDir::Files);
    for (const QString &name : files) {
        if (isPeriodFileName(name))
            return true;
    }
    if (!ensureTemplate(adminPassword, error))
        return false;
    // Called without a fill, so the first period gets only its info row set.
    return createPeriod(title, startDate, endDate, path, error);
}

} // namespace korvalis
