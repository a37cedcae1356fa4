// Prints the time to fetch 100 001 rows (or the number given) of a table
// provider through the protocol (request, the server's packet written from
// the statement in frames, the socket, the reply's bytes on the client)
// against the bare SQLite query of the same statement, as ratios, where the
// time goes, and the memory used: the frames the server sent and the peak
// while streaming, which stays bounded whatever the number of rows.
//
// The baseline steps the statement the provider runs (every column of the
// table, ordered by its key) on a connection opened as the server opens its
// own (no SQLite mutex) and reads every column value, keeping nothing. A
// second line compares with stepping alone. "Cold" is the first fetch in the
// process, "warm" the best of the runs after it.
#include "bench/replybytes.h"
#include "common/core/home.h"
#include "platform/core/dataset/packetrows.h"
#include "platform/core/datasources.h"
#include "platform/core/handshake.h"
#include "platform/core/wire/client.h"
#include "platform/core/wire/frame.h"
#include "platform/core/wire/server.h"
#include "server/db/perioddb.h"
#include "server/db/schema/template.h"
#include "server/session/periodcompactor.h"
#include "server/session/providerrequests.h"
#include "server/session/serverstate.h"
#include "server/session/sessionhandler.h"
#include "server/session/tkorvalis.h"

#include <QCborArray>
#include <QCborMap>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <limits>
#include <sqlite3.h>

using namespace korvalis;

namespace {

const QByteArray kKey(32, '\x44');
int g_rows = 100000;
// The packet is built as values too, for comparison, up to this many rows.
constexpr int kMaxValueRows = 200000;
constexpr int kRuns = 5;

// A value of /proc/self/status in KiB ("VmRSS:", "VmHWM:").
long statusKiB(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

bool fill(const QString &path)
{
    PeriodDb db;
    QString error;
    if (!db.open(path, &error))
        return false;
    WriteTransaction tx(db);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(
        db.handle(),
        "INSERT INTO Customers (CID, CName, Gender, Address, TelNo, MName, ValidateNo, MoienNo, "
        "Mojudi, Code, CGID, Cvisible) VALUES (?1, ?2, 1, ?3, ?4, ?5, 0, 1101, ?6, ?7, 1, 1)",
        -1, &s, nullptr);
    for (int i = 2; i < g_rows + 2; ++i) {
        const QByteArray name = QStringLiteral("مشتري شماره %1").arg(i).toUtf8();
        const QByteArray address =
            QStringLiteral("تهران، خيابان %1، پلاك %2").arg(i % 300).arg(i % 97).toUtf8();
        const QByteArray tel = QByteArray("021") + QByteArray::number(10000000 + i);
        const QByteArray code = QByteArray::number(i);
        sqlite3_bind_int(s, 1, i);
        sqlite3_bind_text(s, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 3, address.constData(), int(address.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 4, tel.constData(), int(tel.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 5, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(s, 6, qint64(i) * 12500);
        sqlite3_bind_text(s, 7, code.constData(), int(code.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(s) != SQLITE_DONE)
            return false;
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    return tx.commit();
}

// The statement the table provider runs: every column, ordered by the key.
QByteArray providerStatement(sqlite3 *db)
{
    sqlite3_stmt *info = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA table_info(\"Customers\")", -1, &info, nullptr);
    QByteArrayList columns, key;
    while (sqlite3_step(info) == SQLITE_ROW) {
        const QByteArray name =
            '"' + QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(info, 1))) + '"';
        columns.append(name);
        if (sqlite3_column_int(info, 5) > 0)
            key.append(name);
    }
    sqlite3_finalize(info);
    return "SELECT " + columns.join(',') + " FROM \"Customers\" ORDER BY " + key.join(',');
}

// The baseline: the statement stepped to its end; with `readValues`, every
// column value of every row read, nothing kept.
qint64 bareQuery(const QString &path, bool readValues, QByteArray *sql = nullptr, qint64 *rows = nullptr)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        return -1;
    const QByteArray text = providerStatement(db);
    if (sql)
        *sql = text;
    QElapsedTimer t;
    t.start();
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, text.constData(), -1, &s, nullptr);
    const int n = sqlite3_column_count(s);
    qint64 sum = 0, count = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        ++count;
        if (!readValues)
            continue;
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(s, c)) {
            case SQLITE_INTEGER:
                sum += sqlite3_column_int64(s, c);
                break;
            case SQLITE_FLOAT:
                sum += qint64(sqlite3_column_double(s, c));
                break;
            case SQLITE_TEXT:
                sum += sqlite3_column_bytes(s, c) + (sqlite3_column_text(s, c) ? 1 : 0);
                break;
            default:
                break;
            }
        }
    }
    sqlite3_finalize(s);
    const qint64 ns = t.nsecsElapsed();
    sqlite3_close(db);
    if (rows)
        *rows = count;
    return sum < 0 ? -1 : ns;
}

// The server's frames of a reply, counted and dropped.
class FrameCounter : public SessionHandler::ReplyWriter
{
public:
    void sendFrame(const QByteArrayList &parts) override
    {
        const qint64 size = wire::partsSize(parts);
        ++frames;
        bytes += size;
        largest = std::max(largest, size);
    }
    qint64 frameLimit() const override { return wire::kMaxFrameSize; }
    int frames = 0;
    qint64 bytes = 0;
    qint64 largest = 0;
};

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

QCborMap fetchRequest()
{
    QCborMap request;
    request.insert(QStringLiteral("t"), QStringLiteral("fetch"));
    request.insert(QStringLiteral("prov"), QStringLiteral("CustomersDSP1"));
    request.insert(QStringLiteral("params"), QCborArray());
    return request;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1)
        g_rows = std::max(1, QByteArray(argv[1]).toInt());
    QTemporaryDir home;
    Home::setPath(home.path());
    QString path;
    QString error;
    if (!ensureFirstPeriod(QStringLiteral("bench"), 14050101, 14051229, QStringLiteral("bench"), &path,
                           &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    DataSources().setDbq(DataSources::Main, path);
    if (!fill(path)) {
        std::fprintf(stderr, "cannot fill the table\n");
        return 1;
    }

    WireServer server(kKey, makeServerSession);
    if (!server.listen(0, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    WireClient client;
    if (!client.connectToServer(QStringLiteral("127.0.0.1"), server.serverPort(), kKey, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QVariantList login{QStringLiteral("ADMIN"), QStringLiteral("bench")};
    if (client.call(QStringLiteral("Login"), login).toInt() != 1) {
        std::fprintf(stderr, "login failed\n");
        return 1;
    }

    // The reply's bytes taken on the client as they arrive (server, socket;
    // no decoding), first of all so that the first run is the cold one.
    Best body;
    qint64 bytes = 0;
    int wireFrames = 0;
    const long rssBefore = statusKiB("VmRSS:");
    long rssAfter = 0;
    for (int i = 0; i < kRuns; ++i) {
        bench::ReplyBytes counter;
        QElapsedTimer t;
        t.start();
        client.requestStream(fetchRequest(), counter);
        body.add(t.nsecsElapsed());
        bytes = counter.size;
        wireFrames = counter.frames;
        if (i == 0)
            rssAfter = statusKiB("VmRSS:");
    }
    // Nothing but the streaming has run yet: the peak so far is its peak.
    const long peakStreaming = statusKiB("VmHWM:");

    // The same, read into the dataset's row store on the client.
    Best decoded;
    qsizetype rowCount = 0;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        DecodedPacket packet;
        PacketStreamReader reader(&packet);
        client.requestStream(fetchRequest(), reader);
        decoded.add(t.nsecsElapsed());
        rowCount = packet.rows.rowCount();
    }

    // Where the time goes on the server: the frame written from the
    // statement, against the packet built as values and encoded.
    Best streamed, built, encoded;
    qint64 largestFrame = 0;
    {
        TKorvalis session;
        session.UserID = 1;
        session.ProvidersExported = true;
        for (int i = 0; i < kRuns; ++i) {
            QElapsedTimer t;
            t.start();
            FrameCounter serverFrames;
            fetchReply(session, fetchRequest(), serverFrames);
            largestFrame = serverFrames.largest;
            streamed.add(t.nsecsElapsed());
            // Beyond this the packet as values takes more memory than is fair to ask.
            if (g_rows > kMaxValueRows)
                continue;
            t.restart();
            const Packet packet = fetchProvider(session, QStringLiteral("CustomersDSP1"), {});
            built.add(t.nsecsElapsed());
            t.restart();
            QCborMap map;
            map.insert(QStringLiteral("t"), QStringLiteral("packet"));
            map.insert(QStringLiteral("cols"), packet.columnsCbor());
            map.insert(QStringLiteral("rows"), packet.rows);
            const QByteArray value = wire::encodeFrame(map, std::numeric_limits<qint64>::max());
            encoded.add(t.nsecsElapsed());
        }
    }

    Best read, step;
    QByteArray sql;
    qint64 stepped = 0;
    for (int i = 0; i < kRuns; ++i) {
        read.add(bareQuery(path, true, &sql, &stepped));
        step.add(bareQuery(path, false));
    }

    std::printf("rows fetched: %lld, stepped by the baseline: %lld\n", qlonglong(rowCount),
                qlonglong(stepped));
    std::printf("statement: %s\n", sql.constData());
    std::printf("baseline, the statement stepped and every column value read (nothing kept): %7.1f ms\n",
                ms(read.best));
    std::printf("fetch through the protocol, reply bytes taken on the client: cold %.1f ms, warm %.1f ms\n",
                ms(body.first), ms(body.best));
    std::printf(
        "  ratio to the baseline: cold %.2fx, warm %.2fx; to stepping alone (%.1f ms): %.2fx, %.2fx\n",
        double(body.first) / double(read.best), double(body.best) / double(read.best), ms(step.best),
        double(body.first) / double(step.best), double(body.best) / double(step.best));
    std::printf("the same read into the dataset's row store on the client: warm %.1f ms (%.2fx)\n",
                ms(decoded.best), double(decoded.best) / double(read.best));
    if (g_rows > kMaxValueRows)
        std::printf("  on the server: frames written from the statement %.1f ms (the packet is not built as "
                    "values beyond %d rows)\n",
                    ms(streamed.best), kMaxValueRows);
    else
        std::printf("  on the server: frames written from the statement %.1f ms; packet built as values %.1f "
                    "ms and encoded %.1f ms\n",
                    ms(streamed.best), ms(built.best), ms(encoded.best));
    std::printf("packet on the wire: %.1f MiB in %d frames; the server's largest frame %.2f MiB\n",
                bytes / 1048576.0, wireFrames, largestFrame / 1048576.0);
    std::printf("resident memory: %ld KiB before the first fetch, %ld KiB after it, peak %ld KiB while "
                "streaming (client and server in one process, the client keeping nothing); peak %ld KiB "
                "after the packet was also read whole into the client's row store (and built as values)\n",
                rssBefore, rssAfter, peakStreaming, statusKiB("VmHWM:"));
    client.close();
    server.shutdown();
    // The last session queued its file for compaction: stop that job (and
    // the compactor) before the folder is removed under it.
    PeriodCompactor::instance().shutdown();
    return 0;
}
