// Prints the time to post a cash sales invoice of 10 rows through the server
// (the protocol, the operator's temporary rows, then the locked posting of
// header, invoice rows, stock and voucher), with one client and with 8
// clients at once, against two bare sides on one SQLite connection in the
// same run and on the same disk, with the server's durability settings (WAL,
// BEGIN IMMEDIATE, synchronous=FULL for the sale):
//   - one transaction writing the sale's rows: the SelFactor header, 10 SelDet
//     rows, 10 StoDet rows, 10 StorageMojudi updates, the Account header and
//     the voucher's AccDetail rows;
//   - the same after ten one-row commits of the temporary rows into SelTrash
//     (at synchronous=NORMAL, as the server commits them), the sale's
//     transaction deleting them.
// A sale is sent as the sales window sends it: ClearSeltrashFactor and the 10
// NewSelDetTrash calls in one batch (one round trip; each call is still its
// own transaction on the server), then NewSelFactor; one line shows the rows
// sent one call at a time. The three sides run in rotating order, round by
// round; each ratio is printed as its median and minimum over the rounds,
// with its goal and the machine's load.
//
//     bench_sales [sales per run, default 200] [rounds, default 5] [folder, default the temporary folder]

#include "bench/postingclients.h"
#include "bench/rounds.h"
#include "bench/salebook.h"
#include "common/core/home.h"
#include "common/core/jalali.h"
#include "common/core/password.h"
#include "platform/core/datasources.h"
#include "platform/core/handshake.h"
#include "platform/core/wire/client.h"
#include "platform/core/wire/server.h"
#include "server/db/perioddb.h"
#include "server/db/schema/template.h"
#include "server/session/periodcompactor.h"
#include "server/session/serverstate.h"
#include "server/session/sessionhandler.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <latch>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace korvalis;

namespace {

const QByteArray kKey(32, '\x5a');
constexpr int kClients = 8;
using namespace bench::sales;

bool g_pipelined = true;

void postSale(WireClient &c, int k)
{
    bench::sales::postSale(c, k, g_pipelined);
}

// Seconds for `total` sales through the server with `clients` clients
// posting at once.
double serverSeconds(quint16 port, int clients, int total)
{
    try {
        return double(bench::concurrentPostingNs(port, kKey, clients, total, postSale)) / 1e9;
    } catch (const std::exception &e) {
        die(QString::fromUtf8(e.what()));
    }
}

// The sale latencies (seconds, sorted) of 4 clients posting `total` sales
// while operator 9 sends, without pause, batches of temporary-row calls that
// fail on their arguments (a text where the item number belongs), each batch
// opened by one valid call. With `sales` the stream is NewSelDetTrash, whose
// valid call keeps the operator's place in the write queue; otherwise
// NewBuyDetTrash, which keeps none: the control.
std::vector<double> latenciesBesideFailures(quint16 port, int total, bool sales)
{
    constexpr int kSellers = 4;
    constexpr int kBatch = 2000;
    const QString op = sales ? QStringLiteral("NewSelDetTrash") : QStringLiteral("NewBuyDetTrash");
    std::atomic<bool> done{false};
    std::atomic<long> failing{0};
    std::thread stream([&] {
        try {
            std::unique_ptr<WireClient> c = bench::loggedInClient(port, kKey, 9);
            const QVariantList valid{
                -1, itemOf(0), 1, 0, 1.0, QStringLiteral("100"), QStringLiteral("0"), QString()};
            QVariantList bad = valid;
            bad[1] = QStringLiteral("abc");
            while (!done) {
                QList<WireClient::Call> calls{{op, valid, {}}};
                for (int i = 0; i < kBatch; ++i)
                    calls.append({op, bad, {}});
                try {
                    c->callBatch(calls);
                } catch (const ServerError &) {
                    failing += kBatch; // the refusals expected
                }
            }
        } catch (const std::exception &e) {
            die(QString::fromUtf8(e.what()));
        }
    });
    std::vector<double> latencies;
    std::mutex lock;
    try {
        bench::concurrentPostingNs(port, kKey, kSellers, total, [&](WireClient &c, int k) {
            QElapsedTimer t;
            t.start();
            postSale(c, k);
            const double s = double(t.nsecsElapsed()) / 1e9;
            const std::lock_guard guard(lock);
            latencies.push_back(s);
        });
    } catch (const std::exception &e) {
        die(QString::fromUtf8(e.what()));
    }
    done = true;
    stream.join();
    std::sort(latencies.begin(), latencies.end());
    return latencies;
}

// Seconds for `total` sales as bare SQLite transactions (BareSales).
double bareSeconds(const QString &path, int total, bool scratch)
{
    return BareSales(path, false).seconds(total, scratch);
}

// The rows one sale left in each table of a file, to show both sides write
// the same: "SelFactor 1, SelDet 10, ...".
QString rowsPerSale(const QString &path)
{
    PeriodDb db;
    QString error;
    if (!db.open(path, &error))
        die(error);
    QSqlQuery q(db.database());
    if (!q.exec(QStringLiteral("SELECT MAX(\"FactNum\"), MAX(\"SanadNum\") FROM \"SelFactor\"")) || !q.next())
        die(q.lastError().text());
    const int fact = q.value(0).toInt();
    const int sanad = q.value(1).toInt();
    q.finish();
    QStringList out;
    const std::pair<const char *, QString> counts[] = {
        {"SelFactor", QStringLiteral("SELECT COUNT(*) FROM \"SelFactor\" WHERE \"FactNum\" = %1").arg(fact)},
        {"SelDet", QStringLiteral("SELECT COUNT(*) FROM \"SelDet\" WHERE \"FactNum\" = %1").arg(fact)},
        {"StoDet", QStringLiteral("SELECT COUNT(*) FROM \"StoDet\" WHERE \"SanadNum\" = %1").arg(sanad)},
        {"Account", QStringLiteral("SELECT COUNT(*) FROM \"Account\" WHERE \"SanadNum\" = %1").arg(sanad)},
        {"AccDetail",
         QStringLiteral("SELECT COUNT(*) FROM \"AccDetail\" WHERE \"SanadNum\" = %1").arg(sanad)},
        {"SelTrash", QStringLiteral("SELECT COUNT(*) FROM \"SelTrash\"")},
    };
    for (const auto &[table, sql] : counts) {
        if (!q.exec(sql) || !q.next())
            die(q.lastError().text());
        out << QStringLiteral("%1 %2").arg(QLatin1StringView(table)).arg(q.value(0).toInt());
        q.finish();
    }
    return out.join(QStringLiteral(", "));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int total = argc > 1 ? qMax(QString::fromLocal8Bit(argv[1]).toInt(), kClients) : 200;
    const int rounds = argc > 2 ? qMax(QString::fromLocal8Bit(argv[2]).toInt(), 5) : 5;
    QTemporaryDir dir(argc > 3 ? QString::fromLocal8Bit(argv[3]) + QStringLiteral("/bench_sales-XXXXXX")
                               : QDir::tempPath() + QStringLiteral("/bench_sales-XXXXXX"));
    if (!dir.isValid())
        die(QStringLiteral("no temporary folder"));
    // The compaction queued when the last session lets the period go would
    // otherwise run on the folder being removed and log into it anew.
    const auto stopCompaction = qScopeGuard([] { PeriodCompactor::instance().shutdown(); });
    QString error;
    if (!Home::setPath(dir.path(), &error))
        die(error);

    // One period with the operators and 10 goods in stock for the server, an
    // identical copy for the bare runs.
    QString serverDb;
    if (!ensureFirstPeriod(QStringLiteral("bench"), 14050101, 14051229, QStringLiteral("pw"), &serverDb,
                           &error))
        die(error);
    setUpBook(serverDb, kClients);
    const QString bareDb = dir.filePath(QStringLiteral("bare.db"));
    if (!QFile::copy(serverDb, bareDb) || !DataSources().setDbq(DataSources::Main, serverDb) ||
        !DataSources().setDbq(DataSources::BackUp, serverDb))
        die(QStringLiteral("cannot set up the period files"));
    ServerState::ServerWorkingDate = kDate;

    WireServer server(kKey, makeServerSession);
    if (!server.listen(0, &error))
        die(error);
    const quint16 port = server.serverPort();

    // Warm up both paths (file growth, statement caches) and show that a sale
    // leaves the same rows on both sides.
    serverSeconds(port, 1, 20);
    bareSeconds(bareDb, 20, true);
    std::printf("Posting a cash sales invoice of %d rows (%d sales per run, %d rounds, files in %s)\n", kRows,
                total, rounds, qPrintable(dir.path()));
    std::printf("  rows of one sale, server: %s\n", qPrintable(rowsPerSale(serverDb)));
    std::printf("  rows of one sale, bare:   %s\n", qPrintable(rowsPerSale(bareDb)));
    bench::printLoad("before");
    std::printf("  %-40s %13s %13s\n", "per sale (median of rounds)", "server", "bare SQLite");
    const auto bare = [&] { return bareSeconds(bareDb, total, false); };
    const auto bareScratch = [&] { return bareSeconds(bareDb, total, true); };
    // Server, bare, bare with the temporary rows' commits: rotating rounds.
    const auto measure = [&](int clients) {
        const std::vector<std::vector<double>> s = bench::rotateTimed(
            rounds, {[&] { return serverSeconds(port, clients, total); }, bare, bareScratch});
        return std::pair{bench::Comparison{s[0], s[1]}, bench::Comparison{s[0], s[2]}};
    };
    constexpr double kGoal = 2.0;
    const auto [one, oneScratch] = measure(1);
    bench::printComparison("1 client / one bare transaction", one, total, kGoal);
    bench::printComparison("1 client / bare with 10 temporary commits", oneScratch, total);
    const auto [eight, eightScratch] = measure(kClients);
    bench::printComparison("8 clients / one bare transaction", eight, total, kGoal);
    bench::printComparison("8 clients / bare with 10 temporary commits", eightScratch, total);
    g_pipelined = false;
    const bench::Comparison single = measure(1).first;
    bench::printComparison("1 client, one call at a time / bare", single, total);
    std::printf("  sales per second (median): server 1 client %.0f, 8 clients %.0f; bare %.0f, with the "
                "temporary commits %.0f\n",
                total / bench::median(one.a), total / bench::median(eight.a), total / bench::median(one.b),
                total / bench::median(oneScratch.b));
    g_pipelined = true;
    // A stream of failing temporary-row calls beside 4 sellers: the worst
    // sale with a NewSelDetTrash stream against the worst with a
    // NewBuyDetTrash stream, alternating rounds.
    std::vector<double> worstSel, worstBuy, p99Sel, p99Buy;
    for (int r = 0; r < rounds; ++r) {
        for (const bool sales : r % 2 ? std::array{false, true} : std::array{true, false}) {
            const std::vector<double> l = latenciesBesideFailures(port, total, sales);
            (sales ? worstSel : worstBuy).push_back(l.back());
            (sales ? p99Sel : p99Buy).push_back(l[std::size_t(double(l.size() - 1) * 0.99)]);
        }
    }
    std::printf("  4 clients' sales beside a stream of failing temporary-row calls (median of rounds):\n"
                "    NewSelDetTrash stream: p99 %.1f ms, worst %.1f ms; NewBuyDetTrash stream: p99 %.1f ms, "
                "worst %.1f ms; worst / control %.2fx\n",
                bench::median(p99Sel) * 1e3, bench::median(worstSel) * 1e3, bench::median(p99Buy) * 1e3,
                bench::median(worstBuy) * 1e3, bench::median(worstSel) / bench::median(worstBuy));
    bench::printLoad("after");
    server.shutdown();
    return 0;
}
