#pragma once

// Another program on the server's period file, as a test needs one: the
// test's own executable started again in one of these modes (its main()
// asks otherProgramMain() first), which opens the file with SQLite and holds
// it until the test stops it:
//   --hold-write FILE  holds the write lock (BEGIN IMMEDIATE), as a tool
//                      writing the books does;
//   --hold-open FILE   holds the file open in WAL mode (its -wal and -shm
//                      beside it), as the telephone program in a call does.
// Being another process, its locks are another program's for SQLite.
// column() reads the books after the server, as a program of its own does.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>

namespace testing {

// The mode asked for on the command line, run to its end; -1 when none is.
inline int otherProgramMain(int argc, char *argv[])
{
    if (argc != 3)
        return -1;
    const bool write = std::strcmp(argv[1], "--hold-write") == 0;
    if (!write && std::strcmp(argv[1], "--hold-open") != 0)
        return -1;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(argv[2], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return 2;
    sqlite3_busy_timeout(db, 20000);
    const char *sql = write ? "BEGIN IMMEDIATE" : "SELECT count(*) FROM sqlite_master";
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        sqlite3_close_v2(db);
        return 3;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    // Held until the test closes this program's input.
    while (std::fgetc(stdin) != EOF) {
    }
    if (write)
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
    return 0;
}

// Every first column of a statement on a database of the test's own
// connection (its WAL, if any, recovered as SQLite does after a crash). The
// server may still be closing its last connection (which checkpoints the WAL
// into the file under an exclusive lock): the read waits for it. A read that
// fails says why in place of the rows, so that it is never taken for
// missing rows.
inline QStringList column(const QString &file, const char *sql)
{
    sqlite3 *db = nullptr;
    QStringList values;
    int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, 20000);
        sqlite3_stmt *stmt = nullptr;
        rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
                values.append(
                    QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))));
        }
        sqlite3_finalize(stmt);
    }
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        values = {QStringLiteral("read of %1 failed: %2").arg(file, QString::fromUtf8(sqlite3_errmsg(db)))};
    sqlite3_close_v2(db);
    return values;
}

class OtherProgram
{
public:
    ~OtherProgram() { stop(); }

    // Starts the mode (`--hold-write` or `--hold-open`) on `file` and waits
    // until it holds it; false, with its output in *error, when it does not
    // within 30 seconds.
    bool start(const QString &mode, const QString &file, QString *error)
    {
        m_process.setProgram(QCoreApplication::applicationFilePath());
        m_process.setArguments({mode, file});
        m_process.start();
        if (!m_process.waitForStarted(10000)) {
            *error = m_process.errorString();
            return false;
        }
        QByteArray out;
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && !out.contains("ready")) {
            m_process.waitForReadyRead(200);
            out += m_process.readAllStandardOutput();
            if (m_process.state() == QProcess::NotRunning)
                break;
        }
        if (out.contains("ready"))
            return true;
        *error = QString::fromUtf8(out + m_process.readAllStandardError());
        return false;
    }

    // Lets the file go and ends.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(15000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

private:
    QProcess m_process;
};

} // namespace testing
