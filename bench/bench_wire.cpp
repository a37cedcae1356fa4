// Prints the speed of the client/server protocol over loopback: round trips
// per second of a trivial call, and the cost of a reply of 10 000 rows
// (encoding, decoding and the whole request over the socket).
#include "platform/core/wire/client.h"
#include "platform/core/wire/frame.h"
#include "platform/core/wire/server.h"
#include "platform/core/wire/value.h"

#include <QCborArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <cstdio>

using namespace korvalis;

namespace {

// The server and the client are built with this same 32-byte key; the client's connection depends
// on it.
const QByteArray kKey(32, '\x11');
constexpr int kRows = 10000;

// A packet shaped like a provider's answer: typed columns and rows.
QCborMap makePacket()
{
    QCborArray cols;
    const char *names[] = {"ItemID",    "ItemName", "Model",   "ItemNum",
                           "UnitPrice", "SDate",    "Visible", "LastEdit"};
    const char *types[] = {"i32", "str", "str", "f64", "str", "i32", "bool", "dt"};
    for (int c = 0; c < 8; ++c) {
        QCborMap col;
        col.insert(QStringLiteral("n"), QString::fromLatin1(names[c]));
        col.insert(QStringLiteral("ty"), QString::fromLatin1(types[c]));
        cols.append(col);
    }
    const QDateTime when(QDate(2024, 3, 20), QTime(10, 30));
    QCborArray rows;
    for (int r = 0; r < kRows; ++r) {
        QCborArray row;
        row.append(r + 1);
        row.append(QString::fromUtf8("كالاي شماره %1 انبار مركزي").arg(r));
        row.append(QStringLiteral("M-%1").arg(r % 97));
        row.append(wire::toCbor(QVariant(r * 0.5)));
        // The price goes out as text, matching its "str" column type, so large products keep every
        // digit.
        row.append(QString::number(qint64(r) * 125000));
        // SDate cycles through 28 values, so rows past 27 repeat dates.
        row.append(14030101 + r % 28);
        row.append(r % 3 != 0);
        row.append(wire::toCbor(QVariant(when.addSecs(r))));
        rows.append(row);
    }
    QCborMap packet;
    packet.insert(QStringLiteral("t"), QStringLiteral("packet"));
    packet.insert(QStringLiteral("cols"), cols);
    packet.insert(QStringLiteral("rows"), rows);
    return packet;
}

// Answers a "fetch" request with the whole prepared packet, and any other request with a "ret"
// reply whose "rv" echoes the first argument; the check on the trivial call relies on that echo.
class BenchHandler : public SessionHandler
{
public:
    explicit BenchHandler(const QCborMap *packet) : m_packet(packet) {}
    QCborMap handle(const QCborMap &request) override
    {
        if (request.value(QStringLiteral("t")).toString() == QLatin1String("fetch"))
            return *m_packet;
        QCborMap reply;
        reply.insert(QStringLiteral("t"), QStringLiteral("ret"));
        reply.insert(QStringLiteral("rv"), request.value(QStringLiteral("args")).toArray().at(0));
        return reply;
    }

private:
    // Points at the packet built in main, which is declared before the server and so outlives
    // every handler.
    const QCborMap *m_packet;
};

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QCborMap packet = makePacket();

    // Each session gets its own handler, but all of them share the one packet.
    WireServer server(kKey,
                      [&packet](const SessionInfo &) { return std::make_unique<BenchHandler>(&packet); });
    QString error;
    if (!server.listen(0, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    WireClient client;
    if (!client.connectToServer(QStringLiteral("127.0.0.1"), server.serverPort(), kKey, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }

    // Trivial call: one int in, one int back, for about two seconds.
    for (int i = 0; i < 1000; ++i) {
        QVariantList args{i};
        client.call(QStringLiteral("GetDate"), args);
    }
    QElapsedTimer timer;
    timer.start();
    qint64 calls = 0;
    // The clock is read only after each batch of 500 calls, so a run can pass two seconds by up to
    // one batch; the rate divides by the measured time, not by 2 s.
    while (timer.elapsed() < 2000) {
        for (int i = 0; i < 500; ++i, ++calls) {
            QVariantList args{int(calls)};
            if (client.call(QStringLiteral("GetDate"), args).toInt() != int(calls)) {
                std::fprintf(stderr, "wrong answer\n");
                return 1;
            }
        }
    }
    // Example: 40 000 calls in 2.00 s print 20 000 per second and 50.0 us each.
    const double seconds = msSince(timer) / 1000.0;
    std::printf("trivial call over loopback: %lld round trips in %.2f s = %.0f per second (%.1f us each)\n",
                calls, seconds, double(calls) / seconds, seconds * 1e6 / double(calls));

    // A 10 000-row frame.
    constexpr int repeats = 20;
    QByteArray frame;
    timer.start();
    // Only the last encoded frame is kept; it feeds the decode loop and the size in MiB.
    for (int i = 0; i < repeats; ++i)
        frame = wire::encodeFrame(packet);
    const double encodeMs = msSince(timer) / repeats;

    timer.start();
    qsizetype decodedRows = 0;
    for (int i = 0; i < repeats; ++i) {
        // A new reader each repeat, so the decode time includes the reader's setup as well as
        // decoding the whole frame.
        wire::FrameReader reader;
        reader.feed(frame);
        QCborMap decoded;
        reader.next(&decoded);
        decodedRows = decoded.value(QStringLiteral("rows")).toArray().size();
    }
    const double decodeMs = msSince(timer) / repeats;

    QCborMap fetch;
    fetch.insert(QStringLiteral("t"), QStringLiteral("fetch"));
    // This first fetch stays outside the timer, so one-time costs don't count against the timed
    // repeats.
    client.request(fetch); // warm-up
    timer.start();
    qsizetype fetchedRows = 0;
    for (int i = 0; i < repeats; ++i)
        fetchedRows = client.request(fetch).value(QStringLiteral("rows")).toArray().size();
    const double fetchMs = msSince(timer) / repeats;

    std::printf("%d-row frame: %.2f MiB; encode %.1f ms, decode %.1f ms (%lld rows)\n", kRows,
                double(frame.size()) / (1024.0 * 1024.0), encodeMs, decodeMs, qlonglong(decodedRows));
    std::printf("%d-row reply over loopback (request, encode, send, receive, decode): %.1f ms (%lld rows)\n",
                kRows, fetchMs, qlonglong(fetchedRows));

    client.close();
    server.shutdown();
    return 0;
}
