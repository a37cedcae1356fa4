/*
 * Runs the wire protocol's client and server against each other and against raw sockets. init
 * starts a WireServer on a free port with a fixed key and a factory that makes a FakeHandler for
 * each session. Each FakeHandler answers a few operations and records in the global Journal the
 * thread it was made, served and destroyed on. RawPeer builds handshakes and frames by hand to
 * send what WireClient never would. Every test gets a new server and a cleared journal, and
 * cleanup destroys the server after it.
 */
#include "platform/core/wire/client.h"
#include "platform/core/wire/frame.h"
#include "platform/core/wire/keyproof.h"
#include "platform/core/wire/server.h"

#include <QCborArray>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QtEndian>
#include <atomic>
#include <mutex>
#include <thread>

using korvalis::ServerError;
using korvalis::SessionHandler;
using korvalis::SessionInfo;
using korvalis::WireClient;
using korvalis::WireServer;

namespace {

// The key both server and clients use; tests that need a wrong key make their own.
const QByteArray kKey(32, '\x5a');

// What the handlers saw: the thread each was made on, served on and
// destroyed on.
struct Journal
{
    // Guards the list and hashes, which session threads write while the test thread reads.
    // inMeeting is atomic and is read without the lock in Meet's loop.
    std::mutex mutex;
    QList<SessionInfo> sessions;
    QHash<quint64, QThread *> created, served, destroyed;
    std::atomic<int> inMeeting{0};

    // Called only from init, before the new server exists, so no session can write while it
    // clears.
    void clear()
    {
        std::lock_guard lock(mutex);
        sessions.clear();
        created.clear();
        served.clear();
        destroyed.clear();
        inMeeting = 0;
    }
    int destroyedCount()
    {
        std::lock_guard lock(mutex);
        return int(destroyed.size());
    }
};
// Global because makeFake is a plain function and has nowhere else to keep state.
Journal g_journal;

// Leaves rv out when it is undefined and out when it is empty. "Unset" therefore sends no rv while
// "NoResult" sends a null one, and the client gives back an invalid QVariant for both.
QCborMap ret(const QCborValue &rv, const QCborMap &out = {})
{
    QCborMap m;
    m.insert(QStringLiteral("t"), QStringLiteral("ret"));
    if (!rv.isUndefined())
        m.insert(QStringLiteral("rv"), rv);
    if (!out.isEmpty())
        m.insert(QStringLiteral("out"), out);
    return m;
}

// A few operations with the shapes of the real ones.
class FakeHandler : public SessionHandler
{
public:
    // Records the session and the thread that made the handler; the parallel test checks that this
    // thread is not the test's own.
    explicit FakeHandler(const SessionInfo &info) : m_serial(info.serial)
    {
        std::lock_guard lock(g_journal.mutex);
        g_journal.sessions.append(info);
        g_journal.created[m_serial] = QThread::currentThread();
    }
    ~FakeHandler() override
    {
        std::lock_guard lock(g_journal.mutex);
        g_journal.destroyed[m_serial] = QThread::currentThread();
    }

    QCborMap handle(const QCborMap &request) override
    {
        {
            std::lock_guard lock(g_journal.mutex);
            // The thread is recorded on every call, so the last call's thread is the one compared.
            g_journal.served[m_serial] = QThread::currentThread();
        }
        const QString op = request.value(QStringLiteral("op")).toString();
        const QCborArray args = request.value(QStringLiteral("args")).toArray();
        if (op == "Echo")
            return ret(args.at(0));
        if (op == "Balance") {
            // (in int, out money text, in-out text) -> int
            QCborMap out;
            // Out slot 1 becomes argument 0 times 10^12 as text: 7 gives "7000000000000".
            out.insert(1, QString::number(args.at(0).toInteger() * 1000000000000LL));
            // Slot 2 is in-out: the text that came in gets a suffix.
            out.insert(2, args.at(2).toString() + QString::fromUtf8(" تومان"));
            // The result is twice argument 0, so 7 gives 14.
            return ret(args.at(0).toInteger() * 2, out);
        }
        if (op == "Unset")
            return ret(QCborValue(QCborSimpleType::Undefined));
        if (op == "NoResult")
            return ret(QCborValue());
        // A thrown exception must reach the client as a ServerError with code "server" and this
        // text, and the session must stay usable.
        if (op == "Fail")
            throw std::runtime_error(args.at(0).toString().toStdString());
        if (op == "BadOut") {
            QCborMap out;
            // Out index 7 names an argument that no call sends, and the client must refuse the
            // reply.
            out.insert(7, 1);
            return ret(QCborValue(), out);
        }
        if (op == "Big")
            return ret(QString(int(args.at(0).toInteger()), QLatin1Char('x')));
        // Each session adds one to the shared count, then polls every 5 ms for up to 5 s. Two
        // sessions served at once both see 2 and return true, while one alone returns false at the
        // deadline. Only clear() resets the count.
        if (op == "Meet") {
            // Returns true only when another session is in here at the same time.
            ++g_journal.inMeeting;
            QDeadlineTimer deadline(5000);
            while (g_journal.inMeeting.load() < 2 && !deadline.hasExpired())
                QThread::msleep(5);
            return ret(g_journal.inMeeting.load() >= 2);
        }
        // Any other name is thrown like a failure, so the client gets a ServerError.
        throw std::runtime_error("Unknown name: " + op.toStdString());
    }

private:
    quint64 m_serial;
};

// The factory given to WireServer; each session gets its own handler.
std::unique_ptr<SessionHandler> makeFake(const SessionInfo &info)
{
    return std::make_unique<FakeHandler>(info);
}

// The 4-byte big-endian length that starts a frame. It lets tests announce a size without sending
// the body.
QByteArray frameHeader(quint32 size)
{
    QByteArray h(4, Qt::Uninitialized);
    qToBigEndian(size, h.data());
    return h;
}

// A socket that speaks raw bytes, for what a well-behaved client never sends.
struct RawPeer
{
    QTcpSocket socket;
    korvalis::wire::FrameReader reader;

    // With hello set, runs the full handshake with kKey and succeeds only when the server answers
    // "ready".
    bool connect(quint16 port, bool hello)
    {
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (!socket.waitForConnected(5000))
            return false;
        if (!hello)
            return true;
        return handshake(kKey) == "ready";
    }
    // A hello alone; the "t" of the server's answer (in `last`).
    QString hello(const QByteArray &nonce = korvalis::wire::makeNonce())
    {
        QCborMap m;
        m.insert(QStringLiteral("t"), QStringLiteral("hello"));
        m.insert(QStringLiteral("proto"), korvalis::wire::kProtocolVersion);
        m.insert(QStringLiteral("nonce"), nonce);
        socket.write(korvalis::wire::encodeFrame(m));
        // The answer is kept in last so tests can read its code and message.
        last = next();
        return last.value(QStringLiteral("t")).toString();
    }
    // The client's side of the handshake with `key`; the "t" of the server's
    // last answer.
    QString handshake(const QByteArray &key, int proto = korvalis::wire::kProtocolVersion,
                      QByteArray nonce = korvalis::wire::makeNonce())
    {
        QCborMap m;
        m.insert(QStringLiteral("t"), QStringLiteral("hello"));
        m.insert(QStringLiteral("proto"), proto);
        m.insert(QStringLiteral("nonce"), nonce);
        socket.write(korvalis::wire::encodeFrame(m));
        last = next();
        // An answer other than hello, such as an err for a bad version or nonce, ends the
        // handshake there and its type is returned.
        if (last.value(QStringLiteral("t")).toString() != "hello")
            return last.value(QStringLiteral("t")).toString();
        const QByteArray serverNonce = last.value(QStringLiteral("nonce")).toByteArray();
        QCborMap auth;
        auth.insert(QStringLiteral("t"), QStringLiteral("auth"));
        // The proof is built from the key and both nonces, so a wrong key gives a proof the server
        // refuses.
        auth.insert(QStringLiteral("proof"), korvalis::wire::clientProof(key, serverNonce, nonce));
        socket.write(korvalis::wire::encodeFrame(auth));
        last = next();
        return last.value(QStringLiteral("t")).toString();
    }
    QCborMap last;
    // Feeds whatever has arrived into the reader and returns the first whole frame. It polls every
    // 50 ms for up to 5 s and returns an empty map on timeout, whose empty "t" makes the caller's
    // comparisons fail rather than hang.
    QCborMap next()
    {
        QCborMap m;
        QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired()) {
            reader.feed(socket.readAll());
            if (reader.next(&m) == korvalis::wire::FrameReader::Status::Frame)
                return m;
            socket.waitForReadyRead(50);
        }
        return m;
    }
    // waitForReadyRead lets the socket notice the close. False means the server still held the
    // connection after 5 s.
    bool closedByServer()
    {
        QDeadlineTimer deadline(5000);
        while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired())
            socket.waitForReadyRead(50);
        return socket.state() != QAbstractSocket::ConnectedState;
    }
};

} // namespace

class TstWire : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<WireServer> m_server;

    void connectClient(WireClient &client)
    {
        // The long timeout is for slow machines, where the handshake and calls can take several
        // seconds.
        client.setTimeout(10000);
        QString error;
        QVERIFY2(client.connectToServer("127.0.0.1", m_server->serverPort(), kKey, &error),
                 qPrintable(error));
    }
    // Whether `peer` has been told to give way, after one more newcomer (a
    // silent peer, kept in `newcomers`) came.
    bool givenWay(RawPeer &peer, std::vector<std::unique_ptr<RawPeer>> &newcomers)
    {
        // An err already in last means the peer was told before. Otherwise one more silent
        // newcomer connects and the peer gets 100 ms to receive something, and only an err frame
        // counts. Run inside QTRY, newcomers pile up in the vector, kept open, until the server
        // pushes the peer out.
        if (peer.last.value("t").toString() == QLatin1String("err"))
            return true;
        newcomers.push_back(std::make_unique<RawPeer>());
        if (!newcomers.back()->connect(m_server->serverPort(), false))
            return false;
        // A false waitForReadyRead can still leave bytes already buffered, hence the
        // bytesAvailable check.
        if (!peer.socket.waitForReadyRead(100) && peer.socket.bytesAvailable() == 0)
            return false;
        peer.last = peer.next();
        return peer.last.value("t").toString() == QLatin1String("err");
    }
    // The server still serves a new client after whatever went before.
    void serverStillServes()
    {
        WireClient client;
        connectClient(client);
        QVariantList args{42};
        QCOMPARE(client.call("Echo", args), QVariant(42));
    }

private slots:
    void init()
    {
        g_journal.clear();
        // A fresh server and handlers for each test; port 0 lets the system choose the port.
        m_server = std::make_unique<WireServer>(kKey, makeFake);
        QString error;
        QVERIFY2(m_server->listen(0, &error), qPrintable(error));
        QVERIFY(m_server->serverPort() != 0);
    }
    // Destroying the server ends its sessions before the next init clears the journal.
    void cleanup() { m_server.reset(); }

    void callsWithOutAndInOutArguments()
    {
        WireClient client;
        connectClient(client);
        // Slot 0 is in, slot 1 starts empty and is out, slot 2 is in-out; the checks show only
        // slots 1 and 2 change.
        QVariantList args{7, QVariant(), QString::fromUtf8("مانده")};
        QCOMPARE(client.call("Balance", args), QVariant(14));
        QCOMPARE(args.at(0), QVariant(7)); // in: untouched
        QCOMPARE(args.at(1), QVariant(QString("7000000000000")));
        QCOMPARE(args.at(2), QVariant(QString::fromUtf8("مانده تومان")));

        QVariantList none;
        QVERIFY(!client.call("Unset", none).isValid());
        QVERIFY(!client.call("NoResult", none).isValid());

        // A double, a bool, bytes with a zero byte, a date-time and 2^40, which does not fit in 32
        // bits, must each come back equal.
        const QVariantList values{QVariant(2.0), QVariant(true), QVariant(QByteArray("\x01\x00", 2)),
                                  QVariant(QDateTime(QDate(2024, 3, 20), QTime(8, 30))),
                                  QVariant(qlonglong(1) << 40)};
        for (const QVariant &v : values) {
            QVariantList one{v};
            QCOMPARE(client.call("Echo", one), v);
        }
        // All these calls went over one connection, so the handler was made once.
        QCOMPARE(g_journal.sessions.size(), 1);
        QCOMPARE(g_journal.sessions.at(0).peerAddress, QHostAddress(QHostAddress::LocalHost));
    }

    void errorsKeepTheSessionUsable()
    {
        WireClient client;
        connectClient(client);
        const QString text = QString::fromUtf8("سند شماره 12 قفل است");
        QVariantList args{text};
        try {
            client.call("Fail", args);
            QFAIL("no exception");
        } catch (const ServerError &e) {
            QCOMPARE(e.code(), QString("server"));
            QCOMPARE(e.message(), text);
            QCOMPARE(QString::fromUtf8(e.what()), text);
        }
        QVERIFY(client.isConnected());
        QVariantList echo{"after"};
        QCOMPARE(client.call("Echo", echo), QVariant("after"));
        // A reply naming an argument that does not exist is refused and changes nothing.
        QVariantList one{1};
        QVERIFY_THROWS_EXCEPTION(ServerError, client.call("BadOut", one));
        // A refused reply leaves the arguments as they were.
        QCOMPARE(one, QVariantList{1});
        QCOMPARE(g_journal.sessions.size(), 1);
    }

    void wrongHelloIsRefused_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("proto");
        QTest::addColumn<int>("nonceSize");
        QTest::addColumn<QString>("message");
        // Every row except "other version" offers protocol 2; "no nonce" sends an empty nonce,
        // since left(0) of a fresh one is empty.
        QTest::newRow("wrong key") << QByteArray(32, '\x5b') << 2 << 32 << "Wrong server key";
        QTest::newRow("short key") << kKey.left(31) << 2 << 32 << "Wrong server key";
        QTest::newRow("no key") << QByteArray() << 2 << 32 << "Wrong server key";
        QTest::newRow("no nonce") << kKey << 2 << 0 << "no nonce";
        QTest::newRow("other version") << kKey << 1 << 32 << "Unsupported protocol";
    }

    void wrongHelloIsRefused()
    {
        QFETCH(QByteArray, key);
        QFETCH(int, proto);
        QFETCH(int, nonceSize);
        QFETCH(QString, message);
        RawPeer peer;
        QVERIFY(peer.connect(m_server->serverPort(), false));
        QCOMPARE(peer.handshake(key, proto, korvalis::wire::makeNonce().left(nonceSize)), QString("err"));
        const QCborMap reply = peer.last;
        QCOMPARE(reply.value("code").toString(), QString("proto"));
        QVERIFY2(reply.value("msg").toString().contains(message), qPrintable(reply.value("msg").toString()));
        QVERIFY(peer.closedByServer());
        // A refused hello never reaches the factory, so no handler exists.
        QVERIFY(g_journal.sessions.isEmpty()); // no session was made
        QTRY_COMPARE(m_server->sessionCount(), 0);
    }

    // Floats where whole numbers belong are refused, never cast.
    void hostileFloatsRefused_data()
    {
        QTest::addColumn<double>("value");
        QTest::newRow("huge") << 1e300;
        QTest::newRow("NaN") << qQNaN();
        QTest::newRow("infinite") << qInf();
        QTest::newRow("fraction") << 1.5;
        QTest::newRow("negative") << -3.0;
    }
    // The same value is sent once as the hello's protocol and once as a call id, and neither may
    // be turned into an integer. The refused call's error carries no id because none could be
    // read, and the session stays open: a whole, positive 5.0 is then taken as id 5.
    void hostileFloatsRefused()
    {
        QFETCH(double, value);
        RawPeer hello;
        QVERIFY(hello.connect(m_server->serverPort(), false));
        QCborMap m;
        m.insert(QStringLiteral("t"), QStringLiteral("hello"));
        m.insert(QStringLiteral("proto"), value);
        m.insert(QStringLiteral("nonce"), korvalis::wire::makeNonce());
        hello.socket.write(korvalis::wire::encodeFrame(m));
        QVERIFY(hello.next().value("msg").toString().contains("Unsupported protocol"));

        RawPeer call;
        QVERIFY(call.connect(m_server->serverPort(), true));
        QCborMap request;
        request.insert(QStringLiteral("t"), QStringLiteral("call"));
        request.insert(QStringLiteral("id"), value);
        request.insert(QStringLiteral("op"), QStringLiteral("Echo"));
        request.insert(QStringLiteral("args"), QCborArray{1});
        call.socket.write(korvalis::wire::encodeFrame(request));
        const QCborMap reply = call.next();
        QCOMPARE(reply.value("code").toString(), QString("proto"));
        QVERIFY(!reply.contains(QStringLiteral("id")));
        // The session goes on.
        request.insert(QStringLiteral("id"), 5.0);
        call.socket.write(korvalis::wire::encodeFrame(request));
        const QCborMap answered = call.next();
        QCOMPARE(answered.value("id"), QCborValue(5));
        QCOMPARE(answered.value("t").toString(), QString("ret"));
    }

    // A client whose key differs finds out from the server's proof, before
    // it proves anything itself.
    void clientReportsRefusedKey()
    {
        WireClient client;
        QString error;
        // Thirty-two 'x' bytes are not the server's key.
        QVERIFY(!client.connectToServer("127.0.0.1", m_server->serverPort(), QByteArray(32, 'x'), &error));
        QVERIFY2(error.contains("could not prove"), qPrintable(error));
        QVERIFY(!client.isConnected());
        QVariantList args;
        try {
            client.call("Echo", args);
            QFAIL("no exception");
        } catch (const ServerError &e) {
            // Calling a client that never connected throws with code "connection".
            QCOMPARE(e.code(), QString("connection"));
        }
        QVERIFY(g_journal.sessions.isEmpty());
    }

    // Whatever listens on the port learns nothing of the key from the
    // client, and the client refuses it.
    void fakeServerLearnsNothing()
    {
        // Plays a server without the key: every read is answered with a hello whose nonce and
        // proof are made up.
        QTcpServer fake;
        QVERIFY(fake.listen(QHostAddress::LocalHost));
        QByteArray received;
        QObject::connect(&fake, &QTcpServer::newConnection, [&] {
            QTcpSocket *s = fake.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, [&, s] {
                received += s->readAll();
                // It answers as a server would, without the key.
                QCborMap hello;
                hello.insert(QStringLiteral("t"), QStringLiteral("hello"));
                hello.insert(QStringLiteral("proto"), korvalis::wire::kProtocolVersion);
                hello.insert(QStringLiteral("nonce"), QByteArray(32, '\x01'));
                hello.insert(QStringLiteral("proof"), QByteArray(32, '\x02'));
                s->write(korvalis::wire::encodeFrame(hello));
            });
        });
        QString error;
        bool ok = true;
        // The client runs on its own thread so that this thread's event loop, spun by QTRY and
        // qWait, can serve the fake server's slots meanwhile.
        std::thread t([&] {
            WireClient client;
            ok = client.connectToServer("127.0.0.1", fake.serverPort(), kKey, &error);
        });
        QTRY_VERIFY_WITH_TIMEOUT(!received.isEmpty(), 5000);
        // The extra wait catches anything the client sends after the fake hello before the checks
        // run.
        QTest::qWait(200);
        t.join();
        QVERIFY(!ok);
        QVERIFY2(error.contains("could not prove"), qPrintable(error));
        // The key must not appear raw, in Base64 or in hex among the bytes received.
        QVERIFY(!received.contains(kKey));
        QVERIFY(!received.contains(kKey.toBase64()));
        QVERIFY(!received.contains(kKey.toHex()));
        // Only the hello went out: no proof of the client's either.
        QVERIFY(!received.contains("auth"));
    }

    void silentPeerIsDropped()
    {
        // The peer connects and sends nothing, so after 200 ms the server must send "No hello" and
        // close.
        m_server->setHelloTimeout(200);
        RawPeer peer;
        QVERIFY(peer.connect(m_server->serverPort(), false));
        const QCborMap reply = peer.next();
        QCOMPARE(reply.value("code").toString(), QString("proto"));
        QVERIFY(reply.value("msg").toString().contains("No hello"));
        QVERIFY(peer.closedByServer());
        QTRY_COMPARE(m_server->sessionCount(), 0);
    }

    void badFramesGetAnErrorAndClose_data()
    {
        QTest::addColumn<bool>("hello");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // 4097 is one byte over the 4096 limit this test sets, and the 256 MiB row is refused
        // before any hello.
        QTest::newRow("oversize after hello") << true << frameHeader(4097) << "exceeds";
        QTest::newRow("256 MiB before hello") << false << frameHeader(256 * 1024 * 1024) << "exceeds";
        QTest::newRow("garbage") << true << frameHeader(6) + QByteArray(6, '\xff') << "Undecodable";
        QTest::newRow("not a map") << true << frameHeader(1) + QByteArray(1, '\x01') << "not a map";
        QTest::newRow("first frame not hello")
            << false << korvalis::wire::encodeFrame(QCborMap{{QStringLiteral("t"), QStringLiteral("call")}})
            << "must be hello";
    }

    void badFramesGetAnErrorAndClose()
    {
        QFETCH(bool, hello);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        m_server->setMaxFrameSize(4096);
        RawPeer peer;
        QVERIFY(peer.connect(m_server->serverPort(), hello));
        peer.socket.write(bytes);
        const QCborMap reply = peer.next();
        QCOMPARE(reply.value("t").toString(), QString("err"));
        QCOMPARE(reply.value("code").toString(), QString("proto"));
        QVERIFY2(reply.value("msg").toString().contains(message), qPrintable(reply.value("msg").toString()));
        QVERIFY(peer.closedByServer());
        QTRY_COMPARE(m_server->sessionCount(), 0);
        // A handler exists only when the hello succeeded, so one is destroyed only on the rows
        // with a hello.
        QTRY_COMPARE(g_journal.destroyedCount(), hello ? 1 : 0);
        serverStillServes();
    }

    // Large announced frames: a call over the call limit is refused at its
    // first bytes; "apply" frames may be large, but the buffer grows only
    // with the bytes that come, never with the length announced.
    void largeAnnouncementsCostNothing()
    {
        RawPeer call;
        QVERIFY(call.connect(m_server->serverPort(), true));
        // Only 8 bytes of the announced 5 MiB body are sent, so the server must refuse the call
        // from these alone.
        call.socket.write(frameHeader(5 * 1024 * 1024) + QByteArray("\xa2\x61"
                                                                    "t"
                                                                    "\x64"
                                                                    "call",
                                                                    8));
        const QCborMap reply = call.next();
        QCOMPARE(reply.value("code").toString(), QString("proto"));
        QVERIFY2(reply.value("msg").toString().contains("for a call"),
                 qPrintable(reply.value("msg").toString()));
        QVERIFY(call.closedByServer());

        // Reads VmSize from /proc/self/status, given in kB, and returns bytes, or 0 where the file
        // cannot be read.
        const auto addressSpace = [] {
            QFile f("/proc/self/status");
            if (!f.open(QIODevice::ReadOnly))
                return qint64(0);
            for (const QByteArray &line : f.readAll().split('\n'))
                if (line.startsWith("VmSize:"))
                    return line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
            return qint64(0);
        };
        // The sessions first, then the announcements on them: only what the
        // announcements cost is measured.
        std::vector<std::unique_ptr<RawPeer>> peers;
        for (int i = 0; i < 20; ++i) {
            peers.push_back(std::make_unique<RawPeer>());
            QVERIFY(peers.back()->connect(m_server->serverPort(), true));
        }
        QTest::qWait(100);
        const qint64 before = addressSpace();
        for (auto &p : peers) {
            // Each peer announces 200 MiB and sends only the start of an apply frame and 1000
            // bytes, so a server that reserved the announced size would grow by gigabytes.
            p->socket.write(frameHeader(200 * 1024 * 1024) +
                            QByteArray("\xa2\x61t\x65"
                                       "apply",
                                       9) +
                            QByteArray(1000, 'x'));
            QVERIFY(p->socket.waitForBytesWritten(1000));
        }
        QTest::qWait(300);
        const qint64 after = addressSpace();
        // 20 announcements of 200 MiB would be 4 GB; threads and sockets cost far less.
        QVERIFY2(after - before < 256LL * 1024 * 1024,
                 qPrintable(QString::number((after - before) >> 20) + " MiB"));
        // Every peer must still be connected, since an apply frame may announce this much; a
        // closed one fails with the server's message.
        for (auto &p : peers) {
            if (p->socket.state() != QAbstractSocket::ConnectedState)
                QFAIL(qPrintable(p->next().value("msg").toString()));
        }
        // Closing the peers must end all twenty sessions before the server is checked again.
        peers.clear();
        QTRY_COMPARE(m_server->sessionCount(), 0);
        serverStillServes();
    }

    // Beyond the cap a new connection gets an error frame and is closed; a
    // client already served goes on.
    void connectionCap()
    {
        // The client and the two raw peers fill the cap of 3, so every later connection is beyond
        // it.
        m_server->setMaxConnections(3);
        WireClient first;
        connectClient(first);
        std::vector<std::unique_ptr<RawPeer>> held;
        for (int i = 0; i < 2; ++i) {
            held.push_back(std::make_unique<RawPeer>());
            QVERIFY(held.back()->connect(m_server->serverPort(), true));
        }
        for (int i = 0; i < 20; ++i) {
            RawPeer flood;
            QVERIFY(flood.connect(m_server->serverPort(), false));
            const QCborMap reply = flood.next();
            QCOMPARE(reply.value("code").toString(), QString("busy"));
            QVERIFY(flood.closedByServer());
        }
        // The refused connections did not count, and the three held sessions still do.
        QCOMPARE(m_server->sessionCount(), 3);
        QVariantList args{7};
        QCOMPARE(first.call("Echo", args), QVariant(7));
        held.clear();
        first.close();
        QTRY_COMPARE(m_server->sessionCount(), 0);
        m_server->setMaxConnections(WireServer::kDefaultMaxConnections);
        serverStillServes();
    }

    // Peers without the key that answer nothing after their hello hold no
    // room a client with the key needs: after 300 of them a client with
    // the key is served at once, and so are ten while four threads keep
    // sending hellos.
    void keylessHellosLeaveRoom()
    {
        // The long hello timeout keeps every greeted peer open, so only the server's own limits
        // decide who holds room.
        m_server->setHelloTimeout(120000);
        std::vector<std::unique_ptr<RawPeer>> greeted;
        for (int i = 0; i < 300; ++i) {
            greeted.push_back(std::make_unique<RawPeer>());
            QVERIFY(greeted.back()->connect(m_server->serverPort(), false));
            QCOMPARE(greeted.back()->hello(), QString("hello"));
        }
        // The sessions held never exceed the connection cap plus the cap on unproven connections,
        // however many peers greeted.
        QVERIFY(m_server->sessionCount() <=
                WireServer::kDefaultMaxConnections + WireServer::kMaxUnprovenConnections);
        WireClient first;
        connectClient(first);
        QVariantList args{3};
        QCOMPARE(first.call("Echo", args), QVariant(3));

        std::atomic<bool> flooding{true};
        std::atomic<int> hellos{0};
        std::vector<std::thread> floods;
        const quint16 port = m_server->serverPort();
        for (int t = 0; t < 4; ++t) {
            // Each of four threads keeps up to 100 greeted peers open and drops the oldest beyond
            // that; hellos counts the peers the server answered.
            floods.emplace_back([&] {
                std::vector<std::unique_ptr<RawPeer>> held;
                while (flooding.load()) {
                    held.push_back(std::make_unique<RawPeer>());
                    if (held.back()->connect(port, false) && held.back()->hello() == QLatin1String("hello"))
                        ++hellos;
                    if (held.size() > 100)
                        held.erase(held.begin());
                }
            });
        }
        // The flood must be running, with over 100 hellos answered, before the ten clients try.
        QTRY_VERIFY(hellos.load() > 100);
        int served = 0;
        for (int i = 0; i < 10; ++i) {
            WireClient c;
            c.setTimeout(10000);
            if (c.connectToServer("127.0.0.1", port, kKey)) {
                QVariantList a{i};
                if (c.call("Echo", a) == QVariant(i))
                    ++served;
            }
        }
        flooding = false;
        for (std::thread &t : floods)
            t.join();
        // Every one of the ten clients must have been served despite the flood.
        QCOMPARE(served, 10);
    }

    // Peers without the key holding more connections than the cap never keep
    // a client with the key out: once they have been silent a second, the
    // oldest of them give way (told "busy"), and a client that retries gets in.
    void peersWithoutKeyLeaveRoom()
    {
        // Only giving way closes them here, not the hello timeout.
        m_server->setHelloTimeout(120000);
        std::vector<std::unique_ptr<RawPeer>> idle;
        // Twenty more silent peers than the cap allows.
        for (int i = 0; i < WireServer::kDefaultMaxConnections + 20; ++i) {
            idle.push_back(std::make_unique<RawPeer>());
            QVERIFY(idle.back()->connect(m_server->serverPort(), false));
        }
        const auto connects = [this](WireClient &c) {
            c.setTimeout(10000);
            return c.connectToServer("127.0.0.1", m_server->serverPort(), kKey);
        };
        WireClient first;
        // QTRY retries: the client may be refused until the oldest silent peers give way.
        QTRY_VERIFY_WITH_TIMEOUT(connects(first), 20000);
        // Half a handshake is no proof either.
        RawPeer half;
        // Connected without a hello, this peer holds room like the silent ones.
        QVERIFY(half.connect(m_server->serverPort(), false));
        WireClient client;
        QTRY_VERIFY_WITH_TIMEOUT(connects(client), 20000);
        QVariantList args{5};
        QCOMPARE(client.call("Echo", args), QVariant(5));
        // Once silent a second, the oldest peer gives way to a newcomer and is
        // told the server is busy.
        std::vector<std::unique_ptr<RawPeer>> newcomers;
        QTRY_VERIFY_WITH_TIMEOUT(givenWay(*idle.front(), newcomers), 10000);
        QCOMPARE(idle.front()->last.value("code").toString(), QString("busy"));
        QVERIFY(idle.front()->closedByServer());
    }

    // A peer answered its hello that does not prove the key gives way to a
    // newcomer like a silent one, a second later: its proof, sent late, is
    // answered "busy". Sessions are served up to the cap, the next client is
    // told "busy".
    void answeredHelloWithoutProofGivesWay()
    {
        m_server->setMaxConnections(4); // room for one unproven connection
        RawPeer greeted;
        greeted.socket.connectToHost(QStringLiteral("127.0.0.1"), m_server->serverPort());
        QVERIFY(greeted.socket.waitForConnected(5000));
        const QByteArray nonce = korvalis::wire::makeNonce();
        QCOMPARE(greeted.hello(nonce), QString("hello"));
        const QCborMap answer = greeted.last;
        std::vector<std::unique_ptr<RawPeer>> newcomers;
        // greeted sent its hello and got an answer but no proof, so it must give way to newcomers
        // like a silent peer.
        QTRY_VERIFY_WITH_TIMEOUT(givenWay(greeted, newcomers), 10000);
        QCOMPARE(greeted.last.value("code").toString(), QString("busy"));
        QCborMap auth;
        auth.insert(QStringLiteral("t"), QStringLiteral("auth"));
        // The proof is correct but comes after greeted was told "busy", and the server must still
        // close the connection.
        auth.insert(QStringLiteral("proof"),
                    korvalis::wire::clientProof(kKey, answer.value("nonce").toByteArray(), nonce));
        greeted.socket.write(korvalis::wire::encodeFrame(auth));
        QVERIFY(greeted.closedByServer());
        newcomers.clear();
        std::vector<std::unique_ptr<WireClient>> clients;
        // Four proven clients fill the cap of 4.
        for (int i = 0; i < 4; ++i) {
            clients.push_back(std::make_unique<WireClient>());
            connectClient(*clients.back());
        }
        RawPeer fifth;
        // The fifth handshake cannot reach "ready", and last holds the "busy" answer.
        QVERIFY(!fifth.connect(m_server->serverPort(), true));
        QCOMPARE(fifth.last.value("code").toString(), QString("busy"));
        QVariantList args{4};
        QCOMPARE(clients.back()->call("Echo", args), QVariant(4));
        m_server->setMaxConnections(WireServer::kDefaultMaxConnections);
    }

    // A frame begun must arrive whole within the frame timeout; between
    // frames a session may be idle.
    void frameBegunMustFinish()
    {
        m_server->setFrameTimeout(300);
        RawPeer idle;
        QVERIFY(idle.connect(m_server->serverPort(), true));
        RawPeer stalled;
        QVERIFY(stalled.connect(m_server->serverPort(), true));
        // The header announces 100 bytes but only 10 follow, so the frame never finishes.
        stalled.socket.write(frameHeader(100) + QByteArray(10, '\xa1'));
        stalled.socket.flush();
        const QCborMap reply = stalled.next();
        QVERIFY2(reply.value("msg").toString().contains("not finished"),
                 qPrintable(reply.value("msg").toString()));
        QVERIFY(stalled.closedByServer());
        // Waiting past the 300 ms timeout shows that a session with no frame begun is not closed.
        QTest::qWait(400);
        QCOMPARE(idle.socket.state(), QAbstractSocket::ConnectedState);
        QCborMap call;
        call.insert(QStringLiteral("t"), QStringLiteral("call"));
        call.insert(QStringLiteral("id"), 1);
        call.insert(QStringLiteral("op"), QStringLiteral("Echo"));
        call.insert(QStringLiteral("args"), QCborArray{9});
        idle.socket.write(korvalis::wire::encodeFrame(call));
        QCOMPARE(idle.next().value("t").toString(), QString("ret"));
    }

    void oversizeRequestsAndRepliesFromTheClient()
    {
        m_server->setMaxFrameSize(4096);
        WireClient client;
        connectClient(client);
        // A reply over the limit is replaced by an error; the session goes on.
        QVariantList big{5000};
        try {
            client.call("Big", big);
            QFAIL("no exception");
        } catch (const ServerError &e) {
            QCOMPARE(e.code(), QString("server"));
            QVERIFY(e.message().contains("exceeds"));
        }
        QVariantList small{100};
        QCOMPARE(client.call("Big", small).toString().size(), 100);
        // A request over the server's limit ends the connection with the server's reason.
        QVariantList huge{QString(5000, QLatin1Char('y'))};
        try {
            client.call("Echo", huge);
            QFAIL("no exception");
        } catch (const ServerError &e) {
            QCOMPARE(e.code(), QString("proto"));
            QVERIFY2(e.message().contains("exceeds"), qPrintable(e.message()));
        }
        QVERIFY(!client.isConnected());
        serverStillServes();
    }

    // A batch's replies go out together after its last call: each in its
    // place, a failure's among them, also when one is larger than the
    // socket takes at once and the rest of the batch waits behind it.
    void batchRepliesComeInOrder()
    {
        // The 8 MiB reply below needs room on both sides, so both limits are raised to 16 MiB.
        m_server->setMaxFrameSize(16 * 1024 * 1024);
        WireClient client;
        client.setMaxFrameSize(16 * 1024 * 1024);
        connectClient(client);
        // The 8 MiB reply is larger than the socket takes at once, and the calls after it must
        // still get their own results.
        QList<WireClient::Call> calls{{"Echo", {1}, {}},
                                      {"Big", {8 * 1024 * 1024}, {}},
                                      {"Echo", {2}, {}},
                                      {"Big", {100}, {}},
                                      {"Echo", {3}, {}}};
        client.callBatch(calls);
        QCOMPARE(calls.at(0).result, QVariant(1));
        QCOMPARE(calls.at(1).result.toString().size(), 8 * 1024 * 1024);
        QCOMPARE(calls.at(2).result, QVariant(2));
        QCOMPARE(calls.at(3).result.toString(), QString(100, QLatin1Char('x')));
        QCOMPARE(calls.at(4).result, QVariant(3));

        QList<WireClient::Call> failing{
            {"Echo", {4}, {}}, {"Fail", {QStringLiteral("no")}, {}}, {"Echo", {5}, {}}};
        // The batch throws for the failed call, yet the calls before and after it still get their
        // results.
        QVERIFY_THROWS_EXCEPTION(ServerError, client.callBatch(failing));
        QCOMPARE(failing.at(0).result, QVariant(4));
        QCOMPARE(failing.at(2).result, QVariant(5));
        QVariantList after{6};
        QCOMPARE(client.call("Echo", after), QVariant(6));
    }

    void clientsRunInParallelOnTheirOwnThreads()
    {
        std::atomic<int> met{0};
        std::atomic<int> failures{0};
        // Each thread makes its own client, checks 50 echoes, then meets the other inside the
        // server.
        auto work = [&] {
            WireClient client;
            client.setTimeout(10000);
            QString error;
            if (!client.connectToServer("127.0.0.1", m_server->serverPort(), kKey, &error)) {
                ++failures;
                return;
            }
            for (int i = 0; i < 50; ++i) {
                QVariantList args{i};
                if (client.call("Echo", args) != QVariant(i))
                    ++failures;
            }
            QVariantList none;
            if (client.call("Meet", none).toBool())
                ++met;
        };
        std::thread a(work), b(work);
        a.join();
        b.join();
        QCOMPARE(failures.load(), 0);
        QCOMPARE(met.load(), 2); // both were inside the server at once
        QTRY_COMPARE(m_server->sessionCount(), 0);
        QTRY_COMPARE(g_journal.destroyedCount(), 2);
        // The sessions are gone by now, but the lock is still taken while the journal is read.
        std::lock_guard lock(g_journal.mutex);
        QCOMPARE(g_journal.sessions.size(), 2);
        QVERIFY(g_journal.sessions.at(0).serial != g_journal.sessions.at(1).serial);
        for (const SessionInfo &s : std::as_const(g_journal.sessions)) {
            QThread *t = g_journal.created.value(s.serial);
            // Each handler was made on a thread other than the test's, and was served and
            // destroyed on that same thread.
            QVERIFY(t != nullptr && t != QThread::currentThread());
            QCOMPARE(g_journal.served.value(s.serial), t);
            QCOMPARE(g_journal.destroyed.value(s.serial), t);
        }
        // The two sessions ran on different threads.
        QVERIFY(g_journal.created.value(g_journal.sessions.at(0).serial) !=
                g_journal.created.value(g_journal.sessions.at(1).serial));
    }

    void shutdownEndsConnectedSessions()
    {
        WireClient c1, c2, c3;
        connectClient(c1);
        connectClient(c2);
        connectClient(c3);
        QCOMPARE(m_server->sessionCount(), 3);
        const quint16 port = m_server->serverPort();
        // shutdown() finishes its work before it returns: the session count and the destroyed
        // handlers are checked at once, without QTRY.
        m_server->shutdown();
        QCOMPARE(m_server->sessionCount(), 0);
        QCOMPARE(g_journal.destroyedCount(), 3);
        QVERIFY(!m_server->isListening());
        QVariantList args{1};
        try {
            c1.call("Echo", args);
            QFAIL("no exception");
        } catch (const ServerError &e) {
            QCOMPARE(e.code(), QString("connection"));
        }
        WireClient late;
        QString error;
        // Once the server has shut down, a new connection is refused.
        QVERIFY(!late.connectToServer("127.0.0.1", port, kKey, &error));
    }
};

QTEST_GUILESS_MAIN(TstWire)
#include "tst_wire.moc"
