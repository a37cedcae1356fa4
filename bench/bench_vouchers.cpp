// Prints the time to post a voucher of 4 rows through the server (the
// protocol, the pending rows, then the locked save), with one session and
// with 8 sessions at once, against a bare SQLite transaction writing the same
// rows with the same durability settings (WAL, synchronous=FULL, BEGIN
// IMMEDIATE) in the same run and on the same disk. The ratio is the cost of
// everything the server adds: protocol, dispatch, lock, checks. The client
// sends a voucher's row calls without waiting for each reply (one round trip
// for the rows, one for the save); one line shows them sent one at a time.
// Server and bare runs alternate, round by round; the ratio is printed as
// its median and minimum over the rounds, with the machine's load. Last,
// balance reads beside 4 sessions posting against the same reads with
// those sessions paused (a read waits for the sync of the commits it saw).
//
//     bench_vouchers [vouchers per run, default 500] [rounds, default 5] [folder, default the temporary
//     folder]

#include "bench/postingclients.h"
#include "bench/rounds.h"
#include "bench/voucherbook.h"
#include "common/core/home.h"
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
#include <atomic>
#include <chrono>
#include <cstdio>
#include <latch>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace korvalis;

namespace {

const QByteArray kKey(32, '\x5a');
constexpr int kSessions = 8;

[[noreturn]] void die(const QString &text)
{
    std::fprintf(stderr, "bench_vouchers: %s\n", qPrintable(text));
    std::exit(1);
}

bool g_pipelined = true;

void postVoucher(WireClient &c, int k)
{
    bench::vouchers::postVoucher(c, k, g_pipelined);
}

// Vouchers per second through the server with `sessions` clients posting at
// once, `total` vouchers in all.
double serverRate(quint16 port, int sessions, int total)
{
    try {
        const qint64 ns = bench::concurrentPostingNs(port, kKey, sessions, total, postVoucher);
        return total * 1000.0 / double(qMax<qint64>(ns / 1000000, 1));
    } catch (const std::exception &e) {
        die(QString::fromUtf8(e.what()));
    }
}

// Vouchers per second as bare SQLite transactions on a connection set up like
// the server's: the same number drawn, the same header and rows.
double bareRate(const QString &path, int total)
{
    return total / bench::vouchers::BareVouchers(path).seconds(total);
}

// Balance reads (GetMandeh of ledger 1001, which every voucher posted here
// touches) of one session while kWriters other sessions post vouchers
// without pause, against the same reads while those sessions are logged in
// and paused: each round times `reads` calls on both sides, alternating.
// Besides the ratio of the rounds, the median of single calls on each side.
constexpr int kWriters = 4;

void readsBesideWriters(quint16 port, int rounds, int reads)
{
    std::atomic<bool> posting{false};
    std::atomic<bool> stop{false};
    std::atomic<bool> failed{false};
    std::atomic<int> next{1000000};
    std::latch ready(kWriters + 1);
    std::vector<std::thread> writers;
    for (int s = 0; s < kWriters; ++s) {
        writers.emplace_back([&, s] {
            std::unique_ptr<WireClient> c;
            try {
                c = bench::loggedInClient(port, kKey, s + 2);
            } catch (const std::exception &e) {
                std::fprintf(stderr, "%s\n", e.what());
                failed = true;
            }
            ready.count_down();
            while (c && !stop) {
                if (!posting) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    continue;
                }
                try {
                    postVoucher(*c, next++);
                } catch (const std::exception &e) {
                    std::fprintf(stderr, "%s\n", e.what());
                    failed = true;
                    stop = true;
                }
            }
        });
    }
    const auto joinWriters = qScopeGuard([&] {
        stop = true;
        for (std::thread &t : writers)
            t.join();
    });
    std::unique_ptr<WireClient> reader;
    try {
        reader = bench::loggedInClient(port, kKey, kWriters + 2);
    } catch (const std::exception &e) {
        die(QString::fromUtf8(e.what()));
    }
    ready.arrive_and_wait();
    std::vector<double> calls[2];
    const auto side = [&](bool withWriters) {
        return [&, withWriters] {
            posting = withWriters;
            // The writers under way (or done with their last voucher).
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            QElapsedTimer round;
            round.start();
            for (int i = 0; i < reads; ++i) {
                QElapsedTimer t;
                t.start();
                QVariantList args{1001, 0};
                reader->call(QStringLiteral("GetMandeh"), args);
                calls[withWriters ? 0 : 1].push_back(double(t.nsecsElapsed()) / 1e9);
            }
            const double seconds = double(round.nsecsElapsed()) / 1e9;
            posting = false;
            if (failed)
                die(QStringLiteral("a posting failed"));
            return seconds;
        };
    };
    std::printf("  %-40s %13s %13s\n", "balance read (mean of rounds)", "4 posting", "paused");
    bench::printComparison("GetMandeh(1001,0) beside posting",
                           bench::alternateTimed(rounds, side(true), side(false)), reads, 2.0);
    const double a = bench::median(calls[0]);
    const double b = bench::median(calls[1]);
    std::printf("  %-40s %10.3f ms %10.3f ms   ratio %5.2fx   goal <= 2.00x %s\n",
                "GetMandeh(1001,0), median single call", a * 1000, b * 1000, b > 0 ? a / b : 0,
                b > 0 && a / b <= 2.0 ? "met" : "MISSED");
    std::printf("  vouchers posted beside the reads: %d\n", next.load() - 1000000);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int total = argc > 1 ? qMax(QString::fromLocal8Bit(argv[1]).toInt(), kSessions) : 500;
    const int rounds = argc > 2 ? qMax(QString::fromLocal8Bit(argv[2]).toInt(), 5) : 5;
    QTemporaryDir dir(argc > 3 ? QString::fromLocal8Bit(argv[3]) + QStringLiteral("/bench_vouchers-XXXXXX")
                               : QDir::tempPath() + QStringLiteral("/bench_vouchers-XXXXXX"));
    if (!dir.isValid())
        die(QStringLiteral("no temporary folder"));
    // The compaction queued when the last session lets the period go would
    // otherwise run on the folder being removed and log into it anew.
    const auto stopCompaction = qScopeGuard([] { PeriodCompactor::instance().shutdown(); });
    QString error;
    if (!Home::setPath(dir.path(), &error))
        die(error);

    // One period for the server, one identical copy for the bare runs.
    QString serverDb;
    if (!ensureFirstPeriod(QStringLiteral("bench"), 14050101, 14051229, QStringLiteral("pw"), &serverDb,
                           &error))
        die(error);
    {
        PeriodDb db;
        if (!db.open(serverDb, &error))
            die(error);
        QSqlQuery q(db.database());
        for (int id = 2; id < 2 + kSessions; ++id) {
            q.prepare(QStringLiteral(
                "INSERT INTO Operators (UserID, NicName, Password, AccessLevel) VALUES (?, ?, ?, 1)"));
            q.addBindValue(id);
            q.addBindValue(QStringLiteral("OP%1").arg(id));
            q.addBindValue(GetPassword1(QStringLiteral("OP%1").arg(id), QStringLiteral("PW")));
            if (!q.exec())
                die(q.lastError().text());
        }
    }
    const QString bareDb = dir.filePath(QStringLiteral("bare.db"));
    if (!QFile::copy(serverDb, bareDb) || !DataSources().setDbq(DataSources::Main, serverDb) ||
        !DataSources().setDbq(DataSources::BackUp, serverDb))
        die(QStringLiteral("cannot set up the period files"));
    ServerState::ServerWorkingDate = 14050315;

    WireServer server(kKey, makeServerSession);
    if (!server.listen(0, &error))
        die(error);

    // Warm up both paths (file growth, statement caches).
    serverRate(server.serverPort(), 1, 20);
    bareRate(bareDb, 20);

    const quint16 port = server.serverPort();
    std::printf("Posting a voucher of 4 rows (%d vouchers per run, %d rounds, files in %s)\n", total, rounds,
                qPrintable(dir.path()));
    bench::printLoad("before");
    std::printf("  %-40s %13s %13s\n", "per voucher (median of rounds)", "server", "bare SQLite");
    const auto side = [&](int sessions) {
        return [&, sessions] { return total / serverRate(port, sessions, total); };
    };
    const auto bare = [&] { return total / bareRate(bareDb, total); };
    constexpr double kGoal = 1.8;
    bench::printComparison("1 session, rows sent together", bench::alternateTimed(rounds, side(1), bare),
                           total, kGoal);
    bench::printComparison("8 sessions, rows sent together",
                           bench::alternateTimed(rounds, side(kSessions), bare), total, kGoal);
    g_pipelined = false;
    bench::printComparison("1 session, one call at a time", bench::alternateTimed(rounds, side(1), bare),
                           total);
    bench::printLoad("before the balance reads");
    readsBesideWriters(port, rounds, 200);
    bench::printLoad("after");
    server.shutdown();
    return 0;
}
