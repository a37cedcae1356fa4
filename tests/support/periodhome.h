#pragma once

// The period a client test works on: the first period of the test's home
// (made when missing) named by both data sources the client and the server
// read, and, for tests that read back what was written, a connection of the
// test's own to its file. The pictures of windows are in screenshots.h.

#include "platform/core/datasources.h"
#include "server/db/schema/template.h"
#include "tests/support/screenshots.h"

#include <QSqlDatabase>
#include <QString>

namespace testing {

// The period file's path, or empty with `error` set.
inline QString preparePeriod(const QString &title, int startDate, int endDate, const QString &adminPassword,
                             QString *error)
{
    QString path;
    if (!korvalis::ensureFirstPeriod(title, startDate, endDate, adminPassword, &path, error))
        return QString();
    if (!korvalis::DataSources().setDbq(korvalis::DataSources::Main, path) ||
        !korvalis::DataSources().setDbq(korvalis::DataSources::BackUp, path)) {
        *error = QStringLiteral("the data sources cannot be set to %1").arg(path);
        return QString();
    }
    return path;
}

// A connection named "test" to the period file, waiting up to 20 s for the
// server's writes; not open when the file cannot be opened.
inline QSqlDatabase openTestConnection(const QString &path)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test"));
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=20000"));
    db.open();
    return db;
}

} // namespace testing
