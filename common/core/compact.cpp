#include "common/core/compact.h"

#include "common/core/errorlog.h"
#include "common/core/home.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUuid>
#include <sqlite3.h>

namespace korvalis {

namespace {

// How long the work waits for a lock another connection holds.
constexpr int kBusyWaitMs = 20000;

void logFailure(const QString &fileName, const QString &what)
{
    AddException(QStringLiteral("CompactAndRepairAccessDB %1: %2").arg(fileName, what));
}

// One connection of the compaction, closed when destroyed.
class Connection
{
public:
    Connection(const QString &fileName, const CompactRules &rules)
        : m_fileName(fileName), m_rules(rules), m_busyUntil(kBusyWaitMs)
    {
    }
    ~Connection() { sqlite3_close_v2(m_db); }

    bool open()
    {
        // Read-write without create, so a file removed meanwhile is not
        // recreated empty.
        const int rc = sqlite3_open_v2(QFile::encodeName(m_fileName).constData(), &m_db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK)
            return fail();
        sqlite3_busy_handler(m_db, &Connection::busy, this);
        if (m_rules.cancelled)
            sqlite3_progress_handler(m_db, 1000, &Connection::progress, this);
        return true;
    }

    // Runs one statement, binding `text` to its parameter when given; the
    // first column of its row, if any, goes to *value.
    bool run(const char *sql, const QString *text = nullptr, qint64 *value = nullptr)
    {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            return fail();
        if (text) {
            const QByteArray utf8 = text->toUtf8();
            sqlite3_bind_text(stmt, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (value)
                *value = sqlite3_column_int64(stmt, 0);
        }
        sqlite3_finalize(stmt);
        return rc == SQLITE_DONE || fail();
    }

    bool isCancelled() const { return m_rules.cancelled && m_rules.cancelled(); }
    QString error() const { return m_error; }

private:
    bool fail()
    {
        m_error = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
        return false;
    }
    static int progress(void *self) { return static_cast<Connection *>(self)->isCancelled() ? 1 : 0; }
    static int busy(void *self, int)
    {
        auto *c = static_cast<Connection *>(self);
        if (c->isCancelled() || c->m_busyUntil.hasExpired())
            return 0;
        QThread::msleep(5);
        return 1;
    }

    QString m_fileName;
    const CompactRules &m_rules;
    QDeadlineTimer m_busyUntil;
    sqlite3 *m_db = nullptr;
    QString m_error;
};

enum class Step
{
    Done,
    Cancelled,
    Failed
};

// Writes a compacted copy of the open database to `copyName` through a
// temporary file beside it, so that a half-written copy never carries the
// final name. Leaves an existing file of that name as it is.
Step makeSafetyCopy(Connection &db, const QString &fileName, const QString &copyName)
{
    const QString temp = copyName + QStringLiteral(".tmp-") + QUuid::createUuid().toString(QUuid::Id128);
    if (!db.run("VACUUM INTO ?", &temp)) {
        QFile::remove(temp);
        if (db.isCancelled())
            return Step::Cancelled;
        logFailure(fileName, db.error());
        return Step::Failed;
    }
    Home::restrictFile(temp);
    if (!QFile::rename(temp, copyName)) {
        logFailure(fileName, QStringLiteral("cannot rename %1 to %2").arg(temp, copyName));
        QFile::remove(temp);
        return Step::Failed;
    }
    return Step::Done;
}

} // namespace

CompactOutcome compactDatabase(const QString &fileName, const CompactRules &rules)
{
    const QFileInfo info(fileName);
    if (!info.isFile()) {
        logFailure(fileName, QStringLiteral("no such database file"));
        return CompactOutcome::Failed;
    }
    Connection db(info.absoluteFilePath(), rules);
    const auto failed = [&] {
        if (db.isCancelled())
            return CompactOutcome::Cancelled;
        logFailure(fileName, db.error());
        return CompactOutcome::Failed;
    };
    if (!db.open())
        return failed();

    // The first statement reads the header: a file that is not a database
    // fails here, before anything is written.
    qint64 pages = 0;
    qint64 freePages = 0;
    if (!db.run("PRAGMA page_count", nullptr, &pages) ||
        !db.run("PRAGMA freelist_count", nullptr, &freePages))
        return failed();
    if (rules.minFreeShare > 0 && double(freePages) < rules.minFreeShare * double(pages))
        return CompactOutcome::NotNeeded;

    const QString copyName = fileName + QStringLiteral("BK");
    if (!QFileInfo::exists(copyName)) {
        switch (makeSafetyCopy(db, fileName, copyName)) {
        case Step::Done:
            break;
        case Step::Cancelled:
            return CompactOutcome::Cancelled;
        case Step::Failed:
            return CompactOutcome::Failed;
        }
    }
    if (db.isCancelled())
        return CompactOutcome::Cancelled;
    if (!db.run("VACUUM"))
        return failed();
    return CompactOutcome::Compacted;
}

bool CompactAndRepairAccessDB(const QString &fileName)
{
    return compactDatabase(fileName, CompactRules()) == CompactOutcome::Compacted;
}

} // namespace korvalis
