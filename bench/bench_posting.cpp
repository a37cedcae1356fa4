// The whole posting path timed from outside: the server program (ostravel)
// running on a home of its own whose period holds a book of 1,000,000
// voucher rows (book.h) besides the goods and operators of the sales
// benchmarks, and clients over the wire sending
//   - a cash sale of 10 rows as the sales window sends it: 12 calls,
//     ClearSeltrashFactor and ten NewSelDetTrash in one batch, then
//     NewSelFactor (salebook.h);
//   - a voucher of 4 rows as a voucher window sends it: InitNewSanad and four
//     AccDetailCatchAddRecord in one batch, then SaveCatchSanad
//     (voucherbook.h);
// with 1 client and with 8 at once, against one bare SQLite transaction
// writing the same rows on a copy of the same book, in the same run, on the
// same disk, with the server's durability (WAL, BEGIN IMMEDIATE,
// synchronous=FULL). Server and bare rounds alternate (which goes first
// alternates too); each ratio is printed as its median and minimum over the
// rounds with its goal, and the machine's load. Beside the times, in the same
// rounds:
//   - the processor time the server program spent per sale and per voucher
//     (its processor clock) against the processor time of the bare transaction (its
//     thread's), the measure a busy machine disturbs least; and the server's
//     processor time per posting with 8 clients against that with 1;
//   - the round trip of the sale's confirm (NewSelFactor, its rows already
//     sent) against the bare transaction's time; with 8 clients, against the
//     time of a bare transaction while 8 bare connections write at once;
// then GetMandeh through the server on a typical account of the book and on
// its quietest against the bare statement on the copy.
//
//     bench_posting [postings per run, default 200] [rounds, default 7] [folder, default the temporary
//     folder] [voucher rows of the book, default 1000000]
//
// The server program is the one built beside the benchmark, or the program
// named by BENCH_OSTRAVEL (a script that runs it under a profiler, say),
// which is given ostravel's arguments. BENCH_PROFILE_CONTROL names a file
// (the control FIFO of `perf record --control fifo:FILE -D -1`) into which
// "enable" is written as a timed run's clock starts and "disable" as it
// stops, so a profile holds the postings and not the logins. BENCH_ONLY, when
// set, times only the postings whose name holds it ("sale", "voucher") or the
// balances ("balance"), and
// BENCH_CLIENTS only the runs with that many clients (1 or 8).

#include "bench/book.h"
#include "bench/postingclients.h"
#include "bench/rounds.h"
#include "bench/salebook.h"
#include "bench/servedperiod.h"
#include "bench/voucherbook.h"
#include "platform/core/datasources.h"
#include "platform/core/serverkey.h"
#include "platform/core/wire/client.h"
#include "server/db/statementcache.h"
#include "tests/support/ostravelprocess.h"

#include <QCoreApplication>
#include <QFile>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <latch>
#include <memory>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace korvalis;

namespace {

constexpr int kClients = 8;

// Seconds for `total` postings by `clients` clients at once (postingclients.h),
// the postings numbered from `first`.
// With `clock`, called as the clock starts (true) and stops (false).
double serverSeconds(quint16 port, const QByteArray &key, int clients, int first, int total,
                     const std::function<void(WireClient &, int)> &post,
                     const std::function<void(bool)> &clock = {})
{
    try {
        return double(bench::concurrentPostingNs(
                   port, key, clients, total, [&](WireClient &c, int k) { post(c, first + k); }, clock)) /
               1e9;
    } catch (const std::exception &e) {
        bench::die(QString::fromUtf8(e.what()));
    }
}

// Writes `command` into the profiler's control file when one is named.
void tellProfiler(const char *command)
{
    const QString control = qEnvironmentVariable("BENCH_PROFILE_CONTROL");
    if (control.isEmpty())
        return;
    QFile f(control);
    if (!f.open(QIODevice::WriteOnly))
        bench::die(QStringLiteral("cannot write %1").arg(control));
    f.write(QByteArray(command) + '\n');
}

// Processor seconds (user and system) the process `pid` has used, all its
// threads together, those that have ended included: its processor clock,
// counted in nanoseconds (/proc counts ticks of 10 ms, a tenth of a
// voucher's time per 200 postings). 0 when the clock cannot be read.
double processorSeconds(qint64 pid)
{
    clockid_t clock{};
    timespec t{};
    if (clock_getcpuclockid(pid_t(pid), &clock) != 0 || clock_gettime(clock, &t) != 0)
        return 0;
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Processor seconds the calling thread has used.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The sum of the confirm's round trips of the sales posted since it was
// last read, in nanoseconds (every client adds its own).
std::atomic<qint64> g_confirmNs{0};

// One kind of posting: the server side (clients over the wire) against the
// bare side, with 1 client and with 8.
struct Measure
{
    const char *name;
    std::function<void(WireClient &, int)> post;
    std::function<double(int)> bare; // seconds for n bare postings
    double goalOne;
    double goalEight;
    bool confirms; // a posting whose last call is timed into g_confirmNs
};

// The seconds each of `total` bare sales took, summed, with `clients`
// connections (each on a thread of its own) writing at once: the bare
// transaction's time when as many write together as confirm together.
// *cpuSeconds: the processor time of those threads, summed.
double bareSalesAtOnce(const QString &path, int clients, int total, double *cpuSeconds)
{
    std::vector<double> seconds(size_t(clients), 0.0);
    std::vector<double> cpu(size_t(clients), 0.0);
    std::latch ready(clients + 1);
    std::latch go(1);
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&, i] {
            // A connection belongs to the thread that opened it.
            bench::sales::BareSales side(path, false);
            ready.count_down();
            go.wait();
            const double before = threadSeconds();
            seconds[size_t(i)] = side.seconds(total / clients, false);
            cpu[size_t(i)] = threadSeconds() - before;
        });
    }
    ready.arrive_and_wait();
    go.count_down();
    for (std::thread &t : threads)
        t.join();
    double sum = 0;
    for (double s : seconds)
        sum += s;
    *cpuSeconds = 0;
    for (double c : cpu)
        *cpuSeconds += c;
    return sum;
}

// The book's accounts by their rows: {moien, tafzili, rows} of the typical
// (the median) and of the quietest detail account of the generated chart.
struct BookAccount
{
    int moien = 0;
    int tafzili = 0;
    int rows = 0;
};

std::pair<BookAccount, BookAccount> typicalAndQuietest(PeriodDb &db)
{
    std::vector<BookAccount> accounts;
    CachedStatement q(db, R"(SELECT "MoienNo", "TafziliNo", COUNT(*) FROM "AccDetail" )"
                          R"(WHERE "MoienNo" BETWEEN 9101 AND 9799 GROUP BY 1, 2 ORDER BY 3, 1, 2)");
    while (q.next())
        accounts.push_back({int(q.int64(0)), int(q.int64(1)), int(q.int64(2))});
    if (accounts.empty())
        bench::die(QStringLiteral("the book has no accounts"));
    return {accounts[accounts.size() / 2], accounts.front()};
}

qint64 bareBalance(PeriodDb &db, const BookAccount &a)
{
    CachedStatement q(db, R"(SELECT COALESCE(SUM("Cost"), 0) FROM "AccDetail" )"
                          R"(WHERE "MoienNo" = ?1 AND "TafziliNo" = ?2)");
    q.bind(1, a.moien);
    q.bind(2, a.tafzili);
    return q.next() ? q.int64(0) : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bench::Arguments args = bench::arguments(argc, argv, 200, kClients);
    const int rounds = argc > 2 ? args.rounds : 7;
    const int bookRows = argc > 4 ? qMax(QString::fromLocal8Bit(argv[4]).toInt(), 4) : 1000000;
    const bench::BenchPeriod period(args.folder, 14050101, 14051229);

    // The book, the goods and the operators; then a copy for the bare side.
    const double made = bench::seconds([&] { bench::generate(period.db(), bookRows, QString()); });
    bench::sales::setUpBook(period.db(), kClients);
    const QString bareDb = period.filePath(QStringLiteral("bare.db"));
    if (!QFile::copy(period.db(), bareDb) || !DataSources().setDbq(DataSources::Main, period.db()) ||
        !DataSources().setDbq(DataSources::BackUp, period.db()))
        bench::die(QStringLiteral("cannot set up the period files"));

    testing::OstravelProcess server;
    QString error;
    const QString program = qEnvironmentVariableIsEmpty("BENCH_OSTRAVEL")
                                ? QStringLiteral(OSTRAVEL_PATH)
                                : qEnvironmentVariable("BENCH_OSTRAVEL");
    if (!server.start(program, period.path(), &error))
        bench::die(QStringLiteral("the server program did not start: ") + error);
    const QByteArray key = loadServerKey(serverKeyPath(), &error);
    if (key.isEmpty())
        bench::die(error);
    const qint64 pid = server.process().processId();

    bench::sales::BareSales bareSales(bareDb, false);
    bench::vouchers::BareVouchers bareVouchers(bareDb);
    const Measure measures[] = {
        {"cash sale of 10 rows, 12 calls",
         [](WireClient &c, int k) {
             double confirm = 0;
             bench::sales::postSale(c, k, true, &confirm);
             g_confirmNs += qint64(confirm * 1e9);
         },
         [&](int n) { return bareSales.seconds(n, false); }, 3.0, 4.5, true},
        {"voucher of 4 rows", [](WireClient &c, int k) { bench::vouchers::postVoucher(c, k); },
         [&](int n) { return bareVouchers.seconds(n); }, 2.0, 1.5, false},
    };
    constexpr double kCpuGoal = 2.0;      // server / bare processor time per posting
    constexpr double kEightGoal = 1.25;   // a sale's processor time, 8 clients / 1
    constexpr double kConfirmGoal = 1.5;  // the confirm's round trip / the bare transaction
    constexpr double kBalanceGoal = 1.25; // GetMandeh / the bare statement

    std::printf("The whole posting path through the server program against one bare transaction\n"
                "(%d postings a run, %d rounds, a book of %d voucher rows made in %.1f s, files in %s)\n",
                args.size, rounds, bookRows, made, qPrintable(period.path()));
    bench::printLoad("before");
    int next = 0; // the number of the next posting, never used twice
    const QString only = qEnvironmentVariable("BENCH_ONLY");
    const QString onlyClients = qEnvironmentVariable("BENCH_CLIENTS");
    for (const Measure &m : measures) {
        if (!only.isEmpty() && !QString::fromUtf8(m.name).contains(only))
            continue;
        std::printf("  %s\n", m.name);
        std::printf("  %-40s %13s %13s\n", "per posting (median of rounds)", "server", "bare SQLite");
        std::vector<double> cpuPerClients[2]; // the server's, 1 client and 8
        std::vector<double> bareCpuOne;       // the bare transaction's, one at a time
        std::vector<double> bareCpuEight;     // the bare transactions', 8 at once
        for (const int clients : {1, kClients}) {
            if (!onlyClients.isEmpty() && onlyClients.toInt() != clients)
                continue;
            // Warm up both sides (file growth, statement caches).
            serverSeconds(server.port(), key, clients, next, 4 * clients, m.post);
            next += 4 * clients;
            m.bare(4 * clients);
            bench::Comparison cpu;     // processor seconds, server and bare, whole rounds
            bench::Comparison confirm; // the confirm's round trips, and the bare transactions
            const auto serverSide = [&] {
                // Counted while the clock runs: a login's password check
                // is not the posting's.
                double before = 0;
                g_confirmNs = 0;
                const double s =
                    serverSeconds(server.port(), key, clients, next, args.size, m.post, [&](bool starts) {
                        if (starts) {
                            tellProfiler("enable");
                            before = processorSeconds(pid);
                        } else {
                            cpu.a.push_back(processorSeconds(pid) - before);
                            tellProfiler("disable");
                        }
                    });
                confirm.a.push_back(double(g_confirmNs.load()) / 1e9);
                next += args.size;
                return s;
            };
            const auto bareSide = [&] {
                const double before = threadSeconds();
                const double s = m.bare(args.size);
                cpu.b.push_back(threadSeconds() - before);
                // The confirms of 8 clients wait for each other as 8 bare
                // connections writing at once do.
                double atOnceCpu = 0;
                confirm.b.push_back(
                    m.confirms && clients > 1 ? bareSalesAtOnce(bareDb, clients, args.size, &atOnceCpu) : s);
                if (m.confirms && clients > 1)
                    bareCpuEight.push_back(atOnceCpu);
                else if (clients == 1)
                    bareCpuOne.push_back(cpu.b.back());
                return s;
            };
            const bench::Comparison c = bench::alternateTimed(rounds, serverSide, bareSide);
            const QByteArray label = QStringLiteral("%1 %2 / one bare transaction")
                                         .arg(clients)
                                         .arg(clients == 1 ? u"client" : u"clients")
                                         .toUtf8();
            bench::printComparison(label.constData(), c, args.size, clients == 1 ? m.goalOne : m.goalEight);
            const QByteArray cpuLabel = QStringLiteral("  processor time, %1 %2 / bare")
                                            .arg(clients)
                                            .arg(clients == 1 ? u"client" : u"clients")
                                            .toUtf8();
            bench::printComparison(cpuLabel.constData(), cpu, args.size, kCpuGoal);
            if (m.confirms)
                bench::printComparison(clients == 1 ? "  confirm's round trip, 1 client / bare"
                                                    : "  confirm's round trip, 8 clients / 8 bare",
                                       confirm, args.size, kConfirmGoal);
            cpuPerClients[clients == 1 ? 0 : 1] = cpu.a;
        }
        if (!cpuPerClients[0].empty() && !cpuPerClients[1].empty()) {
            const double one = bench::median(cpuPerClients[0]) / args.size;
            const double eight = bench::median(cpuPerClients[1]) / args.size;
            const double ratio = eight / one;
            std::printf("  %-40s %10.3f ms %10.3f ms   ratio of medians %5.2fx",
                        "  processor time, 8 clients / 1", eight * 1e3, one * 1e3, ratio);
            if (m.confirms)
                std::printf("   goal <= %.2fx %s", kEightGoal, ratio <= kEightGoal ? "met" : "MISSED");
            std::printf("\n");
        }
        // What eight writers at once cost the bare transaction itself on this
        // machine (each connection's page cache emptied by the others'
        // commits, the processors shared): the floor under the figure above.
        if (!bareCpuOne.empty() && !bareCpuEight.empty()) {
            const double one = bench::median(bareCpuOne) / args.size;
            const double eight = bench::median(bareCpuEight) / args.size;
            std::printf("  %-40s %10.3f ms %10.3f ms   ratio of medians %5.2fx\n",
                        "  bare processor time, 8 at once / 1", eight * 1e3, one * 1e3, eight / one);
        }
    }

    // Balances beside the postings' figures: GetMandeh of one client over
    // the wire against the same statement bare on the copy of the book.
    if (only.isEmpty() || only == QLatin1String("balance")) {
        PeriodDb bareBook;
        if (!bareBook.open(bareDb, &error))
            bench::die(error);
        const auto [typical, quietest] = typicalAndQuietest(bareBook);
        std::unique_ptr<WireClient> c;
        try {
            c = bench::loggedInClient(server.port(), key, 2);
        } catch (const std::exception &e) {
            bench::die(QString::fromUtf8(e.what()));
        }
        constexpr int kCalls = 200;
        std::printf("  GetMandeh (%d calls a round)\n", kCalls);
        qint64 sink = 0;
        for (const auto &[label, a] :
             {std::pair{"typical account", typical}, std::pair{"quietest account", quietest}}) {
            QVariantList args1{a.moien, a.tafzili};
            if (qint64(c->call(QStringLiteral("GetMandeh"), args1).toDouble()) != bareBalance(bareBook, a))
                bench::die(QStringLiteral("GetMandeh differs from the bare sum"));
            const QByteArray line =
                QStringLiteral("%1 (%2 rows) / bare").arg(QLatin1StringView(label)).arg(a.rows).toUtf8();
            bench::printComparison(line.constData(),
                                   bench::alternate(
                                       rounds,
                                       [&] {
                                           tellProfiler("enable");
                                           for (int i = 0; i < kCalls; ++i) {
                                               QVariantList args2{a.moien, a.tafzili};
                                               sink += qint64(
                                                   c->call(QStringLiteral("GetMandeh"), args2).toDouble());
                                           }
                                           tellProfiler("disable");
                                       },
                                       [&] {
                                           for (int i = 0; i < kCalls; ++i)
                                               sink += bareBalance(bareBook, a);
                                       }),
                                   kCalls, kBalanceGoal);
        }
        if (sink == 42)
            std::printf("\n");
    }
    bench::printLoad("after");
    server.stop();
    return 0;
}
