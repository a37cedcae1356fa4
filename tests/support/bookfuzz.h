#pragma once

// The operation index thrown at the books: three connections of operators
// with all rights (the administrator, operators 2 and 3) drive the write
// operations of the index, the chart's, the items' and the parties'
// provider applies and the catalogue statements that write the books,
// interleaved, as a peer program would send them. Each connection works
// through documents the way a window does (a sale's rows, then its cheques,
// then its save), with arguments drawn from the books as they stand, and
// now and then with bad ones: items, storages, accounts and parties that do
// not exist or that another connection just deleted, amounts of 0, below 0
// or beyond any book, impossible days, numbers another connection just took,
// headers that disagree with their rows. After every call the books are
// checked from outside (BookCheck): every rule over the whole book, a
// refused call must have changed nothing, and a few calls are held to what
// their arguments promised (a payment above 0 between two accounts of the
// chart, a transfer between storages that leaves its sources not below 0).
//
//     BookFuzz fuzz(fixture);
//     if (const auto failure = fuzz.generate(seed, 2000, QDeadlineTimer::Forever)) {
//         const QList<FuzzStep> shortest = fuzz.shrink(fuzz.steps().mid(0, failure->step + 1), *failure,
//         deadline); qWarning().noquote() << BookFuzz::listing(shortest);
//     }
//
// A run is repeatable: the same seed sends the same calls, and a list of
// steps replays on a fresh period exactly as it was sent.

#include "tests/support/bookcheck.h"
#include "tests/support/serverfixture.h"

#include <QCborMap>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <random>

namespace korvalis::test {

// One request of one connection: a call of an operation, or a provider
// request (a fetch, an apply, a catalogue statement) as its frame.
struct FuzzStep
{
    int conn = 0; // 0: the administrator, 1 and 2: operators 2 and 3
    QString op;   // the operation; empty for a provider request
    QVariantList args;
    QCborMap request;

    QString text() const;
};

class BookFuzz
{
public:
    struct Failure
    {
        qsizetype step = -1; // index of the step after which it showed
        QString rule;
        QString detail;
    };

    explicit BookFuzz(VoucherFixture &fixture) : m_f(fixture) {}
    ~BookFuzz();

    // Runs `calls` generated steps from `seed` on a fresh period (fewer when
    // the deadline passes first); the first failure, or none. With `collect`
    // the run goes on past a failure and records the first failure of every
    // other rule as well (failures()).
    std::optional<Failure> generate(quint64 seed, int calls, QDeadlineTimer deadline, bool collect = false);
    // Goes on after generate() in period file `period` of the home (such as
    // the next period a year end made, or the closing one again): the three
    // connections log in there and `calls` further steps run, each checked
    // as generate() checks them. The steps are added to steps(); a failure
    // among them is reported, not shrunk (replay starts from an empty period).
    std::optional<Failure> generateIn(const QString &period, int calls, QDeadlineTimer deadline);
    // Goes on after generate() over a year end, with two periods in use:
    // the administrator makes the next period and runs the carry-over; then
    // `calls` further steps in runs of one to a few hundred, each run in the
    // closing period (late entries) or the next one, switching between them,
    // the three connections in one period while the administrator is logged
    // in the other and sets its working date there (as an operator working
    // there does); the carry-over runs again now and then, by the
    // administrator in the closing period on a day of it, its steps in the
    // menu's order, in another order or only some of them, and whole at the
    // end; now and then one of the two periods goes back to its backup of
    // the year end. A third of the calls go over a second year end made
    // from the next period the same way. Each step is checked as generate()
    // checks it; after each run, restore and carry-over both files are
    // judged by the books' rules and by the rules between them
    // (BookCheck::brokenAcross), and at the end every file of the chain.
    // Answers the first failure. Neither replayed nor shrunk: its seed
    // repeats it.
    std::optional<Failure> acrossYearEnd(int calls, QDeadlineTimer deadline);
    // The administrator's connection, in the period the last run worked in.
    WireClient &administrator() { return *m_c[0]; }
    // The steps the last generate() sent, in order.
    const QList<FuzzStep> &steps() const { return m_steps; }
    // The first failure of each rule the last collecting run met.
    const QList<Failure> &failures() const { return m_failures; }
    // Steps sent and refused per operation, for the summary of a run.
    QString tally() const;

    // Replays `steps` on a fresh period; the first failure of `rule` (of any
    // rule when empty).
    std::optional<Failure> replay(const QList<FuzzStep> &steps, const QString &rule);
    // The shortest list of steps found that still fails with `failure`'s
    // rule: steps are dropped, in chunks and then one by one, while the
    // failure stays. Stops at the deadline with the shortest list so far.
    QList<FuzzStep> shrink(QList<FuzzStep> steps, const Failure &failure, QDeadlineTimer deadline);

    // The steps one per line, as a report prints them.
    static QString listing(const QList<FuzzStep> &steps);

    // What the server answered a step.
    struct Outcome
    {
        bool refused = false;
        bool lost = false; // the connection was lost or timed out
        QString message;
        QVariant result;
        QVariantList args; // out and in-out values written back
        QCborMap reply;
    };

private:
    struct Flow;
    using Maker = std::function<std::optional<FuzzStep>()>;
    using After = std::function<void(const Outcome &)>;

    void begin();
    // The connections and the checker on `period`.
    void openIn(const QString &period);
    // Over a year end: the three connections into the next period (or the
    // closing one) and the administrator into the other, each setting a
    // working date of its period.
    void switchPeriods(bool toNext);
    // The carry-over as the period menu sends it, then both files judged;
    // the first failure.
    std::optional<Failure> carryOver();
    // The next period's own masters (m_pair.made) as it holds them now.
    void pruneMade();
    // Puts the closing (or the next) period back to its backup of the year
    // end, every session out of it meanwhile; both periods judged after.
    std::optional<Failure> restore(bool next);
    // Both periods of m_pair in use, `calls` steps in runs in either, with
    // carry-overs and restores between them (acrossYearEnd).
    std::optional<Failure> periodsInUse(int calls, QDeadlineTimer deadline);
    // Both files judged by the books' rules and the rules between them.
    std::optional<Failure> judgeBoth(bool justCarried);
    // A failure of `rule` at the last step.
    std::optional<Failure> failure(const QString &rule, const QString &detail);
    // Leaves both periods' files where KORVALIS_BOOKFUZZ_KEEP says, if it does.
    void keepFiles();
    // A day of the period file `period`'s year.
    int dayIn(const QString &period);
    std::optional<Failure> run(int calls, QDeadlineTimer deadline, bool collect);
    void end();
    Outcome execute(FuzzStep step);
    // Runs one step with every check; the failure it shows.
    std::optional<Failure> runStep(const FuzzStep &step, qsizetype index, const QString &onlyRule);
    using Claim = std::function<std::optional<std::pair<QString, QString>>()>;
    void claimBefore(const FuzzStep &step, Claim *after);

    // Reads of the book for the generator.
    QList<QVariantList> book(const QString &sql, const QVariantList &binds = {});
    QList<qint64> ids(const QString &sql, const QVariantList &binds = {});
    qint64 one(const QString &sql, const QVariantList &binds = {});
    // The connection's temporary invoice rows in `table` (SelTrash,
    // BuyTrash) for invoice `fact`: their total, and the next row number.
    qint64 trashTotal(const char *table, int conn, qint64 fact);
    int nextTrashRow(const char *table, int conn, qint64 fact);

    // Draws.
    bool chance(double p);
    // Whether this draw takes a bad value (only in a bad document).
    bool bad();
    int below(int n);
    template <typename T> T pick(const QList<T> &list) { return list.at(below(int(list.size()))); }
    // One of the ids `sql` lists; in a bad draw (or when it lists none) one
    // of `badOnes`, ids the books do not hold or no longer hold.
    qint64 drawn(const QString &sql, const QList<qint64> &badOnes);
    qint64 item(bool goodsOnly = false);
    qint64 storage();
    qint64 party();
    qint64 ledger();
    qint64 detailOf(qint64 ledger);
    qint64 bank();
    QString amount();
    QString amountText(qint64 v);
    double quantity();
    int day();
    QString text();
    QVariant anyValue(const QString &name, char type);

    // The connection's next step, starting a new document when it has none.
    std::optional<FuzzStep> next(int conn);
    void startFlow(int conn);
    void push(int conn, Maker make, After after = {});

    // Documents.
    // A new invoice's first steps as the sales or purchase window sends
    // them: its cheque buffer reset, the rows kept from before mostly
    // dropped, 1 to maxRows rows, and with `cheques` now and then a cheque
    // or two registered with it. Answers the total of the cheques accepted.
    std::shared_ptr<qint64> newInvoice(int conn, bool sale, int maxRows, bool cheques);
    // A return of a sale or purchase drawn from the books, as the returns
    // window sends it: 1 to maxRows rows given back, then its header. None
    // when there is no invoice to return.
    std::optional<QVariantList> newReturn(int conn, bool sale, int maxRows);
    void saleFlow(int conn);
    void purchaseFlow(int conn);
    void preInvoiceFlow(int conn);
    void registerPreInvoiceFlow(int conn);
    void saleCorrectionFlow(int conn);
    void purchaseCorrectionFlow(int conn);
    void salesReturnFlow(int conn);
    void purchaseReturnFlow(int conn);
    void stockDocumentFlow(int conn);
    void countFlow(int conn);
    void voucherFlow(int conn);
    void scratchVoucherFlow(int conn);
    void paymentFlow(int conn);
    void moneyTransferFlow(int conn);
    void chequeFlow(int conn);
    void instalmentSaleFlow(int conn);
    void collectionFlow(int conn);
    void loanFlow(int conn);
    void chartFlow(int conn);
    void partyFlow(int conn);
    void itemFlow(int conn);
    void deletionFlow(int conn);
    void assetFlow(int conn);
    void applyFlow(int conn);
    void blindFlow(int conn);

    // A header's figures for rows worth `rows`, agreeing unless the flow
    // is a bad one; cheques is what was registered with it.
    struct Header
    {
        QString total, other, cash, cheque, credit, discount;
    };
    Header header(qint64 rows, qint64 cheques);
    // A provider's rows, each column by name.
    QList<QCborMap> served(int conn, const QString &provider);
    static QCborMap apply(const QString &provider, const char *op, const QCborMap &oldRow,
                          const QCborMap &newRow);

    VoucherFixture &m_f;
    std::unique_ptr<WireClient> m_c[3];
    std::unique_ptr<PeriodDb> m_db;
    std::unique_ptr<BookCheck> m_check;
    QStringList m_tables; // the table digests after the last step
    qint64 m_dataVersion = -1;
    int m_lateWrites = 0; // writes that showed only after their step was checked
    QList<FuzzStep> m_steps;
    QList<Failure> m_failures;
    QHash<QString, std::pair<int, int>> m_tally;    // sent, refused
    QHash<QString, QHash<QString, int>> m_refusals; // per operation, each message and how often
    Outcome m_lastOutcome;
    std::mt19937_64 m_rng;
    bool m_started = false;   // a period of this generator's own is open
    QString m_period;         // the period the three connections work in
    int m_dayBase = 14050301; // the first day drawn for a document (day())
    // Over a year end: the administrator in the period the connections do
    // not work in, and what the run saw of both periods.
    std::unique_ptr<WireClient> m_other;
    BookCheck::PeriodPair m_pair;
    QTemporaryDir m_backupFolder;
    std::pair<QString, QString> m_backups; // of the closing and the next period at the year end

    // The generator's state.
    struct Pending
    {
        Maker make;
        After after;
    };
    QList<Pending> m_queue[3];
    int m_serial = 0;                          // names and cheque numbers drawn so far
    int m_conn = 0;                            // the connection whose step is being drawn
    bool m_badFlow[3] = {false, false, false}; // its document takes bad values
    QList<qint64> m_deletedItems, m_deletedStorages, m_deletedParties, m_deletedLedgers;
};

} // namespace korvalis::test
