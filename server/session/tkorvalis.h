#pragma once

#include "server/db/perioddb.h"

#include <QDateTime>
#include <QString>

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

    int UserID = -1;       // the logged-in operator, -1 before a login
    int CashMoien = 1001;  // ledger account of the active cash box
    int CashTafzili = 0;   // its detail account
    QString ActiveAccPath; // the main data source's period file
    QString MaintenancePassword; // empty when the maintenance account is off
    bool LockHeld = false; // holds the voucher lock
    bool ProvidersExported = false;

    bool loggedIn() const { return UserID > 0; }

    // The session's database; throws std::runtime_error with the reason when
    // it could not be opened.
    PeriodDb &db();
    bool isConnected() const { return m_db.isOpen(); }
    QString connectError() const { return m_connectError; }

    // Opens the period database through the data source that backup mode
    // selects ("KorvalisBackUp" or "KORVALIS").
    bool connectDb();
    // Closes it; the file is compacted when no other session has it open.
    void disconnectDb();

    // Presence of operators.
    void ConnectDisUser(int userId, bool flag);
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
};

} // namespace korvalis
