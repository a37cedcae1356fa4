// Prints the time to fetch 100 000 rows of a table provider through the
// protocol (request, the server's packet, the socket, the client's decoding
// into the raw packet map) against the bare SQLite query reading the same
// rows, as a ratio, and the memory used.
#include "common/core/home.h"
#include "platform/core/datasources.h"
#include "platform/core/handshake.h"
#include "platform/core/wire/client.h"
#include "platform/core/wire/server.h"
#include "server/db/perioddb.h"
#include "server/db/template.h"
#include "server/providers/providerservice.h"
#include "server/session/serverstate.h"
#include "server/session/sessionhandler.h"
#include "server/session/tkorvalis.h"

#include <QCborArray>
#include <QCborMap>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

using namespace korvalis;

namespace {

const QByteArray kKey(32, '\x44');
constexpr int kRows = 100000;
constexpr int kRuns = 3;

// A value of /proc/self/status in KiB ("VmRSS", "VmHWM").
long statusKiB(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field)) + 1).trimmed().split(' ').value(0).toLong();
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
    for (int i = 2; i < kRows + 2; ++i) {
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

// The bare query: every column of every row read from SQLite.
qint64 bareQuery(const QString &path, qint64 *checksum)
{
    PeriodDb db;
    db.open(path);
    QElapsedTimer t;
    t.start();
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db.handle(), "SELECT * FROM Customers ORDER BY CID", -1, &s, nullptr);
    qint64 sum = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(s); ++c) {
            switch (sqlite3_column_type(s, c)) {
            case SQLITE_INTEGER:
                sum += sqlite3_column_int64(s, c);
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
    *checksum = sum;
    return t.nsecsElapsed();
}

// The same query through Qt's SQLite driver, every value read as a QVariant.
qint64 qtQuery(const QString &path)
{
    PeriodDb db;
    db.open(path);
    QElapsedTimer t;
    t.start();
    QSqlQuery q(db.database());
    q.setForwardOnly(true);
    q.exec(QStringLiteral("SELECT * FROM Customers ORDER BY CID"));
    qint64 n = 0;
    while (q.next()) {
        for (int c = 0; c < 12; ++c)
            n += q.value(c).isValid() ? 1 : 0;
    }
    return n > 0 ? t.nsecsElapsed() : 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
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

    qint64 bare = std::numeric_limits<qint64>::max();
    qint64 checksum = 0;
    for (int i = 0; i < kRuns; ++i)
        bare = std::min(bare, bareQuery(path, &checksum));

    qint64 viaQt = std::numeric_limits<qint64>::max();
    for (int i = 0; i < kRuns; ++i)
        viaQt = std::min(viaQt, qtQuery(path));

    const long rssBefore = statusKiB("VmRSS:");
    qint64 wire = std::numeric_limits<qint64>::max();
    qsizetype rowCount = 0;
    qsizetype bytes = 0;
    long rssWithPacket = 0;
    for (int i = 0; i < kRuns; ++i) {
        QCborMap request;
        request.insert(QStringLiteral("t"), QStringLiteral("fetch"));
        request.insert(QStringLiteral("prov"), QStringLiteral("CustomersDSP1"));
        request.insert(QStringLiteral("params"), QCborArray());
        QElapsedTimer t;
        t.start();
        const QCborMap packet = client.request(request);
        wire = std::min(wire, t.nsecsElapsed());
        rowCount = packet.value(QStringLiteral("rows")).toArray().size();
        rssWithPacket = statusKiB("VmRSS:");
        if (i == 0)
            bytes = QCborValue(packet).toCbor().size();
    }

    // Where the time goes: the server's packet, its encoding, the decoding.
    qint64 build = 0;
    qint64 encode = 0;
    qint64 decode = 0;
    {
        TKorvalis session;
        session.UserID = 1;
        session.ProvidersExported = true;
        QElapsedTimer t;
        t.start();
        const Packet packet = fetchProvider(session, QStringLiteral("CustomersDSP1"), {});
        build = t.nsecsElapsed();
        QCborMap map;
        map.insert(QStringLiteral("t"), QStringLiteral("packet"));
        map.insert(QStringLiteral("cols"), packet.columnsCbor());
        map.insert(QStringLiteral("rows"), packet.rows);
        t.restart();
        const QByteArray body = QCborValue(map).toCbor();
        encode = t.nsecsElapsed();
        t.restart();
        const QCborValue back = QCborValue::fromCbor(body);
        decode = t.nsecsElapsed();
        if (back.toMap().value(QStringLiteral("rows")).toArray().size() != packet.rows.size())
            std::fprintf(stderr, "decoding lost rows\n");
    }

    std::printf("rows fetched: %lld (expected %d), checksum %lld\n", qlonglong(rowCount), kRows + 1,
                qlonglong(checksum));
    std::printf("bare SQLite query:            %8.1f ms\n", bare / 1e6);
    std::printf("the same through QSqlQuery:   %8.1f ms\n", viaQt / 1e6);
    std::printf("fetch through the protocol:   %8.1f ms (packet decoded into a CBOR map)\n", wire / 1e6);
    std::printf("ratio:                        %8.2fx (to QSqlQuery %.2fx)\n", double(wire) / double(bare),
                double(wire) / double(viaQt));
    std::printf("  of which: packet built %.1f ms, encoded %.1f ms, decoded %.1f ms\n", build / 1e6,
                encode / 1e6, decode / 1e6);
    std::printf("packet on the wire:           %8.1f MiB\n", bytes / 1048576.0);
    std::printf("resident memory: %ld KiB before, %ld KiB holding one packet, peak %ld KiB "
                "(client and server in one process)\n",
                rssBefore, rssWithPacket, statusKiB("VmHWM:"));
    client.close();
    server.shutdown();
    return 0;
}
