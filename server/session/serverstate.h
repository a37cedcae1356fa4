#pragma once

#include <QString>
#include <atomic>
#include <functional>

namespace korvalis {

// Registry keys and values the server reads and writes.
namespace ServerKeys {
inline const QString Info = QStringLiteral("Korvalis\\Info");
inline const QString Other = QStringLiteral("Korvalis\\Other");
inline const QString Server = QStringLiteral("Korvalis\\Server");
// "Korvalis\Server" values: settings of the server alone.
inline const QString MaintenancePrefix = QStringLiteral("MaintenancePrefix");   // empty: no maintenance login
inline const QString FirstAdminPassword = QStringLiteral("FirstAdminPassword"); // template's administrator
inline const QString MaxConnections = QStringLiteral("MaxConnections");         // connections served at once
inline const QString ReportsExportWord = QStringLiteral("ReportsExportWord"); // the word that exports reports
inline const QString ReportsExportWordDefault = QStringLiteral("VOMBLIZ");
// How many seconds a stored report or lookup list may run before it is
// stopped; longer than any report of a shop's books takes, short enough
// that a query that never ends (a mistaken join) gives its core back.
inline const QString ReportSeconds = QStringLiteral("ReportSeconds");
inline constexpr int ReportSecondsDefault = 300;
} // namespace ServerKeys

// The working dates of the server (yyyymmdd): each period file has its own,
// set by the SetDate of a connection working in it; a period nobody set a
// date in takes the server's own day (today at start). Every document a
// posting writes carries its period's date, so operators working in two
// periods at once never date each other's documents. Safe from any thread.
class WorkingDates
{
public:
    // The server's own day; assigning it forgets every period's date (each
    // period then takes this one).
    WorkingDates &operator=(int date);
    int load() const;
    // The working date of the period file of key `periodKey`
    // (ServerState::fileKey).
    int of(const QString &periodKey) const;
    void set(const QString &periodKey, int date);

private:
    std::atomic<int> m_default{0};
};

// Process-wide state of the server, shared by every session thread.
class ServerState
{
public:
    // The working dates, the server's own day and each period's (above).
    static WorkingDates ServerWorkingDate;

    // Operators counted active at the last login (marked connected and heard
    // from within 70 seconds).
    static std::atomic<int> ActiveUserCount;

    // Backup mode: the value "BackUp" of "Korvalis\Info".
    static bool IsInBackUp();
    // Throws std::runtime_error when the value cannot be stored.
    static void SetBackUp(bool flag);

    // Plays a sound file of the home's Sound folder when the user's "Sound"
    // option (default on) allows it, returning when it has finished. The
    // program installs the player; without one nothing is played.
    static void PlaySound1(const QString &fileName);
    static void setSoundPlayer(std::function<void(const QString &path)> player);

    // The maintenance account's password prefix (empty: the account is off).
    static QString maintenancePrefix();

    // Period files open by sessions: a file is compacted when the last
    // session that had it open lets it go (PeriodCompactor). A session counts
    // a file before it opens it, which stops a compaction under way.
    static void fileOpened(const QString &path);
    // Returns true when no session has the file open any more.
    static bool fileClosed(const QString &path);
    static int openCount(const QString &path);
    // The one name of a file these counts and the compactor go by.
    static QString fileKey(const QString &path);
    // Runs `work` once for each time the server has a period file open:
    // the first session that asks after the file was counted open runs it,
    // one asking meanwhile waits until it has ended; once every session let
    // the file go, the next one to open it runs it again. `work` answers
    // whether it did it (if not, the next session to ask tries again).
    static void oncePerOpening(const QString &path, const std::function<bool()> &work);

    // A restore replaces a period file only while nobody else has it open.
    // reserveFile() succeeds when exactly `expected` openings are counted
    // and from then on refuses every new opening through tryFileOpened()
    // until releaseFile(). tryFileOpened() is fileOpened() unless the file
    // is reserved (then false, nothing counted).
    static bool tryFileOpened(const QString &path);
    static bool reserveFile(const QString &path, int expected);
    static void releaseFile(const QString &path);

    // The info row of any period file, each call on a connection of its own
    // (several sessions may call at once). Errors are logged; GetInfo then
    // answers an empty text and the setters change nothing.
    static QString GetInfo(const QString &file);
    static void SetInfo(const QString &file, const QString &info);
    static void SetStartAndEndDate(const QString &file, int startDate, int endDate);
};

} // namespace korvalis
