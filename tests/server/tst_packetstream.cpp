// A data packet written row by row straight from its statement is, byte for
// byte, the packet built as values: for any statement over odd stored
// values (written at once or in pieces), for every provider, for the
// server's computed columns and for the failures. Through the server, a
// packet longer than a frame arrives whole in several frames, and a row over
// the frame limit ends the reply with an error.

#include "common/core/home.h"
#include "platform/core/dataset/packetrows.h"
#include "platform/core/datasources.h"
#include "platform/core/handshake.h"
#include "platform/core/wire/cbor.h"
#include "platform/core/wire/client.h"
#include "platform/core/wire/frame.h"
#include "platform/core/wire/server.h"
#include "server/db/perioddb.h"
#include "server/db/refusals/refusal.h"
#include "server/db/schema/template.h"
#include "server/db/sql/namedsql.h"
#include "server/providers/packet.h"
#include "server/providers/providers.h"
#include "server/session/providerrequests.h"
#include "server/session/serverstate.h"
#include "server/session/sessionhandler.h"
#include "server/session/tkorvalis.h"
#include "tests/support/servermessage.h"

#include <QCborArray>
#include <QCborMap>
#include <QTemporaryDir>
#include <QTest>
#include <limits>
#include <sqlite3.h>

using namespace korvalis;

namespace {

const QByteArray kKey(32, '\x3c');

// Runs `sql` on `db` with each value bound in turn (a QByteArray is bound as
// TEXT of exactly those bytes, valid UTF-8 or not).
void exec(sqlite3 *db, const char *sql, const QVariantList &values = {})
{
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
        qFatal("%s: %s", sql, sqlite3_errmsg(db));
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values.at(i);
        switch (v.typeId()) {
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            sqlite3_bind_text(s, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QString: {
            const QByteArray b = v.toString().toUtf8();
            sqlite3_bind_text(s, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::Double:
            sqlite3_bind_double(s, i + 1, v.toDouble());
            break;
        default:
            if (v.isValid())
                sqlite3_bind_int64(s, i + 1, v.toLongLong());
            else
                sqlite3_bind_null(s, i + 1);
        }
    }
    if (sqlite3_step(s) != SQLITE_DONE)
        qFatal("%s: %s", sql, sqlite3_errmsg(db));
    sqlite3_finalize(s);
}

const QByteArray kBadUtf8("\xc3\x28 bad", 6);
const QByteArray kBom("\xef\xbb\xbfwith mark");

// The parameters of a provider: its defaults, else wide values, so that
// rows come back.
QCborArray wideParams(const ProviderDef &def)
{
    QCborArray p;
    for (const QString &name : def.parsed.names) {
        const ProviderParam *declared = def.param(name);
        QCborValue v(0);
        if (declared && declared->defaultValue.isValid())
            v = QCborValue::fromVariant(declared->defaultValue);
        else if (declared && declared->type == ParamType::Text)
            v = QStringLiteral("%");
        else if (declared && declared->type == ParamType::Boolean)
            v = true;
        else if (name.endsWith(u'2'))
            v = 99999999;
        else if (name.endsWith(u'1'))
            v = -99999999;
        QCborMap entry;
        entry.insert(QLatin1String("n"), name);
        entry.insert(QLatin1String("v"), v);
        p.append(entry);
    }
    return p;
}

QCborMap fetchRequest(const QString &provider, const QCborArray &params, const QCborValue &id,
                      const QString &stmt = QString())
{
    QCborMap r;
    r.insert(QLatin1String("t"), QLatin1String("fetch"));
    if (!id.isUndefined())
        r.insert(QLatin1String("id"), id);
    r.insert(QLatin1String("prov"), provider);
    if (!stmt.isEmpty())
        r.insert(QLatin1String("stmt"), stmt);
    r.insert(QLatin1String("params"), params);
    return r;
}

// The frames of a streamed reply, kept; one over `limit` is refused as the
// server refuses it.
class FrameCollector : public SessionHandler::ReplyWriter
{
public:
    explicit FrameCollector(qint64 limit = std::numeric_limits<qint64>::max()) : m_limit(limit) {}
    void sendFrame(const QByteArrayList &parts) override
    {
        if (wire::partsSize(parts) - 4 > m_limit)
            throw std::runtime_error("The reply exceeds the frame limit");
        frames.append(parts.join());
    }
    qint64 frameLimit() const override { return m_limit; }
    QByteArrayList frames;

private:
    qint64 m_limit;
};

// The frames the server sends for a fetch: those streamed, then the error
// frame of a failure (with the request's id, as the server adds it).
QByteArrayList streamedFrames(TKorvalis &session, const QCborMap &request,
                              qint64 limit = std::numeric_limits<qint64>::max())
{
    FrameCollector out(limit);
    try {
        fetchReply(session, request, out);
    } catch (const std::exception &e) {
        const QCborValue id = request.value(QLatin1String("id"));
        QCborMap err =
            wire::errorMap(QStringLiteral("server"), clientFailure(e), id.isInteger() ? id.toInteger() : -1);
        if (!err.contains(QLatin1String("id")) && !id.isUndefined())
            err.insert(QLatin1String("id"), id);
        out.frames.append(wire::encodeFrame(err, std::numeric_limits<qint64>::max()));
    }
    return out.frames;
}

// A packet reader that counts the frames it is given.
class CountingReader : public WireClient::BodyStream
{
public:
    explicit CountingReader(DecodedPacket *packet) : m_reader(packet) {}
    void begin(qint64 size) override
    {
        ++frames;
        m_reader.begin(size);
    }
    qsizetype take(QByteArrayView bytes, bool last, QString *error) override
    {
        return m_reader.take(bytes, last, error);
    }
    bool more() const override { return m_reader.more(); }
    int frames = 0;

private:
    PacketStreamReader m_reader;
};

} // namespace

class TstPacketStream : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    QString m_dbPath;

    // The frame the value-built packet gives (the request's id added where
    // the reply lacks it, as the server does), and the streamed one.
    static void compareFrames(TKorvalis &session, const QCborMap &request)
    {
        QCborMap reply = handleProviderRequest(session, request);
        const QCborValue id = request.value(QLatin1String("id"));
        if (!reply.contains(QLatin1String("id")) && !id.isUndefined())
            reply.insert(QLatin1String("id"), id);
        const QByteArray expected = wire::encodeFrame(reply, std::numeric_limits<qint64>::max());
        const QByteArrayList frames = streamedFrames(session, request);
        QCOMPARE(frames.size(), 1);
        const QByteArray streamed = frames.first();
        if (streamed != expected) {
            const QCborMap got = QCborValue::fromCbor(streamed.mid(4)).toMap();
            const QCborMap want = QCborValue::fromCbor(expected.mid(4)).toMap();
            QFAIL(qPrintable(QStringLiteral("frames differ (%1 and %2 bytes)\ngot  %3\nwant %4")
                                 .arg(streamed.size())
                                 .arg(expected.size())
                                 .arg(QCborValue(got).toDiagnosticNotation().left(3000),
                                      QCborValue(want).toDiagnosticNotation().left(3000))));
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(Home::setPath(m_home.path()));
        QString error;
        QVERIFY2(ensureFirstPeriod(QStringLiteral("test"), 14050101, 14051229, QStringLiteral("secret"),
                                   &m_dbPath, &error),
                 qPrintable(error));
        QVERIFY(DataSources().setDbq(DataSources::Main, m_dbPath));
        QVERIFY(DataSources().setDbq(DataSources::BackUp, m_dbPath));
        ServerState::ServerWorkingDate = 14050315;

        // Odd stored values where the providers read them: texts that are
        // no valid UTF-8 or start with a byte-order mark, floats and texts
        // in integer columns, numbers in text columns, date-times as text,
        // as numbers and as nonsense.
        PeriodDb db;
        QVERIFY(db.open(m_dbPath));
        sqlite3 *h = db.handle();
        exec(h, "INSERT OR REPLACE INTO StGroups (TafziliNo, GroupName) VALUES (?1, ?2)",
             {0, QStringLiteral("عمومي")});
        exec(h, "INSERT INTO StGroups (TafziliNo, GroupName) VALUES (?1, ?2)", {7, kBadUtf8});
        exec(h,
             "INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Unit2, Div1, Num, PNum, SelPrice, "
             "StorageNo, "
             "Kind, TafziliNo, SVisible) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)",
             {1, QStringLiteral("كالا"), QStringLiteral("M-1"), QStringLiteral("عدد"), QVariant(), 12.5, 3.0,
              1.0, 150000, 1, 2, 0, 1});
        exec(h,
             "INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Div1, SelPrice, StorageNo, Kind, "
             "TafziliNo, "
             "SVisible) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
             {2, kBadUtf8, kBom, QString(), 3, 1.5, QStringLiteral("abc"), 9.75, 7, 0.5});
        exec(h,
             "INSERT INTO Storage (ItemID, ItemName, Model, SelPrice, Kind, TafziliNo, SVisible) "
             "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
             {3, QStringLiteral(""), 42, std::numeric_limits<qint64>::max(), -5, 0, QStringLiteral("yes")});
        exec(h, "INSERT INTO StorageMojudi (ItemID, StorageNo, Num) VALUES (1, 1, 4), (2, 1, 0.25)");
        exec(h, "INSERT OR REPLACE INTO StName (StorageNo, StName) VALUES (1, ?1)", {kBom});
        exec(h, "INSERT INTO BarCode (BarCode, ItemID, BarDefault) VALUES ('6260001', 1, 1), (NULL, 3, 1)");
        exec(h,
             "INSERT INTO CheckIn (CheckID, CID, BankName, ShobehName, CheckNum, Cost, PDate, PassDate, "
             "State, "
             "SanadNum) VALUES (2, 1, 'ملي', ?1, 'A-2', 9000, 14050101, 14050120, 0, 7), "
             "(3, 1, 'صادرات', 'شعبه', 'A-3', NULL, 14050102, 14050105.5, 2, 7), "
             "(4, 1, 'تجارت', 'شعبه', 'A-4', 1.5, 0, 14050131, -1, 7)",
             {kBadUtf8});
        exec(h, "INSERT INTO IODate (PID, Date1, ITime, OTime, Completed) VALUES "
                "(1, 14050101, '2024-01-02T03:04:05.006', '2024-01-02T09:00:00', 0), "
                "(1, 14050102, 'bogus', 20240102, 0), (2, 14050103, NULL, 1.5, 0)");
    }

    // Any statement over odd values: the rows written as they are stepped,
    // with computed values after them, are the bytes of the packet's rows.
    void rowWriterMatchesThePacket_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("every column") << "SELECT * FROM t";
        QTest::newRow("expression first NULL, then typed")
            << "SELECT CASE WHEN k > 2 THEN i END AS e, CASE WHEN k > 3 THEN s END AS f, k FROM t";
        QTest::newRow("expression never typed") << "SELECT NULL AS n, k FROM t";
        QTest::newRow("cast expressions")
            << "SELECT CAST(r AS INTEGER) AS ci, CAST(i AS TEXT(4)) AS ct FROM t";
        QTest::newRow("names taken twice") << "SELECT i, i, s AS i FROM t";
        QTest::newRow("no rows") << "SELECT * FROM t WHERE 0";
    }
    void rowWriterMatchesThePacket()
    {
        QFETCH(QString, sql);
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(":memory:", &db), SQLITE_OK);
        exec(db, "CREATE TABLE t (k INTEGER PRIMARY KEY, i INTEGER, s TEXT(10), m TEXT, r REAL, b BOOLEAN, "
                 "d DATETIME, sm SMALLINT, bl BLOB)");
        const char *insert =
            "INSERT INTO t (i, s, m, r, b, d, sm, bl) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";
        exec(
            db, insert,
            {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
        exec(db, insert,
             {5, QStringLiteral("متن"), kBadUtf8, 2.0, 1, QStringLiteral("2024-01-02T03:04:05.006"), 3, 7});
        exec(db, insert,
             {1.5, 42, kBom, 7, 0.5, QStringLiteral("2024-01-02 03:04"), QStringLiteral("x"), 2.5});
        exec(db, insert,
             {std::numeric_limits<qint64>::min(), QStringLiteral(""), QString(10, QChar(u'ی')), -0.0,
              QStringLiteral("false"), 20240102, -32768, QStringLiteral("text")});
        exec(db, insert,
             {QStringLiteral("12"), 1e300, QByteArray("\0a", 2), QStringLiteral("1e3"),
              QStringLiteral("TRUE"), 1.25, 70000, QVariant()});
        exec(db, "UPDATE t SET bl = x'00ff' WHERE k = 2");

        // The reference: the packet as values, its rows encoded, each with
        // the first column's value and the row's number computed after it.
        SqlStatement first;
        QString error;
        QVERIFY2(first.prepare(db, sql, &error), qPrintable(error));
        Packet packet;
        QVERIFY2(readPacket(first, sql, PacketOptions{}, &packet, &error), qPrintable(error));
        QByteArray expected;
        {
            wire::CborWriter w(&expected);
            qint64 n = 0;
            for (const QCborValue &row : std::as_const(packet.rows)) {
                QCborArray r = row.toArray();
                r.append(r.at(0));
                r.append(++n);
                w.append(r);
            }
        }

        SqlStatement second;
        QVERIFY(second.prepare(db, sql, &error));
        PacketRowWriter writer(second, sql, PacketOptions{});
        RowExtension extension;
        extension.count = 2;
        extension.inputs = {0, -1};
        qint64 n = 0;
        extension.write = [&n](const QList<QCborValue> &in, wire::CborWriter &out) {
            QCOMPARE(in.size(), 2);
            QVERIFY(in.at(1).isUndefined()); // a column the row lacks
            out.append(in.at(0));
            out.appendInteger(++n);
        };
        QByteArray streamed;
        qsizetype rows = 0;
        {
            wire::CborWriter w(&streamed);
            QVERIFY2(writer.writeRows(w, extension, &rows, &error), qPrintable(error));
        }
        QCOMPARE(rows, packet.rows.size());
        QCOMPARE(streamed.toHex(), expected.toHex());
        Packet shape;
        shape.columns = writer.columns();
        QCOMPARE(shape.columnsCbor(), packet.columnsCbor());

        // Written in pieces of at least one row each: the same bytes.
        SqlStatement third;
        QVERIFY(third.prepare(db, sql, &error));
        PacketRowWriter pieces(third, sql, PacketOptions{});
        n = 0;
        QByteArray inPieces;
        qsizetype total = 0;
        int calls = 0;
        for (bool done = false; !done; ++calls) {
            wire::CborWriter w(&inPieces);
            qsizetype got = 0;
            QVERIFY2(pieces.writeRows(w, extension, &got, &error, 1, &done), qPrintable(error));
            total += got;
        }
        QCOMPARE(total, packet.rows.size());
        QCOMPARE(calls, int(packet.rows.size()) + 1); // the last call finds the end
        QCOMPARE(inPieces.toHex(), expected.toHex());
        first.finalize();
        second.finalize();
        third.finalize();
        sqlite3_close(db);
    }

    // Every provider's reply, streamed, is the frame of its value-built
    // packet: for an integer id, a text id and no id.
    void everyProviderStreamsTheSameFrame_data()
    {
        QTest::addColumn<QString>("provider");
        // The stored-report providers are the template's warehouse note
        // (RunReport, below) and lists of definitions tst_storedreports makes.
        for (const ProviderDef &d : providerTable()) {
            if (d.kind != ProviderKind::ReportLookup)
                QTest::addRow("%s", qPrintable(d.name)) << d.name;
        }
    }
    void everyProviderStreamsTheSameFrame()
    {
        QFETCH(QString, provider);
        TKorvalis session;
        session.UserID = 1;
        session.ProvidersExported = true;
        const ProviderDef *def = findProvider(provider);
        QVERIFY(def);
        const QString stmt = def->kind == ProviderKind::CommandText ? QStringLiteral("DescrSize") : QString();
        for (const QCborValue &id : {QCborValue(7), QCborValue(QStringLiteral("seven")), QCborValue()}) {
            QCborArray params = wideParams(*def);
            if (def->kind == ProviderKind::StoredReport) {
                for (const auto &[name, value] : {std::pair{"ReportID", 40},
                                                  {"Date1", 0},
                                                  {"Date2", 99999999},
                                                  {"S1", 0},
                                                  {"S2", 99999999}}) {
                    QCborMap entry;
                    entry.insert(QLatin1String("n"), QLatin1String(name));
                    entry.insert(QLatin1String("v"), value);
                    params.append(entry);
                }
            }
            compareFrames(session, fetchRequest(provider, params, id, stmt));
            if (QTest::currentTestFailed())
                return;
        }
        // The providers over the odd values above do send rows.
        static const QStringList withRows = {"StorageDSP1", "Storage1DSP1", "CheckPassDSP1",
                                             "IOQueryDSP1", "StNameDSP1",   "SearchItemQueryDSP1"};
        if (withRows.contains(provider)) {
            const QCborMap reply =
                QCborValue::fromCbor(
                    streamedFrames(session, fetchRequest(provider, wideParams(*def), 1, stmt)).first().mid(4))
                    .toMap();
            QVERIFY2(!reply.value(QLatin1String("rows")).toArray().isEmpty(),
                     qPrintable(QCborValue(reply).toDiagnosticNotation()));
        }
    }

    // Failures answer with the same error frames.
    void failuresAnswerAlike_data()
    {
        QTest::addColumn<QCborMap>("request");
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("unknown provider") << fetchRequest("NoSuchDSP", {}, 3) << true;
        QTest::newRow("missing parameter") << fetchRequest("CheckPassDSP1", {}, 3) << true;
        QCborMap withSql = fetchRequest("DSP1", {}, 3);
        withSql.insert(QLatin1String("sql"), QLatin1String("SELECT 1"));
        QTest::newRow("SQL text") << withSql << true;
        QTest::newRow("statement on a table provider") << fetchRequest("TelDSP1", {}, 3, "DescrSize") << true;
        QTest::newRow("unknown statement") << fetchRequest("DSP1", {}, 3, "NoSuchStatement") << true;
        QTest::newRow("before the login") << fetchRequest("TelDSP1", {}, 3) << false;
        QTest::newRow("text id") << fetchRequest("NoSuchDSP", {}, QStringLiteral("x")) << true;
    }
    void failuresAnswerAlike()
    {
        QFETCH(QCborMap, request);
        QFETCH(bool, loggedIn);
        TKorvalis session;
        session.UserID = loggedIn ? 1 : 0;
        session.ProvidersExported = loggedIn;
        compareFrames(session, request);
        const QCborMap reply = QCborValue::fromCbor(streamedFrames(session, request).first().mid(4)).toMap();
        QCOMPARE(reply.value(QLatin1String("t")).toString(), QStringLiteral("err"));
    }

    // Through the server: a packet of several frames arrives whole and in
    // order, the frame limit bounding each frame, not the packet (under the
    // default limit and a small one). Under the small limit, a row over it
    // ends the reply with an error after the frames before it, and the
    // session goes on.
    void longPacketArrivesInFrames_data()
    {
        QTest::addColumn<qint64>("frameLimit");
        QTest::addColumn<int>("rows");
        QTest::newRow("default limit") << wire::kMaxFrameSize << 60000;
        QTest::newRow("8 KiB frames") << qint64(8 * 1024) << 400;
    }
    void longPacketArrivesInFrames()
    {
        QFETCH(qint64, frameLimit);
        QFETCH(int, rows);
        {
            PeriodDb db;
            QVERIFY(db.open(m_dbPath));
            exec(db.handle(), "BEGIN");
            exec(db.handle(), "DELETE FROM Tel");
            for (int i = 0; i < rows; ++i)
                exec(db.handle(), "INSERT INTO Tel (Name, Tel) VALUES (?1, ?2)",
                     {QStringLiteral("نام %1").arg(i), QStringLiteral("021%1").arg(i)});
            exec(db.handle(), "COMMIT");
        }
        WireServer server(kKey, makeServerSession);
        server.setMaxFrameSize(frameLimit);
        QString error;
        QVERIFY2(server.listen(0, &error), qPrintable(error));
        WireClient client;
        QVERIFY2(client.connectToServer(QStringLiteral("127.0.0.1"), server.serverPort(), kKey, &error),
                 qPrintable(error));
        QVariantList handshake{kHandshakeValue};
        client.call(QStringLiteral("ExportAll"), handshake);
        QVariantList login{QStringLiteral("ADMIN"), QStringLiteral("secret")};
        QCOMPARE(client.call(QStringLiteral("Login"), login).toInt(), 1);

        DecodedPacket packet;
        CountingReader reader(&packet);
        client.requestStream(fetchRequest("TelDSP1", {}, QCborValue()), reader);
        QVERIFY2(reader.frames > 1, qPrintable(QString::number(reader.frames)));
        QCOMPARE(packet.type, QStringLiteral("packet"));
        QCOMPARE(packet.rows.rowCount(), rows);
        qsizetype nameColumn = -1;
        qsizetype telColumn = -1;
        for (qsizetype c = 0; c < packet.columns.size(); ++c) {
            if (packet.columns.at(c).name == QLatin1String("Name"))
                nameColumn = c;
            if (packet.columns.at(c).name == QLatin1String("Tel"))
                telColumn = c;
        }
        QVERIFY(nameColumn >= 0 && telColumn >= 0);
        for (int i = 0; i < rows; ++i) {
            QCOMPARE(packet.rows.value(i, int(nameColumn)).toString(), QStringLiteral("نام %1").arg(i));
            QCOMPARE(packet.rows.value(i, int(telColumn)).toString(), QStringLiteral("021%1").arg(i));
        }
        if (frameLimit == wire::kMaxFrameSize) {
            client.close();
            server.shutdown();
            return;
        }

        {
            PeriodDb db;
            QVERIFY(db.open(m_dbPath));
            exec(db.handle(), "INSERT INTO Tel (Name, Tel) VALUES (?1, '1')", {QString(9000, QChar(u'x'))});
        }
        DecodedPacket cut;
        CountingReader cutReader(&cut);
        // The client is told message 73; the log says the row was too large.
        const QString logged = test::serverLogged(
            [&] { client.requestStream(fetchRequest("TelDSP1", {}, QCborValue()), cutReader); });
        QVERIFY2(logged.contains(QLatin1String("exceeds")), qPrintable(logged));
        QVERIFY(cutReader.frames > 2);
        const QCborMap small = client.request(fetchRequest("StNameDSP1", {}, QCborValue()));
        QCOMPARE(small.value(QLatin1String("t")).toString(), QStringLiteral("packet"));
        QVERIFY(client.isConnected());
        client.close();
        server.shutdown();
    }
};

QTEST_GUILESS_MAIN(TstPacketStream)
#include "tst_packetstream.moc"
