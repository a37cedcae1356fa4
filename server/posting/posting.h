#pragma once

#include "platform/core/operationindex.h"
#include "server/db/perioddb.h"
#include "server/db/sql/textsize.h"
#include "server/session/menurights.h"

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvalis {

class TKorvalis;

// One posting of a session: a write transaction (BEGIN IMMEDIATE) on the
// session's connection, optionally inside the voucher lock. All rows or none:
//
//     Posting p(session, c.operation());  // the lock when the operation takes it
//     Posting p(session, Posting::Lock::Voucher); // waits for the lock, then begins
//     VoucherWriter v(p);
//     const int sanad = v.NewSanadRecord();
//     v.AccDetailAddRecord(sanad, 1, descr, amount, 0, moien);
//     p.commit();                                // commits, then gives the lock back
//
// When the posting ends without commit() (an exception, an early return) the
// transaction is rolled back first and the lock given back afterwards, so no
// other posting ever sees half of it. Numbers drawn as "maximum plus one"
// inside the transaction cannot be drawn twice: BEGIN IMMEDIATE holds the
// database's write lock from the start, and the tables' unique keys guard
// them besides. The voucher lock only queues the postings in order; a wait
// that times out lets the posting go on without it.
class Posting
{
public:
    enum class Lock
    {
        None,    // the unlocked postings (corrections, deletions, reversals)
        Voucher, // the postings that wait for the voucher lock
    };

    // Throws std::runtime_error with the reason when the transaction cannot
    // begin (the lock is given back first). Durability::Scratch only for the
    // operations that fill or empty a temporary invoice: their commit does
    // not wait for a sync (WriteTransaction).
    explicit Posting(TKorvalis &session, Lock lock = Lock::None, Durability durability = Durability::Synced);
    // The posting of a call: it takes the voucher lock exactly when the
    // operation index marks the operation as taking it. An operation that is
    // neither guarded by a menu right nor open to every operator is refused
    // before anything begins (checkWriterListed).
    Posting(TKorvalis &session, const OperationInfo &operation, Durability durability = Durability::Synced)
        : Posting(session,
                  (checkWriterListed(operation.name), operation.takesLock ? Lock::Voucher : Lock::None),
                  durability)
    {
        m_drawsUnlocked = operation.writesVouchersUnlocked;
    }
    ~Posting();
    Posting(const Posting &) = delete;
    Posting &operator=(const Posting &) = delete;

    TKorvalis &session() { return m_session; }
    // Whether the posting may draw a voucher number: it runs in the voucher
    // lock's section (it asked for the lock, or started inside a posting that
    // holds it), or the operation index marks its operation as one that
    // writes vouchers without the lock.
    bool mayDrawVoucher() const { return m_inVoucherLock || m_drawsUnlocked; }
    PeriodDb &db() { return m_db; }

    // The date of every document the posting writes: the working date of the
    // session's period. Refused in Persian, naming the date and the period's
    // first and last days, when it lies outside them (a period without its
    // dates takes any day).
    int documentDate();

    // Refuses in Persian, naming the date and the period's first and last
    // days, a document whose own date (an invoice's or a return's Date1)
    // is a day outside the period.
    void requireInPeriod(int date);

    // Runs the books' check over what the posting wrote (bookrules.h),
    // commits and gives the lock back. Throws the check's Refusal when a
    // rule of the books is broken, std::runtime_error with the database's
    // message when the commit fails, or with the column's name when a text
    // written is longer than its column's declared size (everything rolled
    // back, the lock given back).
    void commit();

    // What the posting has written into the books so far, where its writers
    // note the documents that have no table of their own
    // (BookWrites::noteStockDocument, notePayment); null on a connection
    // that is not guarded.
    BookWrites *bookWrites() { return m_db.bookWrites(); }

    // Runs `f` right after a successful commit, never after a rollback: a
    // buffer of the session whose rows the posting wrote forgets them there,
    // and keeps them when the posting fails.
    void afterCommit(std::function<void()> f) { m_afterCommit.push_back(std::move(f)); }

    // Keeps `held` (a lock the posting's rules took inside the transaction)
    // until the transaction ends, committed or rolled back.
    void holdUntilEnd(std::shared_ptr<void> held) { m_held.push_back(std::move(held)); }

private:
    void finish();
    // Gives the voucher lock back when this posting took it.
    void releaseVoucherLock();

    TKorvalis &m_session;
    PeriodDb &m_db;
    bool m_locked = false;
    bool m_inVoucherLock = false;
    bool m_drawsUnlocked = false;
    std::optional<WriteTransaction> m_tx;
    std::vector<std::function<void()>> m_afterCommit;
    std::vector<std::shared_ptr<void>> m_held;
    std::optional<TextSizeGuard> m_sizes;
    std::optional<int> m_documentDate;
};

// The writers of vouchers, on the connection and inside the transaction of
// one posting. Every header carries the posting's document date (the working
// date of the session's period) and the session's operator. Each writer throws std::runtime_error with the
// database's message on failure; the posting then rolls back.
class VoucherWriter
{
public:
    explicit VoucherWriter(Posting &posting);

    // The description of rows written without one.
    static inline const QString NoDescription = QStringLiteral("فاقد شرح");
    // The description of the rows a reversal appends.
    static inline const QString ReversalDescription = QStringLiteral("سند معكوس");

    // The next voucher number: the highest in Account plus 1 (1 for none).
    int GetNextSanadNum();

    // Writes a voucher header with the next number, the session's operator
    // and the posting's documentDate(); returns the number. A posting that may
    // not draw one (its operation is marked neither as taking the lock nor
    // as writing vouchers without it) throws std::logic_error.
    int NewSanadRecord();

    // Writes one row. Nothing when the amount is 0; an empty description
    // becomes NoDescription. The caller chooses the row numbers.
    void AccDetailAddRecord(int sanadNum, int rowNum, const QString &descr, qint64 cost, int tafziliNo,
                            int moienNo);

    // Copies the voucher's rows to AccDetailTrash with the kind (0: deleted,
    // 1: replaced by a correction), the working date, the time of day and the
    // operator, numbered above the voucher's earlier copies. The rows stay.
    void SendSanadToTrash(int sanadNum, int trashKind);

    // Deletes the voucher's rows; its header stays, so its number is never
    // used again.
    void DeleteSanadDetail(int sanadNum);

    // Appends to the voucher the negation of each of its rows, so that it
    // nets to zero on every account. The new rows are numbered from 200 + n
    // (n: the rows read); when a row of that range is taken already they are
    // numbered from just above the voucher's highest row.
    void UndoSanad(int sanadNum, const QString &descr);

    // The refusal of a voucher whose debits and credits differ.
    static inline const QString UnbalancedMessage =
        QStringLiteral("مقادير بدهكار و بستانكار يكسان نمي باشد\r\r\nامكان ثبت سند وجود ندارد");

    // Throws std::runtime_error(UnbalancedMessage) unless the operator's
    // scratch rows (AccTrash) net to zero with at least one amount not zero.
    void CheckTrashBalance();

    // Moves the operator's scratch rows (AccTrash) into the voucher, keeping
    // their row numbers, amounts and descriptions, and empties the scratch.
    void MoveTrashToSanad(int sanadNum);

    // Deletes one of the operator's scratch rows (never another operator's).
    void AccTrashDelRecord(int sanadNum, int rowNum);

private:
    Posting &m_posting;
};

} // namespace korvalis
