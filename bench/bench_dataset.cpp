// Prints the time to fetch 100 000 rows of the item table through the
// protocol into a ClientDataSet (server query, packet, socket, decoding, the
// dataset's records) against the bare SQLite query of the same statement, as
// ratios, where the time goes, and the memory the open dataset holds.
//
// The baseline steps the statement the provider runs (every column of the
// table, ordered by its key) on a connection opened as the server opens its
// own (no SQLite mutex), and reads every column value of every row, keeping
// nothing: the least any reader of these rows pays. A second line compares
// with stepping alone, no value read.
//
// The application server runs in this process on its own threads, on a
// temporary home with a fresh period database. "Cold" is the first fetch in
// the process; "warm" the best of the runs after it. The cold fetch touches
// memory the process never had (the server's packet, the dataset's store);
// what that costs on this machine is printed last.
#include "bench/replybytes.h"
#include "common/core/home.h"
#include "platform/core/dataset/clientdataset.h"
#include "platform/core/dataset/packetrows.h"
#include "platform/core/datasources.h"
#include "platform/core/handshake.h"
#include "platform/core/serverkey.h"
#include "platform/core/wire/server.h"
#include "server/db/perioddb.h"
#include "server/db/schema/template.h"
#include "server/session/periodcompactor.h"
#include "server/session/serverstate.h"
#include "server/session/sessionhandler.h"

#include <QCborArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <vector>

using namespace korvalis;

namespace {

constexpr int kRows = 100000;
constexpr int kRuns = 5;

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

// The statement the table provider runs: every column, ordered by the key.
QByteArray providerStatement(sqlite3 *db)
{
    sqlite3_stmt *info = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA table_info(\"Storage\")", -1, &info, nullptr);
    QByteArrayList columns, key;
    while (sqlite3_step(info) == SQLITE_ROW) {
        const QByteArray name =
            '"' + QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(info, 1))) + '"';
        columns.append(name);
        if (sqlite3_column_int(info, 5) > 0)
            key.append(name);
    }
    sqlite3_finalize(info);
    return "SELECT " + columns.join(',') + " FROM \"Storage\" ORDER BY " + key.join(',');
}

// The baseline: the statement stepped to its end; with `readValues`, every
// column value of every row read (numbers as numbers, texts as their bytes),
// nothing kept.
qint64 bareQuery(const QString &dbPath, bool readValues, QByteArray *sql = nullptr)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        return -1;
    const QByteArray text = providerStatement(db);
    if (sql)
        *sql = text;
    QElapsedTimer t;
    t.start();
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, text.constData(), -1, &stmt, nullptr);
    const int n = sqlite3_column_count(stmt);
    qint64 sum = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        ++sum;
        if (!readValues)
            continue;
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
    return sum < kRows ? -1 : ns;
}

// The same rows read into memory as one QVariant per value (what a reader
// that keeps the rows in Qt's types pays at least).
qint64 bareIntoVariants(const QString &dbPath)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        return -1;
    const QByteArray text = providerStatement(db);
    QElapsedTimer t;
    t.start();
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, text.constData(), -1, &stmt, nullptr);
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
    sqlite3_close(db);
    return ns;
}

// What touching memory the process never had costs here, in microseconds
// per 4 KiB page (a cold fetch touches its packet and store for the first
// time).
double freshPageMicros()
{
    constexpr size_t size = 32 * 1024 * 1024;
    void *p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return -1;
    QElapsedTimer t;
    t.start();
    for (size_t i = 0; i < size; i += 4096)
        static_cast<volatile char *>(p)[i] = 1;
    const double us = double(t.nsecsElapsed()) / 1e3 / double(size / 4096);
    munmap(p, size);
    return us;
}

// Pages the process has touched for the first time so far (minor faults, all
// threads: the server's as well).
long minorFaults()
{
    struct rusage u = {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// A value of /proc/self/status in KiB ("VmRSS:", "VmHWM:").
long statusKiB(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLong();
    return -1;
}

struct Best
{
    qint64 first = -1;
    qint64 best = -1;
    void add(qint64 ns)
    {
        if (first < 0)
            first = ns;
        best = best < 0 ? ns : std::min(best, ns);
    }
};

double ms(qint64 ns)
{
    return double(ns) / 1e6;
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

    // The dataset first, so that its first fetch is the cold one.
    ClientDataSet ds(QStringLiteral("StorageT"));
    ds.setRemoteServer(&conn);
    ds.setProviderName(QStringLiteral("StorageDSP1"));
    Best fetch;
    size_t heldHeap = 0;
    long rssBefore = 0, rssAfter = 0;
    qint64 estimate = 0;
    int records = 0;
    long coldFaults = 0;
    try {
        for (int run = 0; run < kRuns; ++run) {
            ds.Close();
            const size_t before = heapInUse();
            rssBefore = statusKiB("VmRSS:");
            const long faults = minorFaults();
            QElapsedTimer t;
            t.start();
            ds.Open();
            fetch.add(t.nsecsElapsed());
            if (run == 0)
                coldFaults = minorFaults() - faults;
            heldHeap = heapInUse() - before;
            rssAfter = statusKiB("VmRSS:");
            estimate = ds.memoryEstimate();
            records = ds.RecordCount();
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "fetch: %s\n", e.what());
        return 1;
    }
    const long peak = statusKiB("VmHWM:");
    const int fields = ds.FieldCount();
    ds.Close();

    // Where the time goes: the reply's bytes taken as they arrive (server
    // and socket), then the reply, held whole, decoded into the row store.
    QCborMap request;
    request.insert(QStringLiteral("t"), QStringLiteral("fetch"));
    request.insert(QStringLiteral("prov"), QStringLiteral("StorageDSP1"));
    request.insert(QStringLiteral("params"), QCborArray());
    Best transfer, decode;
    qint64 bodyBytes = 0;
    for (int run = 0; run < kRuns; ++run) {
        bench::ReplyBytes counter;
        QElapsedTimer t;
        t.start();
        conn.requestStream(request, counter);
        transfer.add(t.nsecsElapsed());
        bodyBytes = counter.size;
    }
    bench::ReplyBytes kept(true);
    conn.requestStream(request, kept);
    for (int run = 0; run < kRuns; ++run) {
        DecodedPacket packet;
        PacketStreamReader reader(&packet);
        QElapsedTimer t;
        t.start();
        for (const QByteArray &body : std::as_const(kept.bodies)) {
            reader.begin(body.size());
            if (reader.take(body, true, &error) != body.size()) {
                std::fprintf(stderr, "decode: %s\n", qPrintable(error));
                return 1;
            }
        }
        decode.add(t.nsecsElapsed());
    }

    Best step, read, variants;
    QByteArray sql;
    for (int run = 0; run < kRuns; ++run) {
        read.add(bareQuery(dbPath, true, &sql));
        step.add(bareQuery(dbPath, false));
        variants.add(bareIntoVariants(dbPath));
    }

    std::printf("rows: %d (%d fields)\n", records, fields);
    std::printf("statement: %s\n", sql.constData());
    std::printf("baseline, the statement stepped and every column value read (nothing kept): %7.1f ms\n",
                ms(read.best));
    std::printf("fetch into a ClientDataSet: cold %.1f ms, warm %.1f ms (best of %d)\n", ms(fetch.first),
                ms(fetch.best), kRuns - 1);
    const double coldRatio = double(fetch.first) / double(read.best);
    const double warmRatio = double(fetch.best) / double(read.best);
    std::printf("ratio to the baseline:      cold %.2fx (goal <= 1.60x %s), warm %.2fx (goal <= 1.25x %s)\n",
                coldRatio, coldRatio <= 1.6 ? "met" : "MISSED", warmRatio,
                warmRatio <= 1.25 ? "met" : "MISSED");
    std::printf("ratio to stepping alone (%.1f ms, no value read): cold %.2fx, warm %.2fx\n", ms(step.best),
                double(fetch.first) / double(step.best), double(fetch.best) / double(step.best));
    std::printf("for reference, the rows read into one QVariant per value: %.1f ms (fetch %.2fx that)\n",
                ms(variants.best), double(fetch.best) / double(variants.best));
    std::printf("  of which: reply taken as it arrives (server query and packet, socket) %.1f ms, %.1f MiB; "
                "the reply decoded into the row store %.1f ms\n",
                ms(transfer.best), bodyBytes / 1048576.0, ms(decode.best));
    std::printf(
        "memory of the open dataset: its own estimate %.1f MiB (%.0f bytes per row); heap grew %.1f MiB\n",
        estimate / 1048576.0, double(estimate) / std::max(records, 1), heldHeap / 1048576.0);
    std::printf("resident size: %.1f MiB before the last open, %.1f MiB after; peak %.1f MiB "
                "(client and server in one process)\n",
                rssBefore / 1024.0, rssAfter / 1024.0, peak / 1024.0);
    const double pageUs = freshPageMicros();
    std::printf(
        "memory the process never had costs %.2f us per 4 KiB page here: the cold fetch's first touch of "
        "the server's packet and the dataset's store (%.1f MiB) alone is about %.0f ms\n",
        pageUs, (bodyBytes + estimate) / 1048576.0, pageUs * double(bodyBytes + estimate) / 4096 / 1000);
    std::printf("pages the cold fetch touched for the first time (client and server): %ld (%.1f MiB), "
                "about %.0f ms at that cost\n",
                coldFaults, coldFaults * 4096 / 1048576.0, pageUs * double(coldFaults) / 1000);

    conn.Close();
    server.shutdown();
    PeriodCompactor::instance().shutdown(); // no job left on the folder about to go
    return 0;
}
