// The operation index thrown at the books (tests/support/bookfuzz.h): three
// connections of operators with all rights send the write operations, the
// provider applies and the catalogue statements that write the books,
// interleaved, with arguments drawn from the books and bad ones; after every
// call the books are checked from outside. A few fixed seeds run here, and
// one over a year end with two periods in use; the longer run with random
// seeds, each going over a year end, is scripts/fuzz-books. A failure in one
// period prints the shortest list of calls found that still shows it; over
// the year end, the seed and the step.

#include "server/session/tkorvalis.h"
#include "tests/support/bookfuzz.h"

#include <QMap>
#include <QRandomGenerator>

using namespace korvalis;
using namespace korvalis::test;

namespace {

// The fixed runs: their seeds and how many calls each sends, each from an
// empty period.
struct FixedRun
{
    quint64 seed;
    int calls;
};
constexpr FixedRun kFixedRuns[] = {{20260515, 2000}, {7, 1500}, {140503, 1500}};
// A random seed's run: in one period, then over the year end.
constexpr int kRandomCalls = 3000;
constexpr int kRandomCallsAcross = 2000;
// How long a failure of the fixed run is shrunk before it is reported.
constexpr qint64 kShrinkMs = 4 * 60 * 1000;

} // namespace

class TstBookFuzz : public QObject
{
    Q_OBJECT

    VoucherFixture m_f;
    // Runs one seed (with `across` calls over a year end after its run in
    // one period); on a failure in one period shrinks it (within the time
    // left) and fails the test with the rule, the seed and the calls.
    bool runSeed(quint64 seed, int calls, QDeadlineTimer deadline, QDeadlineTimer shrinkDeadline,
                 int across = 0)
    {
        BookFuzz fuzz(m_f);
        std::optional<BookFuzz::Failure> failure = fuzz.generate(seed, calls, deadline);
        qInfo().noquote()
            << QStringLiteral("seed %1: %2 steps; %3").arg(seed).arg(fuzz.steps().size()).arg(fuzz.tally());
        if (!failure && across > 0) {
            const qsizetype before = fuzz.steps().size();
            failure = fuzz.acrossYearEnd(across, deadline);
            qInfo().noquote() << QStringLiteral("seed %1 over the year end: %2 steps; %3")
                                     .arg(seed)
                                     .arg(fuzz.steps().size() - before)
                                     .arg(fuzz.tally());
            if (failure) {
                qWarning().noquote() << QStringLiteral(
                                            "seed %1, over the year end, step %2 broke \"%3\": %4\n"
                                            "the last calls:\n%5")
                                            .arg(seed)
                                            .arg(failure->step + 1)
                                            .arg(failure->rule, failure->detail,
                                                 BookFuzz::listing(fuzz.steps().mid(
                                                     std::max<qsizetype>(0, failure->step - 14), 15)));
                return false;
            }
        }
        if (!failure)
            return true;
        qWarning().noquote() << QStringLiteral("seed %1: step %2 broke \"%3\": %4")
                                    .arg(seed)
                                    .arg(failure->step + 1)
                                    .arg(failure->rule, failure->detail);
        const QList<FuzzStep> shortest = fuzz.shrink(fuzz.steps(), *failure, shrinkDeadline);
        const std::optional<BookFuzz::Failure> again = fuzz.replay(shortest, failure->rule);
        qWarning().noquote()
            << QStringLiteral("seed %1, the shortest sequence found (%2 calls), breaking \"%3\": %4\n%5")
                   .arg(seed)
                   .arg(shortest.size())
                   .arg(failure->rule, again ? again->detail : failure->detail, BookFuzz::listing(shortest));
        return false;
    }

    // Runs one seed past its failures (KORVALIS_BOOKFUZZ_SEED, _CALLS) and
    // prints the shortest sequence of the first failure of every rule: the
    // list of faults a build still has.
    void collectEveryRule()
    {
        const quint64 seed = qEnvironmentVariable("KORVALIS_BOOKFUZZ_SEED").toULongLong();
        const int calls = qEnvironmentVariableIntValue("KORVALIS_BOOKFUZZ_CALLS");
        BookFuzz fuzz(m_f);
        fuzz.generate(seed, calls > 0 ? calls : kRandomCalls, QDeadlineTimer::Forever, true);
        qInfo().noquote() << fuzz.tally();
        const QList<FuzzStep> all = fuzz.steps();
        const QList<BookFuzz::Failure> failures = fuzz.failures();
        for (const BookFuzz::Failure &f : failures) {
            const QList<FuzzStep> shortest = fuzz.shrink(all, f, QDeadlineTimer(3 * 60 * 1000));
            const std::optional<BookFuzz::Failure> again = fuzz.replay(shortest, f.rule);
            qWarning().noquote() << QStringLiteral("\n== \"%1\" at step %2 (%3)\n%4\n%5")
                                        .arg(f.rule)
                                        .arg(f.step + 1)
                                        .arg(f.detail, again ? again->detail : QStringLiteral("not again"),
                                             BookFuzz::listing(shortest));
        }
        QVERIFY(failures.isEmpty());
    }

    static QString failureText(const std::optional<BookFuzz::Failure> &f)
    {
        return f ? QStringLiteral("step %1 broke \"%2\": %3").arg(f->step + 1).arg(f->rule, f->detail)
                 : QString();
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_f.start(2, &error), qPrintable(error));
        TKorvalis::LockWaitMs = 20000;
    }
    void cleanupTestCase() { m_f.stop(); }

    void operationIndexKeepsTheBooks_data()
    {
        QTest::addColumn<quint64>("seed");
        QTest::addColumn<int>("calls");
        for (const FixedRun &r : kFixedRuns)
            QTest::addRow("seed %llu", r.seed) << r.seed << r.calls;
    }

    // Every call of the fixed runs keeps the books' rules.
    void operationIndexKeepsTheBooks()
    {
        QFETCH(quint64, seed);
        QFETCH(int, calls);
        QVERIFY(runSeed(seed, calls, QDeadlineTimer::Forever, QDeadlineTimer(kShrinkMs)));
    }

    // With KORVALIS_BOOKFUZZ_MINUTES set (scripts/fuzz-books), seeds drawn at
    // random run one after another for that long (KORVALIS_BOOKFUZZ_SEED
    // fixes the first); with KORVALIS_BOOKFUZZ_COLLECT, one seed runs past
    // its failures and the first of every rule is reported.
    void randomSeedsKeepTheBooks()
    {
        if (qEnvironmentVariableIsSet("KORVALIS_BOOKFUZZ_COLLECT")) {
            collectEveryRule();
            return;
        }
        const int minutes = qEnvironmentVariableIntValue("KORVALIS_BOOKFUZZ_MINUTES");
        if (minutes <= 0)
            QSKIP("a long run: scripts/fuzz-books");
        const QDeadlineTimer deadline(qint64(minutes) * 60 * 1000);
        bool ok = false;
        quint64 seed = qEnvironmentVariable("KORVALIS_BOOKFUZZ_SEED").toULongLong(&ok);
        if (!ok)
            seed = QRandomGenerator::system()->generate64();
        int runs = 0;
        while (!deadline.hasExpired()) {
            qInfo().noquote() << QStringLiteral("seed %1").arg(seed);
            QVERIFY(
                runSeed(seed, kRandomCalls, deadline, QDeadlineTimer(15 * 60 * 1000), kRandomCallsAcross));
            ++runs;
            seed = QRandomGenerator::system()->generate64();
        }
        qInfo().noquote()
            << QStringLiteral("%1 seeds ran for %2 minutes; nothing found").arg(runs).arg(minutes);
    }

    // Random postings reach over a year end with two periods in use: the
    // closing period's, the year end, runs in the next period and late ones
    // in the closing period switching between them, the carry-over's steps
    // again in any order, restores of either period and a second year end;
    // both files judged after each run with the rules between them.
    void randomPostingsOverAYearEnd()
    {
        BookFuzz fuzz(m_f);
        const QDeadlineTimer unbounded(QDeadlineTimer::Forever);
        std::optional<BookFuzz::Failure> f = fuzz.generate(140512, 600, unbounded);
        QVERIFY2(!f, qPrintable(failureText(f)));
        f = fuzz.acrossYearEnd(900, unbounded);
        QVERIFY2(!f, qPrintable(failureText(f)));
        qInfo().noquote()
            << QStringLiteral("%1 steps over the year end; %2").arg(fuzz.steps().size()).arg(fuzz.tally());
    }
};

QTEST_GUILESS_MAIN(TstBookFuzz)
#include "tst_bookfuzz.moc"
