// The data providers, the statement catalogue and the pending-row buffers:
// every provider's SQL against a period database made from the template, and
// fetch, apply and statements through the socket as the client sends them.

#include "common/core/errorlog.h"
#include "common/core/home.h"
#include "common/core/password.h"
#include "platform/core/datasources.h"
#include "platform/core/handshake.h"
#include "platform/core/wire/client.h"
#include "platform/core/wire/server.h"
#include "server/catalogue/catalogue.h"
#include "server/db/perioddb.h"
#include "server/db/refusals/refusal.h"
#include "server/db/schema/template.h"
#include "server/db/sql/namedsql.h"
#include "server/dispatch/dispatcher.h"
#include "server/posting/rules/bookrules.h"
#include "server/providers/providers.h"
#include "server/session/menurights.h"
#include "server/session/providerrequests.h"
#include "server/session/serverstate.h"
#include "server/session/sessionhandler.h"
#include "server/session/tkorvalis.h"
#include "tests/support/servermessage.h"

#include <QCborArray>
#include <QCborMap>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

using namespace korvalis;
using namespace Qt::StringLiterals;

namespace {

// The 32-byte key given to the shared server, to the server in bufferServesPendingRows and to
// every client in connect(), so both ends of each connection hold the same one.
const QByteArray kKey(32, '\x5a');

// Builds a parameter list in the shape fetch and exec requests carry: one map per entry, with the
// name under "n" and the value under "v", in the order given. Duplicates are kept as they come.
// For example, params({{"Coll", 10}}) gives [{"n": "Coll", "v": 10}], which is what MoienQueryDSP1
// needs in missingParameterFails.
QCborArray params(std::initializer_list<std::pair<const char *, QCborValue>> list)
{
    QCborArray a;
    for (const auto &[n, v] : list) {
        QCborMap m;
        m.insert(QLatin1String("n"), QString::fromLatin1(n));
        m.insert(QLatin1String("v"), v);
        a.append(m);
    }
    return a;
}

// Reads the names from the packet's "cols" array in order. That order is the order of cells in
// every row, and values() relies on it to turn a name into a cell index. A packet without "cols"
// gives an empty list.
QStringList columnNames(const QCborMap &packet)
{
    QStringList names;
    for (const QCborValue &c : packet.value(QLatin1String("cols")).toArray())
        names.append(c.toMap().value(QLatin1String("n")).toString());
    return names;
}

// Finds a column's description map by exact, case-sensitive name. The tests read keys such as
// "ty", "sz", "key", "req" and "ro" from it. When no column matches, the empty map makes every
// lookup yield an undefined value, so the comparison that follows fails instead of crashing.
QCborMap column(const QCborMap &packet, const QString &name)
{
    for (const QCborValue &c : packet.value(QLatin1String("cols")).toArray()) {
        if (c.toMap().value(QLatin1String("n")).toString() == name)
            return c.toMap();
    }
    return {};
}

// Each row is an array of cells in the packet's column order. A packet without "rows" gives an
// empty array.
QCborArray rows(const QCborMap &packet)
{
    return packet.value(QLatin1String("rows")).toArray();
}

// The values of one column over all rows.
QVariantList values(const QCborMap &packet, const QString &name)
{
    // The index comes from columnNames, so the name must match exactly, letter case included. Each
    // row's cell at that index is converted to a QVariant, and the rows keep the order the server
    // sent them in.
    const qsizetype i = columnNames(packet).indexOf(name);
    QVariantList out;
    for (const QCborValue &r : rows(packet))
        out.append(r.toArray().at(i).toVariant());
    return out;
}

// A session of the server whose received-cheque buffer already holds a
// pending cheque, as the cheque operations leave it.
class PrefilledSession : public SessionHandler
{
public:
    // The row is appended after the buffer is set filtered, with SanadNum -1. That is the same
    // value bufferChangesAndApply filters on for rows no posting has given a voucher yet. State is
    // left out, so the table's default fills it. bufferServesPendingRows expects exactly this row,
    // and none of the stored cheques, from CheckInDSP1.
    PrefilledSession()
    {
        PendingBuffer &b = m_session.Buffers.CheckIn;
        b.setFiltered(true);
        b.append(m_session.db(), {{QStringLiteral("CID"), 1},
                                  {QStringLiteral("BankName"), QStringLiteral("ملت")},
                                  {QStringLiteral("CheckNum"), QStringLiteral("P-1")},
                                  {QStringLiteral("Cost"), 1500},
                                  {QStringLiteral("SanadNum"), -1}});
    }
    // Requests typed "call" go to the dispatcher and everything else goes to the provider handler,
    // both with the same m_session. So the row the constructor put in the buffer is what a fetch
    // of CheckInDSP1 sees, and what the CloseDataSets call can drop.
    QCborMap handle(const QCborMap &request) override
    {
        if (request.value(QLatin1String("t")).toString() == QLatin1String("call"))
            return serverDispatcher().call(m_session, request);
        return handleProviderRequest(m_session, request);
    }

private:
    // One per connection: the factory in bufferServesPendingRows builds a new PrefilledSession for
    // each session, so each client starts with its own prefilled buffer.
    TKorvalis m_session;
};

} // namespace

// One period database, built in a temporary home, serves every test. initTestCase seeds it and
// starts a WireServer on a free port. Most tests reach it through WireClient connections that
// build the client's CBOR requests by hand; a few drive TKorvalis, PendingBuffer or the catalogue
// directly. Slots run in declaration order, so rows a test inserts without deleting stay for the
// tests after it. cleanup() waits between tests until every session has closed.
class TstProviders : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // Set by ensureFirstPeriod in initTestCase. sql() and both the Main and BackUp data sources
    // point at this one file.
    QString m_dbPath;
    // Made last in initTestCase, after the seed rows are written. It listens on port 0, so the
    // system picks a free port, which connect() reads back from serverPort().
    std::unique_ptr<WireServer> m_server;

    // Each call opens its own PeriodDb, so these reads and writes go through a connection separate
    // from the server's sessions and see the file as the sessions leave it. Binds are positional
    // and taken in list order. Any open or exec failure ends the whole run through qFatal. Only
    // the first column of the first row is returned, or an invalid QVariant when the statement
    // yields no row, as with INSERT, UPDATE or DELETE.
    QVariant sql(const QString &statement, const QVariantList &binds = {})
    {
        PeriodDb db;
        if (!db.open(m_dbPath))
            qFatal("open");
        QSqlQuery q(db.database());
        q.prepare(statement);
        for (const QVariant &b : binds)
            q.addBindValue(b);
        if (!q.exec())
            qFatal("sql failed: %s", qPrintable(statement));
        return q.next() ? q.value(0) : QVariant();
    }

    // Port 0 means the fixture's shared server; bufferServesPendingRows passes its own server's
    // port instead. After connecting with kKey, the client makes the ExportAll call with
    // kHandshakeValue and ignores its result. catalogueStatements shows what such a connection may
    // do before Login (DescrSize, GetNextSanadNum) and what it may not (GetNextAcc, CollDSP1).
    std::unique_ptr<WireClient> connect(quint16 port = 0)
    {
        auto c = std::make_unique<WireClient>();
        QString error;
        if (!c->connectToServer(QStringLiteral("127.0.0.1"), port ? port : m_server->serverPort(), kKey,
                                &error))
            qFatal("connect: %s", qPrintable(error));
        QVariantList a{kHandshakeValue};
        c->call(QStringLiteral("ExportAll"), a);
        return c;
    }

    // Returns the Login call's result as an integer. On a matching password it is the operator's
    // UserID: 1 for ADMIN, 2 for ALI and 8 for REZA in these tests. Otherwise it is negative, -1
    // in withdrawnProviderRefused.
    static int login(WireClient &c, const QString &user, const QString &password)
    {
        QVariantList a{user, password};
        return c.call(QStringLiteral("Login"), a).toInt();
    }

    // The request map always carries "t", "prov" and "params", even when the list is empty. "stmt"
    // is added only for a non-empty name, so a plain provider fetch names no statement. failure()
    // wraps calls like this one to read the text of a refusal.
    static QCborMap request(WireClient &c, const QString &type, const QString &prov, const QCborArray &p = {},
                            const QString &stmt = {})
    {
        QCborMap r;
        r.insert(QLatin1String("t"), type);
        r.insert(QLatin1String("prov"), prov);
        if (!stmt.isEmpty())
            r.insert(QLatin1String("stmt"), stmt);
        r.insert(QLatin1String("params"), p);
        return c.request(r);
    }

    // A "fetch" request. stmt names a catalogue statement, which only CommandText providers such
    // as DSP1 accept; missingParameterFails shows CollDSP1 refusing one.
    static QCborMap fetch(WireClient &c, const QString &prov, const QCborArray &p = {},
                          const QString &stmt = {})
    {
        return request(c, QStringLiteral("fetch"), prov, p, stmt);
    }

    // maxErrors decides what happens to the other rows when some fail, as staleRowAndMaxErrors
    // shows: -1 writes what it can, 0 rolls back on any error, and 1 tolerates one. The reply
    // holds "t" as "applied", "count" of failed rows, "errors" (each with its delta index "i",
    // "msg" and "srv") and "rolledBack".
    static QCborMap apply(WireClient &c, const QString &prov, int maxErrors, const QCborArray &delta)
    {
        QCborMap r;
        r.insert(QLatin1String("t"), QLatin1String("apply"));
        r.insert(QLatin1String("prov"), prov);
        r.insert(QLatin1String("maxErrors"), maxErrors);
        r.insert(QLatin1String("delta"), delta);
        return c.request(r);
    }

    // What the error log holds beyond its first `from` bytes.
    static QString loggedSince(qint64 from)
    {
        QFile log(errorLogPath());
        if (!log.open(QIODevice::ReadOnly) || !log.seek(from))
            return QString();
        return QString::fromUtf8(log.readAll());
    }

    // What the server said of a failed request (serverDetail); empty when
    // it succeeded.
    static QString failure(const std::function<void()> &f)
    {
        try {
            return test::serverDetail(f);
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
    }

    // Fills all six columns of a Tel row: the optional ones are null and Date1 is zero. The same
    // map serves as the new values of an insert and as the old values of an update or delete,
    // which the server compares with the stored row. A row whose Tel changed meanwhile fails with
    // RowChanged in staleRowAndMaxErrors, and an old map without Tel fails for a missing original
    // value in applyRowFaults.
    static QCborMap telRow(const QString &name, const QString &tel)
    {
        QCborMap m;
        m.insert(QLatin1String("Name"), name);
        m.insert(QLatin1String("Tel"), tel);
        m.insert(QLatin1String("Tel1"), QCborValue(nullptr));
        m.insert(QLatin1String("Fax"), QCborValue(nullptr));
        m.insert(QLatin1String("address"), QCborValue(nullptr));
        m.insert(QLatin1String("Date1"), 0);
        return m;
    }

    // op is "ins", "upd" or "del" in these tests. "old" is left out when empty, as for an insert,
    // and "new" likewise, as for a delete. An update's new map may hold just the changed fields,
    // like the single Tel in applyInsertModifyDelete.
    static QCborMap deltaRow(const char *op, const QCborMap &oldValues, const QCborMap &newValues)
    {
        QCborMap m;
        m.insert(QLatin1String("op"), QLatin1String(op));
        if (!oldValues.isEmpty())
            m.insert(QLatin1String("old"), oldValues);
        if (!newValues.isEmpty())
            m.insert(QLatin1String("new"), newValues);
        return m;
    }

private slots:
    // Home::setPath comes first, so the period file and the error log that loggedSince reads are
    // made under the temporary directory. ensureFirstPeriod builds the period from the template
    // over 14050101 to 14051229, with "secret" as ADMIN's password, which login() later uses. Main
    // and BackUp both point at the same file, so a GotoBackUp switch in menuRightsForSharedChanges
    // still reaches the seeded rows.
    void initTestCase()
    {
        QVERIFY(Home::setPath(m_home.path()));
        QString error;
        QVERIFY2(ensureFirstPeriod(QStringLiteral("test"), 14050101, 14051229, QStringLiteral("secret"),
                                   &m_dbPath, &error),
                 qPrintable(error));
        QVERIFY(DataSources().setDbq(DataSources::Main, m_dbPath));
        QVERIFY(DataSources().setDbq(DataSources::BackUp, m_dbPath));
        // A working date inside the period's range 14050101 to 14051229.
        ServerState::ServerWorkingDate = 14050315;

        // Operators: ADMIN (user 1, level 1) from the template; ALI of level 2.
        sql("INSERT INTO AccessLevel (AccessLevel, AccessName, Access1, Access2) VALUES (2, 'فروش', '', '')");
        // The Password column holds GetPassword1 of the nickname and password; that is what makes
        // login with ALI and PW2 return 2.
        sql("INSERT INTO Operators (UserID, NicName, Password, FirstName, LastName, AccessLevel) "
            "VALUES (2, 'ALI', ?, 'علي', 'احمدي', 2)",
            {GetPassword1(QStringLiteral("ALI"), QStringLiteral("PW2"))});
        // A second party on a ledger account level 2 may not see, in group 2.
        sql("INSERT INTO Moien (Moien, Coll, MoienName, MoienCode, mvisible) VALUES (1102, 11, 'بدهكاران ب', "
            "'1102', 1)");
        // With this row, level 2 no longer sees ledger 1102. In accessLevelFromSession, ALI's
        // MoienQueryDSP1 over Coll 11 gives only 1101, while ADMIN's gives 1101 and 1102.
        sql("INSERT INTO MoienAccess (Moien, AccessLevel) VALUES (1102, 2)");
        // Group 2, which customer 2 joins, lets CustomerQueryDSP1 filtered on CGID 2 pick out that
        // one customer.
        sql("INSERT INTO CustGroup (CGID, CGName, Coll, DarsadTakhfif) VALUES (2, 'ويژه', 11, 0)");
        // Customer 2 sits on 1102. ADMIN's CustomerQueryDSP1 over all groups (CGID 0) therefore
        // lists two customers, while ALI sees only customer 1.
        sql("INSERT INTO Customers (CID, CName, MoienNo, CGID, Cvisible) VALUES (2, 'بهرامي', 1102, 2, 1)");
        // Detail 1 under ledger 1101, which voucher 7's second row posts to. In
        // catalogueStatements, GetTafziliName of 1101 and 1 returns its name.
        sql("INSERT INTO Tafzili (MoienNo, TafziliNo, TafziliName, TafziliCode, Tvisible) VALUES (1101, 1, "
            "'امانت', '1', 1)");
        // Voucher 7 with a row on a detail account.
        sql("INSERT INTO Account (SanadNum, Date1, UserID) VALUES (7, 14050110, 1)");
        // The three rows balance: 500 - 300 - 200 = 0. Two of them are on 1101, one of those on
        // detail 1. So AccRoundRptQueryDSP1 over 1101 returns those two, and
        // AccountDetailQueryDSP1 lists the rows as 500, -200, -300, with the detail row last.
        sql("INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, TafziliNo, Cost, Descr) VALUES "
            "(7, 1, 1101, 0, 500, 'a'), (7, 2, 1101, 1, -300, 'b'), (7, 3, 1001, 0, -200, 'c')");
        // Storages: level 2 may use storage 2 only.
        sql("INSERT INTO StName (StorageNo, StName) VALUES (2, 'انبار دوم')");
        // With this row, UserStorageDSP1 with X 0 gives level 2 only storage 2.
        sql("INSERT INTO StorageAccess (AccessLevel, StorageNo) VALUES (2, 2)");
        // Cheques for the register.
        sql("INSERT INTO CheckIn (CheckID, CID, BankName, ShobehName, CheckNum, Cost, PDate, PassDate, "
            "State, SanadNum) "
            "VALUES (2, 1, 'ملي', 'مركزي', 'A-2', 9000, 14050101, 14050120, 0, 7), "
            "       (3, 2, 'صادرات', 'شعبه', 'A-3', 1200, 14050102, 14050105, 2, 7)");
        // The three Tel rows every apply test starts from. Tests that change them delete the table
        // and write these same three back.
        sql("INSERT INTO Tel (Name, Tel) VALUES ('حسن', '0212'), ('حسين', '0213'), ('رضا', '0214')");

        // makeServerSession builds each connection's session. The server starts only after the
        // rows above are in place.
        m_server = std::make_unique<WireServer>(kKey, makeServerSession);
        // Port 0 lets the system choose the port; listen fills error on failure.
        QVERIFY2(m_server->listen(0, &error), qPrintable(error));
    }

    void cleanupTestCase() { m_server->shutdown(); }

    // Every test's connections end with it; their operators are free again.
    void cleanup()
    {
        // A client closes when its unique_ptr leaves scope. Waiting up to five seconds for the
        // count to reach zero keeps one test's sessions from overlapping the next.
        // accessLevelFromSession and catalogueStatements call cleanup() midway, before a second
        // operator logs in on a new connection.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->sessionCount(), 0, 5000);
        // A failed second login leaves its operator marked connected.
        sql("UPDATE Operators SET Connected = 0");
    }

    // The rows pin down the rewrite. Each distinct name becomes ?n, numbered by first appearance,
    // and every repeat reuses that number. Names match regardless of letter case and keep their
    // first spelling. Text inside quotes, quoted or bracketed identifiers and comments is left
    // alone. A name ends at the first character that cannot belong to it, so ":Detail<>0" yields
    // "Detail".
    void namedParameters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("rewritten");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("repeated") << "a=:X or b=:X"
                                  << "a=?1 or b=?1" << QStringList{"X"};
        QTest::newRow("letter case") << ":d1 < :D1 + :D2"
                                     << "?1 < ?1 + ?2" << QStringList{"d1", "D2"};
        QTest::newRow("quoted text") << "':X' || :Y || 'it''s :Z'"
                                     << "':X' || ?1 || 'it''s :Z'" << QStringList{"Y"};
        QTest::newRow("quoted names") << "\"a:b\" [c:d] :E"
                                      << "\"a:b\" [c:d] ?1" << QStringList{"E"};
        QTest::newRow("comments") << "-- :A\n:B /* :C */"
                                  << "-- :A\n?1 /* :C */" << QStringList{"B"};
        QTest::newRow("operator after name") << ":Detail<>0"
                                             << "?1<>0" << QStringList{"Detail"};
    }
    // Both the text and the name list are compared, so ?n in the rewrite is the 1-based index into
    // names. For example, ":d1 < :D1 + :D2" gives "?1 < ?1 + ?2" with names d1 and D2.
    void namedParameters()
    {
        QFETCH(QString, text);
        QFETCH(QString, rewritten);
        QFETCH(QStringList, names);
        const NamedSql parsed = parseNamedSql(text);
        QCOMPARE(parsed.sql, rewritten);
        QCOMPARE(parsed.names, names);
    }

    // Every provider answers against the period database with the columns
    // the client's datasets read.
    void everyProvider_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("columns");
        const QList<std::pair<const char *, const char *>> table = {
            {"HesabQueryDSP1", "Moien;MoienName;Coll"},
            {"CollQueryDSP1", "Coll;CollName;Kind;Code;CollCode"},
            {"MoienQueryDSP1", "Moien;MoienName;Coll"},
            {"MoienQueryDSP2", "Moien;MoienName;Coll"},
            {"MoienQuery3Dsp1", "Moien;MoienName;Coll"},
            {"CollDSP1", "Coll;CollName;Kind;Code;CollCode;Cvisible"},
            {"MoienDSP1", "Moien;Coll;MoienName;MoienCode;mvisible"},
            {"TafziliDSP1", "MoienNo;TafziliNo;TafziliName;TafziliCode"},
            {"AccountQueryDSP1", "SanadNum;Date1;UserID;LastName;FirstName;UserID_1"},
            {"AccountDetailQueryDSP1", "SanadNum;RowNum;MoienNo;TafziliNo;Cost;Descr;MoienName"},
            {"AccDetailCatchDSP1", "SanadNum;RowNum;MoienNo;TafziliNo;Cost;Descr"},
            {"InitDSP1", "Completed;L1;L2;L4;L6"},
            {"AccRoundRptQueryDSP1", "SanadNum;Date1;Cost;Descr;TafziliNo;TafziliName;FactNum;UnitPrice"},
            {"AccRoundAllRptQueryDSP1", "SanadNum;Date1;Descr;MoienName;Cost;MoienNo"},
            {"AccCollRoundRptDSP1", "SanadNum;Cost;Descr;Date1;MoienName"},
            {"CollMoienQueryDSP1", "Moien;MoienName;Expr1002;MoienNo"},
            {"CollRoundQueryDSP1", "Moien;MoienName;Expr1002;Expr1003;Code;Coll"},
            {"BedBesQueryDSP1", "Moien;MoienName;Expr1002;Coll;MoienNo"},
            {"CustomerQueryDSP1", "CID;CName;MoienNo;CGID;Code"},
            {"CustomersDSP1", "CID;CName;Gender;Address;TelNo;MoienNo;Code;CGID;Cvisible"},
            {"BankQueryDSP1", "BankNo;BankName;ShobehName;AccNum;Moien"},
            {"BankDSP1", "BankNo;BankName;AccNum;Length;Width;Date1Top;CName1Right"},
            {"TelDSP1", "Name;Tel;Tel1;Fax;address"},
            {"SelCheckListDSP1", "CheckID;CID;CName;Cost;PassDate;CheckNum;BankName;CID_1"},
            {"SelledCheckDSP1", "CheckID;CID;CName;CName_1;Cost;CheckNum;PassDate;BankName"},
            {"CheckPassDSP1",
             "CheckID;MoienNo;PassDate;Cost;Descr;NameBank;AccNum;CheckNum;State;CName;SanadNum;"
             "PSanadNum;BankName;PDate1;AsRead;Date2;Price2;State2"},
            {"RejectCheckListDSP1", "CheckID;BankName;AccNum;MoienName;Cost;CheckNum;PassDate"},
            {"CheckInDSP1", "CheckID;CID;PassDate;Cost;State;SanadNum"},
            {"CheckOutDSP1", "CheckID;BankNo;PassDate;Cost;State;SanadNum"},
            {"HavalehQueryDP1", "Cost;Date1;Descr;BankName;ShobehName;Kind;CName;HNO;SanadNum"},
            {"SelDetailDSP1",
             "FactNum;RowNum;ItemID;StorageNo;ItemNum;UnitPrice;MidPrice;RejNum;Descr;Barcode"},
            {"BuyDetailDSP1", "FactNum;RowNum;ItemID;StorageNo;ItemNum;UnitPrice;RejNum;Descr"},
            {"SelFactorQueryDSP1",
             "FactNum;CID;CName;Date1;SanadNum;TotalPrice;OtherPrices;NaghdPrice;CheckPrice;"
             "Takhfif;Nesieh;Pre1;CID_1;CName_1"},
            {"BuyFactorQueryDSP1",
             "FactNum;CID;CName;Date1;SanadNum;TotalPrice;OtherPrices;NaghdPrice;CheckPrice;"
             "Takhfif;Nesieh;BFactNum"},
            {"SelDetQuery1DSP1",
             "FactNum;ItemName;Model;Unit1;ItemNum;Expr1005;UnitPrice;Descr;Unit2;Div1;ItemID;"
             "StName;Barcode"},
            {"BuyDetQueryDSP1",
             "FactNum;ItemName;Model;Unit1;ItemNum;Expr1005;UnitPrice;Descr;Unit2;Div1;ItemID;"
             "Barcode"},
            {"SelItemQueryDSP1",
             "ItemName;Model;Unit1;ItemNum1;RejNum;UP;UM;TafziliNo;GroupName;ItemID;Barcode"},
            {"BuySelQueryDSP1", "FactNum;Expr1001;UnitPrice;MidPrice;Expr1004;CName"},
            {"ItemQueryDSP1", "ItemName"},
            {"ItemQueryDSP2",
             "ItemID;ItemName;Model;Unit1;Unit2;Div1;PNum;MinNum;MaxNum;SelPrice;CollSelPrice;"
             "MinColl;MinSelPrice;MidBuy;Kind"},
            {"StorageDSP1", "ItemID;ItemName;Model;Unit1;Num;SelPrice;MidBuy"},
            {"Storage1DSP1",
             "ItemID;ItemName;Model;Unit1;Unit2;Div1;Num;PNum;MidP;MinNum;MaxNum;MidBuy;SelPrice;"
             "CollSelPrice;MinColl;MinSelPrice;StName;Expr1017;TafziliNo;GroupName;Barcode"},
            {"SearchItemQueryDSP1", "ItemID;ItemName;Model;SelPrice;BarCode;ItemID_1"},
            {"StorageQueryDSP1", "SanadNum;RowNum;ItemID;StorageNo;ItemNum;Date1;SanadNum_1"},
            {"SavedSaleDSP1", "FactNum;OtherPrices;TotalPrice;NaghdPrice;CheckPrice;Nesieh"},
            {"SavedPurchaseDSP1", "FactNum;OtherPrices;TotalPrice;NaghdPrice;CheckPrice;Nesieh"},
            {"StNameDSP1", "StorageNo;StName"},
            {"StorageMojudiDSP1", "ItemID;StorageNo;Num"},
            {"StorageAccessDSP1", "AccessLevel;StorageNo"},
            {"UserStorageDSP1", "StorageNo;StName"},
            {"FormuleDSP1", "ItemID;SItemID;Num"},
            {"PersonelDSP1", "PID;First_name;LastName;Base;MoienNo"},
            {"PersPayDSP1",
             "PID;DatePay;PayDate;Base;Att;Bimeh;Maliat;PrePay;HouseAdd;ChildAdd;BoneAdd;OtherAdd;"
             "OtherSub"},
            {"PersFreeDSP1", "FID;PID;Date1;Date2"},
            {"PrePersPayQueryDSP1", "ID;PID;Date1;Date2;Cost"},
            {"IOQueryDSP1", "PID;Date1;ITime;OTime;Completed"},
            {"AghsatDetailDSP1", "AghsatID;GhestNo;Cost;Date1;Checked"},
            {"GetAghsatQueryDSP1", "CID;CName;Address;TelNo;MoienNo;AghsatID;MasterSanad;FinCost;MasterDescr;"
                                   "GhestNo;Cost;Date1;Checked;Descr;SanadNum;Completed;FactNum"},
            {"SavedPlanDSP1", "AghsatNum;FinCost;GhestCost;MasterDescr;GhestNo;Cost;Date1;Checked;Descr"},
            {"LoanQueryDSP1", "LoanID;LoanCost;HesabNo;FinalCost;AghsatNum;SanadNum;LoanName;Descr;MoienNo;"
                              "CostBenefit"},
            {"ZemanatDSP1", "ZemanatNo;ZemanatName"},
            {"OperatorsDSP1", "UserID;NicName;FirstName;LastName;AccessLevel"},
            {"ALDSP1", "AccessLevel;AccessName;Access1;Access2"},
            {"ReportDSP1", "ReportID;ReportSQL;RportTitle;CalcFields"},
            {"ReportParamDSP1", "ReportID;ParamName;ParamCaption;ParamType;SQL;ListField;KeyField"},
            {"InfoDSP", "ODBC;Info"},
            {"DSP1", "Descr"},
            {"DSP2", "Descr"},
            {"DSP3", "Descr"},
        };
        QStringList listed;
        for (const auto &[provider, columns] : table) {
            QTest::newRow(provider) << QString::fromLatin1(provider) << QString::fromLatin1(columns);
            listed.append(QString::fromLatin1(provider));
        }
        // The table above covers every provider of the server, once.
        // The stored-report providers serve the columns their definitions
        // name (tst_storedreports).
        QStringList served;
        // providerTable() is walked in full. The stored-report and report-lookup kinds are left
        // out because their definitions supply their columns.
        for (const ProviderDef &d : providerTable()) {
            if (d.kind != ProviderKind::StoredReport && d.kind != ProviderKind::ReportLookup)
                served.append(d.name);
        }
        // Sorting both lists makes the comparison independent of order. Because listed keeps every
        // entry of the table, a provider listed twice or one missing breaks equality. The fixed
        // count catches a change to the server's list.
        QCOMPARE(served.size(), 69);
        listed.sort();
        served.sort();
        QCOMPARE(listed, served);
    }
    // Runs without a socket. The session is built here, and UserID 1 and ProvidersExported are set
    // by hand because no Login call runs. fetchProvider therefore acts for the administrator with
    // providers exported.
    void everyProvider()
    {
        QFETCH(QString, provider);
        QFETCH(QString, columns);
        TKorvalis session;
        session.UserID = 1;
        session.ProvidersExported = true;
        const ProviderDef *def = findProvider(provider);
        QVERIFY(def);
        // Each parameter with its default, else a neutral value of its type.
        QCborArray p;
        // Each name in the provider's SQL, in the order parseNamedSql found them, gets a value.
        // That is the declared default when it is valid, "%" for text, false for a boolean, and 0
        // for anything else, including a name the provider does not declare. For example,
        // AccCollRoundRptDSP1's d2 gets its default 999999999.
        for (const QString &name : def->parsed.names) {
            const ProviderParam *declared = def->param(name);
            QCborValue v(0);
            if (declared && declared->defaultValue.isValid())
                v = QCborValue::fromVariant(declared->defaultValue);
            else if (declared && declared->type == ParamType::Text)
                v = QStringLiteral("%");
            else if (declared && declared->type == ParamType::Boolean)
                v = false;
            QCborMap entry;
            entry.insert(QLatin1String("n"), name);
            entry.insert(QLatin1String("v"), v);
            p.append(entry);
        }
        Packet packet;
        try {
            // CommandText providers need a statement to run, so they get DescrSize;
            // catalogueStatements shows it returns no rows but a typed Descr column. Other
            // providers run their own SQL with no statement.
            packet = fetchProvider(session, provider, p,
                                   def->kind == ProviderKind::CommandText ? QStringLiteral("DescrSize")
                                                                          : QString());
        } catch (const std::exception &e) {
            // An exception from the provider's SQL fails the data row with its message, instead of
            // the checks running on an empty packet.
            QFAIL(e.what());
        }
        QStringList names;
        for (const PacketColumn &c : packet.columns)
            names.append(c.name);
        // Each expected name is looked up regardless of case. The message lists every served name,
        // so a mismatch can be read straight off it.
        for (const QString &wanted : columns.split(u';'))
            QVERIFY2(
                names.contains(wanted, Qt::CaseInsensitive),
                qPrintable(QStringLiteral("%1 lacks %2 (has %3)").arg(provider, wanted, names.join(u','))));
        // No column goes out under the text of an unnamed expression, and no
        // name twice.
        static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        QStringList lower;
        for (const QString &n : names) {
            QVERIFY2(plainName.match(n).hasMatch(), qPrintable(provider + ": " + n));
            QVERIFY2(!lower.contains(n.toLower()), qPrintable(provider + ": twice " + n));
            lower.append(n.toLower());
        }
        // No provider may serve a Password column. applyRowFaults relies on the same thing when it
        // expects "Field 'Password' not found" for an insert through OperatorsDSP1.
        QVERIFY(!names.contains(QStringLiteral("Password"), Qt::CaseInsensitive));
    }

    // Reads the column descriptions as a client gets them: "ty" for the type, "sz" for the text
    // size, "key" for key membership, "req" for required and "ro" for read-only. Tel's size of 50
    // here is the limit applyRowFaults exceeds with 51 characters.
    void packetColumnsAreTyped()
    {
        auto c = connect();
        QCOMPARE(login(*c, "ADMIN", "secret"), 1);
        const QCborMap coll = fetch(*c, "CollDSP1");
        const QCborMap key = column(coll, "Coll");
        QCOMPARE(key.value(QLatin1String("ty")).toString(), QStringLiteral("i64"));
        QVERIFY(key.value(QLatin1String("key")).toBool());
        QVERIFY(!key.value(QLatin1String("req")).toBool()); // numbered by the database
        // column() compares exactly, so this lookup passes only if CollDSP1 serves the column as
        // "cvisible". everyProvider's table writes it "Cvisible" and matches regardless of case.
        QCOMPARE(column(coll, "cvisible").value(QLatin1String("ty")).toString(), QStringLiteral("bool"));
        QCOMPARE(column(coll, "CollName").value(QLatin1String("ty")).toString(), QStringLiteral("memo"));
        QCOMPARE(column(fetch(*c, "TelDSP1"), "Tel").value(QLatin1String("sz")).toInteger(), 50);
        QCOMPARE(column(fetch(*c, "StNameDSP1"), "StName").value(QLatin1String("ty")).toString(),
                 QStringLiteral("str"));
        QCOMPARE(column(fetch(*c, "OperatorsDSP1"), "AccessLevel").value(QLatin1String("ty")).toString(),
                 QStringLiteral("i16"));
        QVERIFY(column(fetch(*c, "MoienDSP1"), "MoienName").value(QLatin1String("sz")).toInteger() == 100);

        // An expression: read-only, typed by its value; an empty result keeps
        // the type of an explicit CAST.
        const QCborMap detail = fetch(*c, "SelDetQuery1DSP1", params({{"FactNum", 1}}));
        QVERIFY(column(detail, "Expr1005").value(QLatin1String("ro")).toBool());
        // With d1 and D2 both 0 the date range holds no sale, so RejNum's type "f64" cannot come
        // from a value in a row.
        QCOMPARE(column(fetch(*c, "SelItemQueryDSP1", params({{"d1", 0}, {"D2", 0}})), "RejNum")
                     .value(QLatin1String("ty"))
                     .toString(),
                 QStringLiteral("f64"));
        // The range 0 to 99999999 takes in every date. The column is looked up as "expr1002" in
        // exactly that case; it comes back as i64, with one value in each of the two rows.
        const QCborMap sums = fetch(*c, "CollRoundQueryDSP1", params({{"d1", 0}, {"d2", 99999999}}));
        QCOMPARE(column(sums, "expr1002").value(QLatin1String("ty")).toString(), QStringLiteral("i64"));
        QCOMPARE(values(sums, "expr1002").size(), 2);
    }

    // Fetch with parameters: a name that stands twice in the SQL takes its
    // value at both places, parameters and names in any letter case.
    void repeatedParameterBoundEverywhere()
    {
        auto c = connect();
        QCOMPARE(login(*c, "ADMIN", "secret"), 1);
        const QCborMap voucher = fetch(*c, "accountdetailquerydsp1", params({{"sanadnum", 7}}));
        QCOMPARE(values(voucher, "Cost"), (QVariantList{500, -200, -300}));
        // The row on a detail account comes from the second branch, named
        // ledger-detail.
        QCOMPARE(values(voucher, "MoienName").at(2).toString(), QStringLiteral("متفرقه-امانت"));

        // Parameter letter case differs from call to call (D1, d2). With Detail 0, the two rows of
        // voucher 7 on ledger 1101 come back, 500 and -300, and the row on 1001 does not.
        const QCborMap turnover =
            fetch(*c, "AccRoundRptQueryDSP1",
                  params({{"Moien", 1101}, {"D1", 14050101}, {"d2", 14051229}, {"Detail", 0}}));
        QCOMPARE(rows(turnover).size(), 2);
        QVERIFY(values(turnover, "TafziliName").contains(QStringLiteral("امانت")));
    }

    // The invoice and stock queries over one sale: joined texts, the old
    // engine's names of expressions and the item's barcode.
    void invoiceAndStockQueries()
    {
        sql("INSERT INTO StGroups (TafziliNo, GroupName) VALUES (1, 'عمومي')");
        sql("INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Unit2, Div1, TafziliNo, SVisible, "
            "SelPrice, MidBuy) "
            "VALUES (1, 'كالا', 'M', 'عدد', 'كارتن', 10, 1, 1, 600, 400)");
        sql("INSERT INTO BarCode (BarCode, ItemID, BarDefault, NumForBarCode) VALUES ('123', 1, 1, 1)");
        sql("INSERT INTO StorageMojudi (ItemID, StorageNo, Num) VALUES (1, 1, 5)");
        sql("INSERT INTO SelFactor (FactNum, CID, CName, Date1, SanadNum, TotalPrice) "
            "VALUES (1, 1, 'متفرقه', 14050110, 7, 1000)");
        // Two units at 500 make a sale of 1000. A cost of 399.75 each makes a profit of 2 × (500 −
        // 399.75) = 200.5, the figure the charts and SelItemQueryDSP1 must show.
        sql("INSERT INTO SelDet (FactNum, RowNum, ItemID, StorageNo, ItemNum, UnitPrice, MidPrice, RejNum) "
            "VALUES (1, 1, 1, 1, 2, 500, 399.75, 0)");
        // An open pre-invoice (a price offer) in the same voucher: no sales
        // read counts it.
        sql("INSERT INTO SelFactor (FactNum, CID, CName, Date1, SanadNum, TotalPrice, Pre1) "
            "VALUES (2, 1, 'متفرقه', 14050110, 7, 50000, 1)");
        // Ten units at 5000 would add 50000 to every sales figure if a read counted this
        // pre-invoice.
        sql("INSERT INTO SelDet (FactNum, RowNum, ItemID, StorageNo, ItemNum, UnitPrice, MidPrice, RejNum) "
            "VALUES (2, 1, 1, 1, 10, 5000, 0, 0)");
        auto c = connect();
        QCOMPARE(login(*c, "ADMIN", "secret"), 1);
        const QCborArray month = params({{"D1", 14050101}, {"D2", 14050131}});
        // The month 14050101 to 14050131 holds invoice 1 (dated 14050110). The charts answer 1000
        // in sales and 200.5 in profit, with pre-invoice 2 left out.
        QCOMPARE(values(fetch(*c, "DSP1", month, "SelItemChartSale"), "Expr1000"), QVariantList{1000});
        QCOMPARE(values(fetch(*c, "DSP1", month, "SelItemChartProfit"), "Expr1000"), QVariantList{200.5});

        const QCborMap turnover =
            fetch(*c, "AccRoundRptQueryDSP1",
                  params({{"Moien", 1101}, {"D1", 14050101}, {"D2", 14051229}, {"Detail", true}}));
        // With Detail true, the item row of invoice 1 joins voucher 7's two rows on 1101, giving
        // three. Its Descr is quantity, unit, name and model, each after a blank, and its
        // UnitPrice is the sale's 500.
        QCOMPARE(rows(turnover).size(), 3);
        const qsizetype invoiceRow = values(turnover, "FactNum").indexOf(1);
        QVERIFY(invoiceRow >= 0);
        QCOMPARE(values(turnover, "Descr").at(invoiceRow).toString(), QStringLiteral(" 2 عدد كالا M"));
        QCOMPARE(values(turnover, "UnitPrice").at(invoiceRow).toInt(), 500);

        // Expr1005 is 2.0 for the row's 2 units. StName comes from the template's storage 1, and
        // Barcode from the item's one BarCode row.
        const QCborMap rowsOfInvoice = fetch(*c, "SelDetQuery1DSP1", params({{"FactNum", 1}}));
        QCOMPARE(values(rowsOfInvoice, "Expr1005"), QVariantList{2.0});
        QCOMPARE(values(rowsOfInvoice, "StName"), QVariantList{"انبار مرکزي"});
        QCOMPARE(values(rowsOfInvoice, "Barcode"), QVariantList{"123"});

        const QCborMap buySel = fetch(*c, "BuySelQueryDSP1",
                                      params({{"ItemID", 1},
                                              {"d1", 0},
                                              {"d2", 99999999},
                                              {"ItemNum", 0},
                                              {"Sood", 0},
                                              {"UnitPrice", 0},
                                              {"MidPrice", 0}}));
        QCOMPARE(values(buySel, "Expr1004"), (QVariantList{1, 3}));
        QCOMPARE(values(buySel, "Expr1001"), (QVariantList{2.0, 2.0}));

        // The one item gives two rows. One of them is the combined row the test finds by its
        // StName text, and both carry the item's barcode.
        const QCborMap stock = fetch(*c, "Storage1DSP1", params({{"S", 1}, {"IsS", false}}));
        QCOMPARE(rows(stock).size(), 2);
        QVERIFY(values(stock, "Expr1017").contains(0) && values(stock, "Expr1017").contains(2));
        QVERIFY(values(stock, "StName").contains(QStringLiteral("كليه انبارها")));
        QCOMPARE(values(stock, "Barcode"), (QVariantList{"123", "123"}));

        // The year's range yields the same sale of 1000.0 and profit of 200.5. ItemNum1 is typed
        // f64 like RejNum above.
        const QCborMap sales = fetch(*c, "SelItemQueryDSP1", params({{"d1", 14050101}, {"D2", 14051229}}));
        QCOMPARE(values(sales, "UP"), QVariantList{1000.0});
        QCOMPARE(values(sales, "UM"), QVariantList{200.5}); // the profit over a cost with a fraction
        QCOMPARE(column(sales, "ItemNum1").value(QLatin1String("ty")).toString(), QStringLiteral("f64"));

        // With "%" for both texts and Z 0 the item is found. Its second ItemID column is served as
        // ItemID_1, so no name appears twice, as everyProvider requires.
        const QCborMap found = fetch(*c, "SearchItemQueryDSP1", params({{"X", "%"}, {"Y", "%"}, {"Z", 0}}));
        QCOMPARE(values(found, "BarCode"), QVariantList{"123"});
        QCOMPARE(values(found, "ItemID_1"), QVariantList{1});

        // FactNum1 and FactNum2 are both 1, which limits the list to invoice 1. So CName_1, the
        // second CName column, holds a single party name, although invoice 2 shares voucher 7 and
        // the party.
        const QCborMap invoices = fetch(*c, "SelFactorQueryDSP1",
                                        params({{"Descr", "%"},
                                                {"FactNum1", 1},
                                                {"FactNum2", 1},
                                                {"D1", 0},
                                                {"D2", 0},
                                                {"P1", 0},
                                                {"P2", -1},
                                                {"CName", ""},
                                                {"Pre", false},
                                                {"X1", 0},
                                                {"X2", 0},
                                                {"X3", 0}}));
        QCOMPARE(values(invoices, "CName_1"), QVariantList{"متفرقه"});
    }

    // Every read of sales over a small month: purchase 61 of both items,
    // sales 61 and 63 of item 61 (a discount on the first), purchase 62 of
    // item 61 after them, then pre-invoice 64, issued and not registered,
    // of both items with a discount offered, in the voucher reserved for it
    // (the highest). Each read answers the same with it as without it.
    void salesReadsLeaveOutOpenPreInvoices_data()
    {
        QTest::addColumn<QString>("prov");
        QTest::addColumn<QString>("stmt");
        QTest::addColumn<QCborArray>("args");
        const QCborArray month = params({{"FromDate", 14050601}, {"ToDate", 14050631}});
        const QCborArray range = params({{"First1", 61}, {"Last1", 64}});
        const QCborArray chart = params({{"D1", 14050601}, {"D2", 14050631}});
        QCborArray party = month;
        party.append(params({{"CID", 1}}).at(0));
        QCborArray item = month;
        item.append(params({{"Rej", false}}).at(0));
        item.append(params({{"ItemID", 61}}).at(0));
        QCborArray chartItem = chart;
        chartItem.append(params({{"ItemID", 61}}).at(0));

        // The profit statement.
        QTest::newRow("first and last invoice") << "DSP1"
                                                << "ItemIndexFactRange" << month;
        QTest::newRow("invoice range rows") << "DSP1"
                                            << "GetFactorsoodRange" << range;
        QTest::newRow("invoice range stock") << "DSP1"
                                             << "FactorsoodRangeStock" << range;
        QTest::newRow("invoice range purchases") << "DSP1"
                                                 << "FactorsoodRangePurchases" << range;
        QTest::newRow("invoice range discounts") << "DSP1"
                                                 << "ItemIndexFactDiscount" << range;
        QTest::newRow("one invoice") << "DSP1"
                                     << "GetFactorsood" << params({{"FactNum", 64}});
        QTest::newRow("party's rows") << "DSP1"
                                      << "Getcustomersood" << party;
        QTest::newRow("party's discounts") << "DSP1"
                                           << "ItemIndexCustomerDiscount" << party;
        QTest::newRow("item's sales") << "DSP1"
                                      << "ItemIndexSelAmount" << item;
        // The last price sold to the party, offered to the invoice window.
        QTest::newRow("last sale to the party") << "DSP1"
                                                << "SelPriceInfo" << params({{"ItemID", 61}, {"CID", 1}});
        // The monthly charts.
        QTest::newRow("sales chart") << "DSP1"
                                     << "SelItemChartSale" << chart;
        QTest::newRow("profit chart") << "DSP1"
                                      << "SelItemChartProfit" << chart;
        QTest::newRow("purchase-and-sales chart") << "DSP1"
                                                  << "BuySelChartSel" << chartItem;
        // The item sales, the purchase-and-sales report and the party's card
        // with its item rows.
        QTest::newRow("item sales") << "SelItemQueryDSP1" << QString()
                                    << params({{"d1", 14050601}, {"D2", 14050631}});
        QTest::newRow("purchase and sales") << "BuySelQueryDSP1" << QString()
                                            << params({{"ItemID", 61},
                                                       {"d1", 14050601},
                                                       {"d2", 14050631},
                                                       {"ItemNum", 0},
                                                       {"Sood", 0},
                                                       {"UnitPrice", 0},
                                                       {"MidPrice", 0}});
        QTest::newRow("party's card with items")
            << "AccRoundRptQueryDSP1" << QString()
            << params({{"Moien", 1101}, {"D1", 14050601}, {"D2", 14050631}, {"Detail", true}});
    }
    // The rows are written through the sql() connection before the client connects. The scope
    // guard deletes them, the pre-invoice's rows included, however the test returns, even when a
    // QCOMPARE returns early. The first read runs without a pre-invoice. The second must return
    // the same rows, cell for cell, after invoice 64 with Pre1 1 is written into voucher 65.
    void salesReadsLeaveOutOpenPreInvoices()
    {
        QFETCH(QString, prov);
        QFETCH(QString, stmt);
        QFETCH(QCborArray, args);
        sql("INSERT INTO StGroups (TafziliNo, GroupName) VALUES (61, 'نوشت افزار')");
        sql("INSERT INTO Storage (ItemID, ItemName, Model, Unit1, TafziliNo, SVisible, SelPrice, MidBuy) "
            "VALUES (61, 'مداد', 'A', 'عدد', 61, 1, 200, 100), (62, 'پاك كن', 'B', 'عدد', 61, 1, 400, 200)");
        sql("INSERT INTO Account (SanadNum, Date1, UserID) VALUES (61, 14050605, 1), (62, 14050610, 1), "
            "(63, 14050615, 1), (64, 14050616, 1), (65, 14050618, 1)");
        sql("INSERT INTO BuyFactor (FactNum, CID, Date1, SanadNum, Rej) "
            "VALUES (61, 1, 14050605, 61, 0), (62, 1, 14050616, 64, 0)");
        sql("INSERT INTO BuyDet (FactNum, RowNum, ItemID, StorageNo, ItemNum, UnitPrice, RejNum) "
            "VALUES (61, 1, 61, 1, 10, 100, 0), (61, 2, 62, 1, 5, 200, 0), (62, 1, 61, 1, 3, 120, 0)");
        // Sale 61 is 2 at 150, a total of 300 with a discount of 10. Sale 63 is 1 at 160. Purchase
        // 62, 3 at 120, is dated after both sales.
        sql("INSERT INTO SelFactor (FactNum, CID, CName, Date1, SanadNum, TotalPrice, Takhfif) "
            "VALUES (61, 1, 'متفرقه', 14050610, 62, 300, 10), (63, 1, 'متفرقه', 14050615, 63, 160, 0)");
        sql("INSERT INTO SelDet (FactNum, RowNum, ItemID, StorageNo, ItemNum, UnitPrice, MidPrice, RejNum) "
            "VALUES (61, 1, 61, 1, 2, 150, 100, 0), (63, 1, 61, 1, 1, 160, 100, 0)");
        const auto drop = qScopeGuard([this] {
            sql("DELETE FROM SelDet WHERE FactNum IN (61, 63, 64)");
            sql("DELETE FROM SelFactor WHERE FactNum IN (61, 63, 64)");
            sql("DELETE FROM BuyDet WHERE FactNum IN (61, 62)");
            sql("DELETE FROM BuyFactor WHERE FactNum IN (61, 62)");
            sql("DELETE FROM Account WHERE SanadNum BETWEEN 61 AND 65");
            sql("DELETE FROM Storage WHERE ItemID IN (61, 62)");
            sql("DELETE FROM StGroups WHERE TafziliNo = 61");
        });
        auto c = connect();
        QCOMPARE(login(*c, "ADMIN", "secret"), 1);
        const QCborMap without = fetch(*c, prov, args, stmt);

        // 10 × 5000 + 4 × 300 = 51200, the pre-invoice's TotalPrice, with a discount of 50. Any
        // read that counted it would change item 61's or item 62's figures.
        sql("INSERT INTO SelFactor (FactNum, CID, CName, Date1, SanadNum, TotalPrice, Takhfif, Pre1) "
            "VALUES (64, 1, 'متفرقه', 14050618, 65, 51200, 50, 1)");
        sql("INSERT INTO SelDet (FactNum, RowNum, ItemID, StorageNo, ItemNum, UnitPrice, MidPrice, RejNum) "
            "VALUES (64, 1, 61, 1, 10, 5000, 0, 0), (64, 2, 62, 1, 4, 300, 0, 0)");
        QCOMPARE(rows(fetch(*c, prov, args, stmt)), rows(without));
    }

    // The party's item rows read quantity, unit, name and model, blank
    // separated, in the sale and in the purchase alike; a unit or model the
    // item lacks leaves its place empty instead of emptying the row.
    void turnoverItemRowsWithMissingTexts()
    {
        sql("INSERT INTO Storage (ItemID, ItemName, Model, Unit1, SVisible) VALUES "
            "(31, 'پيچ', NULL, NULL, 1), (32, 'مهره', 'M8', 'عدد', 1)");
        sql("INSERT INTO SelFactor (FactNum, CID, CName, Date1, SanadNum, TotalPrice) "
            "VALUES (31, 1, 'متفرقه', 14050110, 7, 0)");
        sql("INSERT INTO SelDet (FactNum, RowNum, ItemID, StorageNo, ItemNum, UnitPrice, MidPrice, RejNum) "
            "VALUES (31, 1, 31, 1, 3, 70, 0, 0)");
        sql("INSERT INTO BuyFactor (FactNum, CID, Date1, SanadNum, Rej) VALUES (31, 1, 14050110, 7, 0)");
        sql("INSERT INTO BuyDet (FactNum, RowNum, ItemID, StorageNo, ItemNum, UnitPrice, RejNum) "
            "VALUES (31, 1, 32, 1, 1, 40, 0), (31, 2, 31, 1, 4, 60, 0)");
        const auto drop = qScopeGuard([this] {
            sql("DELETE FROM BuyDet WHERE FactNum = 31");
            sql("DELETE FROM BuyFactor WHERE FactNum = 31");
            sql("DELETE FROM SelDet WHERE FactNum = 31");
            sql("DELETE FROM SelFactor WHERE FactNum = 31");
            sql("DELETE FROM Storage WHERE ItemID IN (31, 32)");
        });
        auto c = connect();
        QCOMPARE(login(*c, "ADMIN", "secret"), 1);
        const QCborMap turnover =
            fetch(*c, "AccRoundRptQueryDSP1",
                  params({{"Moien", 1101}, {"D1", 14050101}, {"D2", 14051229}, {"Detail", true}}));
        QStringList items;
        const QVariantList facts = values(turnover, "FactNum"), prices = values(turnover, "UnitPrice"),
                           descr = values(turnover, "Descr");
        // Only rows numbered 31 are kept. Sale 31 and purchase 31 share that number, so both kinds
        // are collected. Each row becomes Descr|UnitPrice, and the list is sorted so the server's
        // row order does not matter.
        for (qsizetype i = 0; i < facts.size(); ++i)
            if (facts.at(i).toInt() == 31)
                items << descr.at(i).toString() + u'|' + prices.at(i).toString();
        items.sort();
        QCOMPARE(items, (QStringList{QStringLiteral(" 1 عدد مهره M8|-40"), QStringLiteral(" 3  پيچ |70"),
                                     QStringLiteral(" 4  پيچ |-60")}));
    }

    // A correction reads its own invoice by number and kind: another
    // invoice's row description, party name or amounts never bring it in.
    void savedInvoiceByNumber()
    {
        sql("INSERT INTO SelFactor (FactNum, CID, CName, Date1, SanadNum, TotalPrice, NaghdPrice, Nesieh, "
            "Pre1) "
            "VALUES (40, 1, 'متفرقه', 14050110, 7, 500, 200, 300, 0), "
            "(41, 1, '_??%$', 14050110, 8, 900, 900, 0, 0), (42, 1, 'متفرقه', 14050110, 0, 70, 70, 0, 1)");
        sql("INSERT INTO SelDet (FactNum, RowNum, ItemID, StorageNo, ItemNum, UnitPrice, MidPrice, RejNum, "
            "Descr) "
            "VALUES (41, 1, 1, 1, 1, 900, 0, 0, 'xxxxxxxxx')");
        sql("INSERT INTO BuyFactor (FactNum, CID, Date1, SanadNum, Rej, TotalPrice, CheckPrice) "
            "VALUES (40, 1, 14050110, 9, 0, 600, 600), (41, 1, 14050110, 10, 0, 800, 0)");
        sql("INSERT INTO BuyDet (FactNum, RowNum, ItemID, StorageNo, ItemNum, UnitPrice, RejNum, Descr) "
            "VALUES (41, 1, 1, 1, 1, 800, 0, 'XXXXXXXXX')");
        const auto drop = qScopeGuard([this] {
            sql("DELETE FROM BuyDet WHERE FactNum = 41");
            sql("DELETE FROM BuyFactor WHERE FactNum IN (40, 41)");
            sql("DELETE FROM SelDet WHERE FactNum = 41");
            sql("DELETE FROM SelFactor WHERE FactNum IN (40, 41, 42)");
        });
        auto c = connect();
        QCOMPARE(login(*c, "ADMIN", "secret"), 1);
        // Joins the five columns in a fixed order, so a one-row answer reads as FactNum,
        // TotalPrice, NaghdPrice, CheckPrice, Nesieh. Any extra row lengthens the list and fails
        // the comparison.
        const auto figures = [](const QCborMap &packet) {
            QVariantList all;
            for (const char *name : {"FactNum", "TotalPrice", "NaghdPrice", "CheckPrice", "Nesieh"})
                all << values(packet, QLatin1String(name));
            return all;
        };
        QCOMPARE(figures(fetch(*c, "SavedSaleDSP1", params({{"FactNum", 40}, {"Pre", false}}))),
                 (QVariantList{40, 500, 200, 0, 300}));
        // Pre selects the kind. Pre-invoice 42 is found with Pre true and not at all with Pre
        // false, while sale 40 is found with Pre false.
        QCOMPARE(figures(fetch(*c, "SavedSaleDSP1", params({{"FactNum", 42}, {"Pre", true}}))),
                 (QVariantList{42, 70, 70, 0, 0}));
        QCOMPARE(rows(fetch(*c, "SavedSaleDSP1", params({{"FactNum", 42}, {"Pre", false}}))).size(), 0);
        // Purchase 40 lives in another table under the same number and is read with its own
        // figures: TotalPrice 600 and CheckPrice 600.
        QCOMPARE(figures(fetch(*c, "SavedPurchaseDSP1", params({{"FactNum", 40}}))),
                 (QVariantList{40, 600, 0, 600, 0}));
    }

    // Three refusals on one connection. First, a parameter the SQL names but the request leaves
    // out. Second, a statement sent to a provider that is not CommandText. Third, a raw "sql" key
    // carrying SQL text of its own.
    void missingParameterFails()
    {
        auto c = connect();
        QCOMPARE(login(*c, "ADMIN", "secret"), 1);
        QCOMPARE(failure([&] { fetch(*c, "MoienQueryDSP1"); }),
                 QStringLiteral("No value for parameter 'Coll'"));
        QCOMPARE(failure([&] { fetch(*c, "CollDSP1", {}, "DescrSize"); }),
                 QStringLiteral("CommandText changes are not allowed"));
        // The map is built by hand because request() has no "sql" field. The server refuses it
        // with the same message as a statement sent to the wrong provider.
        QCborMap r;
        r.insert(QLatin1String("t"), QLatin1String("fetch"));
        r.insert(QLatin1String("prov"), QLatin1String("DSP1"));
        r.insert(QLatin1String("sql"), QLatin1String("SELECT * FROM Operators"));
        QCOMPARE(failure([&] { c->request(r); }), QStringLiteral("CommandText changes are not allowed"));
        // The session stays usable.
        QCOMPARE(rows(fetch(*c, "MoienQueryDSP1", params({{"Coll", 10}}))).size(), 1);
    }

    // A "params" request returns the provider's declared parameters, each with "n", "ty" and a
    // default "v". AccCollRoundRptDSP1 declares three. The first is d2, an integer ("i")
    // defaulting to 999999999, and the third defaults to 29.
    void parameterListWithDefaults()
    {
        auto c = connect();
        QCOMPARE(login(*c, "ADMIN", "secret"), 1);
        QCborMap r;
        r.insert(QLatin1String("t"), QLatin1String("params"));
        r.insert(QLatin1String("prov"), QLatin1String("AccCollRoundRptDSP1"));
        const QCborArray list = c->request(r).value(QLatin1String("params")).toArray();
        QCOMPARE(list.size(), 3);
        QCOMPARE(list.at(0).toMap().value(QLatin1String("n")).toString(), QStringLiteral("d2"));
        QCOMPARE(list.at(0).toMap().value(QLatin1String("ty")).toString(), QStringLiteral("i"));
        QCOMPARE(list.at(0).toMap().value(QLatin1String("v")).toInteger(), 999999999);
        QCOMPARE(list.at(2).toMap().value(QLatin1String("v")).toInteger(), 29);
    }

    // The access level of "A" is the operator's own, whatever the client sends.
    void accessLevelFromSession()
    {
        // ADMIN sends A as 2 and still sees 1101 and 1102. ALI sends A as 1 and still sees only
        // 1101. The inner block ends ADMIN's connection, and cleanup() waits for its session
        // before ALI logs in.
        QStringList adminView;
        {
            auto c = connect();
            QCOMPARE(login(*c, "ADMIN", "secret"), 1);
            // The values pass through QVariant into a QStringList, so the ledger numbers compare
            // as text with "1101" and "1102" outside the block.
            adminView =
                QVariant(values(fetch(*c, "MoienQueryDSP1", params({{"Coll", 11}, {"A", 2}})), "Moien"))
                    .toStringList();
            // CGID 0 takes in every group, giving ADMIN two customers; CGID 2 narrows the list to
            // customer 2.
            QCOMPARE(rows(fetch(*c, "CustomerQueryDSP1", params({{"X", "%"}, {"CGID", 0}}))).size(), 2);
            QCOMPARE(values(fetch(*c, "CustomerQueryDSP1", params({{"X", "%"}, {"CGID", 2}})), "CID"),
                     QVariantList{2});
        }
        QCOMPARE(adminView, (QStringList{"1101", "1102"}));
        cleanup();
        auto c = connect();
        QCOMPARE(login(*c, "ALI", "PW2"), 2);
        QCOMPARE(values(fetch(*c, "MoienQueryDSP1", params({{"Coll", 11}, {"A", 1}})), "Moien"),
                 QVariantList{1101});
        // The client also sends a lower-case "a" of 1 here. ALI still gets only customer 1,
        // because customer 2's ledger 1102 is hidden from level 2.
        QCOMPARE(values(fetch(*c, "CustomerQueryDSP1", params({{"X", "%"}, {"CGID", 0}, {"a", 1}})), "CID"),
                 QVariantList{1});
        // Storages: every one with X set, else those of the operator's level.
        QCOMPARE(rows(fetch(*c, "UserStorageDSP1", params({{"X", 1}, {"A", 1}}))).size(), 2);
        // X 1 returned both storages in the database, the template's storage 1 and storage 2. X 0
        // returns only storage 2, the one StorageAccess grants level 2, although the client sent A
        // as 1.
        QCOMPARE(values(fetch(*c, "UserStorageDSP1", params({{"X", 0}, {"A", 1}})), "StorageNo"),
                 QVariantList{2});
    }

    // Fetch and apply are refused as not exported before any login, after a failed login, and
    // after a failed login that follows a good one; a good login exports them. A provider name the
    // server does not know gets the same message. After login, the lower-case "colldsp1" returns
    // more than ten rows, so names match regardless of case.
    void withdrawnProviderRefused()
    {
        auto c = connect();
        QCOMPARE(failure([&] { fetch(*c, "CollDSP1"); }), QStringLiteral("Provider not exported: CollDSP1"));
        QCOMPARE(login(*c, "ALI", "wrong"), -1);
        QCOMPARE(failure([&] { fetch(*c, "CollDSP1"); }), QStringLiteral("Provider not exported: CollDSP1"));
        QCOMPARE(failure([&] { apply(*c, "TelDSP1", 0, {}); }),
                 QStringLiteral("Provider not exported: TelDSP1"));
        QCOMPARE(login(*c, "ALI", "PW2"), 2);
        QVERIFY(rows(fetch(*c, "colldsp1")).size() > 10);
        QCOMPARE(failure([&] { fetch(*c, "NoSuchDSP"); }),
                 QStringLiteral("Provider not exported: NoSuchDSP"));
        // A failed login withdraws them again.
        QVERIFY(login(*c, "ALI", "wrong") < 0);
        QCOMPARE(failure([&] { fetch(*c, "CollDSP1"); }), QStringLiteral("Provider not exported: CollDSP1"));
    }

    // One apply with maxErrors 0 carries three rows: an insert, an update of the first row's Tel
    // from 0212 to 0999, and a delete of the 0213 row. A count of 0 means none failed. Ordered by
    // Tel, the table then reads 0214, 0215, 0999: the update kept its row's name and the delete
    // removed only its own row.
    void applyInsertModifyDelete()
    {
        auto c = connect();
        QCOMPARE(login(*c, "ALI", "PW2"), 2);
        const QCborMap tel = fetch(*c, "TelDSP1");
        QCOMPARE(rows(tel).size(), 3);
        QCborMap changed;
        changed.insert(QLatin1String("Tel"), QLatin1String("0999"));
        const QCborMap reply = apply(*c, "TelDSP1", 0,
                                     {deltaRow("ins", {}, telRow("مريم", "0215")),
                                      deltaRow("upd", telRow("حسن", "0212"), changed),
                                      deltaRow("del", telRow("حسين", "0213"), {})});
        QCOMPARE(reply.value(QLatin1String("t")).toString(), QStringLiteral("applied"));
        QCOMPARE(reply.value(QLatin1String("count")).toInteger(), 0);
        // group_concat over a subquery ordered by Tel gives a fixed order to compare. Name || ':'
        // || Tel turns each row into one item.
        QCOMPARE(sql("SELECT group_concat(Name || ':' || Tel, ',') FROM (SELECT * FROM Tel ORDER BY Tel)")
                     .toString(),
                 QStringLiteral("رضا:0214,مريم:0215,حسن:0999"));
        // Put the table back for the tests that follow.
        sql("DELETE FROM Tel");
        sql("INSERT INTO Tel (Name, Tel) VALUES ('حسن', '0212'), ('حسين', '0213'), ('رضا', '0214')");
    }

    // A row changed by someone else since it was read is reported, never
    // overwritten; maxErrors decides what happens to the other rows.
    void staleRowAndMaxErrors_data()
    {
        // In every case the stale update itself fails. What differs is whether the insert at delta
        // index 0 and the delete at index 2 are written: with 0 a single error is too many, while
        // with 1 or -1 it is allowed.
        QTest::addColumn<int>("maxErrors");
        QTest::addColumn<bool>("othersWritten");
        QTest::newRow("-1 applies what it can") << -1 << true;
        QTest::newRow("0 rolls back on any error") << 0 << false;
        QTest::newRow("1 tolerates one error") << 1 << true;
    }
    void staleRowAndMaxErrors()
    {
        QFETCH(int, maxErrors);
        QFETCH(bool, othersWritten);
        // The client reads the table first. Then the sql() connection changes the first row's Tel
        // to 0777, so the update's old value 0212 no longer matches. The stored Tel stays 0777
        // whatever maxErrors is, and the table is rebuilt at the end.
        auto c = connect();
        QCOMPARE(login(*c, "ALI", "PW2"), 2);
        fetch(*c, "TelDSP1");
        // Someone else changes Hassan's number after the client read it.
        sql("UPDATE Tel SET Tel = '0777' WHERE Name = 'حسن'");
        QCborMap changed;
        changed.insert(QLatin1String("Tel"), QLatin1String("0888"));
        // The log size is taken before the apply, so loggedSince reads only this request's
        // entries.
        const qint64 logged = QFile(errorLogPath()).size();
        const QCborMap reply = apply(*c, "TelDSP1", maxErrors,
                                     {deltaRow("ins", {}, telRow("نرگس", "0216")),
                                      deltaRow("upd", telRow("حسن", "0212"), changed),
                                      deltaRow("del", telRow("رضا", "0214"), {})});
        QCOMPARE(reply.value(QLatin1String("count")).toInteger(), 1);
        const QCborMap error = reply.value(QLatin1String("errors")).toArray().at(0).toMap();
        // "i" is 1, the update's zero-based place in the delta. "msg" and "srv" carry the
        // RowChanged catalogue message, while the log keeps the English reason.
        QCOMPARE(error.value(QLatin1String("i")).toInteger(), 1);
        // The row's failure in the catalogue's words (another operator
        // changed the row); the reason in the log.
        QCOMPARE(error.value(QLatin1String("msg")).toString(), serverMessageText(ServerMessage::RowChanged));
        QCOMPARE(error.value(QLatin1String("srv")).toInteger(), int(ServerMessage::RowChanged));
        QVERIFY(loggedSince(logged).contains(QStringLiteral("Record not found or changed by another user")));
        // rolledBack is true only where the insert and delete were not written, which is the
        // maxErrors 0 row.
        QCOMPARE(reply.value(QLatin1String("rolledBack")).toBool(), !othersWritten);
        QCOMPARE(sql("SELECT Tel FROM Tel WHERE Name = 'حسن'").toString(), QStringLiteral("0777"));
        QCOMPARE(sql("SELECT count(*) FROM Tel WHERE Name = 'نرگس'").toInt(), othersWritten ? 1 : 0);
        QCOMPARE(sql("SELECT count(*) FROM Tel WHERE Name = 'رضا'").toInt(), othersWritten ? 0 : 1);
        sql("DELETE FROM Tel");
        sql("INSERT INTO Tel (Name, Tel) VALUES ('حسن', '0212'), ('حسين', '0213'), ('رضا', '0214')");
    }

    // The row of `key` = id as a provider serves it, by column name.
    static QCborMap servedRow(WireClient &c, const QString &prov, const QString &key, int id)
    {
        // Fetches the whole provider and maps each row's cells to the column names. The first row
        // whose key column equals id as an integer is returned, or an empty map when none does.
        // Used as an update's old values, it gives the server exactly what the server itself
        // served.
        const QCborMap packet = fetch(c, prov);
        const QStringList names = columnNames(packet);
        for (const QCborValue &r : rows(packet)) {
            QCborMap values;
            for (qsizetype i = 0; i < names.size(); ++i)
                values.insert(names.at(i), r.toArray().at(i));
            if (values.value(key).toInteger() == id)
                return values;
        }
        return {};
    }

    // Two administrators (ADMIN and REZA) on rows of their own: operator 7,
    // item 51 and access level 9, removed again when `f` returns.
    void withTwoAdministrators(const std::function<void(WireClient &, WireClient &)> &f)
    {
        // REZA, user 8 on level 1 with password PW8, is the second administrator. TEMP, user 7,
        // has no password and only serves as a row to edit.
        sql("INSERT INTO Operators (UserID, NicName, Password, FirstName, LastName, AccessLevel) "
            "VALUES (8, 'REZA', ?, 'رضا', 'رضايي', 1)",
            {GetPassword1(QStringLiteral("REZA"), QStringLiteral("PW8"))});
        sql("INSERT INTO Operators (UserID, NicName, FirstName, LastName, AccessLevel) "
            "VALUES (7, 'TEMP', 'تقي', 'تقوي', 2)");
        sql("INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Unit2, Div1, SelPrice, Kind, SVisible) "
            "VALUES (51, 'پيچ', 'M6', 'عدد', 'بسته', 10, 1000, 1, 1)");
        sql("INSERT INTO AccessLevel (AccessLevel, AccessName, Access1, Access2) VALUES (9, 'انبار', '', "
            "'')");
        // The guard also removes level 10 and level 9's storage rights, which twoAddsOfOneNumber
        // adds. It is declared before the two clients, so on return the clients close first and
        // the guard deletes afterwards.
        const auto cleanUp = qScopeGuard([this] {
            sql("DELETE FROM Operators WHERE UserID IN (7, 8)");
            sql("DELETE FROM Storage WHERE ItemID = 51");
            sql("DELETE FROM AccessLevel WHERE AccessLevel IN (9, 10)");
            sql("DELETE FROM StorageAccess WHERE AccessLevel = 9");
        });
        auto a = connect();
        auto b = connect();
        QCOMPARE(login(*a, "ADMIN", "secret"), 1);
        QCOMPARE(login(*b, "REZA", "PW8"), 8);
        f(*a, *b);
    }

    // A row one connection read and another changed since: the first one's
    // edit is refused in Persian and the row stays as the other left it. A
    // change the server makes by itself (an operator's presence and last
    // choices, an item's running mean cost) raises no alarm.
    void editOverAnotherChange_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("id");
        QTest::addColumn<QCborMap>("other"); // the other administrator's edit; empty: none
        QTest::addColumn<QString>("server"); // the server's own change meanwhile; empty: none
        QTest::addColumn<QCborMap>("edit");  // the first administrator's edit
        QTest::addColumn<bool>("applied");
        // Serves as the other administrator's edit in one row and as the first administrator's
        // edit in another. Level 9 exists because withTwoAdministrators creates it.
        const QCborMap levelNine{{u"AccessLevel"_s, 9}};
        QTest::newRow("operator's name over another's change of its name")
            << "OperatorsDSP1"
            << "UserID" << 7 << QCborMap{{u"LastName"_s, u"باقري"_s}} << QString()
            << QCborMap{{u"FirstName"_s, u"علي"_s}} << false;
        QTest::newRow("operator's level over another's change of its level")
            << "OperatorsDSP1"
            << "UserID" << 7 << levelNine << QString() << QCborMap{{u"AccessLevel"_s, 1}} << false;
        // The server's statement writes only columns that a login and the operator's last choices
        // change, leaving the level alone. The edit to level 9 must still be written.
        QTest::newRow("operator's level while it logged in and chose an account")
            << "OperatorsDSP1"
            << "UserID" << 7 << QCborMap()
            << "UPDATE Operators SET Connected = 1, ConnectTime = '2026-06-05 10:00:00', LastStorage = 2, "
               "LastHesab = 1101, LastTafzili = 1, UseMessage = 'خوانده' WHERE UserID = 7"
            << levelNine << true;
        QTest::newRow("item's price over another's change of its price")
            << "StorageDSP1"
            << "ItemID" << 51 << QCborMap{{u"SelPrice"_s, 1200}} << QString()
            << QCborMap{{u"SelPrice"_s, 1500}} << false;
        // The two edits touch different columns, Unit2 and Model, and the edit is still refused:
        // one change anywhere in the row since it was read is enough.
        QTest::newRow("item's model over another's change of its unit")
            << "StorageDSP1"
            << "ItemID" << 51 << QCborMap{{u"Unit2"_s, u"جعبه"_s}} << QString()
            << QCborMap{{u"Model"_s, u"M8"_s}} << false;
        // MidP and PNum change as a purchase would move them, and the price edit over them must
        // still be written.
        QTest::newRow("item's price after a purchase moved its mean cost")
            << "StorageDSP1"
            << "ItemID" << 51 << QCborMap() << "UPDATE Storage SET MidP = 12.5, PNum = 4 WHERE ItemID = 51"
            << QCborMap{{u"SelPrice"_s, 1500}} << true;
        QTest::newRow("level's rights over another's change of its rights")
            << "ALDSP1"
            << "AccessLevel" << 9 << QCborMap{{u"Access1"_s, u"0101"_s}} << QString()
            << QCborMap{{u"Access1"_s, u"0202"_s}, {u"AccessName"_s, u"فروش"_s}} << false;
        QTest::newRow("level's name over another's change of its name")
            << "ALDSP1"
            << "AccessLevel" << 9 << QCborMap{{u"AccessName"_s, u"انبار دار"_s}} << QString()
            << QCborMap{{u"AccessName"_s, u"انبار ها"_s}} << false;
    }
    // a reads first. When there is an other edit, b applies it over a fresh read of its own, so it
    // succeeds; then the sql() statement makes the server-side change, if any. before and after
    // are both read through b, so they show the stored row. If the edit is written, after must
    // equal before with the edit's fields laid over it. If it is refused, there is one RowChanged
    // error and after equals before.
    void editOverAnotherChange()
    {
        QFETCH(QString, provider);
        QFETCH(QString, key);
        QFETCH(int, id);
        QFETCH(QCborMap, other);
        QFETCH(QString, server);
        QFETCH(QCborMap, edit);
        QFETCH(bool, applied);
        withTwoAdministrators([&](WireClient &a, WireClient &b) {
            const QCborMap read = servedRow(a, provider, key, id);
            QVERIFY(!read.isEmpty());
            if (!other.isEmpty()) {
                const QCborMap reply =
                    apply(b, provider, 0, {deltaRow("upd", servedRow(b, provider, key, id), other)});
                QCOMPARE(reply.value(QLatin1String("count")).toInteger(), 0);
            }
            if (!server.isEmpty())
                sql(server);
            const QCborMap before = servedRow(b, provider, key, id);
            const QCborMap reply = apply(a, provider, 0, {deltaRow("upd", read, edit)});
            const QCborMap after = servedRow(b, provider, key, id);
            if (applied) {
                QCOMPARE(reply.value(QLatin1String("count")).toInteger(), 0);
                QCborMap expected = before;
                for (auto it = edit.constBegin(); it != edit.constEnd(); ++it)
                    expected.insert(it.key(), it.value());
                QCOMPARE(after, expected);
            } else {
                QCOMPARE(reply.value(QLatin1String("count")).toInteger(), 1);
                const QCborMap error = reply.value(QLatin1String("errors")).toArray().at(0).toMap();
                QCOMPARE(error.value(QLatin1String("msg")).toString(),
                         serverMessageText(ServerMessage::RowChanged));
                QCOMPARE(after, before);
            }
        });
    }

    // An operator is saved only on a level that exists: a new one without a
    // level, on level 0 or on a level not defined, and one moved to a level
    // not defined, are refused in Persian naming the operator, and nothing
    // is written; a change that leaves the level alone passes.
    void operatorNeedsALevel_data()
    {
        // named() gives the fields a new operator needs apart from its level. zero, undefined and
        // onLevel add level 0, level 77 (not defined) and level 9 (made by withTwoAdministrators).
        // The updates go to TEMP, user 7, the name the refusal must give.
        QTest::addColumn<QString>("op");
        QTest::addColumn<QCborMap>("values");
        QTest::addColumn<QString>("refused"); // the operator named; empty: saved
        const auto named = [](const char *name) {
            return QCborMap{{u"NicName"_s, QString::fromLatin1(name)},
                            {u"FirstName"_s, u"نو"_s},
                            {u"LastName"_s, u"نوين"_s}};
        };
        QCborMap zero = named("NEW2");
        zero.insert(u"AccessLevel"_s, 0);
        QCborMap undefined = named("NEW3");
        undefined.insert(u"AccessLevel"_s, 77);
        QCborMap onLevel = named("NEW4");
        onLevel.insert(u"AccessLevel"_s, 9);
        QTest::newRow("new without a level") << "ins" << named("NEW1") << "NEW1";
        QTest::newRow("new on level 0") << "ins" << zero << "NEW2";
        QTest::newRow("new on a level not defined") << "ins" << undefined << "NEW3";
        QTest::newRow("moved to a level not defined") << "upd" << QCborMap{{u"AccessLevel"_s, 77}} << "TEMP";
        QTest::newRow("new on a level") << "ins" << onLevel << "";
        QTest::newRow("renamed, its level left alone")
            << "upd" << QCborMap{{u"LastName"_s, u"تقوي نژاد"_s}} << "";
    }
    void operatorNeedsALevel()
    {
        QFETCH(QString, op);
        QFETCH(QCborMap, values);
        QFETCH(QString, refused);
        // Renders every operator as UserID|NicName|level|LastName, joined by commas. COALESCE
        // keeps an operator without a level or last name from turning its whole item NULL under
        // SQLite's ||, so any change shows in the string.
        const QString operatorsNow =
            u"SELECT group_concat(UserID || '|' || NicName || '|' || "
            u"COALESCE(AccessLevel, '') || '|' || COALESCE(LastName, '')) FROM Operators"_s;
        withTwoAdministrators([&](WireClient &a, WireClient &) {
            const QVariant before = sql(operatorsNow);
            const QCborMap row = op == QLatin1String("ins")
                                     ? deltaRow("ins", {}, values)
                                     : deltaRow("upd", servedRow(a, "OperatorsDSP1", "UserID", 7), values);
            QCborMap reply;
            // test::serverMessage reports the message the server showed during the apply; it stays
            // empty when none was shown. A refusal must carry OperatorNeedsLevel with the
            // operator's nickname and leave the string unchanged.
            const QString shown = test::serverMessage([&] { reply = apply(a, "OperatorsDSP1", 0, {row}); });
            if (refused.isEmpty()) {
                QCOMPARE(shown, QString());
                QCOMPARE(reply.value(QLatin1String("count")).toInteger(), 0);
                QVERIFY(sql(operatorsNow) != before);
            } else {
                QCOMPARE(shown, serverMessageText(ServerMessage::OperatorNeedsLevel, {refused}));
                QCOMPARE(sql(operatorsNow), before);
            }
            // Inserted operators are named NEW1 to NEW4, so this removes whichever got in. The
            // renamed TEMP goes with the guard of withTwoAdministrators.
            sql("DELETE FROM Operators WHERE NicName LIKE 'NEW%'");
        });
    }

    // Two administrators adding a row of one number at once (each chose it
    // from what it had read): the second add is refused in Persian and the
    // first one's row stays.
    void twoAddsOfOneNumber_data()
    {
        // Each row gives two inserts with the same key, a query of the stored result and what it
        // must return. For level 10 that is the first administrator's name; for level 9 it is
        // storage 2, listed once.
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QCborMap>("first");
        QTest::addColumn<QCborMap>("second");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("expected");
        QTest::newRow("access level")
            << "ALDSP1" << QCborMap{{u"AccessLevel"_s, 10}, {u"AccessName"_s, u"صندوق"_s}}
            << QCborMap{{u"AccessLevel"_s, 10}, {u"AccessName"_s, u"حسابداري"_s}}
            << "SELECT group_concat(AccessName) FROM AccessLevel WHERE AccessLevel = 10" << u"صندوق"_s;
        QTest::newRow("a storage of a level")
            << "StorageAccessDSP1" << QCborMap{{u"AccessLevel"_s, 9}, {u"StorageNo"_s, 2}}
            << QCborMap{{u"AccessLevel"_s, 9}, {u"StorageNo"_s, 2}}
            << "SELECT group_concat(StorageNo) FROM StorageAccess WHERE AccessLevel = 9" << u"2"_s;
    }
    // Both clients read before either writes, so each chose its key from the same view. a's insert
    // succeeds, b's fails with RowAddedMeanwhile, and the check query shows that a's row remains.
    // For StorageAccess the two rows are identical, so only the single "2" shows the second insert
    // added nothing.
    void twoAddsOfOneNumber()
    {
        QFETCH(QString, provider);
        QFETCH(QCborMap, first);
        QFETCH(QCborMap, second);
        QFETCH(QString, check);
        QFETCH(QString, expected);
        withTwoAdministrators([&](WireClient &a, WireClient &b) {
            fetch(a, provider);
            fetch(b, provider);
            QCOMPARE(
                apply(a, provider, 0, {deltaRow("ins", {}, first)}).value(QLatin1String("count")).toInteger(),
                0);
            const QCborMap reply = apply(b, provider, 0, {deltaRow("ins", {}, second)});
            QCOMPARE(reply.value(QLatin1String("count")).toInteger(), 1);
            const QCborMap error = reply.value(QLatin1String("errors")).toArray().at(0).toMap();
            QCOMPARE(error.value(QLatin1String("msg")).toString(),
                     serverMessageText(ServerMessage::RowAddedMeanwhile));
            QCOMPARE(error.value(QLatin1String("srv")).toInteger(), int(ServerMessage::RowAddedMeanwhile));
            QCOMPARE(sql(check).toString(), expected);
        });
    }

    // With maxErrors -1 every row is tried. They are: a delete of one of two identical rows, an
    // insert with a 51-character Tel against a size of 50, an insert naming an unknown Salary
    // field, and a delete whose old values lack Tel. The last three fail, each with the client
    // message CannotDoIt; the first succeeds.
    void applyRowFaults()
    {
        auto c = connect();
        QCOMPARE(login(*c, "ADMIN", "secret"), 1);
        // Identical rows: exactly one of them goes.
        sql("INSERT INTO Tel (Name, Tel) VALUES ('حسن', '0212')");
        QCborMap tooLong = telRow("x", QString(51, u'9'));
        QCborMap unknown = telRow("y", "1");
        unknown.insert(QLatin1String("Salary"), 5);
        QCborMap partialOld;
        partialOld.insert(QLatin1String("Name"), QLatin1String("رضا"));
        // The size taken here lets the comparison below read only this apply's log entries. Each
        // entry begins with "apply TelDSP1 (operator 1): " and ends with "\r\r\n", so removing the
        // prefix and splitting leaves the three reasons in delta order.
        const qint64 logged = QFile(errorLogPath()).size();
        const QCborMap reply =
            apply(*c, "TelDSP1", -1,
                  {deltaRow("del", telRow("حسن", "0212"), {}), deltaRow("ins", {}, tooLong),
                   deltaRow("ins", {}, unknown), deltaRow("del", partialOld, {})});
        const QCborArray errors = reply.value(QLatin1String("errors")).toArray();
        QCOMPARE(errors.size(), 3);
        for (const QCborValue &e : errors)
            QCOMPARE(e.toMap().value(QLatin1String("msg")).toString(),
                     sharedMessageText(SharedMessage::CannotDoIt));
        // Each after the request's name and operator.
        QCOMPARE(loggedSince(logged)
                     .remove(QStringLiteral("apply TelDSP1 (operator 1): "))
                     .split(QStringLiteral("\r\r\n"), Qt::SkipEmptyParts),
                 (QStringList{QStringLiteral("Field 'Tel' is too long: 51 characters, at most 50"),
                              QStringLiteral("Field 'Salary' not found"),
                              QStringLiteral("Missing original value of field 'Tel'")}));
        // The table held two identical rows and exactly one of them remains.
        QCOMPARE(sql("SELECT count(*) FROM Tel WHERE Name = 'حسن'").toInt(), 1);

        // Only single-table providers resolve updates; the operators' hashes
        // cannot be written through their provider.
        QCOMPARE(failure([&] { apply(*c, "CheckInDSP1", 0, {deltaRow("ins", {}, telRow("a", "b"))}); }),
                 QStringLiteral("Unable to resolve updates"));
        // Even an empty delta is refused here, so the refusal comes before any row is examined.
        QCOMPARE(failure([&] { apply(*c, "CollQueryDSP1", 0, {}); }),
                 QStringLiteral("Unable to resolve updates"));
        // Nor stock figures: only the documents that move goods write them.
        QCborMap figure;
        figure.insert(QLatin1String("ItemID"), 1);
        figure.insert(QLatin1String("StorageNo"), 1);
        figure.insert(QLatin1String("Num"), 5.0);
        // The count is taken before and after, showing that the refused insert wrote nothing.
        const int figures = sql("SELECT count(*) FROM StorageMojudi").toInt();
        QCOMPARE(failure([&] { apply(*c, "StorageMojudiDSP1", 0, {deltaRow("ins", {}, figure)}); }),
                 QStringLiteral("Unable to resolve updates"));
        QCOMPARE(sql("SELECT count(*) FROM StorageMojudi").toInt(), figures);
        // The insert names a Password field through OperatorsDSP1. The provider does not serve
        // that column, so the row fails as one error and the log names the field.
        QCborMap password;
        password.insert(QLatin1String("NicName"), QLatin1String("NEWONE"));
        password.insert(QLatin1String("AccessLevel"), 1);
        password.insert(QLatin1String("Password"), QLatin1String("x"));
        const qint64 before = QFile(errorLogPath()).size();
        QCborMap op = apply(*c, "OperatorsDSP1", 0, {deltaRow("ins", {}, password)});
        QCOMPARE(op.value(QLatin1String("count")).toInteger(), 1);
        QVERIFY(loggedSince(before).contains(QStringLiteral("Field 'Password' not found")));
    }

    // ALI, on level 2, is refused any apply through ALDSP1 or OperatorsDSP1 with the menu-right
    // refusal, even with an empty delta, and level 9 is never created.
    void administratorApplyOnly()
    {
        auto c = connect();
        QCOMPARE(login(*c, "ALI", "PW2"), 2);
        QCborMap level;
        level.insert(QLatin1String("AccessLevel"), 9);
        QCOMPARE(failure([&] { apply(*c, "ALDSP1", 0, {deltaRow("ins", {}, level)}); }), menuRightRefusal());
        QCOMPARE(failure([&] { apply(*c, "OperatorsDSP1", 0, {}); }), menuRightRefusal());
        QCOMPARE(sql("SELECT count(*) FROM AccessLevel WHERE AccessLevel = 9").toInt(), 0);
    }

    // The register's computed columns and its order weights.
    void chequeRegister()
    {
        auto c = connect();
        QCOMPARE(login(*c, "ALI", "PW2"), 2);
        // Cost and PassDate weight the order. With Cost 1, the cheaper cheque 3 (1200) comes
        // before cheque 2 (9000). With PassDate -1, cheque 2 (14050120) comes before cheque 3
        // (14050105), the later one first. With both at 0, the party name decides.
        const auto reg = [&](int byCost, int byDate) {
            return fetch(*c, "CheckPassDSP1",
                         params({{"d1", 1},
                                 {"d2", 99999999},
                                 {"S1", -1},
                                 {"S2", 4},
                                 {"S3", 0},
                                 {"S4", 0},
                                 {"Cost", byCost},
                                 {"PassDate", byDate}}));
        };
        const QCborMap byCost = reg(1, 0);
        QCOMPARE(values(byCost, "CheckID"), (QVariantList{3, 2}));
        // Price2 is Cost with grouping commas. Date2 and PDate1 split the stored dates as
        // yyyy/mm/dd, NameBank joins bank and branch with a blank, and State2 gives each State's
        // text.
        QCOMPARE(values(byCost, "Price2"), (QVariantList{"1,200", "9,000"}));
        QCOMPARE(values(byCost, "State2"), (QVariantList{"فروخته شده", "موجود"}));
        QCOMPARE(values(byCost, "Date2").at(1).toString(), QStringLiteral("1405/01/20"));
        QCOMPARE(values(byCost, "PDate1").at(1).toString(), QStringLiteral("1405/01/01"));
        QCOMPARE(values(byCost, "NameBank").at(1).toString(), QStringLiteral("ملي مركزي"));
        QVERIFY(column(byCost, "State2").value(QLatin1String("ro")).toBool());
        QCOMPARE(values(reg(0, -1), "CheckID"), (QVariantList{2, 3}));
        QCOMPARE(values(reg(0, 0), "CheckID"), (QVariantList{3, 2})); // by name: بهرامي before متفرقه
    }

    // A provider over a pending-row buffer serves the session's pending rows
    // under the buffer's filter; closing the datasets drops them.
    void bufferServesPendingRows()
    {
        // A server of its own whose sessions are all PrefilledSession, so every connection starts
        // with one pending cheque. connect() is given its port.
        WireServer server(kKey, [](const SessionInfo &) { return std::make_unique<PrefilledSession>(); });
        QString error;
        QVERIFY2(server.listen(0, &error), qPrintable(error));
        {
            // The inner block closes the client before the wait on the session count below, and
            // shutdown follows.
            auto c = connect(server.serverPort());
            QCOMPARE(failure([&] { fetch(*c, "CheckInDSP1"); }),
                     QStringLiteral("Provider not exported: CheckInDSP1"));
            QCOMPARE(login(*c, "ALI", "PW2"), 2);
            // The pending row comes back with its own values, State from the table's default, and
            // CheckID marked as key. Yet it is in no table: the sql() count of P-1 in CheckIn is
            // zero.
            const QCborMap pending = fetch(*c, "CheckInDSP1");
            QCOMPARE(values(pending, "CheckNum"), QVariantList{"P-1"});
            QCOMPARE(values(pending, "Cost"), QVariantList{1500});
            QCOMPARE(values(pending, "State"), QVariantList{0}); // the table's default
            QVERIFY(column(pending, "CheckID").value(QLatin1String("key")).toBool());
            // The stored cheques stay out of the filtered view.
            QCOMPARE(sql("SELECT count(*) FROM CheckIn WHERE CheckNum = 'P-1'").toInt(), 0);
            QVariantList none;
            // CloseDataSets goes through the dispatcher as a "call" on the same session and
            // empties the buffer, so the next fetch returns no row.
            c->call(QStringLiteral("CloseDataSets"), none);
            QCOMPARE(rows(fetch(*c, "CheckInDSP1")).size(), 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(server.sessionCount(), 0, 5000);
        server.shutdown();
    }

    // The buffer's own rules, as the posting operations use them.
    void bufferChangesAndApply()
    {
        // A TKorvalis of its own, with no socket. Unfiltered, the buffer shows the table. Filtered
        // on SanadNum -1, it shows only rows holding that value, none at first. Column names in
        // append are matched regardless of case ("checknum"), and a name the table lacks throws
        // invalid_argument.
        TKorvalis session;
        PeriodDb &db = session.db();
        PendingBuffer &b = session.Buffers.CheckOut;
        QVERIFY(!b.isOpen());
        // Unfiltered it shows the stored rows (the template's cheque 1).
        QCOMPARE(b.rows(db).size(), 1);
        b.setFilter(QStringLiteral("SanadNum"), -1);
        b.setFiltered(true);
        QCOMPARE(b.rows(db).size(), 0);
        // The bank that the first pending row's BankNo refers to, written before that row.
        sql("INSERT INTO Bank (BankNo, BankName, Moien) VALUES (1, 'ملت', 1001)");
        const qint64 id = b.append(db, {{QStringLiteral("checknum"), QStringLiteral("O-1")},
                                        {QStringLiteral("BankNo"), 1},
                                        {QStringLiteral("Cost"), 700},
                                        {QStringLiteral("PassDate"), 14050601},
                                        {QStringLiteral("SanadNum"), -1}});
        b.append(db, {{QStringLiteral("CheckNum"), QStringLiteral("O-2")}, {QStringLiteral("SanadNum"), -1}});
        QVERIFY(b.isOpen());
        QCOMPARE(b.rows(db).size(), 2);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, b.append(db, {{QStringLiteral("Nope"), 1}}));
        // The posting gives the first row its voucher: it leaves the view.
        const QList<PendingBuffer::Row> shown = b.rows(db);
        QCOMPARE(shown.at(0).id, id);
        // Setting SanadNum to 42 moves the first row out of the -1 view, and removing the second
        // drops it from the buffer, so the view is empty.
        b.setValue(db, shown.at(0), QStringLiteral("SanadNum"), 42);
        b.remove(shown.at(1));
        QCOMPARE(b.rows(db).size(), 0);

        // Rolled back: the rows stay pending for another try.
        {
            WriteTransaction tx(db);
            // applyUpdates alone does not clear the buffer: the transaction is never committed,
            // and hasChanges still reports the changes afterwards.
            b.applyUpdates(db);
        }
        QVERIFY(b.hasChanges());
        {
            // As a posting commits: after the books' check.
            WriteTransaction tx(db);
            // The order matters: apply, check the written books, commit, and only then
            // commitUpdates. A failed check or commit therefore leaves the changes pending. The
            // result is O-1 stored under voucher 42 at cost 700, while O-2, removed earlier, is
            // never written.
            b.applyUpdates(db);
            checkWrittenBooks(db);
            QVERIFY(tx.commit());
            b.commitUpdates();
        }
        QCOMPARE(sql("SELECT CheckNum || ':' || Cost FROM CheckOut WHERE SanadNum = 42").toString(),
                 QStringLiteral("O-1:700"));
        QCOMPARE(sql("SELECT count(*) FROM CheckOut WHERE CheckNum = 'O-2'").toInt(), 0);

        // A stored row changed in the buffer is written by its old values;
        // changed elsewhere meanwhile, the write fails.
        b.setFilter(QStringLiteral("SanadNum"), 42);
        const QList<PendingBuffer::Row> stored = b.rows(db);
        QCOMPARE(stored.size(), 1);
        QVERIFY(stored.at(0).id > 0);
        // The buffer keeps the stored values as old values. The sql() change of Cost to 701 makes
        // them stale, so applyUpdates throws runtime_error inside the uncommitted transaction.
        b.setValue(db, stored.at(0), QStringLiteral("State"), 1);
        sql("UPDATE CheckOut SET Cost = 701 WHERE SanadNum = 42");
        {
            WriteTransaction tx(db);
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, b.applyUpdates(db));
        }
        // close drops the pending change and the open state but not the filter, so the view still
        // shows voucher 42's stored row until it is deleted below.
        b.close();
        QVERIFY(!b.hasChanges());
        QVERIFY(!b.isOpen());
        QCOMPARE(b.rows(db).size(), 1); // closing keeps the filter
        sql("DELETE FROM CheckOut WHERE SanadNum = 42");
    }

    // Before Login, the connection may run start-up statements but not GetNextAcc. After ALI logs
    // in, the checks show that a statement which changes data must go by "exec", one that returns
    // rows by "fetch", and unknown names are refused. ALI may write a scratch row through DSP2 but
    // not run SetNextAcc. The administrator can, with statement and parameter names in any case.
    void catalogueStatements()
    {
        auto c = connect();
        // Start-up statements run before the login.
        const QCborMap probe = fetch(*c, "DSP1", {}, "DescrSize");
        QCOMPARE(rows(probe).size(), 0);
        QCOMPARE(column(probe, "Descr").value(QLatin1String("sz")).toInteger(), 255);
        // DSP3 runs GetNextSanadNum before any login. With voucher 7 in the seed, the answer is 7,
        // under the expression name Expr1000.
        QCOMPARE(values(fetch(*c, "DSP3", {}, "GetNextSanadNum"), "Expr1000"), QVariantList{7});
        QCOMPARE(failure([&] { fetch(*c, "DSP1", {}, "GetNextAcc"); }),
                 QStringLiteral("Provider not exported: DSP1"));
        QCOMPARE(login(*c, "ALI", "PW2"), 2);

        QCOMPARE(values(fetch(*c, "DSP1", params({{"MoienNo", 1101}, {"TafziliNo", 1}}), "GetTafziliName"),
                        "TafziliName"),
                 QVariantList{"امانت"});
        QCOMPARE(failure([&] { fetch(*c, "DSP1", {}, "NoSuchStatement"); }),
                 QStringLiteral("Unknown statement: NoSuchStatement"));
        QCOMPARE(failure([&] { fetch(*c, "DSP1", {}, "AccDetailCatchInsert"); }),
                 QStringLiteral("Statement AccDetailCatchInsert changes data; execute it"));
        QCOMPARE(failure([&] { request(*c, "exec", "DSP1", {}, "GetNextAcc"); }),
                 QStringLiteral("Statement GetNextAcc returns rows; fetch it"));
        QCOMPARE(failure([&] { request(*c, "exec", "CollDSP1", {}, "SetNextAcc"); }),
                 QStringLiteral("CommandText changes are not allowed"));
        // Writing: an operator's own statement, and one of the administrator's.
        const QCborMap added = request(*c, "exec", "DSP2",
                                       params({{"UserID", 2},
                                               {"RowNum", 1},
                                               {"MoienNo", 1101},
                                               {"TafziliNo", 0},
                                               {"Cost", 5000},
                                               {"Descr", "x"},
                                               {"sanadNum", 0}}),
                                       "AccDetailCatchInsert");
        // One row is reported written; it lands in AccTrash for user 2.
        QCOMPARE(added.value(QLatin1String("rows")).toInteger(), 1);
        QCOMPARE(sql("SELECT Cost FROM AccTrash WHERE UserID = 2").toInt(), 5000);
        QCOMPARE(failure([&] {
                     request(*c, "exec", "DSP1", params({{"Name", "next.db"}}), "SetNextAcc");
                 }),
                 menuRightRefusal());
        // Closing ALI's client and waiting in cleanup() ends that session before the administrator
        // connects.
        c.reset();
        cleanup();

        auto admin = connect();
        QCOMPARE(login(*admin, "ADMIN", "secret"), 1);
        QCOMPARE(request(*admin, "exec", "DSP1", params({{"name", "next.db"}}), "setnextacc")
                     .value(QLatin1String("rows"))
                     .toInteger(),
                 1);
        // GetNextAcc reads back the name just set, which was sent as "name" to "setnextacc".
        QCOMPARE(values(fetch(*admin, "DSP1", {}, "GetNextAcc"), "NextAcc"), QVariantList{"next.db"});
        QCOMPARE(failure([&] { request(*admin, "exec", "DSP1", {}, "SetNextAcc"); }),
                 QStringLiteral("No value for parameter 'Name'"));
        // A period never starts after it ends: refused with the date message,
        // the period's dates left as they were.
        const QVariantList dates = {sql("SELECT StartDate FROM info"), sql("SELECT EndDate FROM info")};
        // The current start and end were saved first and are compared after each refusal, so a
        // partial write would show. 14051229 to 14050101 ends before it starts and is refused with
        // BadDate.
        QCOMPARE(failure([&] {
                     request(*admin, "exec", "DSP1", params({{"StartDate", 14051229}, {"EndDate", 14050101}}),
                             "SetStartDateEndDate");
                 }),
                 sharedMessageText(SharedMessage::BadDate));
        QCOMPARE((QVariantList{sql("SELECT StartDate FROM info"), sql("SELECT EndDate FROM info")}), dates);
        // Nor on a day that does not exist.
        QCOMPARE(failure([&] {
                     request(*admin, "exec", "DSP1", params({{"StartDate", 14040101}, {"EndDate", 14041230}}),
                             "SetStartDateEndDate");
                 }),
                 sharedMessageText(SharedMessage::BadDate));
        QCOMPARE((QVariantList{sql("SELECT StartDate FROM info"), sql("SELECT EndDate FROM info")}), dates);
        // A single-day period, with start equal to end, is accepted; EndDate becomes 14050110.
        request(*admin, "exec", "DSP1", params({{"StartDate", 14050110}, {"EndDate", 14050110}}),
                "SetStartDateEndDate");
        QCOMPARE(sql("SELECT EndDate FROM info").toInt(), 14050110);
        // Nor past a document the period holds: the first one is named.
        sql("INSERT INTO Account (SanadNum, Date1, UserID) VALUES (17, 14030512, 1), (18, 14050301, 1)");
        // Document 17, dated 14030512, lies before the requested start of 14050101, so widening
        // the period back is refused and the first such document is named. Document 18, at
        // 14050301, falls inside. EndDate stays 14050110.
        QCOMPARE(
            failure([&] {
                request(*admin, "exec", "DSP1", params({{"StartDate", 14050101}, {"EndDate", 14051229}}),
                        "SetStartDateEndDate");
            }),
            QStringLiteral("SetStartDateEndDate refused: 14050101 to 14051229 leaves out document 1/17 dated "
                           "14030512"));
        QCOMPARE(sql("SELECT EndDate FROM info").toInt(), 14050110);
        sql("DELETE FROM Account WHERE SanadNum IN (17, 18)");
        // Restores the dates, NextAcc and AccTrash for the tests that follow.
        sql("UPDATE info SET StartDate = ?, EndDate = ?", dates);
        sql("UPDATE info SET NextAcc = ''");
        sql("DELETE FROM AccTrash");
    }

    // A written scratch row through the catalogue: its parameters typed, its
    // UserID the session's, its description within the column's size.
    void catalogueParametersTyped_data()
    {
        // Cost must end up an integer. 5000 stays as it is, the text "-1,500" reads as -1500
        // without its grouping comma, and 7.0 reads as 7. Text, a fraction, 1e19 (beyond int64)
        // and NaN are refused, naming the parameter. RowNum "1x" is refused the same way. Descr
        // may hold up to 255 characters: 256 fails, and 255 stores Cost 5. stored is 0 and unused
        // for refused rows.
        QTest::addColumn<QCborValue>("cost");
        QTest::addColumn<QCborValue>("rowNum");
        QTest::addColumn<QCborValue>("descr");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<qlonglong>("stored");
        // The conversion message; each refused row fills in its parameter's name.
        const QString bad = QStringLiteral("Could not convert variant (parameter '%1')");
        QTest::newRow("integer") << QCborValue(5000) << QCborValue(1) << QCborValue("x") << QString()
                                 << 5000LL;
        QTest::newRow("decimal text")
            << QCborValue("-1,500") << QCborValue(1) << QCborValue("x") << QString() << -1500LL;
        QTest::newRow("integral float")
            << QCborValue(7.0) << QCborValue(1) << QCborValue("x") << QString() << 7LL;
        QTest::newRow("text") << QCborValue("abc") << QCborValue(1) << QCborValue("x") << bad.arg("Cost")
                              << 0LL;
        QTest::newRow("fraction") << QCborValue(1.5) << QCborValue(1) << QCborValue("x") << bad.arg("Cost")
                                  << 0LL;
        QTest::newRow("beyond int64")
            << QCborValue(1e19) << QCborValue(1) << QCborValue("x") << bad.arg("Cost") << 0LL;
        QTest::newRow("NaN") << QCborValue(qQNaN()) << QCborValue(1) << QCborValue("x") << bad.arg("Cost")
                             << 0LL;
        QTest::newRow("text row number")
            << QCborValue(5) << QCborValue("1x") << QCborValue("x") << bad.arg("RowNum") << 0LL;
        QTest::newRow("too long") << QCborValue(5) << QCborValue(1) << QCborValue(QString(256, u'ش'))
                                  << QStringLiteral("Field 'Descr' is too long: 256 characters, at most 255")
                                  << 0LL;
        QTest::newRow("as long as allowed")
            << QCborValue(5) << QCborValue(1) << QCborValue(QString(255, u'ش')) << QString() << 5LL;
    }
    void catalogueParametersTyped()
    {
        QFETCH(QCborValue, cost);
        QFETCH(QCborValue, rowNum);
        QFETCH(QCborValue, descr);
        QFETCH(QString, refusal);
        QFETCH(qlonglong, stored);
        auto c = connect();
        QCOMPARE(login(*c, "ALI", "PW2"), 2);
        // The client names another operator: the row is still its own.
        const QString message = failure([&] {
            request(*c, "exec", "DSP2",
                    params({{"UserID", 1},
                            {"RowNum", rowNum},
                            {"MoienNo", 1101},
                            {"TafziliNo", 0},
                            {"Cost", cost},
                            {"Descr", descr},
                            {"sanadNum", 0}}),
                    "AccDetailCatchInsert");
        });
        // On success, the only row in AccTrash is user 2's, holding the converted Cost. On any
        // refusal the table is empty, so no partial row is left. Each data row clears AccTrash at
        // the end.
        QCOMPARE(message, refusal);
        if (refusal.isEmpty()) {
            QCOMPARE(sql("SELECT COUNT(*) FROM AccTrash WHERE UserID <> 2").toInt(), 0);
            QCOMPARE(sql("SELECT Cost FROM AccTrash WHERE UserID = 2").toLongLong(), stored);
        } else {
            QCOMPARE(sql("SELECT COUNT(*) FROM AccTrash").toInt(), 0);
        }
        sql("DELETE FROM AccTrash");
    }

    // What changes the shared chart, and the switch into backup mode, is
    // refused to a level whose menu forbids the items that lead there.
    void menuRightsForSharedChanges_data()
    {
        // forbidden is written into level 2's Access1 exactly as given. refused lists which of the
        // checked actions must get menuRightRefusal; every other action must pass with no message.
        QTest::addColumn<QString>("forbidden");
        QTest::addColumn<QStringList>("refused");
        QTest::newRow("nothing forbidden") << QString() << QStringList();
        QTest::newRow("chart window")
            << "00220158" << QStringList{"CollDel", "MoienDel", "TafziliDel", "CollDSP1", "TafziliDSP1"};
        QTest::newRow("information menu") << "0141" << QStringList{"CollDel",  "MoienDel",  "TafziliDel",
                                                                   "CollDSP1", "MoienDSP1", "TafziliDSP1"};
        QTest::newRow("view backup") << "0203" << QStringList{"GotoBackUp"};
        QTest::newRow("backup menu, odd tail") << "020001" << QStringList{"GotoBackUp"};
    }
    void menuRightsForSharedChanges()
    {
        QFETCH(QString, forbidden);
        QFETCH(QStringList, refused);
        // Access1 is changed before the connection exists and before ALI logs in. The check lambda
        // then compares each action's failure text: it must equal menuRightRefusal when listed and
        // be empty otherwise.
        sql("UPDATE AccessLevel SET Access1 = ?, Access2 = '' WHERE AccessLevel = 2", {forbidden});
        auto c = connect();
        QCOMPARE(login(*c, "ALI", "PW2"), 2);
        const auto check = [&](const QString &name, const std::function<void()> &f) {
            const QString message = failure(f);
            if (refused.contains(name))
                QVERIFY2(message == menuRightRefusal(), qPrintable(name + ": " + message));
            else
                QVERIFY2(message.isEmpty(), qPrintable(name + ": " + message));
        };
        // An empty delta is enough, since the rights check is what is under test and an allowed
        // apply of nothing succeeds.
        for (const char *prov : {"CollDSP1", "MoienDSP1", "TafziliDSP1"})
            check(prov, [&] { apply(*c, prov, 0, {}); });
        // When allowed, each delete call must return without an error for the number given.
        check("CollDel", [&] {
            QVariantList a{999};
            c->call("CollDel", a);
        });
        check("MoienDel", [&] {
            QVariantList a{999999};
            c->call("MoienDel", a);
        });
        check("TafziliDel", [&] {
            QVariantList a{9, 999999};
            c->call("TafziliDel", a);
        });
        // A change of user in the same mode needs no item.
        QVariantList same{false};
        // A GotoBackUp(false) needs no menu item. ALI logs in again after it, before the switch
        // into backup mode is checked.
        c->call("GotoBackUp", same);
        QCOMPARE(login(*c, "ALI", "PW2"), 2);
        check("GotoBackUp", [&] {
            QVariantList a{true};
            c->call("GotoBackUp", a);
        });
        // When the switch was allowed, ALI logs in again and calls GotoBackUp(false) to switch
        // back; level 2's Access1 is then cleared for the tests that follow.
        if (!refused.contains("GotoBackUp")) {
            QCOMPARE(login(*c, "ALI", "PW2"), 2);
            QVariantList back{false};
            c->call("GotoBackUp", back);
        }
        sql("UPDATE AccessLevel SET Access1 = '' WHERE AccessLevel = 2");
    }

    // Every statement of the catalogue declares its parameters' types.
    void catalogueDeclaresTypes()
    {
        // A statement whose SQL names :P but declares no parameter types is refused by add with
        // invalid_argument. The GetTafziliName check shows that the server's "params" reply
        // carries a declared type, "i" for its first parameter.
        StatementCatalogue c;
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 c.add(CatalogueStatement{QStringLiteral("X"),
                                                          QStringLiteral("SELECT :P"),
                                                          CatalogueStatement::Kind::Read,
                                                          false,
                                                          false,
                                                          {},
                                                          {}}));
        auto c2 = connect();
        QCOMPARE(login(*c2, "ALI", "PW2"), 2);
        const QCborMap list = request(*c2, "params", "DSP1", {}, "GetTafziliName");
        QCOMPARE(
            list.value(QLatin1String("params")).toArray().at(0).toMap().value(QLatin1String("ty")).toString(),
            QStringLiteral("i"));
    }
};

// Runs the test class without a GUI application object and includes the moc output for the
// Q_OBJECT class defined in this file.
QTEST_GUILESS_MAIN(TstProviders)
#include "tst_providers.moc"
