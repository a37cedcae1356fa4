#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QCborMap>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QThread;

namespace korvalis {

// Who is on the other end of one connection.
struct SessionInfo
{
    QHostAddress peerAddress;
    quint16 peerPort = 0;
    quint64 serial = 0; // 1, 2, 3, ... in the order of acceptance
    // Asked by the session on its own thread while it serves a request (a
    // statement that runs long looks at them): whether the server is
    // stopping (shutdown()), and whether the peer has closed its end of the
    // connection, which a request being served would not otherwise notice
    // until it is done.
    std::function<bool()> serverStopping;
    std::function<bool()> peerClosed;
};

// The object that serves one connection. It is created on the connection's
// own thread after the client's hello was accepted, handles that
// connection's requests there one at a time and in order, and is destroyed on
// the same thread when the connection ends.
class SessionHandler
{
public:
    virtual ~SessionHandler();
    // The reply to one request (every frame after the hello); the server adds
    // the request's "id" when the reply has none. An exception derived from
    // std::exception answers failureReply() and the session carries on.
    virtual QCborMap handle(const QCborMap &request) = 0;
    // Where a handler writes a reply straight in its encoded form, frame by
    // frame (see handleStreamed()).
    class ReplyWriter
    {
    public:
        virtual ~ReplyWriter();
        // Sends one whole frame (the 4-byte length, then one CBOR map that
        // carries the request's "id") given in parts, one after the other.
        // Waits while the peer has much left unread, so that a reply of many
        // frames holds about one frame in memory however long it is. Throws
        // std::runtime_error for a frame over the frame limit (nothing of it
        // is sent) and when the connection ends or the peer stops reading.
        virtual void sendFrame(const QByteArrayList &parts) = 0;
        // The frame limit of the connection.
        virtual qint64 frameLimit() const = 0;
    };

    // A reply the handler writes itself, for replies too large to build as
    // a QCborMap first (data packets): one or more frames through `out`,
    // written while the reply is made. False (nothing sent) leaves the
    // request to handle(). An exception is answered as for handle(), also
    // after frames of the reply were sent: the error frame then ends it.
    virtual bool handleStreamed(const QCborMap &request, ReplyWriter &out);

    // The error reply (without its id) of a request whose handling threw,
    // and of a reply over the frame limit. By default {t:"err",
    // code:"server", msg:what()}; a server whose clients show the message to
    // people answers in their words and logs the technical text.
    virtual QCborMap failureReply(const std::exception &e);

    // Called once the requests that had come were served and their replies
    // sent, when no whole request is left to serve: from here on the session
    // waits for its client.
    virtual void idle();

    // Work the requests served so far left open for the ones after them (a
    // transaction shared by a batch of calls), which their replies rest on:
    // with `settle`, ended now (the replies made so far are about to leave).
    // Answers whether such work is open still; `lost` is set to the error
    // (without its id) that replaces the reply of every request served while
    // the work was open, when the work was not kept. By default there is
    // none.
    virtual bool openWork(bool settle, QCborMap *lost);
};

using SessionFactory = std::function<std::unique_ptr<SessionHandler>(const SessionInfo &)>;

namespace wire {
class Listener;
class ConnectionThread;
} // namespace wire

// The server end of the protocol. Listens on 127.0.0.1 only; accepts on a
// thread of its own (so a busy or blocked main thread never holds clients
// up) and gives every connection its own thread:
//  - the handshake (keyproof.h) must be done within the hello timeout (a
//    few seconds): each side proves it holds the installation key without
//    sending it; anything else gets {t:"err", code:"proto"} and the
//    connection closes. The session's handler is made only after the
//    client's proof;
//  - connections that have not proven the key yet have room for a quarter
//    of the cap (at most kMaxUnprovenConnections) beside the sessions
//    served: when one more comes, the oldest of them whose peer has sent
//    nothing for a second, or has not sent its proof a second after its
//    hello was answered, is told {t:"err", code:"busy"} and closed; new
//    ones that come faster than that may take the room of the cap, and
//    beyond it the oldest of them gives way. So peers without the key never
//    keep a client with the key out while fewer sessions than the cap are
//    served. A connection whose peer's bytes wait to be read, that checks
//    the proof or makes the session, or that serves one, is never closed
//    for a newcomer;
//  - a frame, once begun, must arrive whole within the frame timeout; a
//    session may stay idle between frames as long as it likes;
//  - each later frame is a request for the connection's SessionHandler;
//  - a frame over the size limit, or one that cannot be decoded, gets
//    {t:"err", code:"proto"} and the connection closes. A request frame is
//    limited to the call limit (a few MiB) unless its first entry is
//    "t":"apply", the one request that carries data (up to the frame limit);
//    every buffer grows with the bytes that arrive, never with a length
//    announced;
//  - the cap counts the sessions served: once it is reached a new
//    connection gets {t:"err", code:"busy"} and is closed at once, with no
//    thread made for it, and a client that proves the key while it is
//    reached is told the same before any "ready": every client is either
//    served or told the server is busy, never dropped after "ready".
class WireServer : public QObject
{
    Q_OBJECT
public:
    WireServer(const QByteArray &key, SessionFactory factory, QObject *parent = nullptr);
    // Shuts down (see shutdown()).
    ~WireServer() override;

    // Settings; they apply to connections accepted afterwards.
    void setMaxFrameSize(qint64 bytes);
    // The limit of a request frame other than "apply" (default 4 MiB).
    void setMaxCallFrameSize(qint64 bytes);
    void setHelloTimeout(int ms);
    // How long a frame may take from its first byte to its last (default
    // kDefaultFrameTimeoutMs).
    void setFrameTimeout(int ms);
    // Connections served at once (default kDefaultMaxConnections).
    void setMaxConnections(int connections);
    int maxConnections() const;

    static constexpr int kDefaultMaxConnections = 200;
    static constexpr int kMaxUnprovenConnections = 32;
    static constexpr int kDefaultHelloTimeoutMs = 3000;
    static constexpr int kDefaultFrameTimeoutMs = 120000;

    // Starts listening on 127.0.0.1 at `port` (0: any free port).
    bool listen(quint16 port, QString *error = nullptr);
    bool isListening() const;
    // The port listened on (0 when not listening).
    quint16 serverPort() const { return m_port.load(); }

    // Connections accepted and not yet ended.
    int sessionCount() const { return m_sessions.load(); }

    // Stops listening, ends every connection and waits for their threads
    // until `deadline`, so that every SessionHandler is destroyed when it
    // returns true. A request being handled is finished first (a session
    // sees serverStopping and stops what it runs). False when a connection
    // had not ended by the deadline: its thread is left running, and the
    // program ends it by ending (the next shutdown() waits for it again).
    // Call from the thread that made the server.
    bool shutdown(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));

    struct Config
    {
        QByteArray key;
        SessionFactory factory;
        qint64 maxFrameSize;
        qint64 maxCallFrameSize;
        int helloTimeoutMs;
        int maxConnections;
        int frameTimeoutMs;
    };

private:
    friend class wire::Listener;
    void accept(qintptr descriptor);
    void reapFinished();

    Config m_config;
    std::atomic<quint16> m_port{0};
    std::atomic<int> m_sessions{0}; // connections accepted and not yet ended
    std::atomic<int> m_served{0};   // of them, those whose peer proved the key (up to the cap)
    std::atomic<quint64> m_serial{0};
    QThread *m_acceptThread = nullptr;
    wire::Listener *m_listener = nullptr;
    mutable std::mutex m_mutex; // guards m_connections and m_config
    std::vector<std::unique_ptr<wire::ConnectionThread>> m_connections;
};

} // namespace korvalis
