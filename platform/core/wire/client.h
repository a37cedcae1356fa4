#pragma once

#include "platform/core/wire/frame.h"

#include <QByteArray>
#include <QCborMap>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <stdexcept>

class QTcpSocket;

namespace korvalis {

// A failed request. code() is the server's error code ("server": the
// operation failed; "name", "args", "proto") or one of the client's own:
// "connection" (not connected, or the connection was lost) and "timeout".
// what() and message() carry the server's text as it was sent: for an
// answer of the server ("server"), the message the operator reads, with the
// catalogue it comes from (wire::Failure); for the client's own codes its
// technical text, which belongs in the error log.
class ServerError : public std::runtime_error
{
public:
    ServerError(const QString &code, const QString &message);
    ServerError(const QString &code, const wire::Failure &failure);
    // The error reply {t:"err", code, msg, num?, win?, arg?} of the server.
    explicit ServerError(const QCborMap &reply);
    QString code() const { return m_code; }
    QString message() const { return m_message; }
    // The message's number in the shared catalogue (0: none).
    int shared() const { return m_failure.shared; }
    // The message's number in the client's catalogue (0: none).
    int window() const { return m_failure.window; }
    // The message's number in the server's own catalogue (0: none).
    int server() const { return m_failure.server; }
    // Whether the message is one of a catalogue (shared, the client's or the
    // server's own): told to the operator as it stands.
    bool catalogued() const { return shared() > 0 || window() > 0 || server() > 0; }
    // What the message names (a file by its name); empty: nothing.
    QString argument() const { return m_failure.argument; }
    // Every argument of a server message, in order.
    QStringList arguments() const { return m_failure.arguments; }
    const wire::Failure &failure() const { return m_failure; }

private:
    QString m_code;
    QString m_message;
    wire::Failure m_failure;
};

// The client end of the protocol. Every request blocks the calling thread
// until its reply arrives (the socket is waited on directly, so no event loop
// needs to run); one WireClient belongs to the thread that connected it.
class WireClient
{
public:
    WireClient();
    ~WireClient();
    WireClient(const WireClient &) = delete;
    WireClient &operator=(const WireClient &) = delete;

    // Connects and proves the server key both ways (keyproof.h), sending
    // nothing of the key itself. False (with the reason in *error) when the
    // server cannot be reached, cannot prove the key, refuses the client's
    // proof or does not answer in time.
    bool connectToServer(const QString &host, quint16 port, const QByteArray &key, QString *error = nullptr);
    void close();
    bool isConnected() const;

    // How long a request waits for its reply, in ms; -1 waits without limit.
    void setTimeout(int ms) { m_timeoutMs = ms; }
    int timeout() const { return m_timeoutMs; }
    // The largest frame sent or accepted.
    void setMaxFrameSize(qint64 bytes);

    // Sends `request` with a new "id" and returns the reply carrying that id.
    // Throws ServerError for an {t:"err"} reply, a lost connection or a timeout.
    QCborMap request(QCborMap request);

    // Sends `request` like request(), for a reply that may be large (a data
    // packet): the reply's frame body, one CBOR map as it arrived, goes to
    // `read`, which decodes it itself; no QCborMap of it is built here. An
    // {t:"err"} reply throws ServerError as request() does. `read` returns
    // false, with the decoder's reason, for a body that is not one valid CBOR
    // map: the connection then ends as for any bad frame and ServerError
    // "proto" is thrown.
    using BodyReader = std::function<bool(const QByteArray &body, QString *error)>;
    void requestBody(QCborMap request, const BodyReader &read);

    // A reader that takes a reply's body piece by piece as it arrives.
    class BodyStream
    {
    public:
        virtual ~BodyStream();
        // The body's size in all, told before its first bytes.
        virtual void begin(qint64 size) { Q_UNUSED(size); }
        // The next bytes of the body, following those it took before;
        // `last`: they end the body. Returns how many of them it took (a
        // piece it cannot read yet stays, and comes again with the next
        // bytes after it; with `last` it must take them all), or -1 with the
        // reason for a body that is not one valid CBOR map.
        virtual qsizetype take(QByteArrayView bytes, bool last, QString *error) = 0;
        // Asked once a body was taken whole: true when the reply goes on in
        // another frame of the same id (a data packet of several frames),
        // which then comes to this stream too, begin() first.
        virtual bool more() const { return false; }
    };

    // Sends `request` like requestBody(), its reply read by `stream` while
    // it arrives, so that a large reply is never held whole. A reply whose
    // "t" and "id" do not stand at its beginning is taken whole first and
    // given in one piece. While the stream says more(), the next frame of
    // the reply goes to it as well; an error frame among them throws as an
    // error reply does. Failures as for requestBody(); the rest of a reply
    // cut off by a timeout is dropped when it comes.
    void requestStream(QCborMap request, BodyStream &stream);

    // Calls a server operation by name: {t:"call", id, op, args}. The final
    // values of the out and in-out parameters are written back into `args` by
    // their index; the result is the operation's result parameter, an invalid
    // QVariant when the operation has none or left it unset. Errors throw
    // ServerError carrying the server's text.
    QVariant call(const QString &op, QVariantList &args);

    // One call of a batch: the operation, its arguments (out and in-out
    // values written back), its result.
    struct Call
    {
        QString op;
        QVariantList args;
        QVariant result;
    };
    // Sends every call of `calls` without waiting for the replies in
    // between, then reads the replies (the server answers a connection's
    // calls one at a time and in order), so a batch costs about one round
    // trip. The server carries out each call whatever became of the one
    // before: put nothing in a batch that must not run after an earlier call
    // of it failed. Every reply is read; then the first failure is thrown as
    // call() throws it. A lost connection or a timeout throws at once.
    void callBatch(QList<Call> &calls);

private:
    static QCborMap callRequest(const QString &op, const QVariantList &args);
    static QVariant callResult(const QString &op, const QCborMap &reply, QVariantList &args);
    [[noreturn]] void failConnection(const QString &code, const QString &message);
    bool writeFrame(const QByteArray &frame, int timeoutMs);
    qint64 sendRequest(QCborMap &request);
    QCborMap readReply(qint64 id, int timeoutMs, const BodyReader *read = nullptr,
                       BodyStream *stream = nullptr);
    void streamReply(BodyStream &stream, const QDeadlineTimer &deadline, int timeoutMs);
    void releaseStreamBuffer();
    bool waitForBytes(const QDeadlineTimer &deadline);

    std::unique_ptr<QTcpSocket> m_socket;
    wire::FrameReader m_reader;
    // The bytes of a streamed reply not taken yet, at its front; kept from
    // frame to frame, so that a reply of many frames reuses its pages.
    QByteArray m_streamBuffer;
    qint64 m_maxFrameSize = wire::kMaxFrameSize;
    qint64 m_lastId = 0;
    int m_timeoutMs = 300000;
};

} // namespace korvalis
