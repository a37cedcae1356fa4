#pragma once

// An in-process server over a period database of its own, for the tests of
// postings: every test function can start from a fresh copy of the empty
// period, clients talk to the server over the socket, and the test reads and
// writes the file on a connection of its own.

#include "common/core/home.h"
#include "common/core/password.h"
#include "platform/core/asread.h"
#include "platform/core/datasources.h"
#include "platform/core/handshake.h"
#include "platform/core/namedsemaphore.h"
#include "platform/core/wire/client.h"
#include "platform/core/wire/server.h"
#include "server/db/perioddb.h"
#include "server/db/schema/template.h"
#include "server/session/serverstate.h"
#include "server/session/sessionhandler.h"
#include "server/session/tkorvalis.h"

#include <QCborArray>
#include <QCborMap>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <span>

namespace korvalis::test {

inline const QByteArray kKey(32, '\x21');

// Nobody holds the voucher lock: between tests it must be free, whatever
// the last posting did.
inline bool voucherLockFree()
{
    NamedSemaphore probe(TKorvalis::voucherLockName(), TKorvalis::voucherLockGuardFile());
    if (!probe.acquire(0))
        return false;
    probe.release();
    return true;
}
inline constexpr int kWorkingDate = 14050315;

// Every row of a statement on `db`, each a list of its columns; a statement
// that fails stops the test.
inline QList<QVariantList> queryRows(const QSqlDatabase &db, const QString &statement,
                                     const QVariantList &binds = {})
{
    QSqlQuery q(db);
    q.prepare(statement);
    for (const QVariant &b : binds)
        q.addBindValue(b);
    if (!q.exec())
        qFatal("%s: %s", qPrintable(statement), qPrintable(q.lastError().text()));
    QList<QVariantList> result;
    // The record is taken once: each call copies every column of the row.
    const int columns = q.record().count();
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < columns; ++i)
            row.append(q.value(i));
        result.append(row);
    }
    return result;
}

class VoucherFixture
{
public:
    VoucherFixture() = default;
    // A home made from `homeTemplate` (QTemporaryDir's, "XXXXXX" replaced),
    // so that a test can put it under a folder of its choosing.
    explicit VoucherFixture(const QString &homeTemplate) : m_home(homeTemplate) {}

    // Sets the home, builds the empty period with the administrator and the
    // operators 2..(1 + operators) (names OP2, OP3, ..., passwords PW2, ...)
    // and starts the server.
    bool start(int operators, QString *error)
    {
        if (!Home::setPath(m_home.path(), error))
            return false;
        QString path;
        if (!ensureFirstPeriod(QStringLiteral("test"), 14050101, 14051229, QStringLiteral("secret"), &path,
                               error))
            return false;
        m_pristine = Home::file(QStringLiteral("pristine.db"));
        {
            PeriodDb db;
            if (!db.open(path, error))
                return false;
            QSqlQuery q(db.database());
            for (int id = 2; id <= operators + 1; ++id) {
                q.prepare(QStringLiteral(
                    "INSERT INTO Operators (UserID, NicName, Password, AccessLevel) VALUES (?, ?, ?, 1)"));
                q.addBindValue(id);
                q.addBindValue(QStringLiteral("OP%1").arg(id));
                q.addBindValue(GetPassword1(QStringLiteral("OP%1").arg(id), QStringLiteral("PW%1").arg(id)));
                if (!q.exec()) {
                    *error = q.lastError().text();
                    return false;
                }
            }
            q.finish();
            db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        }
        if (!QFile::copy(path, m_pristine))
            return false;
        if (!freshDb())
            return false;
        ServerState::ServerWorkingDate = kWorkingDate;
        m_server = std::make_unique<WireServer>(kKey, makeServerSession);
        return m_server->listen(0, error);
    }

    void stop() { m_server->shutdown(); }
    // A new server on the same home after stop(), on a port of its own.
    bool restart(QString *error)
    {
        m_server = std::make_unique<WireServer>(kKey, makeServerSession);
        return m_server->listen(0, error);
    }

    // Points the main data source at a new copy of the empty period; sessions
    // opened afterwards work in it.
    bool freshDb()
    {
        m_dbPath = Home::dir(QStringLiteral("DB")) + QStringLiteral("/KORVALIS%1.db").arg(++m_serial + 100);
        return QFile::copy(m_pristine, m_dbPath) && DataSources().setDbq(DataSources::Main, m_dbPath) &&
               DataSources().setDbq(DataSources::BackUp, m_dbPath);
    }

    QString dbPath() const { return m_dbPath; }
    WireServer &server() { return *m_server; }

    // A connected client after the handshake; not logged in. `port`: where
    // it connects in place of the server's (a proxy's).
    std::unique_ptr<WireClient> connect(quint16 port = 0)
    {
        auto c = std::make_unique<WireClient>();
        QString error;
        if (!c->connectToServer(QStringLiteral("127.0.0.1"), port ? port : m_server->serverPort(), kKey,
                                &error))
            qFatal("connect: %s", qPrintable(error));
        QVariantList a{kHandshakeValue};
        c->call(QStringLiteral("ExportAll"), a);
        return c;
    }

    // A client logged in as operator `id` (1: the administrator).
    std::unique_ptr<WireClient> login(int id, quint16 port = 0)
    {
        auto c = connect(port);
        QVariantList a = id == 1
                             ? QVariantList{QStringLiteral("ADMIN"), QStringLiteral("secret")}
                             : QVariantList{QStringLiteral("OP%1").arg(id), QStringLiteral("PW%1").arg(id)};
        const int rv = c->call(QStringLiteral("Login"), a).toInt();
        if (rv != id)
            qFatal("login of %d answered %d", id, rv);
        return c;
    }

    // Waits until the server has ended every session.
    bool waitForSessions()
    {
        return QTest::qWaitFor([&] { return m_server->sessionCount() == 0; }, 5000);
    }

    // Runs a statement on the test's own connection; every row, each a list
    // of its columns.
    QList<QVariantList> rows(const QString &statement, const QVariantList &binds = {})
    {
        PeriodDb db;
        QString error;
        if (!db.open(m_dbPath, &error))
            qFatal("open: %s", qPrintable(error));
        return queryRows(db.database(), statement, binds);
    }

    // The first column of the first row (invalid when there is none).
    QVariant value(const QString &statement, const QVariantList &binds = {})
    {
        const QList<QVariantList> r = rows(statement, binds);
        return r.isEmpty() ? QVariant() : r.first().value(0);
    }

    // The sum of a voucher's rows: 0 for a balanced (or missing) voucher.
    qint64 voucherSum(int sanad)
    {
        return value(QStringLiteral("SELECT COALESCE(SUM(Cost), 0) FROM AccDetail WHERE SanadNum = ?"),
                     {sanad})
            .toLongLong();
    }

    // Puts into the book, where they are missing, the masters a posting's
    // rows name and the books' check looks for (server/posting/rules/bookrules.h):
    // item groups (StGroups) by number, detail accounts (ledger account,
    // detail account), storages (StName) and ledger accounts (ledger
    // account, its group).
    void inTheBooks(const QList<int> &itemGroups, const QList<std::pair<int, int>> &detailAccounts = {},
                    const QList<int> &storages = {}, const QList<std::pair<int, int>> &ledgers = {})
    {
        for (const auto &[moien, coll] : ledgers)
            rows(QStringLiteral("INSERT OR IGNORE INTO Moien (Moien, Coll, MoienName, MoienCode, mvisible) "
                                "VALUES (?, ?, ?, ?, 1)"),
                 {moien, coll, QStringLiteral("معين %1").arg(moien), QString::number(moien)});
        for (const int g : itemGroups)
            rows(QStringLiteral("INSERT OR IGNORE INTO StGroups (TafziliNo, GroupName) VALUES (?, ?)"),
                 {g, QStringLiteral("گروه %1").arg(g)});
        for (const auto &[moien, tafzili] : detailAccounts)
            rows(
                QStringLiteral("INSERT OR IGNORE INTO Tafzili (MoienNo, TafziliNo, TafziliName, TafziliCode, "
                               "Tvisible) VALUES (?, ?, ?, ?, 1)"),
                {moien, tafzili, QStringLiteral("تفصيلي %1").arg(tafzili), QString::number(tafzili)});
        for (const int storage : storages)
            rows(QStringLiteral("INSERT OR IGNORE INTO StName (StorageNo, StName) VALUES (?, ?)"),
                 {storage, QStringLiteral("انبار %1").arg(storage)});
    }

    // Writes an operator's scratch row as the voucher editor does.
    void scratchRow(int userId, int rowNum, int moien, int tafzili, qint64 cost, const QString &descr,
                    int sanad = 0)
    {
        rows(
            QStringLiteral("INSERT INTO AccTrash (UserID, RowNum, MoienNo, TafziliNo, Cost, Descr, sanadNum) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {userId, rowNum, moien, tafzili, cost, descr, sanad});
    }

private:
    QTemporaryDir m_home;
    std::unique_ptr<WireServer> m_server;
    QString m_pristine;
    QString m_dbPath;
    int m_serial = 0;
};

// Calls an operation with its arguments; the result.
inline QVariant call(WireClient &c, const QString &op, QVariantList args = {})
{
    return c.call(op, args);
}

// Reads voucher sanad's rows as the voucher viewer shows them (the provider
// AccountDetailQueryDSP1): the viewer's deletion or reversal of a voucher
// with rows is refused unless the connection showed it first. The number of
// rows shown.
inline qsizetype showVoucher(WireClient &c, int sanad)
{
    QCborMap param;
    param.insert(QLatin1String("n"), QLatin1String("SanadNum"));
    param.insert(QLatin1String("v"), sanad);
    QCborMap r;
    r.insert(QLatin1String("t"), QLatin1String("fetch"));
    r.insert(QLatin1String("prov"), QLatin1String("AccountDetailQueryDSP1"));
    r.insert(QLatin1String("params"), QCborArray{param});
    return c.request(r).value(QLatin1String("rows")).toArray().size();
}

// A record as a caller reads it from the period and carries back with a
// delete or a whole replace (platform/core/asread.h): `fields` of the rows
// of `table` that `where` selects, in `order`, each value as its text (a
// NULL as ""), joined by joinAsRead; "" when no row is selected.
inline QString asReadOf(VoucherFixture &f, const char *table, std::span<const char *const> fields,
                        const QString &where, const QVariantList &binds, const QString &order = QString())
{
    QStringList columns;
    for (const char *c : fields)
        columns << QStringLiteral("\"%1\"").arg(QLatin1String(c));
    QString sql = QStringLiteral("SELECT %1 FROM \"%2\" WHERE %3")
                      .arg(columns.join(QStringLiteral(", ")), QLatin1String(table), where);
    if (!order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order;
    QStringList values;
    for (const QVariantList &row : f.rows(sql, binds))
        for (const QVariant &v : row)
            values << (v.isNull() ? QString() : v.toString());
    return joinAsRead(values);
}

// Collects the pending rows of one voucher and saves them; the number.
struct Row
{
    int rowNum;
    int moien;
    int tafzili;
    QString cost;
    QString descr;
};
// The administrator's next period «سال 1406» (1406/01/01 to 1406/12/29),
// made and named as the period's NextAcc as the period menu does; its path
// as the server answered it, empty when NewAcc answered false.
inline QString makeNextPeriod(WireClient &c)
{
    QVariantList a{QStringLiteral("سال 1406"), QString(), 14060101, 14061229};
    if (!c.call(QStringLiteral("NewAcc"), a).toBool())
        return QString();
    const QString path = a.at(1).toString();
    QCborMap r;
    r.insert(QLatin1String("t"), QLatin1String("exec"));
    r.insert(QLatin1String("prov"), QLatin1String("DSP1"));
    r.insert(QLatin1String("stmt"), QLatin1String("SetNextAcc"));
    QCborMap p;
    p.insert(QLatin1String("n"), QLatin1String("Name"));
    p.insert(QLatin1String("v"), path);
    r.insert(QLatin1String("params"), QCborArray{p});
    c.request(r);
    return path;
}

// The rows a table provider answers a fetch without parameters with, each
// a map of its columns' names to their values, as a window holds them before
// it sends one back (apply).
inline QList<QCborMap> providerRows(WireClient &c, const QString &provider)
{
    QCborMap r;
    r.insert(QLatin1String("t"), QLatin1String("fetch"));
    r.insert(QLatin1String("prov"), provider);
    r.insert(QLatin1String("params"), QCborArray());
    const QCborMap packet = c.request(r);
    const QCborArray cols = packet.value(QLatin1String("cols")).toArray();
    QList<QCborMap> rows;
    for (const QCborValue &row : packet.value(QLatin1String("rows")).toArray()) {
        QCborMap values;
        for (qsizetype i = 0; i < cols.size(); ++i)
            values.insert(cols.at(i).toMap().value(QLatin1String("n")), row.toArray().at(i));
        rows.append(values);
    }
    return rows;
}

inline QVariant saveCatch(WireClient &c, const QList<Row> &rows)
{
    call(c, QStringLiteral("InitNewSanad"));
    for (const Row &r : rows)
        call(c, QStringLiteral("AccDetailCatchAddRecord"),
             {r.rowNum, -1, r.cost, r.moien, r.tafzili, r.descr});
    return call(c, QStringLiteral("SaveCatchSanad"));
}

} // namespace korvalis::test
