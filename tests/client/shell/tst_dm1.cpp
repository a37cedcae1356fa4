// The client's data module: the handshake, the dataset handlers and the
// wrappers of server operations against a fake server that records what it
// is sent, and every dataset opened against the real server on a test
// database.

#include "client/shell/dm1.h"
#include "common/core/errorlog.h"
#include "common/core/home.h"
#include "platform/core/datasources.h"
#include "platform/core/handshake.h"
#include "platform/core/registry.h"
#include "platform/core/serverkey.h"
#include "platform/core/wire/server.h"
#include "platform/core/wire/value.h"
#include "server/db/perioddb.h"
#include "server/db/schema/template.h"
#include "server/session/serverstate.h"
#include "server/session/sessionhandler.h"
#include "tests/support/periodhome.h"

#include <QCborArray>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <mutex>
#include <stdexcept>

using namespace korvalis;
using namespace testing;

using Invoke = std::function<QVariant(TDM1 &)>;
// Lets the std::function type be a QTest column, so QFETCH in wrappers can take each row's
// invoking lambda.
Q_DECLARE_METATYPE(Invoke)

namespace {

// The fake server and every module connected through connectFake share this key. The real server
// loads its own key instead, in startRealServer.
const QByteArray kFakeKey(32, '\x33');

// One column of a fake packet. The type defaults to empty and the size to 0, so a column given as
// {"CID", "i32"} has size 0.
struct FakeColumn
{
    QString name;
    QString type = QString();
    int size = 0;
};

// A provider's reply. Each row holds values by position, in the order of cols.
struct FakePacket
{
    QList<FakeColumn> cols;
    QList<QVariantList> rows;
    QString filterParam = QString(); // rows are those whose column of this name equals the parameter
};

// What the fake server answers and what it was sent.
struct Fake
{
    // FakeSession::handle and the test both take this lock before touching the lists below.
    std::mutex mutex;
    // Every request in arrival order, including the handshake, failing calls and fetches for
    // unknown providers.
    QList<QCborMap> requests;
    QHash<QString, QCborMap> replies;   // operation (lower case) -> {rv, out}
    QSet<QString> failing;              // operations that fail
    QHash<QString, FakePacket> packets; // provider (lower case)

    // init calls this after closing the datasets, so each test sees only its own requests and
    // starts with no replies, failures or packets.
    void reset()
    {
        std::lock_guard lock(mutex);
        requests.clear();
        replies.clear();
        failing.clear();
        packets.clear();
    }
    // Filters the recorded requests by type t. For "call" it matches the op, otherwise the prov,
    // ignoring case; an empty what keeps every request of that type. Example: sent("fetch",
    // "DSP1") matches a request whose prov is "dsp1".
    QList<QCborMap> sent(const QString &t, const QString &what = QString())
    {
        std::lock_guard lock(mutex);
        QList<QCborMap> list;
        for (const QCborMap &r : std::as_const(requests))
            if (r.value(QStringLiteral("t")).toString() == t &&
                (what.isEmpty() ||
                 r.value(t == QLatin1String("call") ? QStringLiteral("op") : QStringLiteral("prov"))
                         .toString()
                         .compare(what, Qt::CaseInsensitive) == 0))
                list.append(r);
        return list;
    }
};
// Shared by every FakeSession the fake server creates and by the test slots, which fill it and
// read it.
Fake g_fake;

// Parameters come as an array of {n, v} maps, and the name is matched ignoring case. A missing
// name gives an invalid QVariant.
QVariant paramOf(const QCborMap &request, const QString &name)
{
    for (const QCborValue &p : request.value(QStringLiteral("params")).toArray())
        if (p.toMap().value(QStringLiteral("n")).toString().compare(name, Qt::CaseInsensitive) == 0)
            return wire::fromCbor(p.toMap().value(QStringLiteral("v")));
    return QVariant();
}

class FakeSession : public SessionHandler
{
public:
    // The request is recorded before anything can throw, so even failing calls show up in sent().
    QCborMap handle(const QCborMap &request) override
    {
        std::lock_guard lock(g_fake.mutex);
        g_fake.requests.append(request);
        const QString t = request.value(QStringLiteral("t")).toString();
        QCborMap reply;
        if (t == QLatin1String("call")) {
            const QString op = request.value(QStringLiteral("op")).toString().toLower();
            // The client sees the thrown failure as a ServerError. The tests check the type of the
            // error and the log entry, not this text.
            if (g_fake.failing.contains(op))
                throw std::runtime_error("Not logged in");
            // An op with no configured reply gets an empty map plus "t": no rv and no out. This is
            // the "no result read" case in wrappers_data.
            reply = g_fake.replies.value(op);
            reply.insert(QStringLiteral("t"), QStringLiteral("ret"));
            return reply;
        }
        if (t == QLatin1String("fetch")) {
            const QString prov = request.value(QStringLiteral("prov")).toString().toLower();
            FakePacket p;
            // The DescrSize probe on dsp1 always gets a single Descr column of size 255, whatever
            // packets hold. This is why the handshake test and every fresh module see DescrSize
            // 255.
            if (prov == QLatin1String("dsp1") &&
                request.value(QStringLiteral("stmt")).toString() == QLatin1String("DescrSize"))
                p.cols = {{"Descr", "str", 255}};
            else if (g_fake.packets.contains(prov))
                p = g_fake.packets.value(prov);
            else
                throw std::runtime_error("Provider not exported: " + prov.toStdString());
            QCborArray cols, rows;
            // Stays -1 when filterParam is empty or names no column, and then every row is
            // returned.
            int filterColumn = -1;
            for (qsizetype c = 0; c < p.cols.size(); ++c) {
                QCborMap m;
                m.insert(QStringLiteral("n"), p.cols[c].name);
                m.insert(QStringLiteral("ty"), p.cols[c].type);
                m.insert(QStringLiteral("sz"), p.cols[c].size);
                cols.append(m);
                if (p.cols[c].name.compare(p.filterParam, Qt::CaseInsensitive) == 0)
                    filterColumn = int(c);
            }
            // Both sides are compared as 64-bit integers. A missing parameter gives an invalid
            // QVariant, which converts to 0.
            const QVariant wanted = paramOf(request, p.filterParam);
            for (const QVariantList &row : std::as_const(p.rows)) {
                // Example: with accountdetailquerydsp1 filtered on SanadNum and the parameter at
                // 5, only {5,1,100} and {5,2,-100} are sent, so the detail has 2 rows.
                if (filterColumn >= 0 && row[filterColumn].toLongLong() != wanted.toLongLong())
                    continue;
                QCborArray a;
                for (const QVariant &v : row)
                    a.append(wire::toCbor(v));
                rows.append(a);
            }
            reply.insert(QStringLiteral("t"), QStringLiteral("packet"));
            reply.insert(QStringLiteral("cols"), cols);
            reply.insert(QStringLiteral("rows"), rows);
            return reply;
        }
        throw std::runtime_error("unexpected request");
    }
};

// Expected arguments are encoded with the same wire::toCbor as the client uses, so the comparisons
// check the wire form. "-250" stays text and 12.0 stays a float.
QCborArray cborArgs(const QVariantList &args)
{
    QCborArray a;
    for (const QVariant &v : args)
        a.append(wire::toCbor(v));
    return a;
}

// The rv key is left out when rv is invalid, and the out key when out is empty. The client then
// finds no result or no out-values in the reply.
QCborMap answer(const QVariant &rv, const QCborMap &out = {})
{
    QCborMap m;
    if (rv.isValid())
        m.insert(QStringLiteral("rv"), wire::toCbor(rv));
    if (!out.isEmpty())
        m.insert(QStringLiteral("out"), out);
    return m;
}

// Counts the CR CR LF terminators in the error log, and gives 0 when the file is missing. Tests
// compare counts before and after, one more per logged failure.
int logEntries()
{
    QFile f(errorLogPath());
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return int(f.readAll().count("\r\r\n"));
}

} // namespace

// Slots run in declaration order. The fake-server tests come first; openEveryDataSet then starts
// the real server that the two later live tests need.
class TstDm1 : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // Listens on a free port with kFakeKey; each connection gets its own FakeSession.
    std::unique_ptr<WireServer> m_fakeServer;
    // Stays null unless startRealServer gets far enough to create it, which is why cleanupTestCase
    // checks it.
    std::unique_ptr<WireServer> m_realServer;
    std::unique_ptr<TDM1> m_dm;   // connected to the fake server
    std::unique_ptr<TDM1> m_live; // connected to the real server
    // The period database file, opened directly in applyThroughTheServer to change and inspect
    // rows without going through the server.
    QString m_dbPath;

    // Port and key must be set before Open. Open then runs the handshake: one ExportAll call and
    // the DescrSize fetch that the handshake test checks.
    void connectFake(TDM1 &dm)
    {
        dm.DCom1.setPort(m_fakeServer->serverPort());
        dm.DCom1.setKey(kFakeKey);
        dm.DCom1.Open();
    }

    // The real server on a fresh period database; the module connects by
    // the port setting and the key file and logs in as the administrator.
    // Returns false (with the test failed or skipped) when there is none.
    bool startRealServer()
    {
        // Filled by the preparation, key and listen helpers when they fail, and shown as the
        // failure message.
        QString error;
        // The QVERIFY macros return void from the function they are in, so they are wrapped in a
        // lambda. The bool result is then decided from currentTestFailed.
        [&] {
            // The password given here is the one used for the administrator login below.
            m_dbPath =
                preparePeriod(QStringLiteral("test"), 14050101, 14051229, QStringLiteral("secret"), &error);
            QVERIFY2(!m_dbPath.isEmpty(), qPrintable(error));
            ServerState::ServerWorkingDate = 14050315;
            const QByteArray key = loadOrCreateServerKey(serverKeyPath(), &error);
            QVERIFY2(!key.isEmpty(), qPrintable(error));
            // makeServerSession creates the real sessions, unlike the FakeSession factory in
            // initTestCase.
            m_realServer = std::make_unique<WireServer>(key, makeServerSession);
            // Port 0 takes any free port. It is written to the registry next, where OpenConnection
            // reads it.
            QVERIFY2(m_realServer->listen(0, &error), qPrintable(error));
            QVERIFY(Registry().writeInteger(QStringLiteral("Korvalis\\Other"), QStringLiteral("ServerPort"),
                                            m_realServer->serverPort()));
        }();
        if (QTest::currentTestFailed())
            return false;

        // Kept local until every step succeeds, so m_live stays null after any failure and the
        // later live tests skip.
        auto live = std::make_unique<TDM1>();
        try {
            live->OpenConnection();
        } catch (const ServerError &e) {
            // Returns false without failing the test, so openEveryDataSet skips instead of
            // failing.
            if (e.message().startsWith(QLatin1String("Unsupported request")))
                return false; // the caller skips
            QTest::qFail(qPrintable(e.message()), __FILE__, __LINE__);
            return false;
        }
        [&] {
            // The real server answers the DescrSize probe with the same 255 that the fake server
            // gives.
            QCOMPARE(live->DescrSize, 255);
            // Providers serve only after a login.
            QVERIFY_THROWS_EXCEPTION(ServerError, live->Customers->Open());
            QVariantList login{QStringLiteral("ADMIN"), QStringLiteral("secret")};
            // A successful administrator login answers 1.
            QCOMPARE(live->call(QStringLiteral("Login"), login).toInt(), 1);
        }();
        if (QTest::currentTestFailed())
            return false;
        m_live = std::move(live);
        return true;
    }

private slots:
    void initTestCase()
    {
        // The home path is set before the error log is started, so the log and errorLogPath() are
        // inside the temporary directory.
        QVERIFY(Home::setPath(m_home.path()));
        QVERIFY(startErrorLog(QStringLiteral("korvalis")));
        m_fakeServer = std::make_unique<WireServer>(
            kFakeKey, [](const SessionInfo &) { return std::make_unique<FakeSession>(); });
        QString error;
        QVERIFY2(m_fakeServer->listen(0, &error), qPrintable(error));
        // This is the first TDM1 created, so it becomes the global DM1, as handshake checks.
        m_dm = std::make_unique<TDM1>();
        connectFake(*m_dm);
    }

    void cleanupTestCase()
    {
        // Both modules are released before the servers shut down.
        m_dm.reset();
        m_live.reset();
        m_fakeServer->shutdown();
        if (m_realServer)
            m_realServer->shutdown();
    }

    void init()
    {
        // Closing every dataset makes each test's Open fetch again from that test's packets. The
        // reset afterwards also drops any request sent while closing.
        for (ClientDataSet *ds : m_dm->dataSets())
            ds->Close();
        g_fake.reset();
    }

    void handshake()
    {
        // A second module, made after m_dm, so the global DM1 still points to m_dm.
        TDM1 dm;
        QCOMPARE(DM1, m_dm.get()); // the first module made is the global one
        connectFake(dm);
        // Only dm's handshake can have reached the fake server since init reset it, so exactly one
        // call is expected.
        const QList<QCborMap> calls = g_fake.sent(QStringLiteral("call"));
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].value(QStringLiteral("op")).toString(), QStringLiteral("ExportAll"));
        QCOMPARE(calls[0].value(QStringLiteral("args")).toArray(), cborArgs({kHandshakeValue}));
        // Then the probe of the description's size, by statement name.
        const QList<QCborMap> fetches = g_fake.sent(QStringLiteral("fetch"), QStringLiteral("DSP1"));
        QCOMPARE(fetches.size(), 1);
        QCOMPARE(fetches[0].value(QStringLiteral("stmt")).toString(), QStringLiteral("DescrSize"));
        QCOMPARE(dm.DescrSize, 255);
        // The probe does not leave ClientDataSet1 open.
        QVERIFY(!dm.ClientDataSet1->Active());

        // AccDetail takes the database's size, whatever its packet declares.
        g_fake.packets.insert(QStringLiteral("accdetailcatchdsp1"),
                              {{{"SanadNum", "i32"}, {"Descr", "str", 100}}, {}});
        dm.AccDetail->Open();
        QCOMPARE(dm.AccDetail->FieldByName(QStringLiteral("Descr")).Size(), 255);
    }

    void dataModuleLayout()
    {
        // The number of datasets the module holds. Changing the module's datasets changes this
        // count.
        QCOMPARE(m_dm->dataSets().size(), 65);
        int withSource = 0;
        for (const char *name : {"CustomerQueryDS1", "MoienQueryDS2", "DataSource1", "DataSource3",
                                 "ALDataSource1", "infoDS", "Taraz4DS1", "AccountDetailQuery1DS1"})
            QVERIFY2(m_dm->dataSource(QLatin1String(name)), name);
        // Every dataset goes through the module's own connection and names a provider;
        // openEveryDataSet relies on both.
        for (ClientDataSet *ds : m_dm->dataSets()) {
            QCOMPARE(ds->RemoteServer(), &m_dm->DCom1);
            QVERIFY(!ds->ProviderName().isEmpty());
        }
        for (const char *name : {"CustomerQueryDS1", "BankQueryDS1", "SelCheckListDS1", "HesabhaDS1"})
            withSource += m_dm->dataSource(QLatin1String(name)) ? 1 : 0;
        QCOMPARE(withSource, 4);
        // The data source named infoDS is the module's info member.
        QCOMPARE(m_dm->dataSource(QStringLiteral("infoDS")), m_dm->info);
        QCOMPARE(m_dm->MoienQuery1->MasterSource(), m_dm->CollQuery1);
        QCOMPARE(m_dm->BuyDetailQuery1->PacketRecords(), 0);
        QVERIFY(m_dm->PersPay->Filtered());
        QCOMPARE(m_dm->StorageT->IndexFieldNames(), QStringLiteral("ItemName;Model"));
        // Defaults travel; unset parameters do not.
        QCOMPARE(m_dm->PassCheck->ParamByName(QStringLiteral("PassDate")).AsInteger(), 1);
        // Parameters with no default stay unassigned until a caller sets them. openEveryDataSet
        // fills only those.
        QVERIFY(!m_dm->PassCheck->ParamByName(QStringLiteral("d1")).Assigned());
        QCOMPARE(m_dm->Hesabha1->ParamByName(QStringLiteral("x")).AsString(), QStringLiteral("%"));
    }

    void accessLevelBeforeOpen()
    {
        g_fake.packets.insert(QStringLiteral("customerquerydsp1"), {{{"CID", "i32"}}, {}});
        // The hook is read when CustomerQuery1 opens. Its value travels as parameter A, which is
        // read back from the recorded fetch.
        m_dm->UserAccessLevel = [] { return 4; };
        m_dm->CustomerQuery1->ParamByName(QStringLiteral("X")).setValue(QStringLiteral("%"));
        m_dm->CustomerQuery1->ParamByName(QStringLiteral("CGID")).setValue(7);
        m_dm->CustomerQuery1->Open();
        const QCborMap fetch =
            g_fake.sent(QStringLiteral("fetch"), QStringLiteral("CustomerQueryDSP1")).last();
        QCOMPARE(paramOf(fetch, QStringLiteral("A")).toInt(), 4);
        // Closing brings the group back to "every group".
        m_dm->CustomerQuery1->Close();
        QCOMPARE(m_dm->CustomerQuery1->ParamByName(QStringLiteral("CGID")).AsInteger(), 0);
        // Reset because m_dm is shared by all the tests that follow.
        m_dm->UserAccessLevel = [] { return 0; };

        // AccRoundRpt fetches from the accroundrptquerydsp1 provider. Closing it sets Detail back
        // to false.
        m_dm->AccRoundRpt->ParamByName(QStringLiteral("Detail")).setValue(true);
        g_fake.packets.insert(QStringLiteral("accroundrptquerydsp1"), {{{"SanadNum", "i32"}}, {}});
        for (const char *p : {"Moien", "D1", "D2"})
            m_dm->AccRoundRpt->ParamByName(QLatin1String(p)).setValue(1);
        m_dm->AccRoundRpt->Open();
        m_dm->AccRoundRpt->Close();
        QCOMPARE(m_dm->AccRoundRpt->ParamByName(QStringLiteral("Detail")).AsBoolean(), false);
    }

    void voucherRowsFollowTheVoucher()
    {
        g_fake.packets.insert(QStringLiteral("accountquerydsp1"),
                              {{{"SanadNum", "i32"}, {"Date1", "i32"}}, {{5, 14030101}, {6, 14030102}}});
        g_fake.packets.insert(QStringLiteral("accountdetailquerydsp1"),
                              {{{"SanadNum", "i32"}, {"RowNum", "i32"}, {"Cost", "i64"}},
                               {{5, 1, 100}, {5, 2, -100}, {6, 1, 7}},
                               QStringLiteral("SanadNum")});
        // Counts calls to the hook. The expected 2 is one when the master opens on voucher 5 and
        // one after Next moves to 6.
        int recomputed = 0;
        m_dm->SanadViewPanel2Click = [&recomputed] { ++recomputed; };
        // Range parameters for the master; the fake server ignores them because accountquerydsp1
        // has no filter column.
        m_dm->AccountQuery1->ParamByName(QStringLiteral("SanadNum")).setValue(0);
        m_dm->AccountQuery1->ParamByName(QStringLiteral("Date1")).setValue(0);
        m_dm->AccountQuery1->ParamByName(QStringLiteral("Date2")).setValue(99999999);
        m_dm->AccountQuery1->Open();
        // Opening the master opens the detail as well, with the SanadNum of the current voucher,
        // 5, which gives 2 rows.
        QVERIFY(m_dm->AccountDetailQuery1->Active());
        QCOMPARE(m_dm->AccountDetailQuery1->RecordCount(), 2);
        m_dm->AccountQuery1->Next();
        QCOMPARE(m_dm->AccountDetailQuery1->RecordCount(), 1);
        QCOMPARE(m_dm->AccountDetailQuery1->ParamByName(QStringLiteral("SanadNum")).AsInteger(), 6);
        QCOMPARE(recomputed, 2);
        // Cleared so later master moves do not call a lambda that holds a reference to this test's
        // local.
        m_dm->SanadViewPanel2Click = nullptr;

        // A failing refetch is logged and goes no further.
        const int before = logEntries();
        // Without the packet the fetch throws "Provider not exported". Moving with First then logs
        // one entry and leaves the detail closed.
        g_fake.packets.remove(QStringLiteral("accountdetailquerydsp1"));
        m_dm->AccountQuery1->First();
        QCOMPARE(logEntries(), before + 1);
        QVERIFY(!m_dm->AccountDetailQuery1->Active());

        // Restored with no rows and no filter, so the next refetch succeeds.
        g_fake.packets.insert(QStringLiteral("accountdetailquerydsp1"), {{{"SanadNum", "i32"}}, {}});
        m_dm->AccountQuery1->Last();
        QVERIFY(m_dm->AccountDetailQuery1->Active());
        m_dm->AccountQuery1->Close(); // closes the rows first
        QVERIFY(!m_dm->AccountDetailQuery1->Active());
    }

    void formulaFollowsTheItem()
    {
        // Items 5, 6 and 8. The Formule rows belong to items 6, 5 and 5, so item 8 has none.
        g_fake.packets.insert(QStringLiteral("storage1dsp1"), {{{"ItemID", "i32"}}, {{5}, {6}, {8}}});
        g_fake.packets.insert(QStringLiteral("formuledsp1"),
                              {{{"ItemID", "i32"}, {"SItemID", "i32"}}, {{6, 1}, {5, 2}, {5, 3}}});
        // Opened alone, Formule is not yet filtered and shows all 3 rows.
        m_dm->Formule->Open();
        QCOMPARE(m_dm->Formule->RecordCount(), 3);
        // Opening Storage filters Formule on the client by the current ItemID. Item 5 leaves 2
        // rows, 6 leaves 1 and 8 leaves 0.
        m_dm->Storage->Open();
        QVERIFY(m_dm->Formule->Filtered());
        QCOMPARE(m_dm->Formule->RecordCount(), 2);
        m_dm->Storage->Next();
        QCOMPARE(m_dm->Formule->RecordCount(), 1);
        m_dm->Storage->Next();
        QCOMPARE(m_dm->Formule->RecordCount(), 0);
    }

    void invoiceChequesFollowTheInvoice()
    {
        g_fake.packets.insert(QStringLiteral("buyfactorquerydsp1"),
                              {{{"FactNum", "i32"}, {"SanadNum", "i32"}}, {{1, 41}, {2, 42}}});
        // Detail rows are filtered on the server side by FactNum: invoice 1 has two rows and
        // invoice 2 has one.
        g_fake.packets.insert(QStringLiteral("buydetquerydsp1"),
                              {{{"FactNum", "i32"}, {"ItemName", "str", 50}},
                               {{1, "a"}, {1, "b"}, {2, "c"}},
                               QStringLiteral("FactNum")});
        g_fake.packets.insert(QStringLiteral("checkoutdsp1"), {{{"CheckID", "i32"}}, {}});
        // The master's parameters are all given values before it opens.
        for (const char *p : {"descr", "factNum2", "D1", "D2", "p1", "p2", "CName"})
            m_dm->BuyFactorQuery1->ParamByName(QLatin1String(p)).setValue(0);
        m_dm->BuyFactorQuery1->Open();
        m_dm->BuyDetailQuery1->Open();
        QCOMPARE(m_dm->BuyDetailQuery1->RecordCount(), 2);
        // Opening the rows also opens CheckOut, after SetCheckOutFilter is sent the current
        // invoice's SanadNum, which is 41 for invoice 1.
        QVERIFY(m_dm->CheckOut->Active());
        QCOMPARE(g_fake.sent(QStringLiteral("call"), QStringLiteral("SetCheckOutFilter"))
                     .last()
                     .value(QStringLiteral("args"))
                     .toArray(),
                 cborArgs({41}));
        // Moving to invoice 2 refetches the rows and sends SetCheckOutFilter again, this time with
        // 42.
        m_dm->BuyFactorQuery1->Next();
        QCOMPARE(m_dm->BuyDetailQuery1->RecordCount(), 1);
        QCOMPARE(g_fake.sent(QStringLiteral("call"), QStringLiteral("SetCheckOutFilter"))
                     .last()
                     .value(QStringLiteral("args"))
                     .toArray(),
                 cborArgs({42}));
    }

    void noRowsThroughCollOrMoien()
    {
        g_fake.packets.insert(
            QStringLiteral("colldsp1"),
            {{{"Coll", "i32"}, {"CollName", "str", 50}, {"CollCode", "str", 50}}, {{10, "A", "1"}}});
        m_dm->Coll->Open();
        // The packet declares CollName with size 50. The module narrows the field to 30 when it
        // opens.
        QCOMPARE(m_dm->Coll->FieldByName(QStringLiteral("CollName")).Size(), 30);
        // Append is refused without an error and the dataset stays in Browse; Insert then adds no
        // record and logs no change.
        m_dm->Coll->Append();
        QCOMPARE(m_dm->Coll->State(), DataSetState::Browse);
        m_dm->Coll->Insert();
        QCOMPARE(m_dm->Coll->RecordCount(), 1);
        QCOMPARE(m_dm->Coll->ChangeCount(), 0);
    }

    void scratchFilterDropped()
    {
        g_fake.packets.insert(QStringLiteral("dsp3"), {{{"N", "i32"}}, {{1}, {2}}});
        m_dm->ClientDataSet3->setCommandText(QStringLiteral("AnyStatement"));
        // A filter that rejects every row.
        m_dm->ClientDataSet3->setFilter([](ClientDataSet &) { return false; });
        m_dm->ClientDataSet3->setFiltered(true);
        // Opening ClientDataSet3 turns the filter off, so both rows show.
        m_dm->ClientDataSet3->Open();
        QCOMPARE(m_dm->ClientDataSet3->RecordCount(), 2);
        QVERIFY(!m_dm->ClientDataSet3->Filtered());
    }

    // Columns: the lambda to run, the op name and CBOR arguments expected on the wire, the rv the
    // fake answers with, and the value the wrapper should return. An invalid result stands for a
    // wrapper whose return is discarded.
    void wrappers_data()
    {
        QTest::addColumn<Invoke>("invoke");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QVariant>("rv");
        QTest::addColumn<QVariant>("result");

        // Amounts go out as decimal text, so Cost -250 is sent as "-250", while the other integers
        // stay integers.
        QTest::newRow("NewCustomer, negative cost as text") << Invoke([](TDM1 &d) {
            return d.NewCustomer({.CName = "Ali",
                                  .Gender = 1,
                                  .Tel = "021",
                                  .Addr = "Addr",
                                  .Moarref = "M",
                                  .Cost = -250,
                                  .Code = "C9",
                                  .CGID = 3});
        }) << "NewCustomer" << QVariantList{"Ali", 1, "021", "Addr", "M", "-250", "C9", 3}
                                                            << QVariant(17) << QVariant(17);
        // CID comes first, then the new values, then the previously loaded values from Loaded.
        // Both Cost values are sent as text.
        QTest::newRow("SaveCustomer, party first, cost as text") << Invoke([](TDM1 &d) {
            d.SaveCustomer({.CID = 4,
                            .Code = "15",
                            .CName = "Ali",
                            .Gender = 2,
                            .Tel = "021",
                            .Addr = "Addr",
                            .Moarref = "M",
                            .Cost = 1500000,
                            .Loaded = {.Code = "14",
                                       .CName = "Aly",
                                       .Gender = 1,
                                       .Tel = "022",
                                       .Addr = "Ad",
                                       .Moarref = "N",
                                       .Cost = -2}});
            return QVariant();
        }) << "SaveCustomer" << QVariantList{4,    "15",  "Ali", 2,     "021", "Addr", "M", "1500000",
                                             "14", "Aly", 1,     "022", "Ad",  "N",    "-2"}
                                                                 << QVariant() << QVariant();
        QTest::newRow("DeleteBank") << Invoke([](TDM1 &d) {
            d.DeleteBank(3, "x");
            return QVariant();
        }) << "DeleteBank" << QVariantList{3, "x"}
                                    << QVariant() << QVariant();
        // The largest 64-bit price goes out as the text "9223372036854775807" with no loss. Div1,
        // Min, Max, MinColl and NumForBarCode go out as floats. The rv of 99 is not returned.
        QTest::newRow("NewItem, prices as text, quantities as floats") << Invoke([](TDM1 &d) {
            d.NewItem({.ItemName = "Pen",
                       .Model = "M1",
                       .Unit1 = "pcs",
                       .Unit2 = "box",
                       .Div1 = 12,
                       .Min = 1,
                       .Max = 100,
                       .SelPrice = 9223372036854775807LL,
                       .CollSelPrice = 1500,
                       .MinColl = 2,
                       .BarCode = "123",
                       .Kind = 1,
                       .MoienNo = 1501,
                       .TafziliNo = 4,
                       .NumForBarCode = 0});
            return QVariant();
        }) << "NewItem" << QVariantList{"Pen",  "M1", "pcs", "box", 12.0, 1.0, 100.0, "9223372036854775807",
                                        "1500", 2.0,  "123", 1,     1501, 4,   0.0}
                                                                       << QVariant(99) << QVariant();
        // Existence checks turn the reply into a bool: 36 gives true here, and 0 gives false in
        // the next row.
        QTest::newRow("yes: any non-zero")
            << Invoke([](TDM1 &d) { return QVariant(d.CustomerNameExist("A")); }) << "CustomerNameExist"
            << QVariantList{"A"} << QVariant(36) << QVariant(true);
        QTest::newRow("no: zero") << Invoke([](TDM1 &d) {
            return QVariant(d.BankExist({.BankName = "B", .SHobehName = "S", .AccNum = "N"}));
        }) << "BankExist" << QVariantList{"B", "S", "N"}
                                  << QVariant(0) << QVariant(false);
        // No rv is configured, so NextCId returns 0.
        QTest::newRow("no result read") << Invoke([](TDM1 &d) { return QVariant(d.NextCId()); }) << "NextCID"
                                        << QVariantList{} << QVariant() << QVariant(0);
        // Balances arrive as floats and are rounded half to even: 2.5 becomes 2 and -3.5 becomes
        // -4.
        QTest::newRow("balance rounds half to even")
            << Invoke([](TDM1 &d) { return QVariant(d.GetMandeh(1001, 0)); }) << "GetMandeh"
            << QVariantList{1001, 0} << QVariant(2.5) << QVariant(qint64(2));
        QTest::newRow("balance rounds half to even, odd")
            << Invoke([](TDM1 &d) { return QVariant(d.CustomerCharge(8)); }) << "CustomerCharge"
            << QVariantList{8} << QVariant(-3.5) << QVariant(qint64(-4));
        // A balance well beyond 32 bits comes back as the exact 64-bit integer.
        QTest::newRow("large balance")
            << Invoke([](TDM1 &d) { return QVariant(d.GetBankMojudi(2)); }) << "GetBankMojudi"
            << QVariantList{2} << QVariant(12345678901234.0) << QVariant(qint64(12345678901234));
        QTest::newRow("AddDependentCheckOut keeps TafziliNo 0") << Invoke([](TDM1 &d) {
            d.AddDependentCheckOut({.BankNo = 3,
                                    .Cost = 1000,
                                    .CheckNum = "77",
                                    .PDate = 14030101,
                                    .PassDate = 14030202,
                                    .Descr = "D",
                                    .MoienNo = 2101,
                                    .TafziliNo = 0,
                                    .SanadNum = -1});
            return QVariant();
        }) << "AddDependentCheckOut" << QVariantList{3, "1000", "77", 14030101, 14030202, "D", 2101, 0, -1}
                                                                << QVariant(5) << QVariant();
        // CheckNum and CheckDate are sent even though CheckEnable is false.
        QTest::newRow("PayPool without cheque still sends its number and date") << Invoke([](TDM1 &d) {
            return QVariant(d.PayPool({.SenderMoien = 1001,
                                       .SenderTafzili = 0,
                                       .RecieverMoien = 2101,
                                       .RecieverTafzili = 3,
                                       .Cost = 500,
                                       .Takhfif = -20,
                                       .CheckNum = "C1",
                                       .CheckDate = 14030303,
                                       .Descr = "P",
                                       .CheckEnable = false,
                                       .SanadNum = 0}));
        }) << "PayPool" << QVariantList{1001, 0, 2101, 3, "500", "-20", "C1", 14030303, "P", false, 0}
                                                                                << QVariant(88)
                                                                                << QVariant(88);
        // The method's name differs in case from the op. The fake server looks ops up in lower
        // case, but wrappers compares the op exactly, so the case sent on the wire is checked.
        QTest::newRow("CreateNewHavalehin calls CreateNewHavalehIn") << Invoke([](TDM1 &d) {
            d.CreateNewHavalehin({.CID = 4,
                                  .Cost = 70,
                                  .Date1 = 14030101,
                                  .Descr = "D",
                                  .BankName = "B",
                                  .SHobehName = "S",
                                  .MoienNo = 1101,
                                  .TafziliNo = 0,
                                  .CTafziliNO = 2});
            return QVariant();
        }) << "CreateNewHavalehIn" << QVariantList{4, "70", 14030101, "D", "B", "S", 1101, 0, 2}
                                                                     << QVariant() << QVariant();
        QTest::newRow("VoucherOrigin")
            << Invoke([](TDM1 &d) { return QVariant(d.VoucherOrigin(12)); }) << "VoucherOrigin"
            << QVariantList{12} << QVariant(2001) << QVariant(2001);
        QTest::newRow("AccTrashLoadSanad") << Invoke([](TDM1 &d) {
            d.AccTrashLoadSanad(7);
            return QVariant();
        }) << "AccTrashLoadSanad" << QVariantList{7}
                                           << QVariant() << QVariant();
        // 5000000000 does not fit in 32 bits and goes out as text.
        QTest::newRow("NewPrePay cost as 64-bit text") << Invoke([](TDM1 &d) {
            return QVariant(d.NewPrePay({.PID = 1,
                                         .Date1 = 14030101,
                                         .Date2 = 14030101,
                                         .Cost = 5000000000LL,
                                         .SMoien = 1001,
                                         .SenderTafzili = 0,
                                         .PMoien = 8101,
                                         .PName = "N",
                                         .Descr = "D",
                                         .CheckNum = "",
                                         .CheckDate = 0}));
        }) << "NewPrePay" << QVariantList{1, 14030101, 14030101, "5000000000", 1001, 0, 8101, "N", "D", "", 0}
                                                       << QVariant(3) << QVariant(3);
        // Each field a value of its own, so a field sent under another's name
        // shows in the order of the arguments.
        QTest::newRow("ItemNameExist")
            << Invoke([](TDM1 &d) { return QVariant(d.ItemNameExist({.Name1 = "Pen", .Model = "M1"})); })
            << "ItemNameExist" << QVariantList{"Pen", "M1"} << QVariant(1) << QVariant(true);
        QTest::newRow("NewBank") << Invoke([](TDM1 &d) {
            d.NewBank({.BankName = "B", .SHobehName = "S", .ShobehNo = 12, .AccNum = "N", .Addr = "A"});
            return QVariant();
        }) << "NewBank" << QVariantList{"B", "S", 12, "N", "A"}
                                 << QVariant() << QVariant();
        QTest::newRow("CheckInExist") << Invoke([](TDM1 &d) {
            return QVariant(d.CheckInExist({.BankName = "B", .SHobehName = "S", .CheckNum = "77"}));
        }) << "CheckInExist" << QVariantList{"B", "S", "77"}
                                      << QVariant(0) << QVariant(false);
        QTest::newRow("AddCheckIn") << Invoke([](TDM1 &d) {
            return QVariant(d.AddCheckIn({.CustomerId = 4,
                                          .BankName = "B",
                                          .CheckNum = "77",
                                          .SHobehName = "S",
                                          .AccNum = "N",
                                          .Cost = 900,
                                          .PDate = 14030101,
                                          .PassDate = 14030202,
                                          .Descr = "D",
                                          .CTafziliNO = 2}));
        }) << "AddCheckIn" << QVariantList{4, "B", "77", "S", "N", "900", 14030101, 14030202, "D", 2}
                                    << QVariant(31) << QVariant(31);
        // CTafziliNO is left unset. AddDependentCheckIn and AddInitCheckIn send these nine values,
        // whereas AddCheckIn also sends CTafziliNO as a tenth.
        const CheckInArgs cheque{.CustomerId = 4,
                                 .BankName = "B",
                                 .CheckNum = "77",
                                 .SHobehName = "S",
                                 .AccNum = "N",
                                 .Cost = 900,
                                 .PDate = 14030101,
                                 .PassDate = 14030202,
                                 .Descr = "D"};
        const QVariantList chequeArgs{4, "B", "77", "S", "N", "900", 14030101, 14030202, "D"};
        // cheque is captured by value because the local is gone once this _data function returns,
        // while the stored Invoke runs later.
        QTest::newRow("AddDependentCheckIn") << Invoke([cheque](TDM1 &d) {
            d.AddDependentCheckIn(cheque);
            return QVariant();
        }) << "AddDependentCheckIn" << chequeArgs
                                             << QVariant(1) << QVariant();
        QTest::newRow("AddInitCheckIn") << Invoke([cheque](TDM1 &d) {
            d.AddInitCheckIn(cheque);
            return QVariant();
        }) << "AddInitCheckIn" << chequeArgs
                                        << QVariant() << QVariant();
        QTest::newRow("AddCheckOut") << Invoke([](TDM1 &d) {
            return QVariant(d.AddCheckOut({.BankNo = 3,
                                           .Cost = 1000,
                                           .CheckNum = "77",
                                           .PDate = 14030101,
                                           .PassDate = 14030202,
                                           .Descr = "D",
                                           .CID = 4,
                                           .CTafziliNO = 2}));
        }) << "AddCheckOut" << QVariantList{3, "1000", "77", 14030101, 14030202, "D", 4, 2}
                                     << QVariant(32) << QVariant(32);
        QTest::newRow("AddInitCheckOut") << Invoke([](TDM1 &d) {
            d.AddInitCheckOut({.BankNo = 3,
                               .Cost = 1000,
                               .CheckNum = "77",
                               .PDate = 14030101,
                               .PassDate = 14030202,
                               .Descr = "D",
                               .CID = 4});
            return QVariant();
        }) << "AddInitCheckOut" << QVariantList{3, "1000", "77", 14030101, 14030202, "D", 4}
                                         << QVariant() << QVariant();
        QTest::newRow("SelCheck") << Invoke([](TDM1 &d) {
            d.SelCheck({.CID = 4, .CheckID = 9});
            return QVariant();
        }) << "SelCheck" << QVariantList{4, 9}
                                  << QVariant() << QVariant();
        QTest::newRow("PassCheckIn") << Invoke([](TDM1 &d) {
            d.PassCheckIn({.CheckID = 9, .BankMoien = 1101, .Desr = "D"});
            return QVariant();
        }) << "PassCheckIn" << QVariantList{9, 1101, "D"}
                                     << QVariant() << QVariant();
        QTest::newRow("CreateNewHavalehOut") << Invoke([](TDM1 &d) {
            d.CreateNewHavalehOut({.CID = 4,
                                   .Cost = 70,
                                   .Date1 = 14030101,
                                   .Descr = "D",
                                   .BankName = "B",
                                   .SHobehName = "S",
                                   .MoienNo = 1101,
                                   .TafziliNo = 5,
                                   .CheckNum = "77",
                                   .CheckDate = 14030202,
                                   .CTafziliNO = 2});
            return QVariant();
        }) << "CreateNewHavalehOut" << QVariantList{4,    "70", 14030101, "D",      "B", "S",
                                                    1101, 5,    "77",     14030202, 2}
                                             << QVariant() << QVariant();
    }
    void wrappers()
    {
        QFETCH(Invoke, invoke);
        QFETCH(QString, op);
        QFETCH(QVariantList, args);
        QFETCH(QVariant, rv);
        QFETCH(QVariant, result);
        // The reply is stored under the lower-case op, which is how FakeSession::handle looks it
        // up.
        g_fake.replies.insert(op.toLower(), answer(rv));
        QCOMPARE(invoke(*m_dm), result);
        const QList<QCborMap> calls = g_fake.sent(QStringLiteral("call"));
        // Exactly one call: a wrapper sends no extra requests. The op must match exactly,
        // including case.
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].value(QStringLiteral("op")).toString(), op);
        QCOMPARE(calls[0].value(QStringLiteral("args")).toArray(), cborArgs(args));
    }

    void itemNameAndHeaderLines()
    {
        // The hook's value becomes the second of GetItemInfo's five arguments.
        m_dm->ActiveStorageNo = [] { return 3; };
        // Out-values are keyed by position. GetItemName takes the name from key 2.
        QCborMap out;
        out.insert(2, QStringLiteral("Pen"));
        out.insert(3, QStringLiteral("pcs"));
        out.insert(4, 5.0);
        g_fake.replies.insert(QStringLiteral("getiteminfo"), answer(QVariant(), out));
        QString name;
        m_dm->GetItemName(7, name);
        QCOMPARE(name, QStringLiteral("Pen"));
        QCOMPARE(g_fake.sent(QStringLiteral("call")).last().value(QStringLiteral("args")).toArray().size(),
                 5);
        QCOMPARE(g_fake.sent(QStringLiteral("call"))
                     .last()
                     .value(QStringLiteral("args"))
                     .toArray()
                     .at(1)
                     .toInteger(),
                 3);

        QCborMap header;
        header.insert(0, QStringLiteral("Shop"));
        header.insert(1, QStringLiteral("Street 1"));
        // GetName reads key 0 of the out-values, and Get12Row reads keys 0 and 1.
        g_fake.replies.insert(QStringLiteral("getfactorproperties"), answer(QVariant(), header));
        m_dm->GetName(name);
        QCOMPARE(name, QStringLiteral("Shop"));
        QString first = QStringLiteral("a"), second = QStringLiteral("b");
        m_dm->Get12Row(first, second);
        QCOMPARE(first, QStringLiteral("Shop"));
        QCOMPARE(second, QStringLiteral("Street 1"));

        // A failing call: an empty name, the header lines as passed in, one
        // log line each.
        g_fake.failing.insert(QStringLiteral("getfactorproperties"));
        const int before = logEntries();
        m_dm->GetName(name);
        QCOMPARE(name, QString());
        QCOMPARE(logEntries(), before + 1);
        first = QStringLiteral("a");
        m_dm->Get12Row(first, second);
        QCOMPARE(first, QStringLiteral("a"));
        // second still holds "Street 1" from the earlier successful call, because a failure does
        // not touch it.
        QCOMPARE(second, QStringLiteral("Street 1"));
        QCOMPARE(logEntries(), before + 2);
        // Other wrappers let the failure through.
        g_fake.failing.insert(QStringLiteral("collexist"));
        // The failing call is set on collexist, and CollExist passes the error on as a
        // ServerError.
        QVERIFY_THROWS_EXCEPTION(ServerError, m_dm->CollExist(QStringLiteral("x")));
    }

    // ---- against the real server ----------------------------------------------------

    void openEveryDataSet()
    {
        // The only slot that starts the real server. If setup fails without failing the test, the
        // slot skips. A success leaves m_live set for the next two slots.
        if (!startRealServer()) {
            if (!QTest::currentTestFailed())
                QSKIP("the server does not serve data providers yet");
            return;
        }
        TDM1 &dm = *m_live;
        // The invoice rows' handlers filter the cheque buffers through server
        // operations of their own; they are tried against the fake above.
        dm.BuyDetailQuery1->OnDataChange = nullptr;
        dm.SelDetailQuery1->OnDataChange = nullptr;
        QStringList failures;
        for (ClientDataSet *ds : dm.dataSets()) {
            // Every provider whose name starts with DSP is given the DescrSize statement, the one
            // the server already answered in startRealServer.
            if (ds->ProviderName().startsWith(QLatin1String("DSP"), Qt::CaseInsensitive))
                ds->setCommandText(QStringLiteral("DescrSize"));
            // Only unassigned parameters are filled: text with "%", booleans with false and the
            // rest with 0. Defaults such as PassDate keep their values.
            for (int i = 0; i < ds->Params().Count(); ++i) {
                Param &p = ds->Params()[i];
                if (p.Assigned())
                    continue;
                if (p.DataType() == FieldType::String)
                    p.setValue(QStringLiteral("%"));
                else if (p.DataType() == FieldType::Boolean)
                    p.setValue(false);
                else
                    p.setValue(0);
            }
            // Failures are collected rather than stopping at the first, so a single run lists
            // every dataset that does not open.
            try {
                ds->Open();
                // A dataset that opens with no fields counts as a failure too.
                if (!ds->Active() || ds->FieldCount() == 0)
                    failures << ds->objectName() + QStringLiteral(": no fields");
            } catch (const std::exception &e) {
                failures << ds->objectName() + QStringLiteral(": ") + QString::fromUtf8(e.what());
            }
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        // Closed so applyThroughTheServer starts with Customers closed.
        for (ClientDataSet *ds : dm.dataSets())
            ds->Close();
    }

    // Parties edited on the client and applied: inserted, modified and
    // deleted rows reach the table; a row someone else changed meanwhile is
    // reported and stays in the change log.
    void applyThroughTheServer()
    {
        if (!m_live)
            QSKIP("no live server");
        ClientDataSet &c = *m_live->Customers;
        c.Open();
        const int before = c.RecordCount();
        for (const char *name : {"Party A", "Party B", "Party C"}) {
            c.Append();
            c.FieldByName(QStringLiteral("CName")).setAsString(QString::fromLatin1(name));
            // A balance beyond 32 bits. After the reload, it must read back unchanged.
            c.FieldByName(QStringLiteral("Mojudi")).setAsInt64(-9000000000LL);
            // A party stands on a ledger account and in a group of the books.
            c.FieldByName(QStringLiteral("MoienNo")).setAsInt64(1101);
            c.FieldByName(QStringLiteral("CGID")).setAsInt64(1);
            c.Post();
        }
        // Zero errors, and the change log is empty after the apply.
        QCOMPARE(c.ApplyUpdates(0), 0);
        QCOMPARE(c.ChangeCount(), 0);
        c.Close();
        c.Open();
        QCOMPARE(c.RecordCount(), before + 3);
        // The search ignores case, so "party b" finds Party B.
        QVERIFY(c.Locate(QStringLiteral("CName"), QStringLiteral("party b"), LocateOption::CaseInsensitive));
        QCOMPARE(c.FieldByName(QStringLiteral("Mojudi")).AsInt64(), -9000000000LL);

        // B renamed, C deleted; meanwhile another connection changed A.
        c.Edit();
        c.FieldByName(QStringLiteral("CName")).setAsString(QStringLiteral("Party B2"));
        c.Post();
        QVERIFY(c.Locate(QStringLiteral("CName"), QStringLiteral("Party C")));
        c.Delete();
        QVERIFY(c.Locate(QStringLiteral("CName"), QStringLiteral("Party A")));
        c.Edit();
        c.FieldByName(QStringLiteral("TelNo")).setAsString(QStringLiteral("0211234"));
        c.Post();
        {
            // A separate connection to the period file changes Party A after the client has read
            // it, so the client's edit of A is now stale.
            PeriodDb db;
            QVERIFY(db.open(m_dbPath));
            QSqlQuery q(db.database());
            QVERIFY(q.exec(QStringLiteral("UPDATE Customers SET Address='elsewhere' WHERE CName='Party A'")));
        }
        // B's rename and C's delete are applied. Only A fails, so the count of errors is 1 and A's
        // change stays in the log.
        QCOMPARE(c.ApplyUpdates(-1), 1);
        QCOMPARE(c.UpdateErrors().size(), 1);
        // The row's failure in the catalogue's words: another operator
        // changed it since it was read (the detail is in the server's log).
        QCOMPARE(c.UpdateErrors()[0].message,
                 QStringLiteral("اين رديف پس از خوانده شدن توسط كاربر ديگري تغيير كرده يا حذف شده است؛ "
                                "اطلاعات را دوباره بخوانيد."));
        QCOMPARE(c.ChangeCount(), 1);
        c.Close();
        PeriodDb db;
        QVERIFY(db.open(m_dbPath));
        QSqlQuery q(db.database());
        QVERIFY(q.exec(
            QStringLiteral("SELECT CName, COALESCE(TelNo, '') FROM Customers WHERE CName LIKE 'Party%' "
                           "ORDER BY CName")));
        QStringList rows;
        while (q.next())
            rows << q.value(0).toString() + QLatin1Char('/') + q.value(1).toString();
        // C is gone, B has its new name and A has no TelNo, because its edit never reached the
        // table.
        QCOMPARE(rows, QStringList({"Party A/", "Party B2/"}));
    }

    // Every wrapper's call passes the real server's argument check: whatever
    // the operation answers, it is never a wrong name, count or kind.
    void wrappersReachTheServer_data() { wrappers_data(); }
    // Runs the same rows as wrappers against the live module. A failure with code "server" comes
    // from the operation itself, while any other code, such as the client's "args" check, fails
    // the test.
    void wrappersReachTheServer()
    {
        if (!m_live)
            QSKIP("no live server");
        QFETCH(Invoke, invoke);
        try {
            invoke(*m_live);
        } catch (const ServerError &e) {
            QVERIFY2(e.code() == QLatin1String("server"),
                     qPrintable(e.code() + QLatin1String(": ") + e.message()));
        }
    }

    // A call that disagrees with the operation index never leaves the client.
    void callCheckedBeforeSending_data()
    {
        // Each row pairs a call with the message the client's check gives before sending.
        QTest::addColumn<QString>("op");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown name") << "NoSuchOp" << QVariantList{} << "Unknown operation: NoSuchOp";
        QTest::newRow("count") << "GetMandeh" << QVariantList{1} << "GetMandeh takes 2 arguments, 1 given";
        QTest::newRow("text for an integer")
            << "GetMandeh" << QVariantList{"1001", 0} << "Moien of GetMandeh takes an integer, not QString";
        QTest::newRow("number for an amount")
            << "AccDetailCatchAddRecord" << QVariantList{1, -1, 1500, 1001, 0, "d"}
            << "Cost of AccDetailCatchAddRecord takes a text, not int";
        // An invalid QVariant counts as "nothing" and is rejected where a text is required.
        QTest::newRow("empty in-argument") << "SetVahed" << QVariantList{QVariant(), QString()}
                                           << "Vahed of SetVahed takes a text, not nothing";
    }
    void callCheckedBeforeSending()
    {
        QFETCH(QString, op);
        QFETCH(QVariantList, args);
        QFETCH(QString, message);
        try {
            // Goes through m_dm, so any request that did get sent would be recorded by the fake
            // server and caught below.
            m_dm->call(op, args);
            QFAIL("the call was sent");
        } catch (const ServerError &e) {
            // Argument errors carry the code "args", which is different from the "server" code of
            // a failing operation.
            QCOMPARE(e.code(), QStringLiteral("args"));
            QCOMPARE(e.message(), message);
        }
        QVERIFY(g_fake.sent(QStringLiteral("call")).isEmpty());
    }
};

// No widgets are shown here, so the application is created without a GUI.
QTEST_GUILESS_MAIN(TstDm1)
#include "tst_dm1.moc"
