#include "platform/core/wire/server.h"

#include "platform/core/wire/frame.h"
#include "platform/core/wire/keyproof.h"
#include "platform/core/wire/value.h"

#include <QCborValue>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace korvalis {

SessionHandler::~SessionHandler() = default;

SessionHandler::ReplyWriter::~ReplyWriter() = default;

void SessionHandler::idle() {}

bool SessionHandler::openWork(bool, QCborMap *)
{
    return false;
}

bool SessionHandler::handleStreamed(const QCborMap &, ReplyWriter &)
{
    return false;
}

QCborMap SessionHandler::failureReply(const std::exception &e)
{
    return wire::errorMap(QStringLiteral("server"), QString::fromUtf8(e.what()));
}

namespace wire {

namespace {
// Until the hello is accepted a peer may send no more than this: an unknown
// peer cannot make the server hold a frame of the full size.
constexpr qint64 kMaxHelloFrame = 64 * 1024;
// How long a closing connection waits for its last frame to go out.
constexpr int kCloseGraceMs = 2000;
// A reply of several frames waits while more than this is left unsent.
constexpr qint64 kMaxUnsentBytes = 4 * 1024 * 1024;
// A peer that takes none of a reply for this long is given up.
constexpr int kStalledPeerMs = 300000;
// A connection whose peer has sent nothing for this long, or has not sent
// its proof of the key this long after its hello was answered, may give way
// to a newcomer: a client with the key sends each at once.
constexpr qint64 kGraceMs = 1000;

// How far a connection has come. A Fresh or a Greeted one may be made to
// give way (Evicted) while no bytes of its peer wait to be read; the
// connection is Greeted once it answers the hello, Proving from the moment
// it reads the client's proof (it checks it and makes the session), and
// Proven once its session is made.
enum class ConnectionStage : int
{
    Fresh,
    Greeted,
    Proving,
    Proven,
    Evicted
};

QString busyMessage(int maxConnections)
{
    return QStringLiteral("The server serves %1 connections already; try again later").arg(maxConnections);
}

QCborMap busyMap(int maxConnections)
{
    return errorMap(QStringLiteral("busy"), busyMessage(maxConnections));
}
} // namespace

class Listener : public QTcpServer
{
public:
    explicit Listener(WireServer *server) : m_server(server) {}

protected:
    void incomingConnection(qintptr descriptor) override { m_server->accept(descriptor); }

private:
    WireServer *m_server;
};

// One connection, living on its own thread: the socket, the frame reader,
// the handshake and the session's handler.
class Connection
{
public:
    Connection(const WireServer::Config &config, SessionInfo info, const std::atomic<bool> *stop,
               std::atomic<int> *stage, std::function<void()> greeted, std::function<bool()> admit)
        : m_config(config), m_info(std::move(info)), m_stop(stop), m_stage(stage),
          m_greeted(std::move(greeted)), m_admit(std::move(admit)),
          m_reader(std::min(kMaxHelloFrame, config.maxFrameSize))
    {
    }

    bool start(qintptr descriptor)
    {
        if (!m_socket.setSocketDescriptor(descriptor)) {
            ::close(int(descriptor));
            return false;
        }
        m_info.peerAddress = m_socket.peerAddress();
        m_info.peerPort = m_socket.peerPort();
        const std::atomic<bool> *stop = m_stop;
        m_info.serverStopping = [stop] { return stop->load(); };
        // The socket's own state is the event loop's, which does not run
        // while a request is served: the descriptor is asked directly,
        // only while a request is served, when it is still the socket's.
        const int fd = int(descriptor);
        m_info.peerClosed = [fd] {
            pollfd p{fd, POLLRDHUP, 0};
            return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
        };
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { onReadyRead(); });
        QObject::connect(&m_socket, &QTcpSocket::disconnected, [] { QThread::currentThread()->quit(); });
        m_helloTimer.setSingleShot(true);
        QObject::connect(&m_helloTimer, &QTimer::timeout, [this] {
            fatal(QStringLiteral("No hello within %1 ms").arg(m_config.helloTimeoutMs));
        });
        m_helloTimer.start(m_config.helloTimeoutMs);
        m_frameTimer.setSingleShot(true);
        QObject::connect(&m_frameTimer, &QTimer::timeout, [this] {
            fatal(QStringLiteral("A frame was begun and not finished within %1 ms")
                      .arg(m_config.frameTimeoutMs));
        });
        return true;
    }

    // Ends the connection: the socket closes, then the handler is destroyed
    // here, on the connection's thread. A connection that gave way to a
    // newcomer before its hello is told the server is busy.
    void finish()
    {
        if (m_stage->load() == int(ConnectionStage::Evicted) && !m_closing &&
            m_socket.state() == QAbstractSocket::ConnectedState) {
            m_closing = true;
            send(busyMap(m_config.maxConnections));
            m_socket.flush();
        }
        m_helloTimer.stop();
        m_frameTimer.stop();
        m_closeTimer.stop();
        if (m_socket.state() != QAbstractSocket::UnconnectedState) {
            m_socket.disconnectFromHost();
            if (m_socket.state() != QAbstractSocket::UnconnectedState &&
                !m_socket.waitForDisconnected(kCloseGraceMs))
                m_socket.abort();
        }
        m_handler.reset();
    }

private:
    void onReadyRead()
    {
        const QByteArray bytes = m_socket.readAll();
        if (m_closing)
            return;
        m_reader.feed(bytes);
        // Bytes that come while a reply is being sent (its waits let the
        // socket read) are served after it, by the loop below.
        if (m_serving)
            return;
        QCborMap map;
        while (!m_closing && !m_stop->load()) {
            if (m_socket.bytesAvailable() > 0)
                m_reader.feed(m_socket.readAll());
            FrameReader::Status status = m_handler ? checkLargeFrame() : FrameReader::Status::Frame;
            if (status == FrameReader::Status::Frame)
                status = m_reader.next(&map);
            if (m_closing)
                break;
            if (status == FrameReader::Status::NeedMore)
                break;
            if (status == FrameReader::Status::Error) {
                fatal(m_reader.errorString());
                break;
            }
            if (m_handler)
                serve(map);
            else
                handshake(map);
        }
        // The replies to what came go out now, together: left to the event
        // loop they would wait for one more pass of it (a queued flush),
        // which a caller waiting on every answer pays on each call.
        if (!m_closing)
            sendQueued();
        if (!m_closing && m_socket.bytesToWrite() > 0)
            m_socket.flush();
        if (m_handler && !m_closing)
            m_handler->idle();
        // A session is timed from the first byte of a frame to its last;
        // between frames it may wait.
        if (m_handler && !m_closing) {
            if (m_reader.pending() == 0)
                m_frameTimer.stop();
            else if (!m_frameTimer.isActive())
                m_frameTimer.start(m_config.frameTimeoutMs);
        }
    }

    // The hello, then the client's proof of the key (see keyproof.h).
    void handshake(const QCborMap &frame)
    {
        const QString type = frame.value(QStringLiteral("t")).toString();
        if (m_serverNonce.isEmpty()) {
            if (type != QLatin1String("hello"))
                return fatal(QStringLiteral("The first frame must be hello"));
            if (checkedInteger(frame.value(QStringLiteral("proto"))) != kProtocolVersion)
                return fatal(QStringLiteral("Unsupported protocol version"));
            m_clientNonce = frame.value(QStringLiteral("nonce")).toByteArray();
            if (m_clientNonce.size() != kNonceSize)
                return fatal(QStringLiteral("The hello carries no nonce of %1 bytes").arg(kNonceSize));
            // From the answer on the client's proof may be under way: the
            // connection can no longer be made to give way, unless it was
            // already.
            m_greeted();
            int fresh = int(ConnectionStage::Fresh);
            if (!m_stage->compare_exchange_strong(fresh, int(ConnectionStage::Greeted)))
                return fatal(busyMessage(m_config.maxConnections), QStringLiteral("busy"));
            m_serverNonce = makeNonce();
            QCborMap reply;
            reply.insert(QStringLiteral("t"), QStringLiteral("hello"));
            reply.insert(QStringLiteral("proto"), kProtocolVersion);
            reply.insert(QStringLiteral("nonce"), m_serverNonce);
            reply.insert(QStringLiteral("proof"), serverProof(m_config.key, m_clientNonce, m_serverNonce));
            send(reply);
            return;
        }
        m_helloTimer.stop();
        // From here on the connection does not give way, unless it already did.
        int greeted = int(ConnectionStage::Greeted);
        if (!m_stage->compare_exchange_strong(greeted, int(ConnectionStage::Proving)))
            return fatal(busyMessage(m_config.maxConnections), QStringLiteral("busy"));
        if (type != QLatin1String("auth") ||
            !sameProof(frame.value(QStringLiteral("proof")).toByteArray(),
                       clientProof(m_config.key, m_serverNonce, m_clientNonce)))
            return fatal(QStringLiteral("Wrong server key"));
        // Sessions are served up to the cap; one more proven client is told
        // the server is busy, before any "ready".
        if (!m_admit())
            return fatal(busyMessage(m_config.maxConnections), QStringLiteral("busy"));
        QString failure;
        try {
            m_handler = m_config.factory(m_info);
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        } catch (...) {
            failure = QStringLiteral("Unknown error");
        }
        if (!m_handler) {
            if (failure.isEmpty())
                failure = QStringLiteral("The session could not be created");
            return fatal(failure, QStringLiteral("server"));
        }
        m_reader.setMaxSize(m_config.maxFrameSize);
        m_stage->store(int(ConnectionStage::Proven));
        send(QCborMap{{QStringLiteral("t"), QStringLiteral("ready")}});
    }

    void serve(QCborMap request)
    {
        QCborValue id = request.value(QStringLiteral("id"));
        if (!id.isUndefined()) {
            const std::optional<qint64> n = checkedInteger(id, 0);
            if (!n) {
                send(errorMap(QStringLiteral("proto"),
                              QStringLiteral("A request id is a whole number from 0 on")));
                return;
            }
            id = QCborValue(*n);
            request.insert(QStringLiteral("id"), id);
        }
        QCborMap reply;
        bool streamed = false;
        m_serving = true;
        try {
            Writer writer(*this);
            streamed = m_handler->handleStreamed(request, writer);
            if (!streamed)
                reply = m_handler->handle(request);
        } catch (const std::exception &e) {
            streamed = false;
            reply = m_handler->failureReply(e);
        } catch (...) {
            streamed = false;
            reply = m_handler->failureReply(std::runtime_error("Unknown error"));
        }
        m_serving = false;
        if (streamed)
            return;
        if (!reply.contains(QStringLiteral("id")) && !id.isUndefined())
            reply.insert(QStringLiteral("id"), id);
        QByteArray frame = encodeFrame(reply, m_config.maxFrameSize);
        if (frame.isEmpty()) {
            QCborMap err = m_handler->failureReply(std::runtime_error(frameLimitMessage().toStdString()));
            if (!id.isUndefined())
                err.insert(QStringLiteral("id"), id);
            frame = encodeFrame(err);
        }
        // A reply made while work of the session stays open (temporary rows
        // of a batch in one transaction) waits with the others resting on it
        // until the work is settled: kept, they go as made; lost, each says
        // so.
        const bool open = settleOpenWork(false);
        if (open || !m_openReplies.empty())
            m_openReplies.push_back({id, std::move(frame)});
        else
            m_unsent += frame;
        if (!open)
            moveOpenReplies();
    }

    // Asks the handler about its open work (openWork), ending it with
    // `settle`: a lost one replaces the replies resting on it with its error.
    // Whether work is open still.
    bool settleOpenWork(bool settle)
    {
        if (!m_handler)
            return false;
        QCborMap lost;
        const bool open = m_handler->openWork(settle, &lost);
        if (!lost.isEmpty()) {
            for (OpenReply &r : m_openReplies) {
                QCborMap err = lost;
                if (!r.id.isUndefined())
                    err.insert(QStringLiteral("id"), r.id);
                r.frame = encodeFrame(err);
            }
        }
        return open;
    }

    void moveOpenReplies()
    {
        for (OpenReply &r : m_openReplies)
            m_unsent += r.frame;
        m_openReplies.clear();
    }

    // Sends the replies made so far, in their order: straight into the
    // socket while the socket holds nothing unsent of its own (the event
    // loop then has no write to wait for, and is not woken to arm and
    // disarm one), the rest through the socket, which also tells a failed
    // write as it always does.
    void sendQueued()
    {
        // No reply leaves before the work it rests on is settled.
        if (m_handler) {
            settleOpenWork(true);
            moveOpenReplies();
        }
        if (m_unsent.isEmpty())
            return;
        const QByteArray bytes = std::exchange(m_unsent, QByteArray());
        qsizetype sent = 0;
        if (m_socket.bytesToWrite() == 0 && m_socket.state() == QAbstractSocket::ConnectedState) {
            const int fd = int(m_socket.socketDescriptor());
            while (fd >= 0 && sent < bytes.size()) {
                const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent),
                                         MSG_DONTWAIT | MSG_NOSIGNAL);
                if (n > 0)
                    sent += n;
                else if (n < 0 && errno == EINTR)
                    continue;
                else
                    break;
            }
        }
        if (sent < bytes.size())
            m_socket.write(bytes.constData() + sent, bytes.size() - sent);
    }

    QString frameLimitMessage() const
    {
        return QStringLiteral("The reply exceeds the frame limit of %1 bytes").arg(m_config.maxFrameSize);
    }

    // The frames of a streamed reply go out as they are made; the session's
    // thread waits while the peer lags behind.
    class Writer : public SessionHandler::ReplyWriter
    {
    public:
        explicit Writer(Connection &c) : m_c(c) {}

        void sendFrame(const QByteArrayList &parts) override
        {
            if (partsSize(parts) - 4 > m_c.m_config.maxFrameSize)
                throw std::runtime_error(m_c.frameLimitMessage().toStdString());
            QTcpSocket &socket = m_c.m_socket;
            // After the replies of the requests served before it.
            m_c.sendQueued();
            for (const QByteArray &part : parts)
                socket.write(part);
            // Out now, not when the reply is done: the client reads it while the next is made.
            socket.flush();
            QElapsedTimer stalled;
            stalled.start();
            qint64 unsent = socket.bytesToWrite();
            while (unsent > kMaxUnsentBytes) {
                if (m_c.m_stop->load() || socket.state() != QAbstractSocket::ConnectedState)
                    throw std::runtime_error("The connection ended during the reply");
                socket.waitForBytesWritten(1000);
                if (socket.bytesToWrite() < unsent) {
                    unsent = socket.bytesToWrite();
                    stalled.restart();
                } else if (stalled.hasExpired(kStalledPeerMs)) {
                    throw std::runtime_error("The client stopped reading the reply");
                }
            }
        }
        qint64 frameLimit() const override { return m_c.m_config.maxFrameSize; }

    private:
        Connection &m_c;
    };

    // After the replies not sent yet.
    void send(const QCborMap &map)
    {
        m_unsent += encodeFrame(map);
        sendQueued();
    }

    // Answers with an error frame and ends the connection.
    void fatal(const QString &message, const QString &code = QStringLiteral("proto"))
    {
        if (m_closing)
            return;
        m_closing = true;
        m_helloTimer.stop();
        m_frameTimer.stop();
        send(errorMap(code, message));
        m_socket.readAll();
        m_socket.disconnectFromHost();
        if (m_socket.state() == QAbstractSocket::UnconnectedState) {
            QThread::currentThread()->quit();
            return;
        }
        // A peer that reads nothing must not keep the connection open.
        m_closeTimer.setSingleShot(true);
        QObject::connect(&m_closeTimer, &QTimer::timeout, [this] {
            m_socket.abort();
            QThread::currentThread()->quit();
        });
        m_closeTimer.start(kCloseGraceMs);
    }

    // A frame over the call limit is read on only when it begins with
    // "t":"apply"; Frame: it may be read, NeedMore: its beginning is not
    // there yet, Error: refused (the connection ends).
    FrameReader::Status checkLargeFrame()
    {
        quint32 size = 0;
        QByteArrayView received;
        const FrameReader::Status status = m_reader.peekFrame(&size, &received);
        if (status != FrameReader::Status::Frame || qint64(size) <= m_config.maxCallFrameSize)
            return status;
        CborReader r(received);
        CborReader::Head map, key, value;
        const char *text = nullptr;
        const char *name = nullptr;
        const bool whole = r.readHead(&map) && r.readHead(&key) && r.readString(key.value, &name) &&
                           r.readHead(&value) && r.readString(value.value, &text);
        if (!whole) {
            // The first entry of a request is a few bytes.
            if (received.size() < 64 && received.size() < qint64(size))
                return FrameReader::Status::NeedMore;
        } else if (map.major == 5 && key.major == 3 && value.major == 3 &&
                   QByteArrayView(name, qsizetype(key.value)) == "t" &&
                   QByteArrayView(text, qsizetype(value.value)) == "apply") {
            return FrameReader::Status::Frame;
        }
        fatal(QStringLiteral("Frame of %1 bytes exceeds the limit of %2 bytes for a call")
                  .arg(size)
                  .arg(m_config.maxCallFrameSize));
        return FrameReader::Status::Error;
    }

    WireServer::Config m_config;
    SessionInfo m_info;
    const std::atomic<bool> *m_stop;
    std::atomic<int> *m_stage;       // a ConnectionStage
    std::function<void()> m_greeted; // called as the hello is answered
    std::function<bool()> m_admit;   // takes a place among the sessions served; false at the cap
    QTcpSocket m_socket;
    QByteArray m_unsent; // replies made and not yet sent (sendQueued)
    // Replies made while the session's work stayed open, after m_unsent.
    struct OpenReply
    {
        QCborValue id;
        QByteArray frame;
    };
    std::vector<OpenReply> m_openReplies;
    FrameReader m_reader;
    QTimer m_helloTimer;
    QTimer m_frameTimer;
    QTimer m_closeTimer;
    std::unique_ptr<SessionHandler> m_handler;
    QByteArray m_clientNonce;
    QByteArray m_serverNonce;
    bool m_closing = false;
    bool m_serving = false; // a request is being answered
};

class ConnectionThread : public QThread
{
public:
    ConnectionThread(qintptr descriptor, const WireServer::Config &config, quint64 serial,
                     std::atomic<int> *sessions, std::atomic<int> *served)
        : m_descriptor(descriptor), m_config(config), m_serial(serial), m_sessions(sessions), m_served(served)
    {
        setObjectName(QStringLiteral("wire-session-%1").arg(serial));
        m_age.start();
    }

    void requestStop()
    {
        m_stop = true;
        quit();
    }

    // Its peer has not proven the key yet (and it was not told to stop).
    bool unproven() const
    {
        return m_stage.load() < int(ConnectionStage::Proven) && !m_stop.load() && !isFinished();
    }

    // Whether it may give way to a newcomer now: its peer has not proven
    // the key, nor sent the bytes of its hello or its proof (those wait to
    // be read: a client sends each at once).
    bool mayGiveWay() const
    {
        const int stage = m_stage.load();
        if ((stage != int(ConnectionStage::Fresh) && stage != int(ConnectionStage::Greeted)) ||
            m_stop.load() || isFinished())
            return false;
        char byte = 0;
        return ::recv(int(m_descriptor), &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
    }

    // Whether its peer has had its grace: a second since it connected, or
    // since its hello was answered.
    bool graceOver() const
    {
        const qint64 since = m_stage.load() == int(ConnectionStage::Greeted) ? m_greetedAt.load() : 0;
        return m_age.elapsed() - since >= kGraceMs;
    }

    // Makes the connection give way to a newcomer: its peer is told the
    // server is busy. False when it moved on meanwhile (it reads the proof).
    bool evict()
    {
        int stage = m_stage.load();
        if (stage != int(ConnectionStage::Fresh) && stage != int(ConnectionStage::Greeted))
            return false;
        if (!m_stage.compare_exchange_strong(stage, int(ConnectionStage::Evicted)))
            return false;
        quit();
        return true;
    }

protected:
    void run() override
    {
        {
            SessionInfo info;
            info.serial = m_serial;
            Connection connection(
                m_config, info, &m_stop, &m_stage, [this] { m_greetedAt = m_age.elapsed(); },
                [this] {
                    int served = m_served->load();
                    while (served < m_config.maxConnections) {
                        if (m_served->compare_exchange_weak(served, served + 1)) {
                            m_admitted = true;
                            return true;
                        }
                    }
                    return false;
                });
            // A stop requested before exec() makes exec() return at once.
            if (connection.start(m_descriptor) && !m_stop && !evicted())
                exec();
            connection.finish();
        }
        if (m_admitted)
            m_served->fetch_sub(1);
        // An evicted connection left the count when it was evicted.
        if (!evicted())
            m_sessions->fetch_sub(1);
    }

    bool evicted() const { return m_stage.load() == int(ConnectionStage::Evicted); }

private:
    qintptr m_descriptor;
    WireServer::Config m_config;
    quint64 m_serial;
    std::atomic<int> *m_sessions;
    std::atomic<int> *m_served;
    bool m_admitted = false; // holds a place among the sessions served
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_stage{int(ConnectionStage::Fresh)};
    std::atomic<qint64> m_greetedAt{0}; // ms of its age when the hello was answered
    QElapsedTimer m_age;
};

} // namespace wire

WireServer::WireServer(const QByteArray &key, SessionFactory factory, QObject *parent)
    : QObject(parent), m_config{key,
                                std::move(factory),
                                wire::kMaxFrameSize,
                                wire::kMaxCallFrameSize,
                                kDefaultHelloTimeoutMs,
                                kDefaultMaxConnections,
                                kDefaultFrameTimeoutMs}
{
}

WireServer::~WireServer()
{
    shutdown();
}

void WireServer::setMaxFrameSize(qint64 bytes)
{
    std::lock_guard lock(m_mutex);
    m_config.maxFrameSize = bytes;
}

void WireServer::setMaxCallFrameSize(qint64 bytes)
{
    std::lock_guard lock(m_mutex);
    m_config.maxCallFrameSize = bytes;
}

void WireServer::setMaxConnections(int connections)
{
    std::lock_guard lock(m_mutex);
    m_config.maxConnections = std::max(connections, 1);
}

int WireServer::maxConnections() const
{
    std::lock_guard lock(m_mutex);
    return m_config.maxConnections;
}

void WireServer::setHelloTimeout(int ms)
{
    std::lock_guard lock(m_mutex);
    m_config.helloTimeoutMs = ms;
}

void WireServer::setFrameTimeout(int ms)
{
    std::lock_guard lock(m_mutex);
    m_config.frameTimeoutMs = ms;
}

bool WireServer::isListening() const
{
    return m_acceptThread != nullptr;
}

bool WireServer::listen(quint16 port, QString *error)
{
    if (m_acceptThread) {
        if (error)
            *error = QStringLiteral("The server is listening already");
        return false;
    }
    m_acceptThread = new QThread;
    m_acceptThread->setObjectName(QStringLiteral("wire-accept"));
    m_listener = new wire::Listener(this);
    m_listener->moveToThread(m_acceptThread);
    connect(m_acceptThread, &QThread::finished, m_listener, &QObject::deleteLater);
    m_acceptThread->start();

    bool ok = false;
    QString message;
    wire::Listener *listener = m_listener;
    QMetaObject::invokeMethod(
        listener,
        [&] {
            ok = listener->listen(QHostAddress::LocalHost, port);
            if (ok)
                m_port = listener->serverPort();
            else
                message = listener->errorString();
        },
        Qt::BlockingQueuedConnection);
    if (!ok) {
        m_acceptThread->quit();
        m_acceptThread->wait();
        delete m_acceptThread;
        m_acceptThread = nullptr;
        m_listener = nullptr;
        if (error)
            *error = QStringLiteral("Cannot listen on 127.0.0.1:%1: %2").arg(port).arg(message);
        return false;
    }
    return true;
}

void WireServer::accept(qintptr descriptor)
{
    std::lock_guard lock(m_mutex);
    // Sessions are served up to the cap, and peers that have not proven the
    // key have room beside them for a quarter of the cap (at most
    // kMaxUnprovenConnections). Past that room one of those gives way to the
    // newcomer, told the server is busy: the oldest whose grace is over (a
    // peer silent for a second, or one answered its hello that has not sent
    // its proof a second later). Should new ones come so fast that none is
    // past its grace, they may fill the room of the cap too; beyond it the
    // oldest of them gives way. So peers without the key, however many and
    // however fast, never keep a client with the key out while fewer
    // sessions than the cap are served, and clients with the key that come
    // all at once are served up to the cap. A connection whose peer's hello
    // or proof waits to be read, that checks the proof or serves a session
    // never gives way; at the cap of sessions the newcomer is the one told
    // the server is busy, before any "ready".
    const int unprovenLimit = std::clamp(m_config.maxConnections / 4, 1, kMaxUnprovenConnections);
    const int connectionLimit = m_config.maxConnections + unprovenLimit;
    if (m_served.load() < m_config.maxConnections) {
        int unproven = 0;
        wire::ConnectionThread *oldest = nullptr;
        wire::ConnectionThread *graceOver = nullptr;
        for (const auto &c : m_connections) {
            if (!c->unproven())
                continue;
            ++unproven;
            if (!c->mayGiveWay())
                continue;
            if (!oldest)
                oldest = c.get();
            if (!graceOver && c->graceOver())
                graceOver = c.get();
        }
        wire::ConnectionThread *givesWay = nullptr;
        if (unproven >= unprovenLimit && graceOver)
            givesWay = graceOver;
        else if (m_sessions.load() >= connectionLimit)
            givesWay = oldest;
        if (givesWay && givesWay->evict())
            --m_sessions;
    }
    // Beyond the cap, or (none of them giving way) beyond the room beside it.
    if (m_served.load() >= m_config.maxConnections || m_sessions.load() >= connectionLimit) {
        // Refused on the accepting thread: a short frame into the empty
        // socket buffer, then the descriptor is closed.
        const QByteArray frame = wire::encodeFrame(wire::busyMap(m_config.maxConnections));
        [[maybe_unused]] const ssize_t sent =
            ::send(int(descriptor), frame.constData(), size_t(frame.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
        ::shutdown(int(descriptor), SHUT_RDWR);
        ::close(int(descriptor));
        return;
    }
    ++m_sessions;
    auto thread =
        std::make_unique<wire::ConnectionThread>(descriptor, m_config, ++m_serial, &m_sessions, &m_served);
    connect(
        thread.get(), &QThread::finished, m_listener, [this] { reapFinished(); }, Qt::QueuedConnection);
    thread->start();
    m_connections.push_back(std::move(thread));
}

void WireServer::reapFinished()
{
    std::lock_guard lock(m_mutex);
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        if ((*it)->isFinished()) {
            (*it)->wait();
            it = m_connections.erase(it);
        } else {
            ++it;
        }
    }
}

bool WireServer::shutdown(QDeadlineTimer deadline)
{
    if (m_acceptThread) {
        // The accepting thread only accepts: it ends at once.
        wire::Listener *listener = m_listener;
        QMetaObject::invokeMethod(
            listener, [listener] { listener->close(); }, Qt::BlockingQueuedConnection);
        m_acceptThread->quit();
        m_acceptThread->wait(); // the listener is deleted on its way out
        delete m_acceptThread;
        m_acceptThread = nullptr;
        m_listener = nullptr;
        m_port = 0;
    }
    std::vector<std::unique_ptr<wire::ConnectionThread>> connections;
    {
        std::lock_guard lock(m_mutex);
        connections.swap(m_connections);
    }
    for (auto &c : connections)
        c->requestStop();
    std::vector<std::unique_ptr<wire::ConnectionThread>> running;
    for (auto &c : connections) {
        if (!c->wait(deadline))
            running.push_back(std::move(c));
    }
    std::lock_guard lock(m_mutex);
    for (auto &c : running)
        m_connections.push_back(std::move(c));
    return running.empty();
}

} // namespace korvalis
