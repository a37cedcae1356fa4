#include "platform/core/wire/client.h"

#include "platform/core/wire/cbor.h"
#include "platform/core/wire/connectrefusal.h"
#include "platform/core/wire/keyproof.h"
#include "platform/core/wire/value.h"

#include <QCborArray>
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

namespace korvalis {

namespace {
// The refusal of this thread's last connection attempt (connectrefusal.h).
thread_local QString t_connectRefusal;

constexpr int kConnectTimeoutMs = 10000;
constexpr int kHelloTimeoutMs = 10000;

const QString kT = QStringLiteral("t");
const QString kId = QStringLiteral("id");
// A reply whose "t" and "id" are not found in its first bytes is taken whole.
constexpr qsizetype kPeekRoom = 64 * 1024;
// The streamed reply's buffer is kept up to this size between replies.
constexpr qsizetype kKeptStreamBuffer = 2 * 1024 * 1024;

// The "t" and "id" of a reply read from the front of its body, without
// decoding the rest. False when the body needs the full decoder to tell (an
// encoding the quick reader leaves alone, an id that is no integer).
bool peekReply(QByteArrayView body, QString *type, qint64 *id, bool *hasId)
{
    wire::CborReader r(body);
    wire::CborReader::Head map;
    if (!r.readHead(&map) || map.major != 5)
        return false;
    bool hasType = false;
    *hasId = false;
    *id = -1;
    type->clear();
    for (quint64 i = 0; i < map.value && !(hasType && *hasId); ++i) {
        const char *keyStart = r.position();
        wire::CborReader::Head key;
        if (!r.readHead(&key))
            return false;
        const char *name = nullptr;
        if (key.major != 3) {
            r.setPosition(keyStart);
            if (!r.skipItem())
                return false;
        } else if (!r.readString(key.value, &name)) {
            return false;
        }
        const QByteArrayView keyText = name ? QByteArrayView(name, qsizetype(key.value)) : QByteArrayView();
        // The first of equal keys counts, as in QCborMap::value().
        if (name && !hasType && keyText == "t") {
            wire::CborReader::Head value;
            const char *text = nullptr;
            if (!r.readHead(&value) || value.major != 3 || !r.readString(value.value, &text))
                return false;
            *type = QString::fromUtf8(text, qsizetype(value.value));
            hasType = true;
        } else if (name && !*hasId && keyText == "id") {
            wire::CborReader::Head value;
            if (!r.readHead(&value) || value.major > 1 ||
                value.value > quint64(std::numeric_limits<qint64>::max()))
                return false;
            *id = value.major == 0 ? qint64(value.value) : -1 - qint64(value.value);
            *hasId = true;
        } else if (!r.skipItem()) {
            return false;
        }
    }
    return true;
}
} // namespace

ServerError::ServerError(const QString &code, const QString &message)
    : std::runtime_error(message.toStdString()), m_code(code), m_message(message)
{
    m_failure.text = message;
}

ServerError::ServerError(const QCborMap &reply)
    : ServerError(reply.value(QStringLiteral("code")).toString(),
                  reply.value(QStringLiteral("msg")).toString())
{
    const auto number = [&](const char *key) {
        return int(wire::checkedInteger(reply.value(QLatin1String(key)), 0, 1 << 20).value_or(0));
    };
    m_failure.shared = number("num");
    m_failure.window = number("win");
    m_failure.server = number("srv");
    m_failure.argument = reply.value(QStringLiteral("arg")).toString();
    for (const QCborValue &a : reply.value(QStringLiteral("args")).toArray())
        m_failure.arguments.append(a.toString());
}

ServerError::ServerError(const QString &code, const wire::Failure &failure)
    : std::runtime_error(failure.text.toStdString()), m_code(code), m_message(failure.text),
      m_failure(failure)
{
}

WireClient::WireClient() = default;

WireClient::~WireClient()
{
    close();
}

void WireClient::setMaxFrameSize(qint64 bytes)
{
    m_maxFrameSize = bytes;
    m_reader.setMaxSize(bytes);
}

bool WireClient::isConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

void WireClient::close()
{
    if (!m_socket)
        return;
    if (m_socket->state() != QAbstractSocket::UnconnectedState) {
        m_socket->disconnectFromHost();
        if (m_socket->state() != QAbstractSocket::UnconnectedState && !m_socket->waitForDisconnected(2000))
            m_socket->abort();
    }
    m_socket.reset();
    m_reader = wire::FrameReader(m_maxFrameSize);
}

QString wire::lastConnectRefusal()
{
    return t_connectRefusal;
}

bool WireClient::connectToServer(const QString &host, quint16 port, const QByteArray &key, QString *error)
{
    close();
    t_connectRefusal.clear();
    m_socket = std::make_unique<QTcpSocket>();
    // Replies are read out as they arrive: a small socket buffer is reused
    // instead of one as large as the reply being taken each time.
    m_socket->setReadBufferSize(256 * 1024);
    m_socket->connectToHost(host, port);
    if (!m_socket->waitForConnected(kConnectTimeoutMs)) {
        if (error)
            *error = QStringLiteral("Cannot connect to the server at %1:%2: %3")
                         .arg(host)
                         .arg(port)
                         .arg(m_socket->errorString());
        m_socket.reset();
        return false;
    }
    // The key is proven, never sent: a process that is not the server learns
    // nothing from the client (keyproof.h).
    const QByteArray clientNonce = wire::makeNonce();
    QCborMap hello;
    hello.insert(kT, QStringLiteral("hello"));
    hello.insert(QStringLiteral("proto"), wire::kProtocolVersion);
    hello.insert(QStringLiteral("nonce"), clientNonce);
    try {
        writeFrame(wire::encodeFrame(hello), kHelloTimeoutMs);
        const QCborMap reply = readReply(-1, kHelloTimeoutMs);
        const QByteArray serverNonce = reply.value(QStringLiteral("nonce")).toByteArray();
        if (reply.value(kT).toString() != QLatin1String("hello") ||
            wire::checkedInteger(reply.value(QStringLiteral("proto"))) != wire::kProtocolVersion)
            failConnection(QStringLiteral("proto"), QStringLiteral("The server did not accept the hello"));
        if (serverNonce.size() != wire::kNonceSize ||
            !wire::sameProof(reply.value(QStringLiteral("proof")).toByteArray(),
                             wire::serverProof(key, clientNonce, serverNonce)))
            failConnection(QStringLiteral("proto"),
                           QStringLiteral("The program at %1:%2 could not prove that it holds this "
                                          "installation's server key: it is not this installation's server, "
                                          "or the key file differs. Nothing of the key was sent to it.")
                               .arg(host)
                               .arg(port));
        QCborMap auth;
        auth.insert(kT, QStringLiteral("auth"));
        auth.insert(QStringLiteral("proof"), wire::clientProof(key, serverNonce, clientNonce));
        writeFrame(wire::encodeFrame(auth), kHelloTimeoutMs);
        if (readReply(-1, kHelloTimeoutMs).value(kT).toString() != QLatin1String("ready"))
            failConnection(QStringLiteral("proto"), QStringLiteral("The server did not accept the hello"));
    } catch (const ServerError &e) {
        if (error)
            *error = e.message();
        if (e.code() == QLatin1String("busy"))
            t_connectRefusal = e.code();
        close();
        return false;
    }
    return true;
}

void WireClient::failConnection(const QString &code, const QString &message)
{
    close();
    throw ServerError(code, message);
}

bool WireClient::writeFrame(const QByteArray &frame, int timeoutMs)
{
    m_socket->write(frame);
    // Written at once as far as the socket takes it, with no wait for it to
    // be writable first; only what it does not take is waited for.
    m_socket->flush();
    const QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(timeoutMs));
    while (m_socket->bytesToWrite() > 0) {
        // A server that closes early (after an error frame) is read below.
        if (!m_socket->waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    }
    return true;
}

WireClient::BodyStream::~BodyStream() = default;

// The next frame with `id` (id < 0: the next frame); frames of earlier,
// abandoned requests are skipped. An {t:"err"} frame throws. With `read`,
// the body of the reply goes to it undecoded and an empty map is returned;
// with `stream`, the body goes to the stream, while it arrives when its
// beginning shows it is the reply awaited.
QCborMap WireClient::readReply(qint64 id, int timeoutMs, const BodyReader *read, BodyStream *stream)
{
    const QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(timeoutMs));
    const BodyReader whole = [stream](const QByteArray &body, QString *error) {
        stream->begin(body.size());
        return stream->take(body, true, error) == body.size();
    };
    if (stream)
        read = &whole;
    QByteArray body;
    for (;;) {
        m_reader.readFrom(m_socket.get());
        quint32 size = 0;
        QByteArrayView received;
        if (stream && m_reader.peekFrame(&size, &received) == wire::FrameReader::Status::Frame &&
            received.size() < qint64(size)) {
            QString type;
            qint64 replyId = -1;
            bool hasId = false;
            if (peekReply(received.first(std::min(received.size(), kPeekRoom)), &type, &replyId, &hasId) &&
                hasId && replyId == id && type != QLatin1String("err")) {
                streamReply(*stream, deadline, timeoutMs);
                if (stream->more())
                    continue;
                return QCborMap();
            }
        }
        wire::FrameReader::Status status;
        while ((status = m_reader.nextBody(&body)) == wire::FrameReader::Status::Frame) {
            QString type;
            qint64 replyId = -1;
            bool hasId = false;
            // A reply for `read` is decoded by it alone; every other frame is
            // decoded (and so checked) here.
            const bool forReader = read && peekReply(body, &type, &replyId, &hasId) &&
                                   type != QLatin1String("err") && (id < 0 || replyId == id);
            if (forReader) {
                QString error;
                if (!(*read)(body, &error))
                    failConnection(QStringLiteral("proto"),
                                   QStringLiteral("Bad frame from the server: %1").arg(error));
                if (stream && stream->more())
                    continue;
                return QCborMap();
            }
            QCborMap reply;
            QString error;
            if (!wire::decodeBody(body, &reply, &error))
                failConnection(QStringLiteral("proto"),
                               QStringLiteral("Bad frame from the server: %1").arg(error));
            const QCborValue replyIdValue = reply.value(kId);
            const bool isError = reply.value(kT).toString() == QLatin1String("err");
            if (isError && replyIdValue.isUndefined()) {
                // An error about the connection itself: the server closes it.
                failConnection(reply.value(QStringLiteral("code")).toString(),
                               reply.value(QStringLiteral("msg")).toString());
            }
            if (id >= 0 && wire::checkedInteger(replyIdValue) != id)
                continue;
            if (isError)
                throw ServerError(reply);
            if (read) {
                // A reply the quick look could not place: the reader decodes it again.
                if (!(*read)(body, &error))
                    failConnection(QStringLiteral("proto"),
                                   QStringLiteral("Bad frame from the server: %1").arg(error));
                if (stream && stream->more())
                    continue;
                return QCborMap();
            }
            return reply;
        }
        if (status == wire::FrameReader::Status::Error)
            failConnection(QStringLiteral("proto"),
                           QStringLiteral("Bad frame from the server: %1").arg(m_reader.errorString()));
        if (m_socket->state() != QAbstractSocket::ConnectedState && m_socket->bytesAvailable() == 0)
            failConnection(QStringLiteral("connection"),
                           QStringLiteral("The connection to the server was lost"));
        if (!m_socket->waitForReadyRead(int(deadline.remainingTime()))) {
            if (m_socket->bytesAvailable() > 0)
                continue;
            if (m_socket->state() != QAbstractSocket::ConnectedState)
                failConnection(QStringLiteral("connection"),
                               QStringLiteral("The connection to the server was lost"));
            if (deadline.hasExpired())
                throw ServerError(
                    QStringLiteral("timeout"),
                    QStringLiteral("The server did not answer within %1 s").arg(timeoutMs / 1000.0));
        }
    }
}

// Waits until the socket has bytes; false when the time is up.
bool WireClient::waitForBytes(const QDeadlineTimer &deadline)
{
    while (m_socket->bytesAvailable() == 0) {
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            failConnection(QStringLiteral("connection"),
                           QStringLiteral("The connection to the server was lost"));
        if (!m_socket->waitForReadyRead(int(deadline.remainingTime())) && m_socket->bytesAvailable() == 0) {
            if (m_socket->state() != QAbstractSocket::ConnectedState)
                failConnection(QStringLiteral("connection"),
                               QStringLiteral("The connection to the server was lost"));
            if (deadline.hasExpired())
                return false;
        }
    }
    return true;
}

// The frame whose beginning the reader holds goes to `stream` piece by
// piece; no more is read from the socket than the frame holds.
void WireClient::streamReply(BodyStream &stream, const QDeadlineTimer &deadline, int timeoutMs)
{
    quint32 size = 0;
    QByteArray start;
    m_reader.takeFrameStart(&size, &start);
    qint64 left = qint64(size) - start.size();
    // What the stream has not taken stays at the front of one buffer, which
    // grows only while the stream leaves more than it has room for; a fresh
    // buffer per frame (or one that grew at its end while its front was
    // taken) would touch new memory for every byte of a large reply.
    QByteArray &buffer = m_streamBuffer;
    qsizetype held = start.size();
    if (buffer.size() < held)
        buffer.resize(held);
    if (held > 0)
        std::memcpy(buffer.data(), start.constData(), size_t(held));
    start = QByteArray();
    try {
        stream.begin(size);
        for (;;) {
            const bool last = left == 0;
            QString error;
            const qsizetype taken = stream.take(QByteArrayView(buffer.constData(), held), last, &error);
            if (taken < 0 || (last && taken != held))
                failConnection(QStringLiteral("proto"),
                               QStringLiteral("Bad frame from the server: %1").arg(error));
            if (last)
                break;
            if (taken > 0) {
                std::memmove(buffer.data(), buffer.constData() + taken, size_t(held - taken));
                held -= taken;
            }
            if (!waitForBytes(deadline)) {
                // The rest of the reply is dropped when it comes; the
                // connection goes on.
                m_reader.discard(left);
                throw ServerError(
                    QStringLiteral("timeout"),
                    QStringLiteral("The server did not answer within %1 s").arg(timeoutMs / 1000.0));
            }
            const qint64 wanted = std::min(m_socket->bytesAvailable(), left);
            if (held + wanted > buffer.size())
                buffer.resize(std::max(buffer.size() * 2, held + qsizetype(wanted)));
            const qint64 got = std::max<qint64>(m_socket->read(buffer.data() + held, wanted), 0);
            held += qsizetype(got);
            left -= got;
        }
    } catch (const ServerError &) {
        releaseStreamBuffer();
        throw; // the connection is closed already, or goes on after a timeout
    } catch (...) {
        releaseStreamBuffer();
        close();
        throw;
    }
    releaseStreamBuffer();
}

void WireClient::releaseStreamBuffer()
{
    // A buffer that grew past a few frames (a stream that waited for a
    // whole body) is given back.
    if (m_streamBuffer.size() > kKeptStreamBuffer)
        m_streamBuffer = QByteArray();
}

qint64 WireClient::sendRequest(QCborMap &request)
{
    if (!isConnected())
        throw ServerError(QStringLiteral("connection"), QStringLiteral("Not connected to the server"));
    const qint64 id = ++m_lastId;
    request.insert(kId, id);
    const QByteArray frame = wire::encodeFrame(request, m_maxFrameSize);
    if (frame.isEmpty())
        throw ServerError(
            QStringLiteral("args"),
            QStringLiteral("The request exceeds the frame limit of %1 bytes").arg(m_maxFrameSize));
    writeFrame(frame, m_timeoutMs);
    return id;
}

QCborMap WireClient::request(QCborMap request)
{
    const qint64 id = sendRequest(request);
    return readReply(id, m_timeoutMs);
}

void WireClient::requestBody(QCborMap request, const BodyReader &read)
{
    const qint64 id = sendRequest(request);
    readReply(id, m_timeoutMs, &read);
}

void WireClient::requestStream(QCborMap request, BodyStream &stream)
{
    const qint64 id = sendRequest(request);
    readReply(id, m_timeoutMs, nullptr, &stream);
}

QCborMap WireClient::callRequest(const QString &op, const QVariantList &args)
{
    QCborArray wireArgs;
    for (const QVariant &a : args)
        wireArgs.append(wire::toCbor(a));
    QCborMap req;
    req.insert(kT, QStringLiteral("call"));
    req.insert(QStringLiteral("op"), op);
    req.insert(QStringLiteral("args"), wireArgs);
    return req;
}

QVariant WireClient::callResult(const QString &op, const QCborMap &reply, QVariantList &args)
{
    if (reply.value(kT).toString() != QLatin1String("ret"))
        throw ServerError(QStringLiteral("proto"),
                          QStringLiteral("Unexpected reply to %1: %2").arg(op, reply.value(kT).toString()));

    const QCborValue out = reply.value(QStringLiteral("out"));
    if (out.isMap()) {
        const QCborMap outs = out.toMap();
        QList<std::pair<qsizetype, QVariant>> values;
        for (auto it = outs.cbegin(); it != outs.cend(); ++it) {
            bool ok = false;
            qint64 index = -1;
            if (const auto n = wire::checkedInteger(it.key(), 0, args.size() - 1)) {
                index = *n;
                ok = true;
            } else if (it.key().isString()) {
                index = it.key().toString().toLongLong(&ok);
            }
            if (!ok || index < 0 || index >= args.size())
                throw ServerError(QStringLiteral("proto"), QStringLiteral("Reply to %1 names no argument: %2")
                                                               .arg(op, it.key().toVariant().toString()));
            values.append({qsizetype(index), wire::fromCbor(it.value())});
        }
        for (const auto &[index, value] : values)
            args[index] = value;
    }
    return wire::fromCbor(reply.value(QStringLiteral("rv")));
}

QVariant WireClient::call(const QString &op, QVariantList &args)
{
    return callResult(op, request(callRequest(op, args)), args);
}

void WireClient::callBatch(QList<Call> &calls)
{
    if (!isConnected())
        throw ServerError(QStringLiteral("connection"), QStringLiteral("Not connected to the server"));
    QList<qint64> ids;
    QByteArray frames;
    for (const Call &c : std::as_const(calls)) {
        QCborMap req = callRequest(c.op, c.args);
        const qint64 id = ++m_lastId;
        req.insert(kId, id);
        const QByteArray frame = wire::encodeFrame(req, m_maxFrameSize);
        if (frame.isEmpty())
            throw ServerError(
                QStringLiteral("args"),
                QStringLiteral("The request exceeds the frame limit of %1 bytes").arg(m_maxFrameSize));
        frames += frame;
        ids.append(id);
    }
    writeFrame(frames, m_timeoutMs);
    std::optional<ServerError> failure;
    for (qsizetype i = 0; i < calls.size(); ++i) {
        try {
            Call &c = calls[i];
            c.result = callResult(c.op, readReply(ids.at(i), m_timeoutMs), c.args);
        } catch (const ServerError &e) {
            // The connection is gone, or the reply was not what a call gets:
            // nothing more to read.
            if (e.code() == QLatin1String("connection") || e.code() == QLatin1String("timeout") ||
                !isConnected())
                throw;
            if (!failure)
                failure = e;
        }
    }
    if (failure)
        throw *failure;
}

} // namespace korvalis
