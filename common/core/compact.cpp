#include "common/core/compact.h"

#include "common/core/errorlog.h"
#include "common/core/home.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

namespace korvalis {

namespace {

void logFailure(const QString &fileName, const QString &what)
{
    AddException(QStringLiteral("CompactAndRepairAccessDB %1: %2").arg(fileName, what));
}

// Writes a compacted copy of the open database to `copyName` through a
// temporary file beside it, so that a half-written copy never carries the
// final name. Leaves an existing file of that name as it is.
bool makeSafetyCopy(QSqlDatabase &db, const QString &fileName, const QString &copyName)
{
    const QString temp = copyName + QStringLiteral(".tmp-") + QUuid::createUuid().toString(QUuid::Id128);
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("VACUUM INTO ?"))) {
        logFailure(fileName, query.lastError().text());
        return false;
    }
    query.addBindValue(temp);
    if (!query.exec()) {
        logFailure(fileName, query.lastError().text());
        QFile::remove(temp);
        return false;
    }
    query.finish();
    Home::restrictFile(temp);
    if (!QFile::rename(temp, copyName)) {
        logFailure(fileName, QStringLiteral("cannot rename %1 to %2").arg(temp, copyName));
        QFile::remove(temp);
        return false;
    }
    return true;
}

bool compactOpen(QSqlDatabase &db, const QString &fileName)
{
    if (!db.open()) {
        logFailure(fileName, db.lastError().text());
        return false;
    }
    const QString copyName = fileName + QStringLiteral("BK");
    if (!QFileInfo::exists(copyName) && !makeSafetyCopy(db, fileName, copyName))
        return false;

    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("VACUUM"))) {
        logFailure(fileName, query.lastError().text());
        return false;
    }
    return true;
}

} // namespace

bool CompactAndRepairAccessDB(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.isFile()) {
        logFailure(fileName, QStringLiteral("no such database file"));
        return false;
    }

    const QString connection =
        QStringLiteral("korvalis-compact-") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        // Opened read-write without create, so a file removed meanwhile is not
        // recreated empty.
        db.setDatabaseName(QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded) +
                           QStringLiteral("?mode=rw"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=20000"));
        ok = compactOpen(db, fileName);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

} // namespace korvalis
