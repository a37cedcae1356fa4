// Replies handed to their reader undecoded (WireClient::requestBody) and
// replies the server sends as frames in parts (SessionHandler::
// handleStreamed): the reply is found whatever the order of its keys, errors
// and stale replies are handled as for request(), a bad body ends the
// connection, parts over the frame limit become an error, and a packet of
// several frames is read whole (or ended by an error frame).

#include "platform/core/dataset/clientdataset.h"
#include "platform/core/wire/cbor.h"
#include "platform/core/wire/client.h"
#include "platform/core/wire/frame.h"
#include "platform/core/wire/keyproof.h"
#include "platform/core/wire/server.h"

#include <QCborArray>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QtEndian>
#include <future>
#include <thread>

using namespace korvalis;

namespace {

const QByteArray kKey(32, '\x27');

QCborArray bigRows(int n)
{
    QCborArray rows;
    for (int i = 0; i < n; ++i)
        rows.append(QCborArray{i, QString::fromUtf8("رديف %1").arg(i)});
    return rows;
}

// A frame of the given body bytes.
QByteArrayList framed(const QByteArray &body)
{
    QByteArray length(4, Qt::Uninitialized);
    qToBigEndian(quint32(body.size()), length.data());
    // Given in three parts, split anywhere.
    return {length + body.left(3), body.mid(3, body.size() / 2), body.mid(3 + body.size() / 2)};
}

class Session : public SessionHandler
{
public:
    QCborMap handle(const QCborMap &request) override
    {
        const QString what = request.value(QStringLiteral("what")).toString();
        if (what == QLatin1String("slow"))
            QThread::msleep(400);
        if (what == QLatin1String("fail"))
            throw std::runtime_error("no such thing");
        // Keys in the order a plain handler writes them; the server adds the id last.
        QCborMap reply;
        reply.insert(QStringLiteral("t"), QStringLiteral("packet"));
        reply.insert(QStringLiteral("rows"), bigRows(what == QLatin1String("slow") ? 3 : 500));
        reply.insert(QStringLiteral("what"), what);
        return reply;
    }

    bool handleStreamed(const QCborMap &request, ReplyWriter &out) override
    {
        const QString provider = request.value(QStringLiteral("prov")).toString();
        if (provider == QLatin1String("FramedDSP") || provider == QLatin1String("FramedFailDSP")) {
            // The items in three frames: the columns with the first.
            const QCborArray rows = itemRows();
            const qint64 id = request.value(QStringLiteral("id")).toInteger();
            for (qsizetype from = 0; from < rows.size(); from += 10000) {
                const bool last = from + 10000 >= rows.size();
                QCborMap frame;
                frame.insert(QStringLiteral("t"),
                             from == 0 ? QStringLiteral("packet") : QStringLiteral("rows"));
                frame.insert(QStringLiteral("id"), id);
                if (from == 0)
                    frame.insert(QStringLiteral("cols"), itemColumns());
                if (!last)
                    frame.insert(QStringLiteral("more"), true);
                QCborArray part;
                for (qsizetype r = from; r < std::min(from + 10000, rows.size()); ++r)
                    part.append(rows.at(r));
                frame.insert(QStringLiteral("rows"), part);
                out.sendFrame(framed(QCborValue(frame).toCbor()));
                if (provider == QLatin1String("FramedFailDSP"))
                    throw std::runtime_error("stopped halfway");
            }
            return true;
        }
        const QByteArrayList parts = encoded(request);
        if (parts.isEmpty())
            return false;
        out.sendFrame(parts);
        return true;
    }

    QByteArrayList encoded(const QCborMap &request)
    {
        const QString what = request.value(QStringLiteral("what")).toString();
        const qint64 id = request.value(QStringLiteral("id")).toInteger();
        QCborMap reply;
        reply.insert(QStringLiteral("t"), QStringLiteral("packet"));
        reply.insert(QStringLiteral("id"), id);
        if (what == QLatin1String("parts")) {
            reply.insert(QStringLiteral("rows"), bigRows(40000)); // more than the client's socket buffer
            return framed(QCborValue(reply).toCbor());
        }
        if (what == QLatin1String("bad text")) {
            // A text string whose bytes are no UTF-8, after the id.
            QByteArray body = QCborValue(reply).toCbor();
            body[0] = char(0xa3);
            body += QCborValue(QStringLiteral("x")).toCbor() + QByteArray::fromHex("62c328");
            return framed(body);
        }
        if (what == QLatin1String("trailing"))
            return framed(QCborValue(reply).toCbor() + QByteArray(1, '\x01'));
        if (request.value(QStringLiteral("t")).toString() == QLatin1String("fetch")) {
            reply.insert(QStringLiteral("cols"), itemColumns());
            reply.insert(QStringLiteral("rows"), itemRows());
            return framed(QCborValue(reply).toCbor());
        }
        return {};
    }

    static QCborArray itemColumns()
    {
        QCborArray cols;
        for (const auto &[name, type] :
             {std::pair{"ItemID", "i32"}, std::pair{"Name", "str"}, std::pair{"Price", "f64"},
              std::pair{"Visible", "bool"}, std::pair{"Note", "memo"}}) {
            QCborMap m;
            m.insert(QStringLiteral("n"), QString::fromLatin1(name));
            m.insert(QStringLiteral("ty"), QString::fromLatin1(type));
            m.insert(QStringLiteral("sz"), 20);
            m.insert(QStringLiteral("req"), false);
            m.insert(QStringLiteral("key"), QByteArrayView(name) == "ItemID");
            m.insert(QStringLiteral("ro"), false);
            cols.append(m);
        }
        return cols;
    }
    // 30 000 items: names with and without NULLs, prices that are whole or
    // not, notes mostly NULL.
    static QCborArray itemRows()
    {
        QCborArray rows;
        for (int i = 0; i < 30000; ++i)
            rows.append(QCborArray{
                i, i % 11 == 0 ? QCborValue(nullptr) : QCborValue(QString::fromUtf8("كالا %1").arg(i)),
                i % 2 == 0 ? QCborValue(i) : QCborValue(i + 0.5), i % 3 == 0,
                i % 1000 == 0 ? QCborValue(QStringLiteral("note")) : QCborValue(nullptr)});
        return rows;
    }
};

// Takes half of what it is given each time (all of it at the end), or
// refuses the body.
class Recorder : public WireClient::BodyStream
{
public:
    void begin(qint64 size) override { announced = size; }
    qsizetype take(QByteArrayView bytes, bool last, QString *error) override
    {
        ++calls;
        if (refuse) {
            *error = QStringLiteral("refused");
            return -1;
        }
        const qsizetype n = last ? bytes.size() : bytes.size() / 2;
        taken.append(bytes.first(n).toByteArray());
        return n;
    }

    QByteArray taken;
    qint64 announced = -1;
    int calls = 0;
    bool refuse = false;
};

} // namespace

class TstWireBody : public QObject
{
    Q_OBJECT

    std::unique_ptr<WireServer> m_server;

    void connectClient(WireClient &client)
    {
        QString error;
        QVERIFY2(client.connectToServer(QStringLiteral("127.0.0.1"), m_server->serverPort(), kKey, &error),
                 qPrintable(error));
    }

    static QCborMap ask(const QString &what)
    {
        QCborMap r;
        r.insert(QStringLiteral("t"), QStringLiteral("get"));
        r.insert(QStringLiteral("what"), what);
        return r;
    }

    // The body the reader got, decoded.
    static QCborMap body(WireClient &client, const QString &what)
    {
        QCborMap got;
        client.requestBody(ask(what), [&got](const QByteArray &b, QString *error) {
            return wire::decodeBody(b, &got, error);
        });
        return got;
    }

private slots:
    void init()
    {
        m_server = std::make_unique<WireServer>(
            kKey, [](const SessionInfo &) { return std::make_unique<Session>(); });
        QString error;
        QVERIFY2(m_server->listen(0, &error), qPrintable(error));
    }
    void cleanup() { m_server.reset(); }

    // The reply is found with its id after the rows, and given in parts.
    void replyFoundWhateverItsShape_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("rows");
        QTest::newRow("id after the rows") << "plain" << 500;
        QTest::newRow("frame in parts") << "parts" << 40000;
    }
    void replyFoundWhateverItsShape()
    {
        QFETCH(QString, what);
        QFETCH(int, rows);
        WireClient client;
        connectClient(client);
        for (int round = 0; round < 2; ++round) {
            const QCborMap got = body(client, what);
            QCOMPARE(got.value(QStringLiteral("rows")).toArray(), bigRows(rows));
        }
        // The plain request reads the same.
        QCOMPARE(client.request(ask(what)).value(QStringLiteral("rows")).toArray(), bigRows(rows));
    }

    // An error reply throws without calling the reader; the session goes on.
    // A reply that came too late is skipped when the next one is read.
    void errorsAndStaleReplies()
    {
        WireClient client;
        connectClient(client);
        bool called = false;
        try {
            client.requestBody(ask("fail"),
                               [&called](const QByteArray &, QString *) { return called = true; });
            QFAIL("no exception");
        } catch (const ServerError &e) {
            QCOMPARE(e.code(), QStringLiteral("server"));
            QCOMPARE(e.message(), QStringLiteral("no such thing"));
        }
        QVERIFY(!called);
        client.setTimeout(100);
        try {
            body(client, "slow");
            QFAIL("no timeout");
        } catch (const ServerError &e) {
            QCOMPARE(e.code(), QStringLiteral("timeout"));
        }
        client.setTimeout(5000);
        QCOMPARE(body(client, "plain").value(QStringLiteral("what")).toString(), QStringLiteral("plain"));
        QVERIFY(client.isConnected());
    }

    // A body the reader cannot take ends the connection as any bad frame.
    void badBodyEndsTheConnection_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message");
        QTest::newRow("invalid UTF-8") << "bad text"
                                       << "Bad frame from the server: Undecodable frame";
        QTest::newRow("bytes after the map") << "trailing"
                                             << "bytes after its item";
    }
    void badBodyEndsTheConnection()
    {
        QFETCH(QString, what);
        QFETCH(QString, message);
        WireClient client;
        connectClient(client);
        try {
            body(client, what);
            QFAIL("no exception");
        } catch (const ServerError &e) {
            QCOMPARE(e.code(), QStringLiteral("proto"));
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
        QVERIFY(!client.isConnected());
    }

    // A reply whose beginning names it is taken piece by piece while it
    // arrives; one that names itself only at its end is taken whole. The
    // pieces together are the body; the next reply is read as usual.
    void streamTakesTheBodyInPieces_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("inPieces");
        QTest::newRow("id at the beginning") << "parts" << 40000 << true;
        QTest::newRow("id after the rows") << "plain" << 500 << false;
    }
    void streamTakesTheBodyInPieces()
    {
        QFETCH(QString, what);
        QFETCH(int, rows);
        QFETCH(bool, inPieces);
        WireClient client;
        connectClient(client);
        Recorder recorder;
        client.requestStream(ask(what), recorder);
        QCOMPARE(recorder.announced, recorder.taken.size());
        QCborMap got;
        QString error;
        QVERIFY2(wire::decodeBody(recorder.taken, &got, &error), qPrintable(error));
        QCOMPARE(got.value(QStringLiteral("rows")).toArray(), bigRows(rows));
        QCOMPARE(recorder.calls > 1, inPieces);
        QCOMPARE(body(client, "plain").value(QStringLiteral("rows")).toArray(), bigRows(500));
    }

    // A stream that refuses the body ends the connection; an error reply
    // never reaches the stream.
    void streamFailures()
    {
        WireClient client;
        connectClient(client);
        Recorder errorOnly;
        QVERIFY_THROWS_EXCEPTION(ServerError, client.requestStream(ask("fail"), errorOnly));
        QCOMPARE(errorOnly.calls, 0);
        QVERIFY(client.isConnected());
        Recorder refusing;
        refusing.refuse = true;
        try {
            client.requestStream(ask("parts"), refusing);
            QFAIL("no exception");
        } catch (const ServerError &e) {
            QCOMPARE(e.code(), QStringLiteral("proto"));
            QCOMPARE(e.message(), QStringLiteral("Bad frame from the server: refused"));
        }
        QVERIFY(!client.isConnected());
    }

    // A dataset reads a large packet while it arrives: every record as sent,
    // and the records behave as any (located, ordered, edited).
    void datasetReadsALargePacketWhileItArrives()
    {
        SocketConnection connection;
        connection.setPort(m_server->serverPort());
        connection.setKey(kKey);
        connection.Open();
        ClientDataSet items(QStringLiteral("Items"));
        items.setRemoteServer(&connection);
        items.setProviderName(QStringLiteral("ItemsDSP"));
        items.Open();
        QCOMPARE(items.RecordCount(), 30000);
        for (int i : {0, 1, 11, 999, 1000, 29999}) {
            items.setRecNo(i + 1);
            QCOMPARE(items.FieldByName(QStringLiteral("ItemID")).Value(), QVariant(i));
            const QVariant name = items.FieldByName(QStringLiteral("Name")).Value();
            QCOMPARE(name, i % 11 == 0 ? QVariant() : QVariant(QString::fromUtf8("كالا %1").arg(i)));
            QCOMPARE(items.FieldByName(QStringLiteral("Price")).Value(),
                     QVariant(i % 2 == 0 ? double(i) : i + 0.5));
            QCOMPARE(items.FieldByName(QStringLiteral("Visible")).AsBoolean(), i % 3 == 0);
            QCOMPARE(items.FieldByName(QStringLiteral("Note")).IsNull(), i % 1000 != 0);
        }
        QVERIFY(items.Locate(QStringLiteral("Name"), QString::fromUtf8("كالا 12345")));
        QCOMPARE(items.RecNo(), 12346);
        items.Edit();
        items.FieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("x"));
        items.Cancel();
        QCOMPARE(items.FieldByName(QStringLiteral("Name")).AsString(), QString::fromUtf8("كالا 12345"));
        items.setIndexFieldNames(QStringLiteral("Price"));
        items.Last();
        QCOMPARE(items.FieldByName(QStringLiteral("ItemID")).AsInteger(), 29999);
        // Far less than a QVariant per value.
        QVERIFY2(items.memoryEstimate() < 30000 * 120, qPrintable(QString::number(items.memoryEstimate())));
        items.Close();
        connection.Close();
    }

    // A packet in several frames: the dataset holds every row of them; an
    // error frame after the first frames fails the opening, and the
    // connection goes on.
    void datasetReadsAPacketOfSeveralFrames()
    {
        SocketConnection connection;
        connection.setPort(m_server->serverPort());
        connection.setKey(kKey);
        connection.Open();
        ClientDataSet items(QStringLiteral("Items"));
        items.setRemoteServer(&connection);
        items.setProviderName(QStringLiteral("FramedDSP"));
        items.Open();
        QCOMPARE(items.RecordCount(), 30000);
        for (int i : {0, 9999, 10000, 19999, 20000, 29999}) {
            items.setRecNo(i + 1);
            QCOMPARE(items.FieldByName(QStringLiteral("ItemID")).Value(), QVariant(i));
            QCOMPARE(items.FieldByName(QStringLiteral("Name")).Value(),
                     i % 11 == 0 ? QVariant() : QVariant(QString::fromUtf8("كالا %1").arg(i)));
            QCOMPARE(items.FieldByName(QStringLiteral("Price")).Value(),
                     QVariant(i % 2 == 0 ? double(i) : i + 0.5));
        }
        items.Close();

        ClientDataSet failing(QStringLiteral("Failing"));
        failing.setRemoteServer(&connection);
        failing.setProviderName(QStringLiteral("FramedFailDSP"));
        try {
            failing.Open();
            QFAIL("no exception");
        } catch (const ServerError &e) {
            QCOMPARE(e.message(), QStringLiteral("stopped halfway"));
        }
        QVERIFY(!failing.Active());
        items.Open();
        QCOMPARE(items.RecordCount(), 30000);
        items.Close();
        connection.Close();
    }

    // A reply cut off by the timeout while it streams in: the rest of it is
    // dropped when it comes, and the next reply is read as usual.
    void timeoutHalfwayKeepsTheConnection()
    {
        std::promise<quint16> port;
        std::thread peer([&port] {
            // A peer that sends the first reply in two halves, late.
            QTcpServer server;
            server.listen(QHostAddress::LocalHost, 0);
            port.set_value(server.serverPort());
            if (!server.waitForNewConnection(5000))
                return;
            QTcpSocket *socket = server.nextPendingConnection();
            wire::FrameReader reader;
            const auto next = [&] {
                QCborMap m;
                for (;;) {
                    reader.feed(socket->readAll());
                    if (reader.next(&m) == wire::FrameReader::Status::Frame ||
                        !socket->waitForReadyRead(5000))
                        return m;
                }
            };
            // The server's side of the handshake.
            const QByteArray clientNonce = next().value(QStringLiteral("nonce")).toByteArray();
            const QByteArray serverNonce = wire::makeNonce();
            socket->write(wire::encodeFrame(
                QCborMap{{QStringLiteral("t"), QStringLiteral("hello")},
                         {QStringLiteral("proto"), wire::kProtocolVersion},
                         {QStringLiteral("nonce"), serverNonce},
                         {QStringLiteral("proof"), wire::serverProof(kKey, clientNonce, serverNonce)}}));
            socket->waitForBytesWritten(5000);
            next();
            socket->write(wire::encodeFrame(QCborMap{{QStringLiteral("t"), QStringLiteral("ready")}}));
            socket->waitForBytesWritten(5000);
            const QCborMap first = next();
            const QByteArray frame =
                wire::encodeFrame(QCborMap{{QStringLiteral("t"), QStringLiteral("packet")},
                                           {QStringLiteral("id"), first.value(QStringLiteral("id"))},
                                           {QStringLiteral("rows"), bigRows(40000)}});
            socket->write(frame.left(frame.size() / 2));
            socket->waitForBytesWritten(5000);
            // Longer than the client's time-out, which must fall between the halves.
            QThread::msleep(3000);
            socket->write(frame.mid(frame.size() / 2));
            socket->waitForBytesWritten(5000);
            const QCborMap second = next();
            socket->write(
                wire::encodeFrame(QCborMap{{QStringLiteral("t"), QStringLiteral("packet")},
                                           {QStringLiteral("id"), second.value(QStringLiteral("id"))},
                                           {QStringLiteral("rows"), bigRows(3)}}));
            socket->waitForBytesWritten(5000);
            socket->waitForDisconnected(5000);
        });
        WireClient client;
        const auto joinPeer = qScopeGuard([&] {
            client.close();
            peer.join();
        });
        QString error;
        QVERIFY2(client.connectToServer(QStringLiteral("127.0.0.1"), port.get_future().get(), kKey, &error),
                 qPrintable(error));
        // Long enough for the first half to arrive on a loaded machine.
        client.setTimeout(1000);
        Recorder recorder;
        try {
            client.requestStream(ask("first"), recorder);
            QFAIL("no timeout");
        } catch (const ServerError &e) {
            QCOMPARE(e.code(), QStringLiteral("timeout"));
        }
        QVERIFY(recorder.calls > 0); // it was streaming
        QVERIFY(client.isConnected());
        client.setTimeout(5000);
        QCOMPARE(body(client, "second").value(QStringLiteral("rows")).toArray(), bigRows(3));
    }

    // Parts over the frame limit are replaced by an error, as a reply map is.
    void partsOverTheLimitBecomeAnError()
    {
        m_server->setMaxFrameSize(16 * 1024);
        WireClient client;
        connectClient(client);
        try {
            body(client, "parts");
            QFAIL("no exception");
        } catch (const ServerError &e) {
            QCOMPARE(e.code(), QStringLiteral("server"));
            QVERIFY2(e.message().contains(QLatin1String("exceeds")), qPrintable(e.message()));
        }
        QVERIFY(client.isConnected());
    }
};

QTEST_GUILESS_MAIN(TstWireBody)
#include "tst_wirebody.moc"
