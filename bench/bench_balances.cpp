// Balances on a book of a million voucher rows (250,000 vouchers of 4 rows,
// 210 detail accounts under 21 ledger accounts in 7 groups, dates over one
// year), generated in a fresh period:
//  - GetMandeh, GetMandehTO and GetCollMandehTo through the server (protocol,
//    dispatch, the operation's statement) against the bare statement that
//    computes the same figure, prepared once on a connection of its own;
//  - the trial balance: all 210 balances through the server (one
//    GetMandehTO each) against the bare grouped SQL, and against `ledger bal`
//    on the same book written as a journal when ledger is installed;
//  - a login right after the last session closed the large period (a
//    quarter of its rows deleted, so its compaction is due) against a login
//    on a small period.
// Each comparison runs in alternating rounds; the ratio is printed as its
// median and minimum, with the machine's load.
//
//     bench_balances [rows, default 1000000] [rounds, default 5] [folder, default the temporary folder]

#include "bench/book.h"
#include "bench/rounds.h"
#include "common/core/home.h"
#include "common/core/password.h"
#include "platform/core/datasources.h"
#include "platform/core/handshake.h"
#include "platform/core/wire/client.h"
#include "platform/core/wire/server.h"
#include "server/db/perioddb.h"
#include "server/db/schema/template.h"
#include "server/db/statementcache.h"
#include "server/session/periodcompactor.h"
#include "server/session/serverstate.h"
#include "server/session/sessionhandler.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <random>
#include <sqlite3.h>

using namespace korvalis;

namespace {

// The same 32-byte key is handed to the server and to every client session, so both ends of each
// connection agree on it.
const QByteArray kKey(32, '\x3c');
// The last date of the period that ensureFirstPeriod creates. It is also the cut-off for the trial
// balance, so the whole generated year is counted.
constexpr int kYearEnd = 14051229;
// The cut-off for the mid-year turnovers, between the period's first date and kYearEnd, so these
// statements filter on Date1 rather than take every voucher.
constexpr int kMidYear = 14050631;

using bench::Account;
using bench::chart;
using bench::generate;
using bench::kGroups;
using bench::prepare;
using bench::stepDone;

// Exits with status 1, apart from the 0 or 2 that main returns.
[[noreturn]] void die(const QString &text)
{
    std::fprintf(stderr, "bench_balances: %s\n", qPrintable(text));
    std::exit(1);
}

// Opens a client on the loopback port and logs in as the operator that addOperator inserts. Any
// failure ends the program, so the timing loops never see a half-open session.
std::unique_ptr<WireClient> session(quint16 port)
{
    auto c = std::make_unique<WireClient>();
    QString error;
    if (!c->connectToServer(QStringLiteral("127.0.0.1"), port, kKey, &error))
        die(error);
    // The handshake call goes before the login, as in the dataset bench's connection.
    QVariantList hello{kHandshakeValue};
    c->call(QStringLiteral("ExportAll"), hello);
    QVariantList login{QStringLiteral("OP2"), QStringLiteral("PW")};
    // Login answers with the operator's UserID, which is 2 for OP2.
    if (c->call(QStringLiteral("Login"), login).toInt() != 2)
        die(QStringLiteral("the login failed"));
    return c;
}

// Inserts operator 2 (OP2, access level 1) into a period file. It stores GetPassword1 of the
// nickname and password, so the Login call in session can succeed on that file.
void addOperator(const QString &path)
{
    PeriodDb db;
    QString error;
    if (!db.open(path, &error))
        die(error);
    const QByteArray hash = GetPassword1(QStringLiteral("OP2"), QStringLiteral("PW")).toUtf8();
    sqlite3_stmt *s =
        prepare(db.handle(),
                "INSERT INTO Operators (UserID, NicName, Password, AccessLevel) VALUES (2, 'OP2', ?, 1)");
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since `hash` goes away when the function
    // returns.
    sqlite3_bind_text(s, 1, hash.constData(), int(hash.size()), SQLITE_TRANSIENT);
    stepDone(db.handle(), s);
    sqlite3_finalize(s);
}

// The bare statements, prepared once on a connection of their own.
class Bare
{
public:
    // Opens its own connection to the file, separate from the server's, so the bare side never
    // waits on the server's connection.
    explicit Bare(const QString &path)
    {
        QString error;
        if (!m_db.open(path, &error))
            die(error);
    }
    // Binds the values to ?1, ?2, … in the order given. It returns column 0 of the first row, and
    // column 1 through `second` when asked. With no row at all it returns 0 and leaves `second`
    // untouched.
    qint64 one(const char *sql, std::initializer_list<qint64> binds, qint64 *second = nullptr)
    {
        CachedStatement q(m_db, sql);
        int i = 0;
        for (qint64 b : binds)
            q.bind(++i, b);
        if (!q.next())
            return 0;
        if (second)
            *second = q.int64(1);
        return q.int64(0);
    }
    // Every account's debits and credits to the date, in one grouped statement.
    qint64 trialBalance(int date)
    {
        // Sums the debit column (index 2) over every account group. main compares this with the
        // sum of each chart account's GetMandehTO debit.
        CachedStatement q(m_db, R"(SELECT D."MoienNo", D."TafziliNo", )"
                                R"(SUM(CASE WHEN D."Cost" > 0 THEN D."Cost" END), )"
                                R"(SUM(CASE WHEN D."Cost" < 0 THEN D."Cost" END) )"
                                R"(FROM "AccDetail" D JOIN "Account" A ON A."SanadNum" = D."SanadNum" )"
                                R"(WHERE A."Date1" <= ?1 GROUP BY D."MoienNo", D."TafziliNo")");
        q.bind(1, date);
        qint64 total = 0;
        while (q.next())
            total += q.int64(2);
        return total;
    }

private:
    PeriodDb m_db;
};

// An account's net balance: every row of it, with no date filter and no voucher join.
const char *kMandeh = R"(SELECT SUM("Cost") FROM "AccDetail" WHERE "MoienNo" = ?1 AND "TafziliNo" = ?2)";
// Debits (positive costs) and credits (negative costs) of one detail account, counting only
// vouchers dated up to ?3. The date comes from Account, so each row is joined to its voucher.
const char *kMandehTO = R"(SELECT SUM(CASE WHEN D."Cost" > 0 THEN D."Cost" END), )"
                        R"(SUM(CASE WHEN D."Cost" < 0 THEN D."Cost" END) )"
                        R"(FROM "AccDetail" D JOIN "Account" A ON A."SanadNum" = D."SanadNum" )"
                        R"(WHERE D."MoienNo" = ?1 AND D."TafziliNo" = ?2 AND A."Date1" <= ?3)";
// The same as kMandehTO for a whole ledger account, filtered on MoienNo alone. It is the bare
// counterpart of GetMandehTO called with detail number -1.
const char *kLedgerMandehTO = R"(SELECT SUM(CASE WHEN D."Cost" > 0 THEN D."Cost" END), )"
                              R"(SUM(CASE WHEN D."Cost" < 0 THEN D."Cost" END) )"
                              R"(FROM "AccDetail" D JOIN "Account" A ON A."SanadNum" = D."SanadNum" )"
                              R"(WHERE D."MoienNo" = ?1 AND A."Date1" <= ?2)";
// A group's turnover to a date: the ledger accounts whose Coll is ?1, through their detail rows,
// to vouchers dated up to ?2.
const char *kCollMandehTo = R"(SELECT SUM(CASE WHEN D."Cost" > 0 THEN D."Cost" END), )"
                            R"(SUM(CASE WHEN D."Cost" < 0 THEN D."Cost" END) )"
                            R"(FROM "Moien" M JOIN "AccDetail" D ON D."MoienNo" = M."Moien" )"
                            R"(JOIN "Account" A ON A."SanadNum" = D."SanadNum" )"
                            R"(WHERE M."Coll" = ?1 AND A."Date1" <= ?2)";

// A detail account outside the generated chart, given `count` rows of the
// first vouchers (row numbers above theirs), half debits, half credits.
constexpr int kSmallTafzili = 99;

// All inserts run in one write transaction committed at the end. RowNum 9 is above the rows the
// generated vouchers use, which keeps the key distinct.
void addSmallAccount(const QString &path, const Account &a, int count)
{
    PeriodDb db;
    QString error;
    if (!db.open(path, &error))
        die(error);
    WriteTransaction tx(db);
    for (int i = 1; i <= count; ++i) {
        CachedStatement row(db, R"(INSERT INTO "AccDetail" ("SanadNum", "RowNum", "MoienNo", "TafziliNo", )"
                                R"("Cost", "Descr") VALUES (?1, 9, ?2, ?3, ?4, 'quiet account'))");
        // Voucher numbers 97, 194, … up to 5820 for count 60, spread over the book instead of
        // clustered.
        row.bind(1, i * 97);
        row.bind(2, a.moien);
        row.bind(3, a.tafzili);
        // Odd i is a debit of 1000·i, even i a credit of 700·i: i=1 gives 1000, i=2 gives -1400.
        // For count 60 these rows net 900·1000 - 930·700 = 249,000.
        row.bind(4, qint64(i % 2 ? 1000 * i : -700 * i));
        row.next();
    }
    if (!tx.commit(&error))
        die(error);
}

// GetMandehTO's figures come back in the argument list, so the two empty strings are slots the
// server fills. Index 3 is read as an integer: the debit that trialBalance sums.
qint64 serverTurnover(WireClient &c, int date, const Account &a)
{
    QVariantList args{date, a.moien, a.tafzili, QString(), QString()};
    c.call(QStringLiteral("GetMandehTO"), args);
    return args[3].toString().toLongLong();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Both arguments have floors: "bench_balances 500 3" runs 1000 rows and 5 rounds. A
    // non-numeric argument converts to 0 and so also lands on the floor.
    const int rows = argc > 1 ? qMax(QString::fromLocal8Bit(argv[1]).toInt(), 1000) : 1000000;
    const int rounds = argc > 2 ? qMax(QString::fromLocal8Bit(argv[2]).toInt(), 5) : 5;
    // QTemporaryDir replaces the XXXXXX with a unique suffix and removes the folder when main
    // returns.
    QTemporaryDir dir(argc > 3 ? QString::fromLocal8Bit(argv[3]) + QStringLiteral("/bench_balances-XXXXXX")
                               : QDir::tempPath() + QStringLiteral("/bench_balances-XXXXXX"));
    if (!dir.isValid())
        die(QStringLiteral("no temporary folder"));
    QString error;
    // The home is pointed at the temporary folder before ensureFirstPeriod, which writes the new
    // period's path into bigDb.
    if (!Home::setPath(dir.path(), &error))
        die(error);
    QString bigDb;
    if (!ensureFirstPeriod(QStringLiteral("bench"), 14050101, kYearEnd, QStringLiteral("pw"), &bigDb, &error))
        die(error);
    // The copy is taken before generate fills bigDb, so small.db keeps the empty period for the
    // login comparison.
    const QString smallDb = dir.filePath(QStringLiteral("small.db"));
    if (!QFile::copy(bigDb, smallDb))
        die(QStringLiteral("cannot copy the period"));
    addOperator(bigDb);
    addOperator(smallDb);
    const QString journal = dir.filePath(QStringLiteral("book.ledger"));
    std::printf("Balances on a book of %d voucher rows (%d rounds each, files in %s)\n", rows, rounds,
                qPrintable(dir.path()));
    bench::printLoad("before generating");
    // generate writes the same book twice: as rows of the period and as a journal for ledger.
    const double made = bench::seconds([&] { generate(bigDb, rows, journal); });
    std::printf("  generated in %.1f s: %.1f MB period file, %.1f MB journal\n", made,
                QFileInfo(bigDb).size() / 1e6, QFileInfo(journal).size() / 1e6);

    // Main and BackUp both point at the large file, so every session opened before the login
    // comparison works on it.
    if (!DataSources().setDbq(DataSources::Main, bigDb) || !DataSources().setDbq(DataSources::BackUp, bigDb))
        die(QStringLiteral("cannot set the data sources"));
    ServerState::ServerWorkingDate = 14050315;
    // listen(0) takes any free port; every later session reads it back through serverPort().
    WireServer server(kKey, makeServerSession);
    if (!server.listen(0, &error))
        die(error);
    std::unique_ptr<WireClient> c = session(server.serverPort());
    Bare bare(bigDb);
    const std::vector<Account> accounts = chart();

    // The same figures both ways, before anything is timed.
    for (const Account &a : {accounts.front(), accounts[accounts.size() / 2], accounts.back()}) {
        QVariantList args{a.moien, a.tafzili};
        // GetMandeh returns a double, truncated here to compare with the bare integer sum.
        const qint64 fromServer = qint64(c->call(QStringLiteral("GetMandeh"), args).toDouble());
        if (fromServer != bare.one(kMandeh, {a.moien, a.tafzili}))
            die(QStringLiteral("GetMandeh differs from the bare sum"));
        if (serverTurnover(*c, kMidYear, a) != bare.one(kMandehTO, {a.moien, a.tafzili, kMidYear}))
            die(QStringLiteral("GetMandehTO differs from the bare sum"));
    }
    qint64 serverTotal = 0;
    for (const Account &a : accounts)
        serverTotal += serverTurnover(*c, kYearEnd, a);
    if (serverTotal != bare.trialBalance(kYearEnd))
        die(QStringLiteral("the trial balance differs from the bare grouped sum"));

    bench::printLoad("before timing");
    std::printf("  %-40s %13s %13s\n", "per call (median of rounds)", "server", "bare SQL");
    // Each round makes one call per chart account (210 by the header), so calls turns a round's
    // time into a per-call time.
    const int calls = int(accounts.size());
    constexpr double kBalanceGoal = 1.25;
    // Every timed result is added here. The exit status reads sink so every summed result counts
    // as used; it is 2 only if the sum happens to be 42.
    qint64 sink = 0;
    bench::printComparison("GetMandeh, one detail account",
                           bench::alternate(
                               rounds,
                               [&] {
                                   for (const Account &a : accounts) {
                                       QVariantList args{a.moien, a.tafzili};
                                       sink += qint64(c->call(QStringLiteral("GetMandeh"), args).toDouble());
                                   }
                               },
                               [&] {
                                   for (const Account &a : accounts)
                                       sink += bare.one(kMandeh, {a.moien, a.tafzili});
                               }),
                           calls, kBalanceGoal);
    bench::printComparison("GetMandehTO, one detail account, mid-year",
                           bench::alternate(
                               rounds,
                               [&] {
                                   for (const Account &a : accounts)
                                       sink += serverTurnover(*c, kMidYear, a);
                               },
                               [&] {
                                   for (const Account &a : accounts)
                                       sink += bare.one(kMandehTO, {a.moien, a.tafzili, kMidYear});
                               }),
                           calls, kBalanceGoal);
    bench::printComparison("GetCollMandehTo, one group, mid-year",
                           bench::alternate(
                               rounds,
                               [&] {
                                   for (int g = 0; g < kGroups; ++g) {
                                       // Groups are numbered 91 upward here. The group's debit
                                       // comes back in args[2].
                                       QVariantList args{kMidYear, 91 + g, QString(), QString()};
                                       c->call(QStringLiteral("GetCollMandehTo"), args);
                                       sink += args[2].toString().toLongLong();
                                   }
                               },
                               [&] {
                                   for (int g = 0; g < kGroups; ++g)
                                       sink += bare.one(kCollMandehTo, {91 + g, kMidYear});
                               }),
                           kGroups, kBalanceGoal);
    // One ledger number for each chart account whose detail number is 1.
    const std::vector<int> ledgers = [&] {
        std::vector<int> m;
        for (const Account &a : accounts)
            if (a.tafzili == 1)
                m.push_back(a.moien);
        return m;
    }();
    bench::printComparison("GetMandehTO, one ledger account, mid-year",
                           bench::alternate(
                               rounds,
                               [&] {
                                   for (int moien : ledgers)
                                       sink += serverTurnover(*c, kMidYear, {0, moien, -1});
                               },
                               [&] {
                                   for (int moien : ledgers)
                                       sink += bare.one(kLedgerMandehTO, {moien, kMidYear});
                               }),
                           double(ledgers.size()), kBalanceGoal);

    // A quiet account of 60 rows: what a call adds beyond its statement is
    // then one empty round trip (GetDate), which the bare side pays too.
    const Account quiet{91, 9101, kSmallTafzili};
    // Added after the chart-wide timings, so those timings ran without these rows.
    addSmallAccount(bigDb, quiet, 60);
    {
        QVariantList args{quiet.moien, quiet.tafzili};
        if (qint64(c->call(QStringLiteral("GetMandeh"), args).toDouble()) !=
            bare.one(kMandeh, {quiet.moien, quiet.tafzili}))
            die(QStringLiteral("GetMandeh of the 60-row account differs from the bare sum"));
    }
    constexpr int kQuietCalls = 200;
    // The bare side pays a GetDate round trip plus the statement. The ratio then shows what
    // GetMandeh adds beyond the bare statement and one empty call.
    bench::printComparison("GetMandeh, 60 rows / bare + empty call",
                           bench::alternate(
                               rounds,
                               [&] {
                                   for (int i = 0; i < kQuietCalls; ++i) {
                                       QVariantList args{quiet.moien, quiet.tafzili};
                                       sink += qint64(c->call(QStringLiteral("GetMandeh"), args).toDouble());
                                   }
                               },
                               [&] {
                                   for (int i = 0; i < kQuietCalls; ++i) {
                                       QVariantList none;
                                       sink += c->call(QStringLiteral("GetDate"), none).toInt();
                                       sink += bare.one(kMandeh, {quiet.moien, quiet.tafzili});
                                   }
                               }),
                           kQuietCalls, kBalanceGoal);
    std::printf("  %-40s %13s %13s\n", "whole book (median of rounds)", "server", "other");
    // Reused against ledger below, so both whole-book comparisons time the same server work.
    const auto trialThroughServer = [&] {
        for (const Account &a : accounts)
            sink += serverTurnover(*c, kYearEnd, a);
    };
    bench::printComparison(
        "trial balance, 210 accounts / grouped SQL",
        bench::alternate(rounds, trialThroughServer, [&] { sink += bare.trialBalance(kYearEnd); }));

    const QString ledger = QStandardPaths::findExecutable(QStringLiteral("ledger"));
    if (ledger.isEmpty()) {
        std::printf(
            "  trial balance against ledger: skipped (ledger is not installed; Debian package \"ledger\")\n");
    } else {
        const auto ledgerBal = [&] {
            QProcess p;
            p.setStandardOutputFile(QProcess::nullDevice());
            // Only ledger's run time is wanted, so its report goes to the null device.
            p.start(ledger, {QStringLiteral("-f"), journal, QStringLiteral("bal")});
            // Waits up to 600,000 ms (ten minutes). A timeout or a non-zero exit ends the program
            // with ledger's error output.
            if (!p.waitForFinished(600000) || p.exitCode() != 0)
                die(QStringLiteral("ledger failed: %1")
                        .arg(QString::fromLocal8Bit(p.readAllStandardError())));
        };
        // ledger is the first side, so this ratio is ledger's time over the server's.
        const bench::Comparison cmp = bench::alternate(rounds, ledgerBal, trialThroughServer);
        bench::printComparison("ledger bal / trial balance via server", cmp);
    }

    // A login right after the last session let the large period go, its
    // compaction due (the rows of the first 40 % of its vouchers deleted),
    // against one on a small period.
    {
        PeriodDb db;
        if (!db.open(bigDb, &error))
            die(error);
        CachedStatement remove(db, R"(DELETE FROM "AccDetail" WHERE "SanadNum" <= ?1)");
        // With 1,000,000 rows: 1000000/4 = 250000 vouchers, ×2/5 = 100000, so the rows of vouchers
        // 1 to 100000 are deleted.
        remove.bind(1, rows / 4 * 2 / 5);
        remove.next();
        // Integer percent of free pages: 250 free of 1000 pages prints 25.
        CachedStatement pages(db, "SELECT (SELECT freelist_count FROM pragma_freelist_count) * 100 / "
                                  "(SELECT page_count FROM pragma_page_count)");
        if (pages.next())
            std::printf("  the large file after deleting 40 %% of its vouchers: %lld %% free pages\n",
                        pages.int64(0));
    }
    // Closes the session used by the timings; the waits below let any work this starts on the
    // compactor finish.
    c.reset();
    PeriodCompactor::instance().waitIdle(600000);
    // Counters taken here are subtracted from later ones, so the printed counts cover only the
    // login rounds.
    const PeriodCompactor::Counts before = PeriodCompactor::instance().counts();
    // Only the login is timed. The session's end returns before the
    // compaction starts; 50 ms give the job time to be under way.
    // Each file keeps one session between its rounds; a round closes it (the
    // last session: the large file's compaction starts) and times the next
    // login, which stops the compaction and holds the file again.
    std::vector<double> big;
    std::vector<double> small;
    std::unique_ptr<WireClient> held[2];
    // Main is switched before each login so the new session opens that file; index 0 is the large
    // file, 1 the small.
    for (int k = 0; k < 2; ++k) {
        if (!DataSources().setDbq(DataSources::Main, k == 0 ? bigDb : smallDb))
            die(QStringLiteral("cannot set the data source"));
        held[k] = session(server.serverPort());
    }
    for (int i = 0; i < rounds; ++i) {
        for (int k = 0; k < 2; ++k) {
            if (!DataSources().setDbq(DataSources::Main, k == 0 ? bigDb : smallDb))
                die(QStringLiteral("cannot set the data source"));
            // Closes that file's only session, the last one on it.
            held[k].reset();
            QThread::msleep(50);
            (k == 0 ? big : small).push_back(bench::seconds([&] { held[k] = session(server.serverPort()); }));
        }
    }
    // Large-file logins first, so the ratio is large over small.
    bench::Comparison logins{big, small};
    const PeriodCompactor::Counts after = PeriodCompactor::instance().counts();
    std::printf("  %-40s %13s %13s\n", "login after the last session closed", "large file", "small file");
    bench::printComparison("login (compaction due on the large file)", logins);
    held[0].reset();
    held[1].reset();
    // Waits until the server has no sessions, so the large file's compaction can begin and
    // waitIdle waits for it.
    while (server.sessionCount() > 0)
        QThread::msleep(10);
    PeriodCompactor::instance().waitIdle(600000);
    // Counts as done only if the compacted counter rose past its value before the rounds.
    std::printf("  compaction of the large file: %s\n",
                PeriodCompactor::instance().counts().compacted > before.compacted
                    ? qPrintable(QStringLiteral("done after the last round, %1 MB now")
                                     .arg(QFileInfo(bigDb).size() / 1e6, 0, 'f', 1))
                    : "not done");
    // Differences of the counters over the login rounds; mostAtOnce is printed as read after them.
    std::printf(
        "  compactions meanwhile: %d stopped for a login, %d done, %d not needed, at most %d at once\n",
        after.cancelled - before.cancelled, after.compacted - before.compacted,
        after.notNeeded - before.notNeeded, after.mostAtOnce);
    bench::printLoad("after timing");
    // The server stops before the compactor, so no session is left to hand it a job.
    server.shutdown();
    PeriodCompactor::instance().shutdown();
    return sink == 42 ? 2 : 0;
}
