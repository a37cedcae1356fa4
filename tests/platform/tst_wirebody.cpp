// Replies handed to their reader undecoded (WireClient::requestBody) and
// replies the server sends as a frame in parts (SessionHandler::
// handleEncoded): the reply is found whatever the order of its keys, errors
// and stale replies are handled as for request(), a bad body ends the
// connection, and parts over the frame limit become an error.

#include "platform/core/wire/cbor.h"
#include "platform/core/wire/client.h"
#include "platform/core/wire/frame.h"
#include "platform/core/wire/server.h"

#include <QCborArray>
#include <QTest>
#include <QThread>
#include <QtEndian>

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

    QByteArrayList handleEncoded(const QCborMap &request) override
    {
        const QString what = request.value(QStringLiteral("what")).toString();
        const qint64 id = request.value(QStringLiteral("id")).toInteger();
        QCborMap reply;
        reply.insert(QStringLiteral("t"), QStringLiteral("packet"));
        reply.insert(QStringLiteral("id"), id);
        if (what == QLatin1String("parts")) {
            reply.insert(QStringLiteral("rows"), bigRows(2000));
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
        return {};
    }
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
        QTest::newRow("frame in parts") << "parts" << 2000;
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
