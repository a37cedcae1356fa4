#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QTime>

namespace teldrum {

// Access levels of the program's operators.
enum AccessLevel
{
    Supervisor = 0,    // "سرپرست": adds operators, changes anyone's password and level
    OperatorLevel = 1, // "اپراتور"
};

// A row of the table Operators (the password's stored form never leaves the
// data module).
struct Operator
{
    int UserID = 0;
    QString FirstName;
    QString LastName;
    QString NicName;
    int AccessLevel = OperatorLevel;
    bool Gender = false;
    bool Connected = false;
};

// A row of the call log, the table Report.
struct ReportRow
{
    QTime Time1;
    int Date1 = 0;
    QString CallerID;
    QString Code;
    bool Kind = false; // true: an item's price or stock; false: a party's balance

    // "اطلاعات كالا" or "اطلاعات طرف حساب".
    QString Kind1() const;
};

// The telephone program's data module: its own database (data source "IVR":
// operators and the call log), the login, and the accounting database it
// reads (data source "Veltraxon4", read-only). Lives for the whole run, on
// the program's one thread.
class TDM1
{
public:
    // The operator of a new database.
    static inline const QString kFirstUserName = QStringLiteral("ADMIN");
    static constexpr int kFirstUserID = 1;

    TDM1();
    ~TDM1();
    TDM1(const TDM1 &) = delete;
    TDM1 &operator=(const TDM1 &) = delete;

    // Opens the program's own database, the file that the data source "IVR"
    // names. On a fresh home (no such data source) the data source is set to
    // DB/Teldrum.db of the home folder. A database that does not exist yet
    // there is created with its tables and the first supervisor, operator
    // name kFirstUserName with `firstPassword`. A data source naming another
    // file that does not exist is an error, so that a mistyped path never
    // starts an empty database. False, with the file and what to do in
    // *error, when it cannot be opened.
    bool Connect(const QString &firstPassword, QString *error);
    void Close();
    bool isConnected() const;
    // Whether Connect created the database.
    bool createdNow() const { return m_created; }
    QString databasePath() const { return m_path; }
    QSqlDatabase IVRDB() const { return m_db; }

    // ---- login -----------------------------------------------------------------

    // The operator's UserID when `name` is an operator's name and `password`
    // is that operator's password, else -1. A success makes that operator the
    // logged-in one (CurrentUserID, DisplayName); a failure changes nothing.
    int LoginUser(const QString &name, const QString &password);
    bool loggedIn() const { return m_userId > 0; }
    int CurrentUserID() const { return m_userId; }
    int CurrentAccessLevel() const { return m_level; }
    bool isSupervisor() const { return loggedIn() && m_level == Supervisor; }
    // Last name, a blank and first name of the logged-in operator.
    QString DisplayName() const { return m_displayName; }

    // ---- operators -------------------------------------------------------------

    // Every operator in UserID order; empty with *error on failure.
    QList<Operator> operators(QString *error = nullptr) const;
    // Whether an operator has this name (letter case ignored); `except` is a
    // UserID that does not count.
    bool nicNameExists(const QString &name, int except = 0) const;
    // The highest UserID plus one; 1 for an empty table.
    int NextUserID() const;

    enum class Save
    {
        Saved,
        DuplicateName,  // another operator has the operator name
        NotAllowed,     // the logged-in operator may not make this change
        NeedPassword,   // a renamed operator needs a new password
        LastSupervisor, // the only supervisor would become an operator
        Failed,         // the database refused; nothing was written
    };

    // Adds an operator (UserID the highest plus one, Gender true, Connected
    // false) with the stored form of `password`. Only a supervisor adds
    // operators.
    Save AddOperator(const Operator &op, const QString &password, QString *error = nullptr);

    // Changes the operator `change.UserID`: names (never those of operator 1),
    // level, and the password when `newPassword` is not empty; an empty one
    // keeps the stored password. Changing another operator's password or
    // anyone's level takes a supervisor, and the last supervisor keeps the
    // level. A new operator name needs a new password, since the stored
    // form belongs to the name.
    Save ModifyOperator(const Operator &change, const QString &newPassword, QString *error = nullptr);

    // ---- call log ----------------------------------------------------------------

    // Adds one row to the call log. False with *error on failure.
    bool AddRecord(int date, const QString &callerId, const QTime &time, const QString &code, bool kind,
                   QString *error = nullptr);
    // The rows of the call log from one date to another (both included),
    // in the order written. Empty with *error on failure.
    QList<ReportRow> GetReport(int from, int to, QString *error = nullptr) const;
    // Empties one of the program's tables ("Report"); false for any other
    // name or on failure.
    bool ClearReport(const QString &table);

    // ---- backup -------------------------------------------------------------------

    // The file name of the program's database inside a backup folder.
    static inline const QString kBackupFile = QStringLiteral("Teldrum.db");
    // Writes a consistent copy of the open database to `file` (replaced)
    // through SQLite's online backup, while the program goes on using it.
    bool BackUpTo(const QString &file, QString *error);
    // Replaces the content of the open database by that of the backup `file`
    // through SQLite's online backup: all or nothing. A file that is not a
    // database of this program is refused before anything changes.
    bool RestoreFrom(const QString &file, QString *error);

    // ---- the accounting database -------------------------------------------------

    // Opens the accounting database that the data source "Veltraxon4" names,
    // read-only; kept open while the data source names it, opened anew when
    // it names another file (the server moves it to the period in use), but
    // never in the middle of an AccountingRead. False with the reason in
    // *error. The lookups below let go of it once they are answered (and an
    // AccountingRead when it ends), so that the program holds the period
    // file only while it reads it: a restore of the period on the server
    // is refused while any program has the file open.
    bool openAccounting(QString *error = nullptr);
    QSqlDatabase NTTac() const { return m_accounting; }

    // The lookups of the voice menu. `code` is a code as the caller typed it:
    // only its digits count, and it matches a stored barcode or party code of
    // the same number (leading zeros aside, any length); a stored code with
    // other characters never matches. An unknown code gives 0. Each answers
    // false, with the reason in *error, when the database cannot be read.
    //
    // The sale price of the item with that barcode (the first barcode row).
    bool GetGhym(const QString &code, qint64 *price, QString *error);
    // The stock of the items with that barcode over all storages, rounded.
    bool GetMojudi(const QString &code, qint64 *stock, QString *error);
    // The balance of the ledger account of the party with that code over all
    // voucher rows (debit positive).
    bool GetCredit(const QString &code, qint64 *balance, QString *error);
    // The k-th latest voucher row of that party's account (latest date, then
    // highest voucher number): its amount and date; 0 and 0 when the account
    // has fewer than k rows.
    bool GetCreditRound(const QString &code, int k, qint64 *cost, int *date, QString *error);

    // Keeps the lookups made while it lives on one committed state of the
    // accounting database, whatever the server commits meanwhile.
    class AccountingRead
    {
    public:
        explicit AccountingRead(TDM1 &dm);
        ~AccountingRead();
        AccountingRead(const AccountingRead &) = delete;
        AccountingRead &operator=(const AccountingRead &) = delete;
        bool ok(QString *error) const;

    private:
        TDM1 &m_dm;
        bool m_active = false;
        QString m_error;
    };

private:
    bool createSchema(const QString &firstPassword, QString *error);
    // Closes the accounting database unless an AccountingRead is alive.
    void releaseAccounting();
    void dropAccounting();
    // Lets go of the accounting database when the lookup it guards ends.
    struct ReleaseAfter
    {
        TDM1 &dm;
        ~ReleaseAfter() { dm.releaseAccounting(); }
    };

    QSqlDatabase m_db;
    QSqlDatabase m_accounting;
    QString m_accountingPath;
    int m_readings = 0; // AccountingRead objects alive
    QString m_path;
    bool m_created = false;
    int m_userId = -1;
    int m_level = OperatorLevel;
    QString m_displayName;
};

} // namespace teldrum
