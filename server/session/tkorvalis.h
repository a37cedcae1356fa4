#pragma once

#include "platform/core/namedsemaphore.h"
#include "server/db/perioddb.h"
#include "server/posting/ledger/pendingrows.h"
#include "server/providers/pendingbuffer.h"

#include <QDateTime>
#include <QString>
#include <atomic>
#include <memory>

namespace korvalis {

// The server object of one client connection. It lives on the connection's
// thread from the connection's start to its end, owns that session's database
// connection and carries the per-connection state the operations use.
class TKorvalis
{
public:
    TKorvalis();
    ~TKorvalis();
    TKorvalis(const TKorvalis &) = delete;
    TKorvalis &operator=(const TKorvalis &) = delete;

    // The maintenance account's user name; its password is the server's
    // maintenance prefix followed by the working date, upper-cased.
    static inline const QString MaintenanceUser = QStringLiteral("SKELDOWAIN");

    int UserID = -1;             // the logged-in operator, -1 before a login
    int CashMoien = 1001;        // ledger account of the active cash box
    int CashTafzili = 0;         // its detail account
    QString ActiveAccPath;       // the session's period file (from the main data source until switched)
    QString MaintenancePassword; // empty when the maintenance account is off
    bool LockHeld = false;       // inside a locked posting (from the wait to the release)
    bool ProvidersExported = false;
    bool ProgrammerMode = false; // logged in with the maintenance account (writes report definitions)

    // The rows pending on this connection and its in-memory datasets, which
    // the providers serve.
    SessionBuffers Buffers;

    bool loggedIn() const { return UserID > 0; }

    // The working date of the session's period (each period keeps its own,
    // ServerState::ServerWorkingDate): a session entering a period takes the
    // date set there; setting it sets that period's for every session in it.
    int WorkingDate() const;
    void SetWorkingDate(int date);

    // The session's database; throws std::runtime_error with the reason when
    // it could not be opened.
    PeriodDb &db();
    bool isConnected() const { return m_db.isOpen(); }
    // The session's connection, open or not (its settings outlast a close).
    PeriodDb &connection() { return m_db; }
    // ServerState::fileKey of the period the session opened last.
    QString periodKey() const { return m_periodKey; }
    QString connectError() const { return m_connectError; }

    // Opens the period database through the data source that backup mode
    // selects ("KorvalisBackUp" or "KORVALIS").
    bool connectDb();
    // Closes it; when no other session has the file open it is queued for
    // compaction in the background (PeriodCompactor) and this returns at once.
    void disconnectDb();

    // The voucher lock: one semaphore per home folder, shared by every session
    // of every server process on that home, that serialises the postings
    // drawing new document numbers. The handle is opened with the object.
    std::unique_ptr<NamedSemaphore> LockHandle;
    // How long a posting waits for the lock before it goes on without it.
    static inline std::atomic<int> LockWaitMs{20000};
    // The pause of a user name's tries after its second failed login in a
    // row (refused at once meanwhile); it doubles with each further failure
    // (at most 30 s).
    static inline std::atomic<int> LoginFailureDelayMs{500};
    static QString voucherLockName();
    static QString voucherLockGuardFile();

    // Waits up to timeoutMs for the voucher lock and marks the object as
    // holding it, whether the wait took the lock or timed out. Answers
    // whether the lock was actually taken.
    bool WaitForSingleObject1(int timeoutMs);
    // Leaves the locked section: gives the semaphore back when this object
    // took it (never one it did not take) and clears LockHeld. Answers whether
    // a lock was given back.
    bool ReleaseSemaphore1();

    // Gives back the write queue's place the connection kept after a run of
    // temporary-row transactions (KeptPlace): the one way the session gives
    // it back, called before the session serves anything but the next call
    // of the same operation, whenever it has no request at hand, after a
    // failed call and before the voucher lock is waited for.
    void giveBackWritePlace();
    // Whether a kept place has reached its bound in time (KeptPlace::due).
    bool writePlaceDue() const { return m_db.writePlace().due(); }

    // Whether a transaction is in progress on the session's connection.
    bool inTransaction() const;

    // The heartbeat: stamps the operator's presence and gives back a lock
    // still held outside a transaction.
    void Revalidate();
    // Stamps the operator's presence (the heartbeat without the lock check).
    void stampPresence();

    // The session's operator as the period knew him when last read (menu
    // rights): his row, his level and whether it has its row, the menu codes
    // it forbids. Read again when the user, the connection, the period's
    // count of changes to Operators and AccessLevel
    // (PeriodDb::operatorsVersion) or the period's data version (a commit
    // of any connection or process, PeriodDb::dataVersion) is
    // not what it was.
    struct OperatorStanding
    {
        bool operatorFound = false;
        int level = 0;
        bool levelFound = false;
        QString forbiddenCodes;
    };
    struct StandingRead
    {
        bool known = false;
        int userId = 0;
        QString connection;
        quint64 version = 0;        // PeriodDb::operatorsVersion
        qint64 dataVersion = -1;    // PeriodDb::dataVersion
        quint64 unknownCommits = 0; // WriteQueue::CommitChain::unknown
        OperatorStanding standing;
    };
    StandingRead LastStanding;

    // The pending voucher rows of the opening-balance windows.
    PendingVoucherRows AccDetailCatch;
    // Closes the session's datasets (the pending rows among them).
    void closeDataSets();

    // Presence of operators.
    // Marks an operator connected or not; marking connected plays the login
    // sound unless `sound` is false (the caller then plays it itself).
    void ConnectDisUser(int userId, bool flag, bool sound = true);
    bool Connected(int userId);
    void SetUserNum();

    // A Revalidate heartbeat or a connect stamp lies within this many seconds
    // of now for its operator to count as active.
    static constexpr int ActiveWindowSeconds = 70;
    static QString timeStamp(const QDateTime &t);

private:
    PeriodDb m_db;
    QString m_connectError;
    QString m_openedPath;
    QString m_periodKey; // ServerState::fileKey of the period last opened
};

} // namespace korvalis
