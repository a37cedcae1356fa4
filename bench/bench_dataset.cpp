// Prints the time to fetch 100 000 rows of the item table through the
// protocol into a ClientDataSet (server query, packet, socket, decoding, the
// dataset's records) against the bare SQLite query of the same rows read
// into memory, as a ratio, and the memory the open dataset holds.
//
// The application server runs in this process on its own threads, on a
// temporary home with a fresh period database. Each side runs three times
// and its best time counts (the heap is then warm for both alike).
#include "common/core/home.h"
#include "platform/core/dataset/clientdataset.h"
#include "platform/core/datasources.h"
#include "platform/core/handshake.h"
#include "platform/core/serverkey.h"
#include "platform/core/wire/server.h"
#include "server/db/perioddb.h"
#include "server/db/template.h"
#include "server/session/serverstate.h"
#include "server/session/sessionhandler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <sqlite3.h>
#include <vector>

using namespace korvalis;

namespace {

constexpr int kRows = 100000;
constexpr int kRuns = 3;

bool fillItems(const QString &dbPath)
{
    PeriodDb db;
    if (!db.open(dbPath))
        return false;
    QSqlQuery q(db.database());
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return false;
    q.prepare(QStringLiteral(
        "INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Unit2, Div1, Num, PNum, MidP, MidBuy, MinNum, "
        "MaxNum, "
        "StorageNo, SelPrice, CollSelPrice, MinSelPrice, MinColl, Kind, MoienNo, TafziliNo, SVisible) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int i = 1; i <= kRows; ++i) {
        const QVariantList values{i,
                                  QString::fromUtf8("كالاي شماره %1 انبار مركزي").arg(i),
                                  QStringLiteral("M-%1").arg(i % 977),
                                  QString::fromUtf8("عدد"),
                                  QString::fromUtf8("كارتن"),
                                  12.0,
                                  double(i % 300),
                                  0.0,
                                  1234.5,
                                  1200.25,
                                  1.0,
                                  500.0,
                                  1,
                                  qint64(150000 + i),
                                  qint64(140000 + i),
                                  qint64(130000),
                                  10.0,
                                  1,
                                  1501,
                                  i % 40,
                                  true};
        for (int c = 0; c < values.size(); ++c)
            q.bindValue(c, values.at(c));
        if (!q.exec())
            return false;
    }
    return q.exec(QStringLiteral("COMMIT"));
}

// The rows stepped through with the SQLite interface itself, each value read
// and none kept: the least any reader of these rows pays.
qint64 bareStep(const QString &dbPath)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return -1;
    QElapsedTimer t;
    t.start();
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM Storage", -1, &stmt, nullptr);
    const int n = sqlite3_column_count(stmt);
    qint64 sum = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                sum += sqlite3_column_int64(stmt, c);
                break;
            case SQLITE_FLOAT:
                sum += qint64(sqlite3_column_double(stmt, c));
                break;
            case SQLITE_TEXT:
                sum += sqlite3_column_bytes(stmt, c) + sqlite3_column_text(stmt, c)[0];
                break;
            default:
                break;
            }
        }
    }
    sqlite3_finalize(stmt);
    const qint64 ns = t.nsecsElapsed();
    sqlite3_close(db);
    return sum == 0 ? -1 : ns;
}

// The rows read with the SQLite interface itself, each value kept.
qint64 bareQuery(const QString &dbPath, qint64 *cells)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return -1;
    QElapsedTimer t;
    t.start();
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM Storage", -1, &stmt, nullptr);
    std::vector<std::vector<QVariant>> rows;
    const int n = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<QVariant> &row = rows.emplace_back();
        row.reserve(size_t(n));
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                row.emplace_back(qint64(sqlite3_column_int64(stmt, c)));
                break;
            case SQLITE_FLOAT:
                row.emplace_back(sqlite3_column_double(stmt, c));
                break;
            case SQLITE_TEXT:
                row.emplace_back(
                    QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)),
                                      sqlite3_column_bytes(stmt, c)));
                break;
            default:
                row.emplace_back();
                break;
            }
        }
    }
    sqlite3_finalize(stmt);
    const qint64 ns = t.nsecsElapsed();
    *cells = qint64(rows.size()) * n;
    sqlite3_close(db);
    return ns;
}

size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

long peakRssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    QString error, dbPath;
    if (!Home::setPath(home.path()) ||
        !ensureFirstPeriod(QStringLiteral("bench"), 14050101, 14051229, QStringLiteral("secret"), &dbPath,
                           &error) ||
        !DataSources().setDbq(DataSources::Main, dbPath) ||
        !DataSources().setDbq(DataSources::BackUp, dbPath)) {
        std::fprintf(stderr, "set-up failed: %s\n", qPrintable(error));
        return 1;
    }
    ServerState::ServerWorkingDate = 14050315;
    if (!fillItems(dbPath)) {
        std::fprintf(stderr, "filling the item table failed\n");
        return 1;
    }
    const QByteArray key = loadOrCreateServerKey(serverKeyPath(), &error);
    WireServer server(key, makeServerSession);
    if (!server.listen(0, &error)) {
        std::fprintf(stderr, "listen: %s\n", qPrintable(error));
        return 1;
    }

    SocketConnection conn;
    conn.setPort(server.serverPort());
    conn.setKey(key);
    try {
        conn.Open();
        QVariantList handshake{kHandshakeValue};
        conn.call(QStringLiteral("ExportAll"), handshake);
        QVariantList login{QStringLiteral("ADMIN"), QStringLiteral("secret")};
        conn.call(QStringLiteral("Login"), login);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "connection: %s\n", e.what());
        return 1;
    }

    qint64 bareBest = -1, bareFirst = -1, cells = 0;
    for (int run = 0; run < kRuns; ++run) {
        const qint64 ns = bareQuery(dbPath, &cells);
        bareBest = bareBest < 0 ? ns : std::min(bareBest, ns);
        if (bareFirst < 0)
            bareFirst = ns;
    }

    qint64 stepBest = -1;
    for (int run = 0; run < kRuns; ++run) {
        const qint64 ns = bareStep(dbPath);
        stepBest = stepBest < 0 ? ns : std::min(stepBest, ns);
    }

    ClientDataSet ds(QStringLiteral("StorageT"));
    ds.setRemoteServer(&conn);
    ds.setProviderName(QStringLiteral("StorageDSP1"));
    qint64 fetchBest = -1, fetchFirst = -1;
    size_t held = 0;
    int records = 0;
    try {
        for (int run = 0; run < kRuns; ++run) {
            ds.Close();
            const size_t before = heapInUse();
            QElapsedTimer t;
            t.start();
            ds.Open();
            const qint64 ns = t.nsecsElapsed();
            fetchBest = fetchBest < 0 ? ns : std::min(fetchBest, ns);
            if (fetchFirst < 0)
                fetchFirst = ns;
            held = heapInUse() - before;
            records = ds.RecordCount();
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "fetch: %s\n", e.what());
        return 1;
    }

    std::printf("rows: %d (%d fields, %lld cells)\n", records, ds.FieldCount(), cells);
    std::printf("bare SQLite query into memory: %8.1f ms best of %d (first %.1f ms)\n", bareBest / 1e6, kRuns,
                bareFirst / 1e6);
    std::printf("fetch into a ClientDataSet:    %8.1f ms best of %d (first %.1f ms)\n", fetchBest / 1e6,
                kRuns, fetchFirst / 1e6);
    std::printf("ratio: %.2fx (target under 3x)\n", double(fetchBest) / double(bareBest));
    std::printf("bare SQLite steps alone, nothing kept: %.1f ms (the fetch is %.1fx that)\n", stepBest / 1e6,
                double(fetchBest) / double(stepBest));
    std::printf("memory held by the open dataset: %.1f MiB (%.0f bytes per row)\n", held / 1048576.0,
                double(held) / std::max(records, 1));
    std::printf("peak resident size of the process (server included): %.1f MiB\n", peakRssKb() / 1024.0);

    ds.Close();
    conn.Close();
    server.shutdown();
    return 0;
}
