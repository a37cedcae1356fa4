/*
 * Keeps a WireClient open or closed. Open connects with the stored address, port and key and then
 * runs AfterConnect. Every request passes through watched(), which notices when the connection has
 * been lost. call and callBatch check their arguments against the operation index through
 * checkCall, and a mismatch throws an "args" ServerError before anything is sent.
 */
#include "platform/core/dataset/socketconnection.h"

#include "platform/core/operationindex.h"

namespace korvalis {

void SocketConnection::Open()
{
    if (Connected())
        return;
    QString error;
    if (!m_client.connectToServer(m_address, m_port, m_key, &error))
        throw ServerError(QStringLiteral("connection"), error);
    m_open = true;
    if (AfterConnect) {
        // If AfterConnect throws, the client is closed again and the error is rethrown, so the
        // connection is not left marked open.
        try {
            AfterConnect();
        } catch (...) {
            m_open = false;
            m_client.close();
            throw;
        }
    }
}

void SocketConnection::Close()
{
    m_open = false;
    m_client.close();
}

template <typename Request> auto SocketConnection::watched(Request &&request) -> decltype(request())
{
    try {
        return request();
    } catch (const ServerError &e) {
        // A loss counts only for a "connection" error while the connection is open and the client
        // is no longer connected. Clearing m_open first means OnLost runs just once until the next
        // Open. The error is rethrown either way.
        if (m_open && e.code() == QLatin1String("connection") && !m_client.isConnected()) {
            m_open = false;
            if (OnLost)
                OnLost(e);
        }
        throw;
    }
}

void SocketConnection::setConnected(bool connected)
{
    if (connected)
        Open();
    else
        Close();
}

QVariant SocketConnection::call(const QString &operation, QVariantList &args)
{
    // A call that does not match the operation index never leaves the client.
    const QString mismatch = checkCall(operation, args);
    if (!mismatch.isEmpty())
        throw ServerError(QStringLiteral("args"), mismatch);
    return watched([&] { return m_client.call(operation, args); });
}

void SocketConnection::callBatch(QList<WireClient::Call> &calls)
{
    // Every call is checked before any is sent: a batch goes whole or not at all.
    for (const WireClient::Call &c : std::as_const(calls)) {
        const QString mismatch = checkCall(c.op, c.args);
        if (!mismatch.isEmpty())
            throw ServerError(QStringLiteral("args"), mismatch);
    }
    watched([&] { m_client.callBatch(calls); });
}

QCborMap SocketConnection::request(const QCborMap &request)
{
    return watched([&] { return m_client.request(request); });
}

void SocketConnection::requestBody(const QCborMap &request, const WireClient::BodyReader &read)
{
    watched([&] { m_client.requestBody(request, read); });
}

void SocketConnection::requestStream(const QCborMap &request, WireClient::BodyStream &stream)
{
    watched([&] { m_client.requestStream(request, stream); });
}

} // namespace korvalis
