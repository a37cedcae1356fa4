#pragma once

#include "common/ui/sharedmessages.h"
#include "platform/core/wire/frame.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace korvalis {

// The windows' own messages the server answers with where it repeats a
// window's check, by their numbers in the client's catalogue (which the
// server does not include).
enum class WindowMessage : int
{
    ItemExists = 2,          // an item of that name and model is listed
    FillEverything = 3,      // enter every detail (an invoice's rows) before saving
    PartyExists = 5,         // a party of that name is listed
    BankAccountExists = 7,   // that bank, branch and account number are listed
    PartyCodeExists = 85,    // a party has that code
    NoNextPeriod = 119,      // the next fiscal period cannot be found or used
    CannotSaveBecause = 121, // the reason (the argument) + "cannot be saved"
    ReportTooLong = 122,     // the report ran past its time limit and was stopped
};

// The server's own messages, in Persian, by their numbers in its catalogue
// (serverMessageText()): what only the server can know of a refusal (an
// invoice another operator changed, a cheque whose state moved on, a period
// that cannot be written). "%1", "%2" stand for the message's arguments:
// numbers, names, states, a file by its name, never a folder of the machine.
enum class ServerMessage : int
{
    NotLoggedIn = 1,                 // a call before the operator logged in
    InvoiceNotOpened = 2,            // %1 the invoice: not opened for the change on this connection
    InvoiceDeleted = 3,              // %1 the invoice: deleted by another operator after it was opened
    InvoiceChanged = 4,              // %1 the invoice: changed by another operator after it was opened
    InvoiceMissing = 5,              // %1 the invoice's number
    InstalmentCollected = 6,         // %1 the invoice: an instalment of its plan is collected
    InvoiceChequeMoved = 7,          // %1 the invoice, %2 its cheque: no longer in hand
    BarcodeOfAnotherItem = 8,        // %1 the barcode, %2 the item that carries it
    BarcodeOfThisItem = 9,           // %1 the barcode: the item carries it already
    ChequeStateChanged = 10,         // %1 the cheque's number, %2 its state now
    ChequeMissing = 11,              // %1 the cheque: no such cheque (deleted by another operator)
    PeriodInUse = 12,                // a restore while another program has the period open
    PeriodFolderReadOnly = 13,       // the folder of the periods cannot be written
    PeriodDamaged = 14,              // %1 the period's file: not a period's file, or damaged
    ReportsFileMissing = 15,         // %1 the reports file chosen
    ReportsFileUnreadable = 16,      // %1 the reports file chosen: not a reports file
    PeriodFileChanged = 17,          // %1 the period: its file changed under the server
    PeriodNotWritten = 18,           // %1 the period: a sync failed (the disk gave an error)
    PeriodNotWrittenNoSpace = 19,    // %1 the period: a sync failed for want of space
    PeriodNotWrittenReadOnly = 20,   // %1 the period: a sync failed, the disk is read-only
    PostedNotOnDisk = 21,            // %1 the period: a posting committed but not synced (disk error)
    PostedNotOnDiskNoSpace = 22,     // the same for want of space
    PostedNotOnDiskReadOnly = 23,    // the same on a read-only disk
    PostedConnectionLost = 24,       // %1 the period: committed, the connection did not recover
    DiskFullWrite = 25,              // a write of the request met a full disk
    DiskFullOpen = 26,               // a period cannot be opened for want of space
    BackupFolderNotMade = 27,        // %1 the backup folder's name
    BackupNotWritten = 28,           // %1 the backup's file
    SafetyCopyNotWritten = 29,       // %1 the safety copy's file
    OperatorNameTaken = 30,          // another operator has that user name
    ChangesNotApplied = 31,          // a voucher that cannot take the changes
    OnlyDepositor = 32,              // only the operator who deposited the cheque
    OnlyCollector = 33,              // only the operator who cleared the cheque
    RowChanged = 34,                 // a row another operator changed or deleted since it was read
    ItemMissing = 35,                // %1 the item's number: deleted by another operator
    PartyMissing = 36,               // %1 the party's number: deleted by another operator
    PasswordRefused = 37,            // an empty or an overlong password
    OnlyAdministrator = 38,          // only an administrator sets another operator's password
    VoucherUnbalanced = 39,          // the voucher's debits and credits differ
    ItemGroupInUse = 40,             // %1 the group, %2 how many items belong to it
    InstalmentMissing = 41,          // %1 the instalment: its plan was deleted by another operator
    PeriodBeingRestored = 42,        // the period is being restored: log in again once it is done
    ReportsFileNotWritten = 43,      // the reports file cannot be written (the disk)
    VoucherMissing = 44,             // %1 the voucher: deleted by another operator
    TransferMissing = 45,            // %1 the transfer: deleted by another operator
    PartyGroupInUse = 46,            // %1 the party group: ledger accounts stand under it
    ItemGroupHasVouchers = 47,       // %1 the item group: vouchers have rows on its accounts
    OperatorNeedsName = 48,          // an operator without a user name
    FirstOperatorKept = 49,          // the first operator (the administrator) keeps its names and level
    NoFreeAccountNumber = 50,        // %1 the account group: no free ledger account number left
    DocumentVoucher = 51,            // %1 the document the voucher belongs to (VoucherOriginText)
    PeriodFileChangedBooksKept = 52, // %1 the period, %2 the copy of its books kept beside it
    PeriodFileChangedWalKept = 53,   // %1 the period, %2 its postings since the last write, kept
    PeriodFolderUnreachable = 54,    // the folder of the periods cannot be looked at now
    RestoreWhileProgramHolds = 56,   // %1 the backup: another program (the telephone line) has it open
    RestoreNotWritten = 57,          // %1 the backup: it could not be put in place of the period
    RestoreOfAnotherPeriod = 58,     // %1 the backup, %2 the period it holds, %3 the period in use,
                                     // %4 the period of the home that holds it, as listed now
    SettingChanged = 59,             // %1 the setting's caption, %2 its value now: another operator
                                     // changed it after the options window read it
    RowAddedMeanwhile = 60,          // a new row whose number another operator took since it was read
    WalRemoved = 61,                 // %1 the period: its WAL was removed, its postings written into the file
    WalRemovedNotSaved = 62,         // %1 the period: its WAL was removed, its postings not yet in the file
    PeriodHeldByOtherProgram = 63,   // %1 the period: another program holds its write lock
    ReportsFileRepeatsNumber = 64,   // %1 the reports file chosen, %2 the report number it holds twice
    BackupDiskFull = 65,             // %1 the backup folder's name: its disk has no room
    BackupFolderNotFullPath = 66,    // %1 the folder as typed: no full path
    PostingNotTakenReadOnly = 67,    // %1 the period: its disk or folder turned read-only at the commit
    PeriodFileUnreachable = 68,      // %1 the period's file: it or its WAL or index cannot be reached now
    HomeUnreachable = 69,            // the server's home folder cannot be reached now
    ServerStopping = 70,             // the server is stopping: the call was not done
    ReportReadsSecret = 71,          // %1 the report: its query reaches the operators' password hashes
    ReportOverBounds = 72,           // a report went past the server's bounds of memory or value length
    BackupOfCorrectedPeriod = 73,    // %1 the backup, %2 the period it holds, %3 the period in use: the
                                     // same period, its title or dates corrected since (asked, not refused)
    RestoreOfPeriodNotHeld = 74,     // %1 the backup, %2 the period it holds, %3 the period in use: no
                                     // period of the home is the backup's
    OperatorNeedsLevel = 75,         // %1 the operator's user name: no level, or one not defined
    LoginPaused = 76,            // %1 seconds: wrong passwords in a row for the name, tries refused meanwhile
    ReportsBusy = 77,            // the reports running together had no turn or memory left for it
    ReportTemporaryRoom = 78,    // a report stopped: reports' temporary files together at their
                                 // bound, or their disk down to the room kept for the books
    BackupOfAnotherAccount = 79, // %1 the backup, %2 the account of the machine that owns the file
                                 // (asked before a restore, not refused)
    BackupWithoutIdentity = 80,  // %1 the backup, %2 the period in use: the file has no period
                                 // identity (asked before a restore, not refused)
    IndexRemoved = 81,           // %1 the period: its WAL index was removed, its postings written into
                                 // the file
    IndexRemovedNotSaved = 82,   // %1 the period: its WAL index was removed, its postings not yet in
                                 // the file
    PeriodFolderMoved = 83,      // %1 the period: the folder of its file was moved or renamed
    PeriodFolderGoneBooksKept = 84, // %1 the period, %2 the copy of its books the server wrote beside
                                    // where its folder was: the folder carried to another disk or removed
    PeriodFolderGoneNotSaved = 85,  // %1 the period: the same, its books not yet written anywhere
    PeriodFileNotFound = 86,        // %1 the period: its file is not at its path, and no connection of
                                    // the server holds it (its folder moved, renamed or removed)
    PostedBooksNotKept = 87,        // %1 the period: a posting committed into the books the server holds,
                                    // whose file changed at its path before they were written elsewhere
    VoucherChequeMoved = 90,        // %1 the voucher, %2 its cheque no longer in hand (cleared, returned,
                                    // bounced): the document cannot be changed or deleted
    RestoreBooksBroken = 91,  // %1 the backup, %2 the document and the rule it breaks: asked, not refused
    ScratchRowExists = 92,    // %1 the row: the operator's voucher being written has a row of that number
                              // already (written from another window of the same user)
    DetailAccountExists = 93, // %1 the detail account's number, %2 its ledger account: it is in the
                              // chart already (another operator added it since the number was read)
    PeriodFileRemovedBooksKept = 94, // %1 the period, %2 the copy of its books kept beside where its
                                     // file was, %3 the period file's name: the file removed from its
                                     // path, nothing in its place
    PeriodFileRemovedNotSaved = 95,  // %1 the period: the same, its books not yet written beside it
    ChequeMovedInOtherPeriod = 96,   // %1 the cheque's number, %2 the period that moved it: a cheque carried
                                     // between two periods moves in one of them only
    CarriedChequeNotDeleted = 97,   // %1 the cheque's number, %2 the period it was carried from: it stands in
                                    // the opening voucher of this period
    WorkingDateOutsidePeriod = 99,  // %1 the working date, %2 and %3 the period's first and last days: a
                                    // document of the period is dated inside it
    CarryOnlyIntoNextPeriod = 1371, // %1 the period named, %2 the one this period names as its next: the
                                    // carry-over goes into the next period only
    DocumentDateOutsidePeriod = 1372, // %1 the document's date, %2 and %3 the period's first and last days
    PeriodDatesLeaveOut = 1373,       // %1 the first document outside the new dates, %2 its date
    InstalmentPlanStayed = 1374,      // %1 the instalment, %2 the earlier period its plan stayed in
    AssetStayed = 1375,               // %1 the fixed asset, %2 the earlier period it stayed in
    ChequeInHandNotReturned = 1376,   // %1 the cheque's number: in hand, not endorsed to anyone
    PeriodServedElsewhere = 1391,     // %1 the period's file: another server holds its lock (the same file
                                      // reached through another path, a hard link)
    BackupFolderUnsafe = 1392,        // %1 the backup folder's name: it, or a folder above it, is another
                                      // account's, or open to others' writes without the sticky bit
    RestoreDiskFull = 1393,           // %1 the backup, %2 the folder of the periods: its disk has no room
    RestoreDiskReadOnly = 1394,       // %1 the backup, %2 the folder of the periods: its disk is read-only
};

// The text of server message `message` with its arguments in place.
QString serverMessageText(ServerMessage message, const QStringList &arguments = {});
// Whether `text` is a whole text of a server message (serverMessageText()).
bool isServerMessageText(const QString &text);
// Whether `text` is a whole text of server message `message`.
bool isServerMessageText(const QString &text, ServerMessage message);

// A call the server refuses: a rule of the business, a right the operator
// lacks, a value it cannot take. Every refusal of the server's operations is
// one of these, thrown through refuse():
//
//     if (startDate > endDate)
//         refuse(SharedMessage::BadDate, u"Fiscal period starts after it ends: %1 > %2"_s.arg(...));
//     refuse(ServerMessage::InvoiceMissing, {QString::number(factNum)}, u"Invoice %1 ..."_s.arg(factNum));
//     refuse(u"Invoice %1 is not a pre-invoice"_s.arg(factNum));
//
// What the caller is answered is decided by how the refusal was made, never
// by the letters of its text: a refusal naming a message of a catalogue
// (shared, window or the server's own) is told with that message and its
// arguments, its detail going to the server's error log; a refusal of a
// detail alone (English, for what a well-formed client cannot cause) is
// logged and told as shared message 73 (clientFailure()).
class Refusal : public std::runtime_error
{
public:
    explicit Refusal(const QString &detail);
    // `fileName`, when given, names the file the message is about (the one
    // the operator chose): it follows the message's text and travels as the
    // message's argument.
    Refusal(SharedMessage message, const QString &detail, const QString &fileName = QString());
    // A refusal that answers with the text of a window's own message (the
    // server repeats the check the window makes), with the argument in its
    // place where the message takes one; the detail goes to the log.
    struct WindowText
    {
        WindowMessage message;
        QString argument = {};
    };
    Refusal(WindowText window, const QString &detail);
    // A refusal in the server's own Persian words about a file the operator
    // chose: `shown` is the text of a server message with "%1" where the
    // file's name goes; a text that is none of them is told as message 73.
    struct FileText
    {
        QString shown;
        QString fileName;
    };
    Refusal(const FileText &file, const QString &detail);
    // A refusal with a message of the server's own catalogue.
    Refusal(ServerMessage message, const QStringList &arguments, const QString &detail);

    std::optional<SharedMessage> message() const { return m_message; } // none: the detail is the answer
    std::optional<WindowMessage> window() const { return m_window; }
    std::optional<ServerMessage> server() const { return m_server; }
    bool logsDetail() const { return m_logsDetail; }
    const QString &detail() const { return m_detail; }
    const QString &argument() const { return m_argument; }
    const QStringList &arguments() const { return m_arguments; }

private:
    std::optional<SharedMessage> m_message;
    std::optional<WindowMessage> m_window;
    std::optional<ServerMessage> m_server;
    bool m_logsDetail = false;
    QString m_detail;
    QString m_argument;
    QStringList m_arguments;
};

// The text of shared message `message` as the catalogue holds it; empty for a
// number the server does not answer with.
QString sharedMessageText(SharedMessage message);

// The text of window message `message`, `argument` in its place where it
// takes one; empty for a number the server does not answer with.
QString windowMessageText(WindowMessage message, const QString &argument = QString());

// What a client is answered when a call or request fails, in the words of a
// catalogue (Persian), never the server's English or a path of its machine;
// decided by how the failure was made, never by its letters:
// - a refusal naming a shared, a window or a server message: that message
//   with its arguments, with the refusal's detail in the error log;
// - a text the server made of a message of its catalogue and passed on as
//   text (a failed period's message naming the period, a full disk): that
//   message (the whole text is an instance of it, arguments and all);
// - anything else (SQLite's text, a file that cannot be opened, an English
//   refusal, a fault of the server): shared message 73 ("امكان انجام عمليات
//   مورد نظر وجود ندارد."), with the technical text in the error log.
// Each line logged names the operation and the operator of the request
// being answered (FailureContext).
wire::Failure clientFailure(const std::exception &e);
// The same for a failure the server holds as text (a reply's error, a row
// an apply could not write).
wire::Failure clientFailure(const QString &text);
// The failure of server message `message`, its `detail` logged as above.
wire::Failure serverFailure(ServerMessage message, const QStringList &arguments, const QString &detail);

// Names, while it lives, the request whose failures clientFailure logs on
// this thread: the operation (or request) and the operator.
class FailureContext
{
public:
    FailureContext(const QString &operation, int userId);
    ~FailureContext();
    FailureContext(const FailureContext &) = delete;
    FailureContext &operator=(const FailureContext &) = delete;
    void setOperator(int userId) { m_userId = userId; }

private:
    friend QString failureLogLine(const QString &detail);
    QString m_operation;
    int m_userId = -1;
    FailureContext *m_outer = nullptr;
};
// `detail` as clientFailure logs it: after the operation and the operator
// of the request being answered, when there is one.
QString failureLogLine(const QString &detail);

// Holds, while it lives, the texts clientFailure writes to the error log on
// this thread, and writes them when it ends, unless dropped: a request whose
// answer is then told as a failure already logged once for the period (its
// failed sync or changed file, a full disk) adds no line of SQLite's own for
// each operator who meets it.
class HeldFailureLog
{
public:
    HeldFailureLog();
    ~HeldFailureLog();
    HeldFailureLog(const HeldFailureLog &) = delete;
    HeldFailureLog &operator=(const HeldFailureLog &) = delete;
    void drop() { m_texts.clear(); }

private:
    friend void logFailureText(const QString &text);
    QStringList m_texts;
    HeldFailureLog *m_outer = nullptr;
};
void logFailureText(const QString &text);

// Whether a text has Persian letters (for checks of what a text holds; what
// reaches a client is never decided by it).
bool isPersianText(const QString &text);

[[noreturn]] void refuse(const QString &detail);
[[noreturn]] void refuse(SharedMessage message, const QString &detail);
[[noreturn]] void refuse(ServerMessage message, const QStringList &arguments, const QString &detail);
[[noreturn]] void refuseNamingFile(SharedMessage message, const QString &fileName, const QString &detail);
[[noreturn]] void refuseAsWindow(WindowMessage windowMessage, const QString &detail);
[[noreturn]] void refuseAsWindowWith(WindowMessage windowMessage, const QString &argument,
                                     const QString &detail);
// Refuses in the server's own words naming a file by its name: `shown` is
// the text of a server message with "%1" where the name goes
// (serverMessageText(ServerMessage::BackupNotWritten)).
[[noreturn]] void refuseNamingFile(const QString &shown, const QString &fileName, const QString &detail);

} // namespace korvalis
