// The cost of the books' check (server/posting/rules/bookrules.h) to a sale: the
// cash sale of 10 rows of bench_sales, posted through the server by one
// client, each posting running the check over what it wrote; the time the
// check itself took in those postings (bookCheckNanoseconds) is the share of
// the whole sale it costs, against the same sale without it (goal: under
// 5 %). Beside it, the bare SQLite transaction of the sale's rows with the
// gathering of what it writes and the check, against the same transaction
// without them, in alternating rounds: the check against the database work
// alone, a much smaller whole than a sale through the server.
//
//     bench_bookcheck [sales per round, default 200] [rounds, default 5] [folder, default the temporary
//     folder]

#include "bench/postingclients.h"
#include "bench/rounds.h"
#include "bench/salebook.h"
#include "bench/servedperiod.h"
#include "platform/core/datasources.h"
#include "platform/core/wire/server.h"
#include "server/posting/rules/bookrules.h"
#include "server/session/serverstate.h"
#include "server/session/sessionhandler.h"

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace korvalis;
using namespace bench::sales;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bench::Arguments args = bench::arguments(argc, argv, 200, 10);
    const bench::BenchPeriod period(args.folder, 14050101, 14051229);
    setUpBook(period.db(), 1);
    const QString bareDb = period.filePath(QStringLiteral("bare.db"));
    if (!QFile::copy(period.db(), bareDb) || !DataSources().setDbq(DataSources::Main, period.db()) ||
        !DataSources().setDbq(DataSources::BackUp, period.db()))
        die(QStringLiteral("cannot set up the period files"));
    ServerState::ServerWorkingDate = kDate;
    const QByteArray key(32, '\x5a');
    WireServer server(key, makeServerSession);
    QString error;
    if (!server.listen(0, &error))
        die(error);

    // The share of each round's sales the check took.
    std::vector<double> shares, saleMs, checkUs;
    const auto serverRound = [&] {
        const qint64 checkBefore = bookCheckNanoseconds();
        double ns = 0;
        try {
            ns = double(bench::concurrentPostingNs(server.serverPort(), key, 1, args.size,
                                                   [](WireClient &c, int k) { postSale(c, k); }));
        } catch (const std::exception &e) {
            die(QString::fromUtf8(e.what()));
        }
        const double check = double(bookCheckNanoseconds() - checkBefore);
        shares.push_back(check / (ns - check));
        saleMs.push_back(ns / args.size / 1e6);
        checkUs.push_back(check / args.size / 1e3);
    };
    BareSales checked(bareDb, true);
    BareSales plain(bareDb, false);
    // Warm up both paths (file growth, statement caches).
    serverRound();
    checked.seconds(20, false);
    plain.seconds(20, false);
    shares.clear();
    saleMs.clear();
    checkUs.clear();

    std::printf("The books' check beside a cash sale of %d rows (%d sales a round, %d rounds, files in %s)\n",
                kRows, args.size, args.rounds, qPrintable(period.path()));
    bench::printLoad("before");
    for (int r = 0; r < args.rounds; ++r)
        serverRound();
    constexpr double kGoal = 0.05;
    std::printf("  whole sale through the server, 1 client: %.3f ms; the check in it: %.1f us\n",
                bench::median(saleMs), bench::median(checkUs));
    std::printf("  the check / the same sale without it: median %.2f %%, max %.2f %%   goal < %.0f %% %s\n",
                100 * bench::median(shares), 100 * *std::max_element(shares.begin(), shares.end()),
                100 * kGoal, bench::median(shares) < kGoal ? "met" : "MISSED");
    std::printf("  %-40s %13s %13s\n", "per sale (median of rounds)", "checked", "plain");
    const bench::Comparison bare = bench::alternateTimed(
        args.rounds, [&] { return checked.seconds(args.size, false); },
        [&] { return plain.seconds(args.size, false); });
    bench::printComparison("bare transaction, checked / plain", bare, args.size);
    bench::printLoad("after");
    server.shutdown();
    return 0;
}
