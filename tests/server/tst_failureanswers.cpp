// What a client is told when a call fails: walked over the server's failure
// paths (a wrong call, a refused right, a file that cannot be had, SQLite's
// own refusal, a period that cannot be opened, a failed sync, and what a
// second operator or the disk can cause: an invoice changed between opening
// and saving, a cheque another operator cleared...), every answer is a
// catalogue message in Persian with its number and arguments, names a file
// by its name alone where it is about one, and carries no folder of the
// machine and no English, though the home and the operator's files lie under
// Persian-named folders; the technical text stays in the server's error log,
// on a line naming the operation and the operator. Each reason the server
// knows is told as itself: the period held by another program, a reports
// file that is damaged or repeats a number (named as the operator chose
// it), a backup stick without room (naming its folder) or a backup folder
// without a full path, a commit the disk refused (read-only, full), a
// request in flight when the server stops.

#include "common/core/errorlog.h"
#include "common/core/home.h"
#include "common/ui/sharedmessages.h"
#include "platform/core/wire/client.h"
#include "server/db/refusals/refusal.h"
#include "server/db/writepath/writequeue.h"
#include "tests/support/otherprogram.h"
#include "tests/support/serverfixture.h"
#include "tests/support/smalldisk.h"
#include "tests/support/syncdouble.h"

#include <QCborArray>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <thread>

using namespace korvalis;
using namespace korvalis::test;
using namespace Qt::StringLiterals;

namespace {

// A title without a Latin letter, so that any English in an answer is the
// server's own.
const QString kPeriodTitle = u"سال مالي ۱۴۰۵"_s;

// Reads the whole error log, or yields nothing when it cannot be opened. Callers take it once
// before a call and once after, and mid(before.size()) keeps only the lines the call appended; a
// log that did not exist before counts as empty, so everything in it afterwards is new.
QByteArray logBytes()
{
    QFile log(errorLogPath());
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

// The failure `f` raised; none when it raised none.
std::optional<ServerError> failureOf(const std::function<void()> &f)
{
    // Only a ServerError is turned into a value. Any other exception passes through and fails the
    // test, and a call that returns normally gives std::nullopt, which the test reports as "the
    // call did not fail".
    try {
        f();
    } catch (const ServerError &e) {
        return e;
    }
    return std::nullopt;
}

} // namespace

// One fixture server serves every test: it is started once in initTestCase, and init gives each
// data row a fresh period whose title is kPeriodTitle. Each row sets up its own sessions, so
// operator numbers in the expected log lines match the login(n) calls of that row.
class TstFailureAnswers : public QObject
{
    Q_OBJECT
    // The home under a folder named in Persian, as a shop's often is.
    VoucherFixture m_f{QDir::tempPath() + u"/حسابداري-XXXXXX"_s};
    // A folder the operator chooses, outside the home.
    QTemporaryDir m_outside{QDir::tempPath() + u"/دانلودها-XXXXXX"_s};

    // Two items in stock, and sale 1 of them by `c`, paid in cash.
    void sale(WireClient &c)
    {
        // Two items carry TafziliNo 3, the same detail the next inTheBooks call is given, with ten
        // of each in store 1. The invoice is then built in the client's order: clear the pending
        // lines of a new invoice (-1), add one line, then save it. A fresh period must hand out
        // number 1, which openCorrection, saveCorrection and DeleteFactor later address.
        m_f.rows(u"INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Kind, MidBuy, MoienNo, TafziliNo, "
                 u"SVisible) VALUES (1, 'پيچ', 'شش', 'عدد', 1, 1000, 1502, 3, 1), "
                 u"(2, 'مهره', 'شش', 'عدد', 1, 250, 1502, 3, 1)"_s);
        m_f.rows(u"INSERT INTO StorageMojudi (ItemID, StorageNo, Num) VALUES (1, 1, 10), (2, 1, 10)"_s);
        m_f.inTheBooks({3});
        call(c, u"ClearSeltrashFactor"_s, {-1, false});
        call(c, u"NewSelDetTrash"_s, {-1, 1, 1, 1, 2.0, u"1500"_s, u"0"_s, QString()});
        QCOMPARE(call(c, u"NewSelFactor"_s,
                      {-1, 1, u"متفرقه"_s, 14050310, u"3000"_s, u"0"_s, u"3000"_s, u"0"_s, u"0"_s, u"0"_s, 0,
                       u"0"_s, false, 0, u"شرح"_s, 0})
                     .toInt(),
                 1);
    }
    // A reports file the operator chose: a file that is no database, or one
    // whose reports repeat number 7 (made by another tool, without the key).
    QString reportsFile(bool repeating)
    {
        // Any file left by an earlier row is removed first. The non-repeating case writes 4096
        // bytes of 'x', which have no SQLite header, so opening it is expected to fail with "file
        // is not a database". An empty return means the file could not be made, and the caller
        // checks for that.
        const QString file = m_outside.filePath(u"گزارشها.db"_s);
        QFile::remove(file);
        if (!repeating) {
            QFile f(file);
            if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(4096, 'x')) != 4096)
                return QString();
            return file;
        }
        // The repeating case is a real SQLite file. Its Reports table has no key, so SQLite
        // accepts two rows with ReportID 7. Only the result of the statements decides the return
        // value, and the handle is closed either way.
        sqlite3 *db = nullptr;
        sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr);
        const int rc = sqlite3_exec(
            db,
            "CREATE TABLE Reports (ReportID INTEGER, ReportSQL TEXT, RportTitle TEXT, CalcFields TEXT);"
            "CREATE TABLE ReportParam (ReportID INTEGER, ParamName TEXT, ParamCaption TEXT, ParamType TEXT, "
            "SQL TEXT, ListField TEXT, KeyField TEXT);"
            "INSERT INTO Reports VALUES (7, 'SELECT 1', 'a', ''), (7, 'SELECT 2', 'b', '');",
            nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
        return rc == SQLITE_OK ? file : QString();
    }
    // The writers of the session's period waiting in the server's queue.
    int writersWaiting()
    {
        // The queue is looked up by the key of the fixture's period file. Until a writer has made
        // one, there is no queue and the count is 0. The stopper thread polls this until exactly
        // one writer waits.
        const std::shared_ptr<WriteQueue> queue = WriteQueue::find(WriteQueue::periodKey(m_f.dbPath()));
        return queue ? queue->waiting() : 0;
    }
    // Calls ClearSeltrashFactor with invoice 1 and true, where sale used -1 and false for a new
    // invoice. Both sessions of a concurrency row make this call before either of them saves.
    static void openCorrection(WireClient &c) { call(c, u"ClearSeltrashFactor"_s, {1, true}); }
    static void saveCorrection(WireClient &c)
    {
        // Both sessions send the same UpdateSelFactor1 for invoice 1. The failure expected is that
        // of the session that saves after the other has already changed or deleted the invoice.
        call(c, u"UpdateSelFactor1"_s,
             {1, 1, u"متفرقه"_s, 14050311, u"3000"_s, u"0"_s, u"3000"_s, u"0"_s, u"0"_s, u"0"_s, 0, u"0"_s, 0,
              u"اصلاح"_s});
    }
    // Received cheque 50 of a new party; its number.
    int cheque(WireClient &c)
    {
        // The party's MoienNo is read back from Customers and put in the books with detail 5, the
        // same 5 passed as AddCheckIn's last argument. AddCheckIn returns a SanadNum, and the
        // cheque's CheckID is found through it.
        const int party =
            call(c, u"NewCustomer"_s, {u"الف"_s, 1, QString(), QString(), QString(), u"0"_s, u"الف"_s, 1})
                .toInt();
        // The party's detail account the cheque is registered on.
        m_f.inTheBooks({},
                       {{m_f.value(u"SELECT MoienNo FROM Customers WHERE CID = ?"_s, {party}).toInt(), 5}});
        const int sanad =
            call(c, u"AddCheckIn"_s,
                 {party, u"ملت"_s, u"50"_s, u"مركزي"_s, u"123"_s, u"1000"_s, 14050310, 14050320, u"اول"_s, 5})
                .toInt();
        return m_f.value(u"SELECT CheckID FROM CheckIn WHERE SanadNum = ?"_s, {sanad}).toInt();
    }

private slots:
    // The fixture is started once for all rows. On failure, its error text is shown.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_f.start(2, &error), qPrintable(error));
    }
    // Sessions from the previous row, including those logged in on other threads, must be gone
    // before the period is replaced. Every message that names the period then carries
    // kPeriodTitle, which has no Latin letter.
    void init()
    {
        QVERIFY(m_f.waitForSessions());
        QVERIFY(m_f.freshDb());
        m_f.rows(u"UPDATE info SET info = ?"_s, {kPeriodTitle});
    }
    // Counterpart of initTestCase. The in-flight row restarts the fixture after stopping it, so
    // this still has a running server to stop.
    void cleanupTestCase() { m_f.stop(); }

    // Each row expects exactly one nonzero catalogue number among shared, window and server. A
    // "title" argument is replaced by the period's displayed name in the test. An empty "logged"
    // leaves the log unchecked, as in the two sync rows.
    void answersInTheCataloguesWords_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("shared");            // the shared catalogue's number, 0: none
        QTest::addColumn<int>("window");            // the client catalogue's number, 0: none
        QTest::addColumn<int>("server");            // the server catalogue's number, 0: none
        QTest::addColumn<QStringList>("arguments"); // the message's arguments ("title": the period's)
        QTest::addColumn<QString>("logged");        // what the error log gains, empty: not looked at
        // The shared "cannot do it" number is looked up once. It is the answer for every failure
        // that is not the operator's to understand: unknown name, wrong argument count or type,
        // unknown provider, SQLite constraint.
        const int cannotDoIt = messageNumber(SharedMessage::CannotDoIt);
        // Casts a server message to the int the "server" column holds.
        const auto srv = [](ServerMessage m) { return int(m); };
        const QStringList none;
        QTest::newRow("unknown operation")
            << "unknown operation" << cannotDoIt << 0 << 0 << none << "Unknown name";
        QTest::newRow("argument count")
            << "argument count" << cannotDoIt << 0 << 0 << none << "Invalid number";
        QTest::newRow("argument type")
            << "argument type" << cannotDoIt << 0 << 0 << none << "Could not convert";
        QTest::newRow("not logged in") << "not logged in" << 0 << 0 << srv(ServerMessage::NotLoggedIn) << none
                                       << "GetMandeh (no operator logged in): Not logged in";
        QTest::newRow("refused right") << "refused right" << messageNumber(SharedMessage::NoAccess) << 0 << 0
                                       << none << "NewAcc (operator 2)";
        QTest::newRow("unknown provider")
            << "unknown provider" << cannotDoIt << 0 << 0 << none << "not exported";
        QTest::newRow("SQLite constraint")
            << "constraint" << cannotDoIt << 0 << 0 << none << "UNIQUE constraint failed";
        // KORVALIS90.db and KORVALIS91.db are written by the test as 4096 bytes of 'x'. The answer
        // names the file alone, and the log keeps SQLite's own text.
        QTest::newRow("damaged period, SetActiveAcc")
            << "period unopened" << 0 << 0 << srv(ServerMessage::PeriodDamaged)
            << QStringList{u"KORVALIS90.db"_s} << "file is not a database";
        QTest::newRow("damaged period, Login")
            << "login unopened" << 0 << 0 << srv(ServerMessage::PeriodDamaged)
            << QStringList{u"KORVALIS91.db"_s} << "file is not a database";
        QTest::newRow("restore of a missing file")
            << "restore missing" << messageNumber(SharedMessage::CannotOpenFile) << 0 << 0
            << QStringList{u"none.db"_s} << "does not exist";
        QTest::newRow("reports file missing")
            << "reports missing" << 0 << 0 << srv(ServerMessage::ReportsFileMissing)
            << QStringList{u"gone.db"_s} << "ImportReports (operator 1): The reports file";
        QTest::newRow("backup folder that cannot be made")
            << "backup folder" << 0 << 0 << srv(ServerMessage::BackupFolderNotMade) << QStringList{u"ب"_s}
            << "Cannot create the backup folder";
        QTest::newRow("restore while another session has the period")
            << "restore in use" << 0 << 0 << srv(ServerMessage::PeriodInUse) << none << "another session has";
        QTest::newRow("year end without a next period")
            << "no next period" << 0 << messageNumber(WindowMessage::NoNextPeriod) << 0 << none
            << "names no next period";
        QTest::newRow("failed sync, full disk")
            << "failed sync" << 0 << 0 << srv(ServerMessage::PostedNotOnDiskNoSpace)
            << QStringList{u"title"_s} << "";
        QTest::newRow("failed sync, read-only disk")
            << "read-only sync" << 0 << 0 << srv(ServerMessage::PostedNotOnDiskReadOnly)
            << QStringList{u"title"_s} << "";
        // Operator 2 is session a in the invoice rows, the one whose late save fails. The whole
        // log line, with operation name, operator and reason, is compared.
        QTest::newRow("invoice deleted between opening and saving")
            << "invoice deleted" << 0 << 0 << srv(ServerMessage::InvoiceDeleted) << QStringList{u"1"_s}
            << "UpdateSelFactor1 (operator 2): Sales invoice 1 was deleted after it was opened";
        QTest::newRow("invoice changed between opening and saving")
            << "invoice changed" << 0 << 0 << srv(ServerMessage::InvoiceChanged) << QStringList{u"1"_s}
            << "was changed by another operator";
        QTest::newRow("instalment collected")
            << "instalment collected" << 0 << 0 << srv(ServerMessage::InstalmentCollected)
            << QStringList{u"1"_s} << "has been collected";
        QTest::newRow("barcode of another item")
            << "barcode" << 0 << 0 << srv(ServerMessage::BarcodeOfAnotherItem)
            << QStringList{u"6260123"_s, u"پيچ شش"_s} << "SetBarCode (operator 1): Barcode 6260123";
        // Operator 3 is session b, which passes the cheque after a already did. The arguments are
        // the cheque's number 50 and its state.
        QTest::newRow("cheque cleared by another operator")
            << "cheque cleared" << 0 << 0 << srv(ServerMessage::ChequeStateChanged)
            << QStringList{u"50"_s, u"وصول شده"_s} << "PassCheckIn (operator 3): Cheque";
        QTest::newRow("period held by another program")
            << "held write" << 0 << 0 << srv(ServerMessage::PeriodHeldByOtherProgram)
            << QStringList{u"title"_s} << "another program holds its write lock";
        QTest::newRow("damaged reports file")
            << "damaged reports" << 0 << 0 << srv(ServerMessage::ReportsFileUnreadable)
            << QStringList{u"گزارشها.db"_s} << "file is not a database";
        QTest::newRow("reports file repeating a number")
            << "repeating reports" << 0 << 0 << srv(ServerMessage::ReportsFileRepeatsNumber)
            << QStringList{u"گزارشها.db"_s, u"7"_s} << "holds report 7 more than once";
        QTest::newRow("backup onto a full stick")
            << "backup full stick" << 0 << 0 << srv(ServerMessage::BackupDiskFull) << QStringList{u"فلش"_s}
            << "no room on the disk of";
        QTest::newRow("backup folder without a full path")
            << "backup relative" << 0 << 0 << srv(ServerMessage::BackupFolderNotFullPath)
            << QStringList{u"پشتيبان"_s} << "must be a full path";
        QTest::newRow("commit on a disk turned read-only")
            << "read-only commit" << 0 << 0 << srv(ServerMessage::PostingNotTakenReadOnly)
            << QStringList{u"title"_s} << "Cannot commit on";
        QTest::newRow("commit on a full disk") << "full commit" << 0 << 0 << srv(ServerMessage::DiskFullWrite)
                                               << none << "No space left on the disk";
        QTest::newRow("posting in flight when the server stops")
            << "in flight at stop" << 0 << 0 << srv(ServerMessage::ServerStopping) << none
            << "The server is stopping";
    }
    // Each row's branch produces the failure and stores it in answer. The checks after the
    // branches are the same for every row.
    void answersInTheCataloguesWords()
    {
        QFETCH(QString, failure);
        QFETCH(int, shared);
        QFETCH(int, window);
        QFETCH(int, server);
        QFETCH(QStringList, arguments);
        QFETCH(QString, logged);
        // The log size is taken before any setup, so lines written by the setup count as new too.
        const QByteArray logBefore = logBytes();
        // The period's displayed name is the title in guillemets with the file's number. For a
        // base name such as KORVALIS90, mid(8) drops the eight letters and leaves 90.
        const QString periodName =
            u"«%1» (شماره %2)"_s.arg(kPeriodTitle, QFileInfo(m_f.dbPath()).completeBaseName().mid(8));
        // replaceInStrings works on substrings, but every row uses "title" as a whole argument, so
        // it becomes the whole displayed name.
        arguments.replaceInStrings(u"title"_s, periodName);

        std::optional<ServerError> answer;
        // A connection without a login, so the server answers NotLoggedIn and logs the operation
        // with "no operator logged in".
        if (failure == u"not logged in") {
            auto c = m_f.connect();
            answer = failureOf([&] { call(*c, u"GetMandeh"_s, {1001, 0}); });
        } else if (failure == u"login unopened") {
            // The damaged file is made the main data source before the login, and the fixture's
            // period is set back right after it. The later rows log in against the real period.
            const QString broken = Home::dir(u"DB"_s) + u"/KORVALIS91.db"_s;
            QFile file(broken);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(4096, 'x')) == 4096);
            file.close();
            QVERIFY(DataSources().setDbq(DataSources::Main, broken));
            auto c = m_f.connect();
            answer = failureOf([&] { call(*c, u"Login"_s, {u"ADMIN"_s, u"secret"_s}); });
            QVERIFY(DataSources().setDbq(DataSources::Main, m_f.dbPath()));
            QFile::remove(broken);
        } else if (failure == u"invoice deleted" || failure == u"invoice changed") {
            auto a = m_f.login(2);
            auto b = m_f.login(3);
            sale(*a);
            openCorrection(*a);
            if (failure == u"invoice deleted") {
                openCorrection(*b);
                call(*b, u"DeleteFactor"_s,
                     {1, m_f.value(u"SELECT SanadNum FROM SelFactor WHERE FactNum = 1"_s)});
            } else {
                openCorrection(*b);
                saveCorrection(*b);
            }
            answer = failureOf([&] { saveCorrection(*a); });
        } else if (failure == u"instalment collected") {
            auto a = m_f.login(2);
            sale(*a);
            m_f.rows(u"INSERT INTO Aghsat (AghsatID, CID, SanadNum) VALUES (7, 1, 1)"_s);
            m_f.rows(u"INSERT INTO AghsatDetail (AghsatID, GhestNo, Cost, SanadNum) VALUES (7, 1, 500, 9)"_s);
            openCorrection(*a);
            answer = failureOf([&] { saveCorrection(*a); });
        } else if (failure == u"cheque cleared") {
            auto a = m_f.login(2);
            auto b = m_f.login(3);
            const int id = cheque(*a);
            call(*a, u"PassCheckIn"_s, {id, 1001, QString()});
            answer = failureOf([&] { call(*b, u"PassCheckIn"_s, {id, 1001, QString()}); });
        } else if (failure == u"held write" || failure == u"in flight at stop") {
            // Logged in first: a login writes its presence mark. Each client
            // is used on the thread that made it.
            auto a = m_f.login(2);
            // Shared with the second thread. loggedIn starts true for "held write", which needs no
            // second session. go releases the second thread to write. second keeps that thread's
            // failure.
            std::mutex mutex;
            std::condition_variable changed;
            bool loggedIn = failure == u"held write";
            bool go = false;
            std::optional<ServerError> second;
            std::thread other;
            if (!loggedIn) {
                // Operator 3 logs in on its own thread and is used only there. It reports the
                // login, then waits for go before its SetPassword write.
                other = std::thread([&] {
                    auto b = m_f.login(3);
                    std::unique_lock lock(mutex);
                    loggedIn = true;
                    changed.notify_all();
                    changed.wait(lock, [&] { return go; });
                    lock.unlock();
                    second = failureOf([&] { call(*b, u"SetPassword"_s, {3, u"PW3"_s}); });
                });
            }
            // Runs on every exit, including an early return from a failed QVERIFY. It releases and
            // joins the thread, because destroying a joinable std::thread ends the process. After
            // the explicit join, joinable() is false, so the guard does not join again.
            const auto joined = qScopeGuard([&] {
                {
                    const std::lock_guard lock(mutex);
                    go = true;
                }
                changed.notify_all();
                if (other.joinable())
                    other.join();
            });
            {
                std::unique_lock lock(mutex);
                // The other program must start only after every login. A login writes a presence
                // mark, which would otherwise wait on the held lock.
                changed.wait(lock, [&] { return loggedIn; });
            }
            // From here the other program holds the period's write lock until tool is stopped or
            // destroyed.
            testing::OtherProgram tool;
            QString error;
            QVERIFY2(tool.start(u"--hold-write"_s, m_f.dbPath(), &error), qPrintable(error));
            const QList<Row> voucher{{1, 1001, 0, u"5"_s, u"a"_s}, {2, 1101, 0, u"-5"_s, u"b"_s}};
            // With the lock held and nothing else pending, a's posting is expected to be answered
            // PeriodHeldByOtherProgram.
            if (failure == u"held write") {
                answer = failureOf([&] { saveCatch(*a, voucher); });
            } else {
                // Both write (a posting under the voucher lock, a password
                // without it): once one waits for the other program's lock
                // and the other for it in the server's queue, the server
                // stops.
                {
                    const std::lock_guard lock(mutex);
                    go = true;
                }
                changed.notify_all();
                // The stopper stops the server once exactly one writer waits in the queue, or
                // after 10000 ms. bothIn records which of these happened, so a timeout fails the
                // row instead of passing by chance.
                std::atomic<bool> bothIn{false};
                std::thread stopper([&] {
                    bothIn = QTest::qWaitFor([&] { return writersWaiting() == 1; }, 10000);
                    m_f.stop();
                });
                // a's posting and b's password change are both in flight when the server stops.
                // Each is expected to be answered ServerStopping.
                answer = failureOf([&] { saveCatch(*a, voucher); });
                other.join();
                // The sessions' last writes (their presence marks) wait for
                // the other program's lock no more.
                tool.stop();
                stopper.join();
                QVERIFY(bothIn);
                QVERIFY(second);
                QCOMPARE(second->server(), int(ServerMessage::ServerStopping));
                // The server was stopped, so it is restarted for the rows that follow.
                QVERIFY2(m_f.restart(&error), qPrintable(error));
            }
        } else if (failure == u"restore in use") {
            // The admin makes a backup in the outside folder. A second session is then kept open
            // on the period, so restoring that backup is expected to be refused as PeriodInUse.
            auto admin = m_f.login(1);
            const QString backup = call(*admin, u"BackUpAcc"_s, {m_outside.path()}).toString();
            auto other = m_f.login(2);
            answer = failureOf([&] {
                call(*admin, u"RestoreAcc"_s, {backup, QString(), QString(), false, false});
            });
        } else {
            auto admin = m_f.login(1);
            WireClient &c = *admin;
            if (failure == u"unknown operation") {
                answer = failureOf([&] { call(c, u"NoSuchOperation"_s); });
            } else if (failure == u"argument count") {
                answer = failureOf([&] { call(c, u"GetMandeh"_s, {1001}); });
            } else if (failure == u"argument type") {
                answer = failureOf([&] { call(c, u"GetMandeh"_s, {u"abc"_s, 0}); });
            } else if (failure == u"refused right") {
                // Operator 2 gets AccessLevel 2 before logging in. NewAcc from that session is
                // expected to be refused with NoAccess, and the log names operator 2.
                m_f.rows(u"UPDATE Operators SET AccessLevel = 2 WHERE UserID = 2"_s);
                auto clerk = m_f.login(2);
                answer = failureOf([&] {
                    call(*clerk, u"NewAcc"_s, {u"دوره"_s, 14060101, 14061229, QString()});
                });
            } else if (failure == u"unknown provider") {
                // A raw fetch request naming a provider the server does not export. It bypasses
                // call() and goes straight through the client's request.
                QCborMap fetch{
                    {u"t"_s, u"fetch"_s}, {u"prov"_s, u"NoSuchDSP"_s}, {u"params"_s, QCborArray()}};
                answer = failureOf([&] { c.request(fetch); });
            } else if (failure == u"constraint") {
                // Two rows of one voucher under one row number.
                answer = failureOf([&] {
                    saveCatch(c, {{1, 1001, 0, u"100"_s, u"a"_s},
                                  {2, 1101, 0, u"-100"_s, u"b"_s},
                                  {2, 1401, 0, u"3"_s, u"c"_s}});
                });
            } else if (failure == u"period unopened") {
                // SetActiveAcc on a damaged file in the home's DB folder. The file is removed
                // afterwards so that later rows do not see it.
                const QString broken = Home::dir(u"DB"_s) + u"/KORVALIS90.db"_s;
                QFile file(broken);
                QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(4096, 'x')) == 4096);
                file.close();
                answer = failureOf([&] { call(c, u"SetActiveAcc"_s, {broken}); });
                QFile::remove(broken);
            } else if (failure == u"restore missing") {
                // The file is never created. The answer must name only none.db, not the outside
                // folder it was asked for in.
                answer = failureOf([&] {
                    call(c, u"RestoreAcc"_s,
                         {m_outside.filePath(u"none.db"_s), QString(), QString(), false, false});
                });
            } else if (failure == u"damaged reports" || failure == u"repeating reports") {
                const QString file = reportsFile(failure == u"repeating reports");
                QVERIFY(!file.isEmpty());
                answer = failureOf([&] { call(c, u"ImportReports"_s, {file}); });
            } else if (failure == u"backup full stick") {
                // A 1 MiB disk mounted on the folder, then filled, so the backup has no room. The
                // row is skipped where such a disk cannot be mounted.
                testing::SmallDisk stick(m_outside.filePath(u"فلش"_s), 1024 * 1024);
                if (!stick.mounted())
                    QSKIP(testing::SmallDisk::skipReason());
                QVERIFY(stick.fill());
                answer = failureOf([&] { call(c, u"BackUpAcc"_s, {m_outside.filePath(u"فلش"_s)}); });
            } else if (failure == u"backup relative") {
                // A bare folder name with no path. It is expected to be refused as not a full
                // path, and named as given.
                answer = failureOf([&] { call(c, u"BackUpAcc"_s, {u"پشتيبان"_s}); });
            } else if (failure == u"read-only commit" || failure == u"full commit") {
                // While fault lives, only writes to files ending in -wal fail. ENOSPC stands for
                // the full disk and EROFS for the read-only one, so the commit fails and the
                // voucher posting is refused.
                const int error = failure == u"full commit" ? ENOSPC : EROFS;
                WriteFault fault(
                    [error](const QString &file) { return file.endsWith(u"-wal"_s) ? error : 0; });
                answer = failureOf([&] {
                    saveCatch(c, {{1, 1001, 0, u"5"_s, u"a"_s}, {2, 1101, 0, u"-5"_s, u"b"_s}});
                });
            } else if (failure == u"reports missing") {
                answer = failureOf([&] { call(c, u"ImportReports"_s, {m_outside.filePath(u"gone.db"_s)}); });
            } else if (failure == u"backup folder") {
                // The expected argument is only the last folder's name, ب, never the path under
                // the outside folder.
                answer = failureOf([&] { call(c, u"BackUpAcc"_s, {m_outside.filePath(u"الف/ب"_s)}); });
            } else if (failure == u"no next period") {
                answer = failureOf([&] { call(c, u"MovePrimaryData"_s); });
            } else if (failure == u"barcode") {
                // Two items, then code 6260123 is given to item 1. Giving it to item 2 must name
                // the code and item 1 as ItemName plus Model: "پيچ" and "شش" give "پيچ شش".
                m_f.rows(u"INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Kind, MoienNo, TafziliNo, "
                         u"SVisible) VALUES (1, 'پيچ', 'شش', 'عدد', 1, 1502, 3, 1), "
                         u"(2, 'مهره', 'شش', 'عدد', 1, 1502, 3, 1)"_s);
                call(c, u"SetBarCode"_s, {u"6260123"_s, 1, true, 1.0});
                answer = failureOf([&] { call(c, u"SetBarCode"_s, {u"6260123"_s, 2, true, 1.0}); });
            } else if (failure == u"failed sync" || failure == u"read-only sync") {
                // Every sync fails with the chosen errno, whatever the file. The answer names the
                // period through its title.
                const int error = failure == u"failed sync" ? ENOSPC : EROFS;
                SyncFault fault([error](const QString &) { return error; });
                answer = failureOf([&] {
                    saveCatch(c, {{1, 1001, 0, u"5"_s, u"a"_s}, {2, 1101, 0, u"-5"_s, u"b"_s}});
                });
            }
        }
        QVERIFY2(answer, "the call did not fail");
        const QString text = answer->message();
        // All three numbers are compared, zeros included, so an answer from the wrong catalogue
        // fails even if its text would pass.
        QCOMPARE(answer->shared(), shared);
        QCOMPARE(answer->window(), window);
        QCOMPARE(answer->server(), server);
        // Arguments and exact text are compared only for server messages, whose text is rebuilt
        // here from the number and arguments.
        if (server > 0) {
            QCOMPARE(answer->arguments(), arguments);
            QCOMPARE(text, serverMessageText(ServerMessage(server), arguments));
        }
        // Both branches come to the row's first argument, or an empty string when it has none. For
        // "restore missing", argument() must be none.db.
        const QString named = server > 0 ? QString() : arguments.value(0);
        QCOMPARE(answer->argument(), server > 0 ? arguments.value(0) : named);
        for (const QString &argument : std::as_const(arguments))
            QVERIFY2(text.contains(argument), qPrintable(text));

        // Persian, without a folder of the machine, without English: what is
        // left once the file's name and the period's title are taken out has
        // no Latin letter.
        QVERIFY2(isPersianText(text), qPrintable(text));
        // No answer may contain any of the four roots, in either its text or its argument, whether
        // the home, the outside folder, the user's home or the temp folder.
        for (const QString &folder : {Home::path(), m_outside.path(), QDir::homePath(), QDir::tempPath()})
            QVERIFY2(!text.contains(folder) && !answer->argument().contains(folder), qPrintable(text));
        // The Persian-named parent folders of the home and of the outside folder. Their names must
        // not appear either, which a check on full paths alone would miss.
        QVERIFY2(!text.contains(u"حسابداري"_s) && !text.contains(u"دانلودها"_s), qPrintable(text));
        // No slash at all, so a named file or folder is only its last component.
        QVERIFY2(!answer->argument().contains(u'/'), qPrintable(answer->argument()));
        // Only file names ending in .db and the title are taken out. The rest must have no Latin
        // letter: for a row naming KORVALIS90.db, the file name is the only Latin text allowed.
        QString words = text;
        for (const QString &argument : std::as_const(arguments))
            if (argument.endsWith(u".db"_s))
                words.remove(argument);
        words.remove(kPeriodTitle);
        QVERIFY2(!words.contains(QRegularExpression(u"[A-Za-z]"_s)), qPrintable(text));

        // The technical text went to the log instead.
        if (!logged.isEmpty())
            QVERIFY2(QString::fromUtf8(logBytes().mid(logBefore.size())).contains(logged),
                     qPrintable(QString::fromUtf8(logBytes().mid(logBefore.size()))));
    }

    // A row an apply could not write is told in the catalogue's words too.
    void applyRowErrorInPersian()
    {
        // A delete row sent to CustomersDSP1 through a raw apply request. maxErrors is -1, and the
        // rejected row is expected back in the reply's errors array rather than as a thrown
        // failure.
        auto c = m_f.login(1);
        const QByteArray logBefore = logBytes();
        // A deletion without the row's old values.
        QCborMap old{{u"CID"_s, 999}, {u"CName"_s, u"x"_s}};
        QCborMap row{{u"op"_s, u"del"_s}, {u"old"_s, old}};
        QCborMap apply{{u"t"_s, u"apply"_s},
                       {u"prov"_s, u"CustomersDSP1"_s},
                       {u"maxErrors"_s, -1},
                       {u"delta"_s, QCborArray{row}}};
        const QCborMap reply = c->request(apply);
        const QCborArray errors = reply.value(u"errors"_s).toArray();
        // Exactly one error, for the one row. Its message must be Persian with no Latin letter or
        // slash, while the log keeps "Missing original value".
        QCOMPARE(errors.size(), 1);
        const QString text = errors.at(0).toMap().value(u"msg"_s).toString();
        QVERIFY2(isPersianText(text) && !text.contains(QRegularExpression(u"[A-Za-z/]"_s)), qPrintable(text));
        const QString logged = QString::fromUtf8(logBytes().mid(logBefore.size()));
        QVERIFY2(logged.contains(u"Missing original value"_s), qPrintable(logged + text));
    }
};

// The test, or another program holding the period (otherprogram.h).
int main(int argc, char *argv[])
{
    // A non-negative result means this process ran as the other program, and it ends with that
    // code. A negative result runs the tests.
    if (const int rc = testing::otherProgramMain(argc, argv); rc >= 0)
        return rc;
    QCoreApplication app(argc, argv);
    TstFailureAnswers test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_failureanswers.moc"
