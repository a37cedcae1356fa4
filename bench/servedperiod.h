#pragma once

// What the report benchmarks share around their figures: their arguments
// ([size] [rounds] [folder]), a home folder of their own holding the first
// period, and the server on that period in the same process with one
// connection logged in as the administrator. Every failure ends the program
// with its name and the reason.

#include "common/core/home.h"
#include "platform/core/dataset/socketconnection.h"
#include "platform/core/datasources.h"
#include "platform/core/handshake.h"
#include "platform/core/wire/server.h"
#include "server/db/schema/template.h"
#include "server/session/periodcompactor.h"
#include "server/session/serverstate.h"
#include "server/session/sessionhandler.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace bench {

[[noreturn]] inline void die(const QString &text)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(text));
    std::exit(1);
}

struct Arguments
{
    int size = 0;   // the first argument, at least the least allowed
    int rounds = 5; // the second, at least 5
    QString folder; // the third: where the temporary folder goes
};

// The arguments as given, `byDefault` the size when there is none.
inline Arguments arguments(int argc, char *argv[], int byDefault, int least)
{
    Arguments a;
    a.size = argc > 1 ? qMax(QString::fromLocal8Bit(argv[1]).toInt(), least) : byDefault;
    a.rounds = argc > 2 ? qMax(QString::fromLocal8Bit(argv[2]).toInt(), 5) : 5;
    a.folder = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QDir::tempPath();
    return a;
}

// A temporary folder "<program>-XXXXXX" in `folder`, made the home folder,
// with the first period of the year from `yearStart` to `yearEnd` in it;
// removed again when it goes, after any compaction of it has stopped.
class BenchPeriod
{
public:
    BenchPeriod(const QString &folder, int yearStart, int yearEnd)
        : m_dir(folder + u'/' + QCoreApplication::applicationName() + QStringLiteral("-XXXXXX"))
    {
        if (!m_dir.isValid())
            die(QStringLiteral("no temporary folder"));
        QString error;
        if (!korvalis::Home::setPath(m_dir.path(), &error))
            die(error);
        if (!korvalis::ensureFirstPeriod(QStringLiteral("bench"), yearStart, yearEnd,
                                         QStringLiteral("secret"), &m_db, &error))
            die(error);
    }
    // The compaction queued when the last session let the period go would
    // otherwise run on a folder being removed and log into it anew.
    ~BenchPeriod() { korvalis::PeriodCompactor::instance().shutdown(); }
    BenchPeriod(const BenchPeriod &) = delete;
    BenchPeriod &operator=(const BenchPeriod &) = delete;

    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    // The period's database file.
    const QString &db() const { return m_db; }

private:
    QTemporaryDir m_dir;
    QString m_db;
};

// The server on the period `db` (both data sources), its working date
// `workingDate`, and one connection to it logged in as the administrator.
class ServedPeriod
{
public:
    ServedPeriod(const QString &db, int workingDate) : m_server(key(), korvalis::makeServerSession)
    {
        using namespace korvalis;
        if (!DataSources().setDbq(DataSources::Main, db) || !DataSources().setDbq(DataSources::BackUp, db))
            die(QStringLiteral("cannot set the data sources"));
        ServerState::ServerWorkingDate = workingDate;
        QString error;
        if (!m_server.listen(0, &error))
            die(error);
        m_conn.setPort(m_server.serverPort());
        m_conn.setKey(key());
        try {
            m_conn.Open();
            QVariantList handshake{kHandshakeValue};
            m_conn.call(QStringLiteral("ExportAll"), handshake);
            QVariantList login{QStringLiteral("ADMIN"), QStringLiteral("secret")};
            m_conn.call(QStringLiteral("Login"), login);
        } catch (const std::exception &e) {
            die(QString::fromUtf8(e.what()));
        }
    }

    korvalis::SocketConnection &conn() { return m_conn; }

private:
    static QByteArray key() { return QByteArray(32, '\x5a'); }
    korvalis::WireServer m_server;
    korvalis::SocketConnection m_conn;
};

} // namespace bench
