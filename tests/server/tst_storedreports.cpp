// Stored reports over the socket: running a report and a lookup list by
// number, the read-only check of every stored query (at run, at save, at
// import), the secrets a query reads empty, who may run and write them, the
// time limit of a run and a client that leaves during one, and the reports
// file of the home.

#include "platform/core/menucodes.h"
#include "platform/core/registry.h"
#include "server/db/refusals/refusal.h"
#include "server/db/statementwatch.h"
#include "server/posting/storedreports.h"
#include "server/session/menurights.h"
#include "server/session/serverstate.h"
#include "server/session/tkorvalis.h"
#include "tests/support/serverfixture.h"
#include "tests/support/servermessage.h"

#include <QCborArray>
#include <QCborMap>
#include <QSqlDatabase>
#include <condition_variable>
#include <mutex>
#include <sqlite3.h>
#include <thread>
#include <vector>

using namespace korvalis;
using namespace korvalis::test;

namespace {

const char *const kMaintenancePrefix = "mnt-";

QCborMap param(const char *name, const QCborValue &value)
{
    QCborMap m;
    m.insert(QLatin1String("n"), QLatin1String(name));
    m.insert(QLatin1String("v"), value);
    return m;
}

QCborMap fetch(WireClient &c, const char *provider, const QCborArray &params)
{
    QCborMap r;
    r.insert(QLatin1String("t"), QLatin1String("fetch"));
    r.insert(QLatin1String("prov"), QLatin1String(provider));
    r.insert(QLatin1String("params"), params);
    return c.request(r);
}

QCborMap insertRow(const QCborMap &values)
{
    QCborMap m;
    m.insert(QLatin1String("op"), QLatin1String("ins"));
    m.insert(QLatin1String("new"), values);
    return m;
}

QCborMap apply(WireClient &c, const char *provider, const QCborArray &delta)
{
    QCborMap r;
    r.insert(QLatin1String("t"), QLatin1String("apply"));
    r.insert(QLatin1String("prov"), QLatin1String(provider));
    r.insert(QLatin1String("maxErrors"), 0);
    r.insert(QLatin1String("delta"), delta);
    return c.request(r);
}

QCborMap reportRow(int id, const QString &sql)
{
    QCborMap m;
    m.insert(QLatin1String("ReportID"), id);
    m.insert(QLatin1String("ReportSQL"), sql);
    m.insert(QLatin1String("RportTitle"), QStringLiteral("گزارش %1").arg(id));
    m.insert(QLatin1String("CalcFields"), QString());
    return m;
}

// Stored queries of other sessions that hold all the memory the stored
// queries together may take: each, on a thread of its own, takes what it
// may of SQLite's memory in large pieces, the last in small ones (so less
// than one small piece is left), and holds it until this ends.
class BoundHeld
{
public:
    BoundHeld()
    {
        for (const int piece : {1 << 20, 1 << 20, 1 << 20, 1 << 20, 1 << 20, 256}) {
            std::unique_lock lock(m_mutex);
            const int before = m_filled;
            m_threads.emplace_back([this, piece] { hold(piece); });
            m_changed.wait(lock, [&] { return m_filled > before; });
        }
    }
    ~BoundHeld()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
        for (std::thread &t : m_threads)
            t.join();
    }
    BoundHeld(const BoundHeld &) = delete;
    BoundHeld &operator=(const BoundHeld &) = delete;

private:
    void hold(int piece)
    {
        std::vector<void *> pieces;
        {
            const StatementWatch::StoredQuery query(nullptr, std::chrono::minutes(2));
            while (query.started()) {
                void *p = sqlite3_malloc(piece);
                if (!p)
                    break;
                pieces.push_back(p);
            }
            std::unique_lock lock(m_mutex);
            ++m_filled;
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return m_released; });
            for (void *p : pieces)
                sqlite3_free(p);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_filled = 0;
    bool m_released = false;
    std::vector<std::thread> m_threads;
};

// Writes a definitions file: reports (id, sql) and parameter rows (id, name,
// type, sql).
void writeFile(const QString &path, const QList<std::pair<int, QString>> &reports,
               const QList<std::tuple<int, QString, int, QString>> &params)
{
    QFile::remove(path);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("defs"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE Reports (ReportID INTEGER PRIMARY KEY, ReportSQL TEXT, "
                                      "RportTitle TEXT, CalcFields TEXT)")));
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE ReportParam (ReportID INTEGER, ParamName TEXT, "
                                      "ParamCaption TEXT, ParamType TEXT, SQL TEXT, ListField TEXT, "
                                      "KeyField TEXT)")));
        for (const auto &[id, sql] : reports) {
            q.prepare(QStringLiteral("INSERT INTO Reports VALUES (?, ?, ?, '')"));
            q.addBindValue(id);
            q.addBindValue(sql);
            q.addBindValue(QStringLiteral("گزارش %1").arg(id));
            QVERIFY(q.exec());
        }
        for (const auto &[id, name, type, sql] : params) {
            q.prepare(QStringLiteral("INSERT INTO ReportParam VALUES (?, ?, ?, ?, ?, 'NicName', 'UserID')"));
            q.addBindValue(id);
            q.addBindValue(name);
            q.addBindValue(name);
            q.addBindValue(QString::number(type));
            q.addBindValue(sql);
            QVERIFY(q.exec());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("defs"));
}

// The report numbers a definitions file holds.
QString fileReports(const QString &path)
{
    QString ids;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("read"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral(
                    "SELECT group_concat(ReportID) FROM (SELECT ReportID FROM Reports ORDER BY 1)")) &&
                q.next())
                ids = q.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("read"));
    return ids;
}

} // namespace

class TstStoredReports : public QObject
{
    Q_OBJECT

    VoucherFixture m_f;

    std::unique_ptr<WireClient> programmer()
    {
        auto c = m_f.connect();
        QVariantList a{TKorvalis::MaintenanceUser, QStringLiteral("MNT-%1").arg(kWorkingDate)};
        if (c->call(QStringLiteral("Login"), a).toInt() != 1)
            qFatal("maintenance login refused");
        return c;
    }

    // A report over the vouchers of one operator from a date on, with a date
    // and a lookup parameter; vouchers 1..3 dated 1405/03/01..03.
    void defineVoucherReport()
    {
        m_f.rows(QStringLiteral("INSERT INTO Account (SanadNum, Date1, UserID) VALUES "
                                "(1, 14050301, 2), (2, 14050302, 2), (3, 14050303, 1)"));
        m_f.rows(QStringLiteral("INSERT INTO Reports VALUES (100, ?, 'اسناد', '0')"),
                 {QStringLiteral("SELECT A.SanadNum, A.Date1, O.NicName FROM Account A "
                                 "JOIN Operators O ON O.UserID = A.UserID "
                                 "WHERE A.Date1 >= :D1 AND A.UserID = :U ORDER BY A.SanadNum")});
        m_f.rows(QStringLiteral("INSERT INTO ReportParam VALUES (100, 'D1', 'از تاريخ', '3', '', '', ''), "
                                "(100, 'U', 'كاربر', '0', ?, 'NicName', 'UserID')"),
                 {QStringLiteral("SELECT UserID, NicName FROM Operators ORDER BY UserID")});
    }

    int storageCount() { return m_f.value(QStringLiteral("SELECT COUNT(*) FROM Storage")).toInt(); }

    // Report 300: a query that never ends (a recursion without a bound).
    void defineEndlessReport()
    {
        m_f.rows(QStringLiteral("INSERT INTO Reports VALUES (300, ?, 'بي پايان', '0')"),
                 {QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
                                 "SELECT COUNT(*) AS N FROM r")});
    }

    // A report the session runs and finishes: the warehouse note of the template.
    static bool runsWarehouseNote(WireClient &c)
    {
        return fetch(c, "RunReport",
                     {param("ReportID", 40), param("Date1", 0), param("Date2", 0), param("S1", 0),
                      param("S2", 0)})
                   .value(QLatin1String("t"))
                   .toString() == QLatin1String("packet");
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_f.start(2, &error), qPrintable(error));
        QVERIFY(Registry().writeString(ServerKeys::Server, ServerKeys::MaintenancePrefix,
                                       QString::fromLatin1(kMaintenancePrefix)));
    }

    void init() { QVERIFY(m_f.freshDb()); }

    void cleanupTestCase() { m_f.stop(); }

    // An operator who is not the administrator runs a report and its lookup
    // list by number; the values travel bound.
    void runsReportAndLookup()
    {
        defineVoucherReport();
        auto c = m_f.login(3);
        const QCborMap packet =
            fetch(*c, "RunReport", {param("ReportID", 100), param("D1", 14050302), param("U", 2)});
        const QCborArray rows = packet.value(QLatin1String("rows")).toArray();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).toArray().at(0).toInteger(), 2);
        QCOMPARE(rows.at(0).toArray().at(2).toString(), QStringLiteral("OP2"));

        const QCborArray list =
            fetch(*c, "ReportLookup", {param("ReportID", 100), param("ParamName", QStringLiteral("u"))})
                .value(QLatin1String("rows"))
                .toArray();
        QCOMPARE(list.size(), 3);
        QCOMPARE(list.at(1).toArray().at(1).toString(), QStringLiteral("OP2"));
        // The lookup frame's search: the rows whose list column is like the
        // pattern, in the list query's order.
        const auto searched = [&](const QString &pattern) {
            QStringList names;
            const QCborArray found = fetch(*c, "ReportLookup",
                                           {param("ReportID", 100), param("ParamName", QStringLiteral("U")),
                                            param("Pattern", pattern)})
                                         .value(QLatin1String("rows"))
                                         .toArray();
            for (const QCborValue &row : found)
                names << row.toArray().at(1).toString();
            return names;
        };
        QCOMPARE(searched(QStringLiteral("%")).size(), 3);
        QCOMPARE(searched(QStringLiteral("op2")), QStringList{QStringLiteral("OP2")});
        QCOMPARE(searched(QStringLiteral("%P3%")), QStringList{QStringLiteral("OP3")});
        QCOMPARE(searched(QStringLiteral("OP")), QStringList());

        // A value for a parameter the query lacks, an unknown report, a
        // parameter that has no list.
        QCOMPARE(serverDetail([&] {
                     fetch(*c, "RunReport",
                           {param("ReportID", 100), param("D1", 0), param("U", 2), param("X", 1)});
                 }),
                 QStringLiteral("Parameter 'X' not found"));
        QCOMPARE(serverDetail([&] { fetch(*c, "RunReport", {param("ReportID", 999)}); }),
                 QStringLiteral("No stored report with number 999"));
        QVERIFY(
            serverDetail([&] {
                fetch(*c, "ReportLookup", {param("ReportID", 100), param("ParamName", QStringLiteral("D1"))});
            }).startsWith(QStringLiteral("Report 100 has no lookup parameter")));
    }

    // A report, a lookup list and a lookup search that name the operators'
    // password hashes read them as empty, wherever the query uses them; the
    // rest of the report runs.
    void secretColumnsReadEmpty()
    {
        m_f.rows(
            QStringLiteral("INSERT INTO Reports VALUES (400, ?, 'كاربران', '0'), (401, ?, 'شمارش', '0')"),
            {QStringLiteral("SELECT NicName, Password, length(Password) AS L FROM Operators "
                            "ORDER BY Password DESC, UserID"),
             QStringLiteral("SELECT COUNT(*) AS C FROM Operators WHERE Password LIKE 'pbkdf2%' "
                            "OR Password IN (SELECT Password FROM Operators o2)")});
        m_f.rows(
            QStringLiteral("INSERT INTO ReportParam VALUES (400, 'P', 'P', '0', ?, 'Password', 'UserID')"),
            {QStringLiteral("SELECT UserID, Password FROM Operators ORDER BY UserID")});
        QVERIFY(m_f.value(QStringLiteral("SELECT Password FROM Operators WHERE UserID = 2"))
                    .toString()
                    .startsWith(QStringLiteral("pbkdf2")));
        auto c = m_f.login(2);
        const QCborArray rows =
            fetch(*c, "RunReport", {param("ReportID", 400)}).value(QLatin1String("rows")).toArray();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).toArray().at(0).toString(), QStringLiteral("ADMIN"));
        for (const QCborValue &row : rows) {
            QVERIFY(row.toArray().at(1).toString().isEmpty());
            QVERIFY(row.toArray().at(2).isNull());
        }
        QCOMPARE(fetch(*c, "RunReport", {param("ReportID", 401)})
                     .value(QLatin1String("rows"))
                     .toArray()
                     .at(0)
                     .toArray()
                     .at(0)
                     .toInteger(),
                 0);
        const QCborArray list =
            fetch(*c, "ReportLookup", {param("ReportID", 400), param("ParamName", QStringLiteral("P"))})
                .value(QLatin1String("rows"))
                .toArray();
        QCOMPARE(list.size(), 3);
        for (const QCborValue &row : list)
            QVERIFY(row.toArray().at(1).toString().isEmpty());
        // The lookup frame's search by the password tells nothing either.
        QCOMPARE(fetch(*c, "ReportLookup",
                       {param("ReportID", 400), param("ParamName", QStringLiteral("P")),
                        param("Pattern", QStringLiteral("pbkdf2%"))})
                     .value(QLatin1String("rows"))
                     .toArray()
                     .size(),
                 0);
    }

    // Joins whose join column SQLite builds itself (FULL, NATURAL FULL,
    // RIGHT with USING, the column under another case or an alias) read no
    // password hash, as a report, as a lookup list and through the lookup's
    // search: either the query is refused at run (and at save), naming the
    // report in Persian, or the hash reads empty.
    void joinsReadNoHash_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("refused");
        QTest::newRow("full join using") << "SELECT a.NicName, Password FROM Operators a FULL JOIN (SELECT "
                                            "'x' AS Password) b USING (Password)"
                                         << true;
        QTest::newRow("full outer join of itself, lower case")
            << "SELECT a.nicname AS NicName, password FROM operators a FULL OUTER JOIN operators b USING "
               "(password)"
            << true;
        QTest::newRow("substr through the join")
            << "SELECT substr(Password, 2) AS Password FROM Operators a FULL JOIN (SELECT 'x' AS Password) b "
               "USING (Password)"
            << true;
        QTest::newRow("natural full join")
            << "SELECT PASSWORD AS Password FROM Operators NATURAL FULL JOIN (SELECT 'x' AS password)"
            << true;
        QTest::newRow("natural full join of an alias")
            << "SELECT p.Password FROM (SELECT NicName FROM Operators) n NATURAL FULL JOIN Operators p"
            << false;
        QTest::newRow("right join using") << "SELECT a.NicName, Password FROM Operators a RIGHT JOIN (SELECT "
                                             "'x' AS Password) b USING (Password)"
                                          << true;
        QTest::newRow("right join on")
            << "SELECT a.Password FROM (SELECT 1 AS k) b RIGHT JOIN Operators a ON a.UserID >= b.k" << false;
        QTest::newRow("join using compares hashes")
            << "SELECT count(*) AS Password FROM Operators JOIN Operators o2 USING (Password)" << true;
        QTest::newRow("alias of a subquery")
            << "SELECT pw AS Password FROM (SELECT Password AS pw FROM Operators AS o) ORDER BY pw" << false;
    }

    void joinsReadNoHash()
    {
        QFETCH(QString, sql);
        QFETCH(bool, refused);
        QStringList hashes;
        for (const QVariantList &row : m_f.rows(QStringLiteral("SELECT Password FROM Operators")))
            hashes << row.at(0).toString();
        QCOMPARE(hashes.size(), 3);
        // No text of the answer is a hash or a piece of one.
        const auto tellsNoHash = [&](const QCborMap &answer) {
            for (const QCborValue &row : answer.value(QLatin1String("rows")).toArray()) {
                for (const QCborValue &cell : row.toArray()) {
                    const QString text = cell.toVariant().toString();
                    for (const QString &hash : std::as_const(hashes)) {
                        if (text.size() >= 8 && hash.contains(text))
                            return false;
                    }
                }
            }
            return true;
        };
        m_f.rows(QStringLiteral("INSERT INTO Reports VALUES (500, ?, 'كاربران', '0')"), {sql});
        m_f.rows(
            QStringLiteral("INSERT INTO ReportParam VALUES (500, 'P', 'P', '0', ?, 'Password', 'UserID')"),
            {sql});
        auto c = m_f.login(2);
        const QString refusal = serverMessageText(ServerMessage::ReportReadsSecret, {QStringLiteral("500")});
        const QList<QCborArray> requests = {
            {param("ReportID", 500)},
            {param("ReportID", 500), param("ParamName", QStringLiteral("P"))},
            {param("ReportID", 500), param("ParamName", QStringLiteral("P")),
             param("Pattern", QStringLiteral("%"))},
        };
        for (const QCborArray &request : requests) {
            const char *provider = request.size() == 1 ? "RunReport" : "ReportLookup";
            QCborMap answer;
            const QString told = serverMessage([&] { answer = fetch(*c, provider, request); });
            if (refused) {
                QCOMPARE(told, refusal);
            } else {
                QVERIFY2(told.isEmpty(), qPrintable(told));
                // The search by the hash finds nothing (an empty hash is like no pattern).
                QVERIFY(answer.value(QLatin1String("rows")).toArray().isEmpty() ==
                        request.contains(param("Pattern", QStringLiteral("%"))));
            }
            QVERIFY(tellsNoHash(answer));
        }
        // Saved in programmer mode, the same query is refused with the same words.
        if (refused) {
            auto p = programmer();
            QCOMPARE(serverMessage([&] { apply(*p, "ReportDSP1", {insertRow(reportRow(501, sql))}); }),
                     serverMessageText(ServerMessage::ReportReadsSecret, {QStringLiteral("501")}));
            QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Reports WHERE ReportID = 501")).toInt(),
                     0);
        }
    }

    // A stored report runs for a level that reaches the other-reports menu;
    // without it only the report a window of the level runs of its own (a
    // warehouse note for the sales window). Refused with the access message.
    void runningNeedsTheReportsRight_data()
    {
        QString everyMenu;
        for (const MenuCode &m : menuCodes()) {
            if (!m.parent)
                everyMenu += QStringLiteral("%1").arg(m.code, 4, 10, QLatin1Char('0'));
        }
        const QString reportsMenu = QStringLiteral("%1").arg(menuCodeOf(u"N174"), 4, 10, QLatin1Char('0'));
        QTest::addColumn<QString>("forbidden");
        QTest::addColumn<int>("report");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("nothing forbidden") << QString() << 100 << true;
        QTest::newRow("every menu forbidden") << everyMenu << 100 << false;
        QTest::newRow("reports menu forbidden") << reportsMenu << 100 << false;
        QTest::newRow("warehouse note with the sales window") << reportsMenu << 40 << true;
        QTest::newRow("warehouse note, every menu forbidden") << everyMenu << 40 << false;
    }

    void runningNeedsTheReportsRight()
    {
        QFETCH(QString, forbidden);
        QFETCH(int, report);
        QFETCH(bool, allowed);
        defineVoucherReport();
        m_f.rows(QStringLiteral("INSERT INTO AccessLevel (AccessLevel, Access1, Access2) VALUES (2, ?, '')"),
                 {forbidden});
        m_f.rows(QStringLiteral("UPDATE Operators SET AccessLevel = 2 WHERE UserID = 2"));
        auto c = m_f.login(2);
        const QCborArray params = report == 100
                                      ? QCborArray{param("ReportID", 100), param("D1", 0), param("U", 2)}
                                      : QCborArray{param("ReportID", 40), param("Date1", 0),
                                                   param("Date2", 0), param("S1", 0), param("S2", 0)};
        // The number of the shared message a fetch is refused with; 0 when it runs.
        const auto refusedWith = [&](const char *provider, const QCborArray &p) {
            try {
                fetch(*c, provider, p);
                return 0;
            } catch (const ServerError &e) {
                return e.shared();
            }
        };
        const int expected = allowed ? 0 : int(SharedMessage::NoAccess);
        QCOMPARE(refusedWith("RunReport", params), expected);
        if (report == 100)
            QCOMPARE(refusedWith("ReportLookup",
                                 {param("ReportID", 100), param("ParamName", QStringLiteral("U"))}),
                     expected);
        if (!allowed)
            QCOMPARE(serverMessage([&] { fetch(*c, "RunReport", params); }), menuRightRefusal());
    }

    // A report that never ends is stopped at its time limit, and the
    // operator is told so in his words; his session goes on.
    void endlessReportStopsAtItsLimit()
    {
        QVERIFY(Registry().writeInteger(ServerKeys::Server, ServerKeys::ReportSeconds, 1));
        defineEndlessReport();
        auto c = m_f.login(2);
        int window = 0;
        const QString told = serverMessage([&] {
            try {
                fetch(*c, "RunReport", {param("ReportID", 300)});
            } catch (const ServerError &e) {
                window = e.window();
                throw;
            }
        });
        QVERIFY(Registry().writeInteger(ServerKeys::Server, ServerKeys::ReportSeconds, 0));
        QCOMPARE(told, windowMessageText(WindowMessage::ReportTooLong));
        QCOMPARE(window, int(WindowMessage::ReportTooLong));
        QVERIFY(runsWarehouseNote(*c));
    }

    // A report that the bound of all stored reports together stops while it
    // is prepared (the others hold all its memory) is told as that bound
    // (run it again shortly), never as a query of bad form nor as one that
    // reads passwords; once the others end it runs.
    void reportAtTheSharedBoundToldAsSuch()
    {
        if (!StatementWatch::countsMemory())
            QSKIP("SQLite's memory is not counted in this program");
        QStringList columns;
        for (int i = 0; i < 300; ++i)
            columns << QStringLiteral("A.SanadNum + %1 AS c%1").arg(i);
        m_f.rows(QStringLiteral("INSERT INTO Reports VALUES (101, ?, 'پهن', '0')"),
                 {QStringLiteral("SELECT %1 FROM Account A").arg(columns.join(QStringLiteral(", ")))});
        auto c = m_f.login(2);
        {
            const BoundHeld held;
            int number = 0;
            const QString told = serverMessage([&] {
                try {
                    fetch(*c, "RunReport", {param("ReportID", 101)});
                } catch (const ServerError &e) {
                    number = e.server();
                    throw;
                }
            });
            QVERIFY2(number == int(ServerMessage::ReportsBusy),
                     qPrintable(QStringLiteral("%1: %2").arg(number).arg(told)));
        }
        QCOMPARE(fetch(*c, "RunReport", {param("ReportID", 101)}).value(QLatin1String("t")).toString(),
                 QStringLiteral("packet"));
    }

    // A client that leaves while its report runs stops the report; its
    // operator logs in again at once, and the server serves on.
    void endlessReportStopsWithItsClient()
    {
        defineEndlessReport();
        auto c = m_f.login(2);
        c->setTimeout(300);
        QVERIFY_THROWS_EXCEPTION(std::exception, fetch(*c, "RunReport", {param("ReportID", 300)}));
        c.reset();
        QTRY_COMPARE_WITH_TIMEOUT(m_f.server().sessionCount(), 0, 10000);
        QCOMPARE(m_f.value(QStringLiteral("SELECT Connected FROM Operators WHERE UserID = 2")).toInt(), 0);
        auto again = m_f.login(2);
        QVERIFY(runsWarehouseNote(*again));
    }

    void warehouseNotesInTemplate()
    {
        QCOMPARE(m_f.value(QStringLiteral("SELECT ReportID FROM Reports WHERE RportTitle = 'حواله انبار'"))
                     .toInt(),
                 40);
        QCOMPARE(
            m_f.value(QStringLiteral("SELECT ReportID FROM Reports WHERE RportTitle = 'رسيد انبار'")).toInt(),
            41);
        m_f.rows(QStringLiteral("INSERT INTO Account (SanadNum, Date1, UserID) VALUES (7, 14050301, 1)"));
        m_f.rows(QStringLiteral(
            "INSERT INTO Storage (ItemID, ItemName, Model, Unit1) VALUES (5, 'پيچ', 'M8', 'عدد')"));
        m_f.rows(QStringLiteral("INSERT INTO StoDet VALUES (7, 1, 5, 1, -12, '')"));
        auto c = m_f.login(2);
        const QCborArray rows = fetch(*c, "RunReport",
                                      {param("ReportID", 40), param("Date1", 14050301),
                                       param("Date2", 14050301), param("S1", 7), param("S2", 7)})
                                    .value(QLatin1String("rows"))
                                    .toArray();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).toArray().at(0).toString(), QStringLiteral("پيچ"));
        QCOMPARE(rows.at(0).toArray().at(2).toDouble(), 12.0);
    }

    // Queries that could write or reach past the period are refused when
    // stored and run, and when saved; nothing changes either way.
    void refusesQueriesThatDoNotOnlyRead_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("delete") << "DELETE FROM Storage";
        QTest::newRow("two statements") << "SELECT 1; DELETE FROM Storage";
        QTest::newRow("attach") << "ATTACH DATABASE 'other.db' AS other";
        QTest::newRow("writing pragma") << "PRAGMA user_version = 7";
        QTest::newRow("reading pragma") << "PRAGMA table_info(Storage)";
        QTest::newRow("transaction") << "BEGIN IMMEDIATE";
        QTest::newRow("cte insert")
            << "WITH x(n) AS (SELECT 1) INSERT INTO StName (StorageNo, StName) SELECT 9, 'x' FROM x";
        QTest::newRow("function not listed") << "SELECT load_extension('x')";
    }

    void refusesQueriesThatDoNotOnlyRead()
    {
        QFETCH(QString, sql);
        m_f.rows(QStringLiteral("INSERT INTO Storage (ItemID, ItemName) VALUES (1, 'x')"));
        m_f.rows(QStringLiteral("INSERT INTO Reports VALUES (200, ?, 'بد', '')"), {sql});
        m_f.rows(QStringLiteral("INSERT INTO ReportParam VALUES (40, 'L', 'L', '0', ?, 'a', 'a')"), {sql});
        auto user = m_f.login(2);
        // The operator reads shared message 116; the log says why.
        QCOMPARE(serverDetail([&] { fetch(*user, "RunReport", {param("ReportID", 200)}); }),
                 sharedMessageText(SharedMessage::BadFormat));
        const QString atRun = serverLogged([&] { fetch(*user, "RunReport", {param("ReportID", 200)}); });
        QVERIFY2(atRun.startsWith(QStringLiteral("Report query refused")), qPrintable(atRun));
        const QString atLookup = serverLogged([&] {
            fetch(*user, "ReportLookup", {param("ReportID", 40), param("ParamName", QStringLiteral("L"))});
        });
        QVERIFY2(atLookup.startsWith(QStringLiteral("Report query refused")), qPrintable(atLookup));
        QCOMPARE(storageCount(), 1);
        QCOMPARE(m_f.value(QStringLiteral("PRAGMA user_version")).toInt(), 0);

        auto p = programmer();
        const QString atSave =
            serverLogged([&] { apply(*p, "ReportDSP1", {insertRow(reportRow(201, sql))}); });
        QVERIFY2(atSave.startsWith(QStringLiteral("Report query refused")), qPrintable(atSave));
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Reports WHERE ReportID = 201")).toInt(), 0);
        QCOMPARE(storageCount(), 1);
        // The same session still runs a sound report afterwards.
        QCOMPARE(fetch(*p, "RunReport",
                       {param("ReportID", 40), param("Date1", 0), param("Date2", 0), param("S1", 0),
                        param("S2", 0)})
                     .value(QLatin1String("t"))
                     .toString(),
                 QStringLiteral("packet"));
    }

    void onlyProgrammerModeWritesDefinitions()
    {
        const QCborArray delta{insertRow(reportRow(300, QStringLiteral("SELECT ItemName FROM Storage")))};
        auto admin = m_f.login(1);
        QCOMPARE(serverDetail([&] { apply(*admin, "ReportDSP1", delta); }),
                 QStringLiteral("Programmer mode required: ReportDSP1"));
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Reports WHERE ReportID = 300")).toInt(), 0);
        auto p = programmer();
        QCOMPARE(apply(*p, "ReportDSP1", delta).value(QLatin1String("count")).toInteger(), 0);
        QCOMPARE(m_f.value(QStringLiteral("SELECT RportTitle FROM Reports WHERE ReportID = 300")).toString(),
                 QStringLiteral("گزارش 300"));
    }

    // Import is all or nothing; importing the home's own file does nothing;
    // export writes the home's file only for the export word.
    void importAndExport()
    {
        const QString homeFile = Home::file(QString::fromUtf16(kReportsFileName));
        QFile::remove(homeFile);
        const QString chosen = Home::file(QStringLiteral("chosen.db"));
        const QString sound = QStringLiteral("SELECT UserID, NicName FROM Operators");
        writeFile(chosen, {{1, sound}, {2, QStringLiteral("SELECT ItemName FROM Storage")}},
                  {{1, QStringLiteral("U"), 0, sound},
                   {1, QStringLiteral("X"), 0, QStringLiteral("DELETE FROM Storage")}});
        auto admin = m_f.login(1);
        auto import = [&](const QString &file) {
            QVariantList a{file};
            return admin->call(QStringLiteral("ImportReports"), a).toInt();
        };
        const QString bad = serverLogged([&] { import(chosen); });
        QVERIFY2(bad.contains(QStringLiteral("parameter X of report 1")), qPrintable(bad));
        QCOMPARE(m_f.value(QStringLiteral("SELECT group_concat(ReportID) FROM Reports")).toString(),
                 QStringLiteral("40,41"));
        // A report that reads the hashes through a join is refused by name, in Persian.
        writeFile(chosen,
                  {{1, sound},
                   {7, QStringLiteral("SELECT a.NicName, Password FROM Operators a FULL JOIN (SELECT 'x' AS "
                                      "Password) b USING (Password)")}},
                  {});
        QCOMPARE(serverMessage([&] { import(chosen); }),
                 serverMessageText(ServerMessage::ReportReadsSecret, {QStringLiteral("7")}));
        QCOMPARE(m_f.value(QStringLiteral("SELECT group_concat(ReportID) FROM Reports")).toString(),
                 QStringLiteral("40,41"));

        writeFile(chosen, {{1, sound}, {2, QStringLiteral("SELECT ItemName FROM Storage")}},
                  {{1, QStringLiteral("U"), 0, sound}});
        QCOMPARE(import(chosen), 2);
        QCOMPARE(m_f.value(QStringLiteral("SELECT group_concat(ReportID) FROM Reports")).toString(),
                 QStringLiteral("1,2"));
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM ReportParam")).toInt(), 1);
        QVERIFY(QFile::exists(homeFile));
        QCOMPARE(import(homeFile), -1);

        // Export: a wrong word does nothing; the word writes the period's definitions.
        m_f.rows(QStringLiteral("DELETE FROM Reports WHERE ReportID = 2"));
        QVariantList wrong{QStringLiteral("vombliz")};
        QCOMPARE(admin->call(QStringLiteral("ExportReports"), wrong).toInt(), -1);
        QCOMPARE(fileReports(homeFile), QStringLiteral("1,2"));
        QVariantList word{ServerKeys::ReportsExportWordDefault};
        QCOMPARE(admin->call(QStringLiteral("ExportReports"), word).toInt(), 1);
        QCOMPARE(fileReports(homeFile), QStringLiteral("1"));

        // An operator who is neither administrator nor programmer cannot.
        m_f.rows(QStringLiteral(
            "INSERT OR IGNORE INTO AccessLevel (AccessLevel, Access1, Access2) VALUES (2, '', '')"));
        QCOMPARE(m_f.rows(QStringLiteral("UPDATE Operators SET AccessLevel = 2 WHERE UserID = 2")).size(), 0);
        auto user = m_f.login(2);
        QVariantList a{chosen};
        QCOMPARE(serverDetail([&] { user->call(QStringLiteral("ImportReports"), a); }), menuRightRefusal());
    }
};

QTEST_GUILESS_MAIN(TstStoredReports)
#include "tst_storedreports.moc"
