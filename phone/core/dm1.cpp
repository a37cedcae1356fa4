/*
 * Holds two SQLite connections: the program's own read-write database of operators and the call
 * log, and a read-only accounting database that the voice menu's lookups read. Connect finds the
 * path in the data sources and may create a new database, with its schema and a first supervisor,
 * inside one transaction. Operator changes run inside a Transaction and check the access level of
 * the logged-in operator, which LoginUser sets. Each lookup opens the accounting connection on
 * demand, and it is dropped again unless an AccountingRead is counting readings. Backup and
 * restore copy pages through SQLite's online backup API on the live handle.
 */
#include "phone/core/dm1.h"

#include "common/core/home.h"
#include "common/core/password.h"
#include "platform/core/datasources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>
#include <cmath>
#include <sqlite3.h>

namespace teldrum {

using korvalis::DataSources;
using korvalis::Home;

namespace {

// QSqlDatabase registers connections by name, so every connection gets a number from this counter;
// the atomic increment never hands out the same number twice.
std::atomic<int> g_connections{0};

// A statement waits up to this many milliseconds for a lock held by another connection before it
// fails as busy.
constexpr int kBusyTimeoutMs = 20000;

// Only createSchema runs these, in this order, on a database that has no tables. NicName is unique
// under NOCASE, so "Ali" and "ali" count as the same operator name.
const char *const kSchema[] = {
    "CREATE TABLE \"Operators\" ("
    " \"UserID\" INTEGER PRIMARY KEY,"
    " \"FirstName\" TEXT NOT NULL DEFAULT '',"
    " \"LastName\" TEXT NOT NULL DEFAULT '',"
    " \"NicName\" TEXT NOT NULL COLLATE NOCASE,"
    " \"AccessLevel\" INTEGER NOT NULL DEFAULT 1,"
    " \"Password\" TEXT NOT NULL DEFAULT '',"
    " \"Gender\" INTEGER NOT NULL DEFAULT 0,"
    " \"Connected\" INTEGER NOT NULL DEFAULT 0)",
    "CREATE UNIQUE INDEX \"OperatorsNicName\" ON \"Operators\" (\"NicName\")",
    "CREATE TABLE \"Report\" ("
    " \"Time1\" TEXT,"
    " \"Date1\" INTEGER,"
    " \"CallerID\" TEXT,"
    " \"Code\" TEXT,"
    " \"Kind\" INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX \"ReportDate1\" ON \"Report\" (\"Date1\")",
};

// The first operator's names: "سرپرست سيستم" in the status bar.
const char16_t *const kFirstLastName = u"سرپرست";
const char16_t *const kFirstFirstName = u"سيستم";

// The first call with "ivr" gives "teldrum-ivr-1"; a later call with "accounting" gives
// "teldrum-accounting-2".
QString newConnectionName(const char *what)
{
    return QStringLiteral("teldrum-%1-%2").arg(QLatin1String(what)).arg(++g_connections);
}

bool run(QSqlQuery &q, QString *error)
{
    if (q.exec())
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

// The query object is thrown away, so this only suits statements whose rows are never read.
bool run(const QSqlDatabase &db, const QString &sql, QString *error)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

// BEGIN IMMEDIATE at construction, ROLLBACK at destruction unless committed:
// a number drawn as "maximum plus one" inside cannot be drawn twice.
class Transaction
{
public:
    explicit Transaction(const QSqlDatabase &db) : m_db(db)
    {
        // When BEGIN fails, active() is false and error() holds the reason; callers check it
        // before doing any work.
        m_active = run(m_db, QStringLiteral("BEGIN IMMEDIATE"), &m_error);
    }
    ~Transaction()
    {
        // An early return from a failed step ends up here and undoes everything written since
        // BEGIN.
        if (m_active)
            run(m_db, QStringLiteral("ROLLBACK"), nullptr);
    }
    bool active() const { return m_active; }
    QString error() const { return m_error; }
    bool commit(QString *error)
    {
        // After a failed COMMIT m_active stays true, so the destructor still issues ROLLBACK.
        if (!m_active || !run(m_db, QStringLiteral("COMMIT"), error))
            return false;
        m_active = false;
        return true;
    }

private:
    QSqlDatabase m_db;
    bool m_active = false;
    QString m_error;
};

// Reads columns by position in the order of kOperatorColumns; the password is never read into an
// Operator.
Operator readOperator(const QSqlQuery &q)
{
    Operator op;
    op.UserID = q.value(0).toInt();
    op.FirstName = q.value(1).toString();
    op.LastName = q.value(2).toString();
    op.NicName = q.value(3).toString();
    op.AccessLevel = q.value(4).toInt();
    op.Gender = q.value(5).toBool();
    op.Connected = q.value(6).toBool();
    return op;
}

const QString kOperatorColumns = QStringLiteral(
    "\"UserID\", \"FirstName\", \"LastName\", \"NicName\", \"AccessLevel\", \"Gender\", \"Connected\"");

// A unique index or primary key refused the row: SQLite's extended result
// code (Qt's driver turns extended codes on), never the letters of its text.
bool isUniqueFailure(const QSqlError &e)
{
    // The native code comes back as text; toInt() gives 0 for an empty or non-numeric code, which
    // matches neither constant.
    const int code = e.nativeErrorCode().toInt();
    return code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY;
}

} // namespace

QString ReportRow::Kind1() const
{
    return Kind ? QStringLiteral("اطلاعات كالا") : QStringLiteral("اطلاعات طرف حساب");
}

TDM1::TDM1() = default;

TDM1::~TDM1()
{
    Close();
}

bool TDM1::isConnected() const
{
    return m_db.isOpen();
}

void TDM1::Close()
{
    // Each connection is reset before removeDatabase, because Qt expects no QSqlDatabase object to
    // still refer to a connection when it is removed.
    for (QSqlDatabase *db : {&m_db, &m_accounting}) {
        if (!db->isValid())
            continue;
        const QString name = db->connectionName();
        db->close();
        *db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    // openAccounting compares against m_accountingPath, so clearing it forces a fresh open after
    // Close.
    m_path.clear();
    m_accountingPath.clear();
}

bool TDM1::Connect(const QString &firstPassword, QString *error)
{
    // Closing first means a repeated Connect never leaves an older connection registered, and
    // m_created reports only a schema made by this call.
    Close();
    m_created = false;
    DataSources sources;
    bool created = false;
    QString path;
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        Close();
        // A database this call began to create is not left half made.
        if (created) {
            // Removes the database file and SQLite's side files, but only for a file this call
            // created; a file that existed before is never deleted.
            for (const char *suffix : {"", "-wal", "-shm", "-journal"})
                QFile::remove(path + QLatin1String(suffix));
        }
        return false;
    };

    const QString defaultPath = Home::dir(QStringLiteral("DB")) + QStringLiteral("/Teldrum.db");
    path = sources.dbq(DataSources::Phone);
    // An empty DBQ means no database has been named yet: the default path is written to the
    // data-source file so later runs find the same database.
    if (path.isEmpty()) {
        path = defaultPath;
        QString why;
        if (!sources.setDbq(DataSources::Phone, path, &why))
            return fail(QStringLiteral("Cannot record the database %1 as the data source \"IVR\" in %2: %3")
                            .arg(path, sources.file(), why));
    }
    const QFileInfo info(path);
    path = info.absoluteFilePath();
    const QString what = QStringLiteral("the data source \"IVR\" in %1").arg(sources.file());
    if (info.exists() && !info.isFile())
        return fail(
            QStringLiteral("Cannot open the database %1 named by %2: it is not a file").arg(path, what));
    // Only the default path may be created from nothing; a missing file anywhere else is an error,
    // so a wrong DBQ line never silently starts an empty database.
    if (!info.exists() && path != QFileInfo(defaultPath).absoluteFilePath())
        return fail(
            QStringLiteral("The database %1 named by %2 does not exist: correct its DBQ line, or remove "
                           "it to start a new database in %3")
                .arg(path, what, defaultPath));
    // SQLite would treat a zero-length file as an empty database and write the schema into it, so
    // such a file is refused instead.
    if (info.exists() && info.size() == 0)
        return fail(QStringLiteral("The database %1 named by %2 is an empty file, not a database: remove the "
                                   "file to start a new one")
                        .arg(path, what));
    // This is decided only after the checks above, so fail deletes files only when nothing existed
    // at the path when the call began.
    created = !info.exists();

    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), newConnectionName("ivr"));
    if (!m_db.isValid())
        return fail(QStringLiteral("The SQLite driver of Qt is not installed (package libqt6sql6-sqlite)"));
    m_db.setDatabaseName(path);
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    if (!m_db.open())
        return fail(QStringLiteral("Cannot open the database %1: %2").arg(path, m_db.lastError().text()));
    // Only a newly created file is passed to Home::restrictFile; an existing file is left as it
    // is.
    if (created)
        Home::restrictFile(path);

    // The first statement reads the file's header: a file that is not a
    // database, or another program's database, fails here, before anything
    // is written to it.
    QStringList tables;
    {
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
            return fail(QStringLiteral("Cannot open the database %1: %2").arg(path, q.lastError().text()));
        while (q.next())
            tables << q.value(0).toString();
    }
    if (!tables.isEmpty()) {
        for (const char *table : {"Operators", "Report"}) {
            if (!tables.contains(QLatin1String(table), Qt::CaseInsensitive))
                return fail(QStringLiteral("Cannot use the database %1 named by %2: it is not the telephone "
                                           "program's database (it has no table %3)")
                                .arg(path, what, QLatin1String(table)));
        }
    }

    QString why;
    {
        QSqlQuery journal(m_db);
        if (!journal.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !journal.next())
            return fail(
                QStringLiteral("Cannot open the database %1: %2").arg(path, journal.lastError().text()));
    }
    if (!run(m_db, QStringLiteral("PRAGMA synchronous=FULL"), &why) ||
        !run(m_db, QStringLiteral("PRAGMA foreign_keys=ON"), &why))
        return fail(QStringLiteral("Cannot open the database %1: %2").arg(path, why));
    // m_path is set before the schema is made; if that fails, fail's call to Close clears it
    // again.
    m_path = path;
    if (tables.isEmpty() && !createSchema(firstPassword, &why))
        return fail(QStringLiteral("Cannot create the database %1: %2").arg(path, why));
    return true;
}

bool TDM1::createSchema(const QString &firstPassword, QString *error)
{
    // The schema and the first operator are written in one transaction, so a failure rolls back to
    // a database without tables, which fail then deletes.
    Transaction tx(m_db);
    if (!tx.active()) {
        *error = tx.error();
        return false;
    }
    for (const char *sql : kSchema) {
        if (!run(m_db, QString::fromLatin1(sql), error))
            return false;
    }
    QSqlQuery first(m_db);
    first.prepare(
        QStringLiteral("INSERT INTO \"Operators\" (\"UserID\", \"FirstName\", \"LastName\", \"NicName\", "
                       "\"AccessLevel\", \"Password\", \"Gender\", \"Connected\") "
                       "VALUES (?, ?, ?, ?, ?, ?, 1, 0)"));
    // The first operator gets the fixed id and name with the supervisor level. The password is
    // stored through korvalis::GetPassword together with that name, and Gender is written as the
    // literal 1.
    first.addBindValue(kFirstUserID);
    first.addBindValue(QString::fromUtf16(kFirstFirstName));
    first.addBindValue(QString::fromUtf16(kFirstLastName));
    first.addBindValue(kFirstUserName);
    first.addBindValue(int(Supervisor));
    first.addBindValue(korvalis::GetPassword(kFirstUserName, firstPassword));
    if (!run(first, error) || !tx.commit(error))
        return false;
    m_created = true;
    return true;
}

// ---- login -------------------------------------------------------------------

int TDM1::LoginUser(const QString &name, const QString &password)
{
    // Returns -1 for no connection, an unknown name, a failed query and a wrong password alike, so
    // the caller cannot tell these apart.
    if (!isConnected())
        return -1;
    QSqlQuery q(m_db);
    // NicName compares under NOCASE, so typing "ADMIN" finds "admin". VerifyPassword then gets the
    // stored spelling (column 3), which the stored password was made with.
    q.prepare(
        QStringLiteral("SELECT \"UserID\", \"FirstName\", \"LastName\", \"NicName\", \"AccessLevel\", "
                       "\"Password\" FROM \"Operators\" WHERE \"NicName\" = ? ORDER BY \"UserID\" LIMIT 1"));
    q.addBindValue(name);
    if (!q.exec() || !q.next())
        return -1;
    if (!korvalis::VerifyPassword(q.value(3).toString(), password, q.value(5).toString()))
        return -1;
    m_userId = q.value(0).toInt();
    m_level = q.value(4).toInt();
    // The display name is the last name followed by the first name.
    m_displayName = q.value(2).toString() + u' ' + q.value(1).toString();
    return m_userId;
}

// ---- operators -----------------------------------------------------------------

QList<Operator> TDM1::operators(QString *error) const
{
    // On failure the result is empty and *error is set; an empty list alone does not mean the
    // query failed.
    QList<Operator> list;
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT %1 FROM \"Operators\" ORDER BY \"UserID\"").arg(kOperatorColumns))) {
        if (error)
            *error = q.lastError().text();
        return list;
    }
    while (q.next())
        list << readOperator(q);
    return list;
}

bool TDM1::nicNameExists(const QString &name, int except) const
{
    // NOCASE applies here, so a name that differs only in case counts as existing. A failed query
    // reads as "does not exist", and the unique index still refuses a real duplicate at insert.
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT 1 FROM \"Operators\" WHERE \"NicName\" = ? AND \"UserID\" <> ?"));
    q.addBindValue(name);
    q.addBindValue(except);
    return q.exec() && q.next();
}

int TDM1::NextUserID() const
{
    QSqlQuery q(m_db);
    // The next number is the maximum plus one: ids 1, 2 and 7 give 8; an empty table or a failed
    // query gives 1.
    if (q.exec(QStringLiteral("SELECT COALESCE(MAX(\"UserID\"), 0) + 1 FROM \"Operators\"")) && q.next())
        return q.value(0).toInt();
    return 1;
}

TDM1::Save TDM1::AddOperator(const Operator &op, const QString &password, QString *error)
{
    if (!isSupervisor())
        return Save::NotAllowed;
    if (op.NicName.isEmpty()) {
        if (error)
            *error = QStringLiteral("an operator needs an operator name");
        return Save::Failed;
    }
    Transaction tx(m_db);
    if (!tx.active()) {
        if (error)
            *error = tx.error();
        return Save::Failed;
    }
    // The check runs inside the IMMEDIATE transaction; a duplicate that still reaches the insert
    // is caught there by isUniqueFailure.
    if (nicNameExists(op.NicName))
        return Save::DuplicateName;
    QSqlQuery q(m_db);
    q.prepare(
        QStringLiteral("INSERT INTO \"Operators\" (\"UserID\", \"FirstName\", \"LastName\", \"NicName\", "
                       "\"AccessLevel\", \"Password\", \"Gender\", \"Connected\") "
                       "VALUES (?, ?, ?, ?, ?, ?, 1, 0)"));
    // The id is drawn inside the same transaction as the insert. Gender and Connected come from
    // the SQL as 1 and 0, not from op.
    q.addBindValue(NextUserID());
    q.addBindValue(op.FirstName);
    q.addBindValue(op.LastName);
    q.addBindValue(op.NicName);
    q.addBindValue(op.AccessLevel);
    q.addBindValue(korvalis::GetPassword(op.NicName, password));
    if (!q.exec()) {
        if (isUniqueFailure(q.lastError()))
            return Save::DuplicateName;
        if (error)
            *error = q.lastError().text();
        return Save::Failed;
    }
    return tx.commit(error) ? Save::Saved : Save::Failed;
}

TDM1::Save TDM1::ModifyOperator(const Operator &change, const QString &newPassword, QString *error)
{
    if (!loggedIn())
        return Save::NotAllowed;
    Transaction tx(m_db);
    if (!tx.active()) {
        if (error)
            *error = tx.error();
        return Save::Failed;
    }
    QSqlQuery find(m_db);
    find.prepare(QStringLiteral("SELECT %1 FROM \"Operators\" WHERE \"UserID\" = ?").arg(kOperatorColumns));
    find.addBindValue(change.UserID);
    if (!find.exec() || !find.next()) {
        if (error)
            *error = find.lastError().isValid() ? find.lastError().text()
                                                : QStringLiteral("no operator %1").arg(change.UserID);
        return Save::Failed;
    }
    const Operator stored = readOperator(find);
    find.finish();

    Operator result = stored;
    // The first operator's names never change; only its level and password can be edited.
    if (change.UserID != kFirstUserID) {
        result.FirstName = change.FirstName;
        result.LastName = change.LastName;
        result.NicName = change.NicName;
    }
    result.AccessLevel = change.AccessLevel;
    const bool self = change.UserID == m_userId;
    const bool levelChanged = result.AccessLevel != stored.AccessLevel;
    const bool passwordChanged = !newPassword.isEmpty();
    // A non-supervisor may save name changes and a new password for themself, but changing any
    // level, or another operator's password, needs a supervisor.
    if ((levelChanged || (passwordChanged && !self)) && !isSupervisor())
        return Save::NotAllowed;
    // Demoting one of two supervisors finds one other and goes ahead. Demoting the only supervisor
    // finds zero and returns LastSupervisor without writing anything.
    if (levelChanged && stored.AccessLevel == Supervisor) {
        // The last supervisor stays one: without a supervisor no one could
        // change the settings or the operators again.
        QSqlQuery others(m_db);
        others.prepare(QStringLiteral(
            "SELECT COUNT(*) FROM \"Operators\" WHERE \"AccessLevel\" = ? AND \"UserID\" <> ?"));
        others.addBindValue(int(Supervisor));
        others.addBindValue(change.UserID);
        if (!others.exec() || !others.next()) {
            if (error)
                *error = others.lastError().text();
            return Save::Failed;
        }
        if (others.value(0).toInt() == 0)
            return Save::LastSupervisor;
    }
    if (result.NicName.isEmpty()) {
        if (error)
            *error = QStringLiteral("an operator needs an operator name");
        return Save::Failed;
    }
    // The stored password is made from the name and the password together, so a new name cannot be
    // saved without a new password.
    if (result.NicName != stored.NicName && !passwordChanged)
        return Save::NeedPassword;
    if (nicNameExists(result.NicName, change.UserID))
        return Save::DuplicateName;

    QSqlQuery q(m_db);
    // The password column is added only when a new password is given, and the bind calls below
    // follow that same order.
    q.prepare(QStringLiteral("UPDATE \"Operators\" SET \"FirstName\" = ?, \"LastName\" = ?, \"NicName\" = ?, "
                             "\"AccessLevel\" = ?%1 WHERE \"UserID\" = ?")
                  .arg(passwordChanged ? QStringLiteral(", \"Password\" = ?") : QString()));
    q.addBindValue(result.FirstName);
    q.addBindValue(result.LastName);
    q.addBindValue(result.NicName);
    q.addBindValue(result.AccessLevel);
    if (passwordChanged)
        q.addBindValue(korvalis::GetPassword(result.NicName, newPassword));
    q.addBindValue(change.UserID);
    if (!q.exec()) {
        if (isUniqueFailure(q.lastError()))
            return Save::DuplicateName;
        if (error)
            *error = q.lastError().text();
        return Save::Failed;
    }
    if (!tx.commit(error))
        return Save::Failed;
    // The session's level changes only after a successful commit, so a failed save leaves it as it
    // was.
    if (self)
        m_level = result.AccessLevel;
    return Save::Saved;
}

// ---- call log ---------------------------------------------------------------------

bool TDM1::AddRecord(int date, const QString &callerId, const QTime &time, const QString &code, bool kind,
                     QString *error)
{
    QSqlQuery q(m_db);
    q.prepare(
        QStringLiteral("INSERT INTO \"Report\" (\"Time1\", \"Date1\", \"CallerID\", \"Code\", \"Kind\") "
                       "VALUES (?, ?, ?, ?, ?)"));
    // The time is stored as "HH:mm:ss" text, the date as whatever integer the caller passes, and
    // kind as 1 or 0.
    q.addBindValue(time.toString(QStringLiteral("HH:mm:ss")));
    q.addBindValue(date);
    q.addBindValue(callerId);
    q.addBindValue(code);
    q.addBindValue(kind ? 1 : 0);
    return run(q, error);
}

QList<ReportRow> TDM1::GetReport(int from, int to, QString *error) const
{
    QList<ReportRow> rows;
    QSqlQuery q(m_db);
    // Both ends of the date range are inclusive. rowid order gives the rows in the order they were
    // inserted.
    q.prepare(QStringLiteral("SELECT \"Time1\", \"Date1\", \"CallerID\", \"Code\", \"Kind\" FROM \"Report\" "
                             "WHERE \"Date1\" >= ? AND \"Date1\" <= ? ORDER BY rowid"));
    q.addBindValue(from);
    q.addBindValue(to);
    if (!run(q, error))
        return rows;
    while (q.next()) {
        ReportRow r;
        r.Time1 = QTime::fromString(q.value(0).toString(), QStringLiteral("HH:mm:ss"));
        r.Date1 = q.value(1).toInt();
        r.CallerID = q.value(2).toString();
        r.Code = q.value(3).toString();
        r.Kind = q.value(4).toBool();
        rows << r;
    }
    return rows;
}

bool TDM1::ClearReport(const QString &table)
{
    // Only "Report", in any case, is accepted, so no other table can be emptied through this call.
    // A failed DELETE returns false without a reason.
    if (table.compare(QLatin1String("Report"), Qt::CaseInsensitive) != 0)
        return false;
    return run(m_db, QStringLiteral("DELETE FROM \"Report\""), nullptr);
}

// ---- the accounting database ------------------------------------------------------

bool TDM1::openAccounting(QString *error)
{
    DataSources sources;
    // Within one reading the books stay where they are; between readings
    // they follow the data source, which the server moves to the period in
    // use when it switches periods.
    if (m_accounting.isOpen() && (m_readings > 0 || sources.dbq(DataSources::Veltraxon) == m_accountingPath))
        return true;
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        dropAccounting();
        return false;
    };
    // Any earlier connection is dropped here, so a data source that has moved is always reopened
    // from scratch.
    dropAccounting();
    const QString path = sources.dbq(DataSources::Veltraxon);
    if (path.isEmpty())
        return fail(QStringLiteral("No accounting database is set: add a DBQ line naming it to the section "
                                   "[Veltraxon4] of %1")
                        .arg(sources.file()));
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("The accounting database %1 named by the data source \"Veltraxon4\" in %2 "
                                   "does not exist")
                        .arg(path, sources.file()));
    // Opened read-only, so lookups can never write to the accounting database.
    m_accounting = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), newConnectionName("accounting"));
    m_accounting.setDatabaseName(path);
    m_accounting.setConnectOptions(
        QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    if (!m_accounting.open())
        return fail(QStringLiteral("Cannot open the accounting database %1: %2")
                        .arg(path, m_accounting.lastError().text()));
    // Opening does not read the file; this first query is what fails for a file that is not a
    // readable database.
    QSqlQuery probe(m_accounting);
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        return fail(
            QStringLiteral("Cannot read the accounting database %1: %2").arg(path, probe.lastError().text()));
    m_accountingPath = path;
    return true;
}

void TDM1::dropAccounting()
{
    if (m_accounting.isValid()) {
        const QString name = m_accounting.connectionName();
        m_accounting.close();
        m_accounting = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    m_accountingPath.clear();
}

void TDM1::releaseAccounting()
{
    // While an AccountingRead is counting, the connection stays open so its transaction keeps one
    // consistent view.
    if (m_readings == 0)
        dropAccounting();
}

// ---- backup ---------------------------------------------------------------------------

namespace {

sqlite3 *handleOf(const QSqlDatabase &db)
{
    // Qt's SQLite driver hands out its handle as a QVariant typed "sqlite3*". The type name is
    // checked before the cast, so any other driver, or no driver, gives nullptr.
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3 *const *>(h.constData());
    return nullptr;
}

// Copies the main database of `from` into that of `to` in one step.
bool onlineBackup(sqlite3 *to, sqlite3 *from, QString *error)
{
    // The error comes from the destination connection, where sqlite3_backup_init reports its
    // failures.
    sqlite3_backup *b = sqlite3_backup_init(to, "main", from, "main");
    if (!b) {
        *error = QString::fromUtf8(sqlite3_errmsg(to));
        return false;
    }
    int rc = SQLITE_OK;
    // A step of -1 copies all pages at once. While the source is busy or locked the step is
    // retried every 100 ms, up to 200 times (about 20 seconds), and anything other than
    // SQLITE_DONE then counts as a failure.
    for (int tries = 0; tries < 200; ++tries) {
        rc = sqlite3_backup_step(b, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            break;
        sqlite3_sleep(100);
    }
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) {
        *error = QString::fromUtf8(sqlite3_errstr(rc));
        return false;
    }
    return true;
}

} // namespace

bool TDM1::BackUpTo(const QString &file, QString *error)
{
    QString why;
    sqlite3 *live = handleOf(m_db);
    if (!live) {
        if (error)
            *error = QStringLiteral("the program's database is not open");
        return false;
    }
    // The copy goes into a ".part" file first, so the target file is touched only after a complete
    // copy exists.
    const QString tmp = file + QStringLiteral(".part");
    QFile::remove(tmp);
    sqlite3 *out = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(tmp).constData(), &out,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    if (!ok)
        why = QString::fromUtf8(sqlite3_errmsg(out));
    else
        ok = onlineBackup(out, live, &why);
    // The handle is closed even after a failed open, which frees it; closing before the rename
    // also ends the copy's use of the file.
    sqlite3_close(out);
    if (ok) {
        // The copy stands alone: one file, no write-ahead log beside it.
        QFile::remove(file);
        // QFile::rename does not overwrite an existing file, which is why the target was removed
        // just before.
        ok = QFile::rename(tmp, file);
        if (!ok)
            why = QStringLiteral("cannot write %1").arg(file);
        else
            korvalis::Home::restrictFile(file);
    }
    // After a successful rename nothing is left at tmp; after a failure this removes the partial
    // copy.
    QFile::remove(tmp);
    if (!ok && error)
        *error = QStringLiteral("Cannot back up %1 to %2: %3").arg(m_path, file, why);
    return ok;
}

bool TDM1::RestoreFrom(const QString &file, QString *error)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("Cannot restore %1 from %2: %3").arg(m_path, file, why);
        return false;
    };
    sqlite3 *live = handleOf(m_db);
    if (!live)
        return fail(QStringLiteral("the program's database is not open"));
    if (!QFileInfo(file).isFile())
        return fail(QStringLiteral("the file does not exist"));
    sqlite3 *in = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &in, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(in));
        sqlite3_close(in);
        return fail(why);
    }
    int tables = 0;
    sqlite3_stmt *st = nullptr;
    // The count is 2 only when both tables are present. A failed prepare or step, for example on a
    // file that is not SQLite, is reported as "not a database".
    const bool read =
        sqlite3_prepare_v2(in,
                           "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                           "('Operators', 'Report') COLLATE NOCASE",
                           -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW;
    if (read)
        tables = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    if (!read || tables != 2) {
        sqlite3_close(in);
        return fail(read ? QStringLiteral("it is not a backup of the telephone program's database")
                         : QStringLiteral("it is not a database"));
    }
    QString why;
    // The backup writes into the live connection, so the program's own database is replaced page
    // by page while it stays open.
    const bool ok = onlineBackup(live, in, &why);
    sqlite3_close(in);
    return ok || fail(why);
}

// ---- the voice menu's lookups -------------------------------------------------------

namespace {

// A stored code matches the typed code when it is made of digits only and has
// the same number: compared as digit texts without leading zeros, so a
// 13-digit barcode matches exactly and no length overflows.
QString codeMatch(const char *column)
{
    // A stored "000123" and a typed "0123" both reduce to "123" and match. "12A" fails the GLOB,
    // and an empty code is excluded. A code of zeros only reduces to an empty key and matches
    // stored codes of zeros only.
    return QStringLiteral("(%1 <> '' AND %1 NOT GLOB '*[^0-9]*' AND ltrim(%1, '0') = ?)")
        .arg(QLatin1String(column));
}

QString codeKey(const QString &code)
{
    // Keeps only the digits and then drops leading zeros, so "12-34" gives "1234" and "007" gives
    // "7".
    QString digits;
    for (const QChar c : code) {
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    while (digits.startsWith(u'0'))
        digits.remove(0, 1);
    return digits;
}

// A figure of the database as a whole number: integers as they are, reals
// rounded half to even; false for a value out of range.
bool wholeNumber(const QVariant &v, qint64 *out)
{
    // NULL, for example SUM over no rows, counts as 0.
    if (v.isNull()) {
        *out = 0;
        return true;
    }
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
        *out = v.toLongLong();
        return true;
    }
    // nearbyint follows the current rounding mode, which is to-nearest-even by default: 2.5 gives
    // 2 and 3.5 gives 4. The range test rejects anything from 2^63 up, and NaN, since NaN fails
    // every comparison.
    const double d = std::nearbyint(v.toDouble());
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
        return false;
    *out = qint64(d);
    return true;
}

} // namespace

bool TDM1::GetGhym(const QString &code, qint64 *price, QString *error)
{
    *price = 0;
    const ReleaseAfter release{*this};
    if (!openAccounting(error))
        return false;
    QSqlQuery q(m_accounting);
    // The price of the first matching barcode in rowid order is used. When nothing matches, the
    // result is true with a price of 0, the same as a real price of 0.
    q.prepare(QStringLiteral("SELECT S.\"SelPrice\" FROM \"BarCode\" B JOIN \"Storage\" S ON S.\"ItemID\" = "
                             "B.\"ItemID\" WHERE %1 ORDER BY B.rowid LIMIT 1")
                  .arg(codeMatch("B.\"BarCode\"")));
    q.addBindValue(codeKey(code));
    if (!run(q, error))
        return false;
    if (q.next() && !wholeNumber(q.value(0), price)) {
        if (error)
            *error = QStringLiteral("the price of %1 is out of range").arg(code);
        return false;
    }
    return true;
}

bool TDM1::GetMojudi(const QString &code, qint64 *stock, QString *error)
{
    *stock = 0;
    const ReleaseAfter release{*this};
    if (!openAccounting(error))
        return false;
    QSqlQuery q(m_accounting);
    // Sums Num over every item that has a matching barcode; when there are no rows, SUM gives NULL
    // and so a stock of 0.
    q.prepare(QStringLiteral("SELECT SUM(M.\"Num\") FROM \"StorageMojudi\" M WHERE M.\"ItemID\" IN "
                             "(SELECT B.\"ItemID\" FROM \"BarCode\" B WHERE %1)")
                  .arg(codeMatch("B.\"BarCode\"")));
    q.addBindValue(codeKey(code));
    if (!run(q, error))
        return false;
    if (q.next() && !wholeNumber(q.value(0), stock)) {
        if (error)
            *error = QStringLiteral("the stock of %1 is out of range").arg(code);
        return false;
    }
    return true;
}

bool TDM1::GetCredit(const QString &code, qint64 *balance, QString *error)
{
    *balance = 0;
    const ReleaseAfter release{*this};
    if (!openAccounting(error))
        return false;
    QSqlQuery q(m_accounting);
    // sum() of integers fails on an overflow instead of giving a wrong figure.
    q.prepare(QStringLiteral("SELECT sum(A.\"Cost\") FROM \"AccDetail\" A WHERE A.\"MoienNo\" IN "
                             "(SELECT C.\"MoienNo\" FROM \"Customers\" C WHERE %1)")
                  .arg(codeMatch("C.\"Code\"")));
    q.addBindValue(codeKey(code));
    if (!run(q, error))
        return false;
    if (q.next() && !wholeNumber(q.value(0), balance)) {
        if (error)
            *error = QStringLiteral("the balance of %1 is out of range").arg(code);
        return false;
    }
    return true;
}

bool TDM1::GetCreditRound(const QString &code, int k, qint64 *cost, int *date, QString *error)
{
    *cost = 0;
    *date = 0;
    // k counts back from the newest movement: 1 is the latest, 2 the one before, reached through
    // OFFSET k-1. A k below 1 returns true with zeros without opening the database.
    if (k < 1)
        return true;
    const ReleaseAfter release{*this};
    if (!openAccounting(error))
        return false;
    QSqlQuery q(m_accounting);
    q.prepare(QStringLiteral("SELECT A.\"SanadNum\", A.\"Date1\", D.\"Cost\" FROM \"Account\" A JOIN "
                             "\"AccDetail\" D ON A.\"SanadNum\" = D.\"SanadNum\" WHERE D.\"MoienNo\" IN "
                             "(SELECT C.\"MoienNo\" FROM \"Customers\" C WHERE %1) "
                             "ORDER BY A.\"Date1\" DESC, A.\"SanadNum\" DESC, D.\"RowNum\" DESC "
                             "LIMIT 1 OFFSET ?")
                  .arg(codeMatch("C.\"Code\"")));
    q.addBindValue(codeKey(code));
    q.addBindValue(k - 1);
    if (!run(q, error))
        return false;
    // When there are fewer than k movements, the result is true with a cost and date of 0.
    if (!q.next())
        return true;
    *date = q.value(1).toInt();
    if (!wholeNumber(q.value(2), cost)) {
        if (error)
            *error = QStringLiteral("a movement of %1 is out of range").arg(code);
        return false;
    }
    return true;
}

TDM1::AccountingRead::AccountingRead(TDM1 &dm) : m_dm(dm)
{
    // BEGIN opens a read transaction, so lookups made while this object lives all see one
    // snapshot. m_readings grows only when BEGIN succeeded, so the destructor undoes exactly what
    // was counted.
    if (m_dm.openAccounting(&m_error))
        m_active = run(m_dm.m_accounting, QStringLiteral("BEGIN"), &m_error);
    if (m_active)
        ++m_dm.m_readings;
}

TDM1::AccountingRead::~AccountingRead()
{
    if (!m_active)
        return;
    // The count drops before releaseAccounting, so the connection is dropped when the last reading
    // ends.
    --m_dm.m_readings;
    run(m_dm.m_accounting, QStringLiteral("COMMIT"), nullptr);
    m_dm.releaseAccounting();
}

bool TDM1::AccountingRead::ok(QString *error) const
{
    // *error is written only for an inactive read, with the reason from the failed open or BEGIN.
    if (!m_active && error)
        *error = m_error;
    return m_active;
}

} // namespace teldrum
